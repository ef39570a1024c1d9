#pragma once
// PenExFlowerBrush: the flower stamp (brush id 1002). The visible flower is at most 160
// pixels across in its image, so the drawing size is taken from that, not from the image.

#include "paint/brushes/pen_ex.h"

class PenExFlowerBrush : public PenEx {
public:
    static constexpr const char* kTip = "newbrush/flower.png";
    static constexpr int kFlowerPixels = 160;

    // The configured preset; null when the tip does not load.
    static PenExFlowerBrush* create();

    // trunc(r * 160 * the random size end).
    int getPenDrawingSize() const override;
};
