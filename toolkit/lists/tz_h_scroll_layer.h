#pragma once
// TZHScrollLayer: the horizontal scrolling list; its first cell is at the left and scrolling
// forward moves the list towards negative x.

#include "toolkit/lists/tz_scroll_layer.h"

class TZHScrollLayer : public TZScrollLayer {
public:
    static TZHScrollLayer* create();

    bool isHScrollbox() const override { return true; }
    // Minus the sum of (cell width + gap) of the items before it, not below the minimum.
    float getItemScrollPosition(int index) override;
    float getItemScrollPosition2(int index) override;
};
