/*
 * Draws one solid, blended rectangle for the drag shape base, which clears the canvas and calls
 * drawFigure for each redraw.
 */
#include "paint/brushes/pen_ex_filled_rect.h"

#include "engine/gl/gl_state.h"
#include "engine/render/draw_primitives.h"

PenExFilledRect* PenExFilledRect::create() {
    return eng::create<PenExFilledRect>();
}

bool PenExFilledRect::init() {
    if (!PenEx::init("nil.png")) {
        return false;
    }
    setDrawOnTouchEnded(false);
    setSupportSimulatePencilSize(false);
    saveCurrentProperties();
    return true;
}

void PenExFilledRect::drawFigure(const eng::Point& start, const eng::Point& end) {
    if (hasRenderer()) {
        const eng::Color3B& color = getPenColor();
        eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The cast comes before the division, since integer division would turn every value below
        // 255 into 0; 51 gives 0.2.
        eng::draw::drawSolidRect(start, end,
                                 eng::Color4F{static_cast<float>(color.r) / 255,
                                              static_cast<float>(color.g) / 255,
                                              static_cast<float>(color.b) / 255,
                                              static_cast<float>(getPenOpacity()) / 255});
    }
    // Two opposite corners span the rectangle whichever way the drag went.
    calculateDrawedRect(start);
    calculateDrawedRect(end);
}
