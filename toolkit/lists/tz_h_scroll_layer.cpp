// TZHScrollLayer: item positions along x.
#include "toolkit/lists/tz_h_scroll_layer.h"

#include "toolkit/lists/tz_scroll_item.h"

#include <algorithm>

// Turns an item index into a list position by summing the cells and gaps before it.
TZHScrollLayer* TZHScrollLayer::create() {
    return eng::create<TZHScrollLayer>();
}

// Widths 100 and 50 with a gap of 10 put index 2 at -110 - 60 = -170.
float TZHScrollLayer::getItemScrollPosition2(int index) {
    float position = 0;
    for (int i = 0; i < index && i < getItemCount(); ++i) {
        position -= getItem(i)->cellWidth + itemGap;
    }
    return position;
}

float TZHScrollLayer::getItemScrollPosition(int index) {
    return std::max(getItemScrollPosition2(index), getMinPosition());
}
