#pragma once
// TZCanvasCCTouch: a synthetic touch for a drawing canvas. The replay player feeds recorded
// strokes through the canvas's touch entry points with it; the canvas then takes canvasPoint
// as the touch point instead of converting the screen location.

#include "engine/core/geometry.h"
#include "engine/input/touch.h"

#include <cstdint>

class TZCanvasCCTouch : public eng::Touch {
public:
    static TZCanvasCCTouch* create();
    bool init() { return true; }

    using eng::Touch::setTouchInfo;
    // The screen location (view space, y down) moves as for an engine touch; the time stamp,
    // the canvas point and the recorded point are set, the old recorded point kept as the
    // previous one.
    void setTouchInfo(int id, const eng::Point& location, const eng::Point& canvasPoint,
                      const eng::Point& auxPoint, int64_t timeStamp);

    bool isCanvasTouch = true;
    eng::Point canvasPoint;
    eng::Point auxPoint{-99999, -99999};
    eng::Point previousAuxPoint;
};
