#pragma once
// TZVScrollLayer: the vertical scrolling list; its first cell is at the top and scrolling
// forward moves the list towards positive y.

#include "toolkit/lists/tz_scroll_layer.h"

class TZVScrollLayer : public TZScrollLayer {
public:
    static TZVScrollLayer* create();

    // Only the y axis is dragged.
    TZVScrollLayer();

    bool isHScrollbox() const override { return false; }
    // Plus the sum of (cell height + gap) of the items before it, not above the maximum.
    float getItemScrollPosition(int index) override;
    float getItemScrollPosition2(int index) override;
};
