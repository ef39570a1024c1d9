#pragma once
// PenExGlow: the glow shape (brush id 8): one glow stamp stretched from the touch start to the
// current point. Main (GL) thread only.

#include "paint/brushes/pen_ex_drag_shape.h"

class PenExGlow : public PenExDragShape {
public:
    static constexpr const char* kTipFile = "newbrush/glow.png";
    // The tip's side in pixels: a drag of this length draws it at scale 1 (on a normal canvas).
    static constexpr float kTipSide = 256;

    // True: the glow is stretched separately in x and y to the drag rectangle; false: scaled
    // uniformly by the drag distance. Read at every drawing; written by the colouring scene.
    static bool s_drawAsEllipse;

    // Null when the tip does not load.
    static PenExGlow* create();

    using PenEx::init;
    // The glow tip with mipmaps and linear filtering, shader type 1 at 1.0, not drawn again at
    // touch end, no size simulation; recorded as the 100 % values.
    bool init() override;

protected:
    // The glow stamp stretched from start to end.
    void drawFigure(const eng::Point& start, const eng::Point& end) override;
};
