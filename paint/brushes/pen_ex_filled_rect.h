#pragma once
// PenExFilledRect: the filled rectangle (brush id 254): one solid rectangle in the pen colour
// and opacity from the touch start to the current point. Main (GL) thread only.

#include "paint/brushes/pen_ex_drag_shape.h"

class PenExFilledRect : public PenExDragShape {
public:
    // Null when "nil.png" does not load.
    static PenExFilledRect* create();

    using PenEx::init;
    // On "nil.png", not drawn again at touch end, no size simulation; recorded.
    bool init() override;

protected:
    // One solid rectangle from start to end in (colour / 255, opacity / 255), blend
    // (ONE, ONE_MINUS_SRC_ALPHA).
    void drawFigure(const eng::Point& start, const eng::Point& end) override;
};
