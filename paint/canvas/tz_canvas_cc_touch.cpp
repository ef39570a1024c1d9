/*
 * Creates replay touches and updates their screen, canvas and recorded points in one call.
 */
#include "paint/canvas/tz_canvas_cc_touch.h"

TZCanvasCCTouch* TZCanvasCCTouch::create() {
    return eng::create<TZCanvasCCTouch>();
}

void TZCanvasCCTouch::setTouchInfo(int id, const eng::Point& location,
                                   const eng::Point& canvasPoint, const eng::Point& auxPoint,
                                   int64_t timeStamp) {
    eng::Touch::setTouchInfo(id, location.x, location.y);
    setTimestamp(timeStamp);
    // Must precede the overwrite below; the first call stores the -99999 start value here.
    previousAuxPoint = this->auxPoint;
    this->auxPoint = auxPoint;
    this->canvasPoint = canvasPoint;
}
