// TZVScrollLayer: the vertical axis flags and item positions along y.
#include "toolkit/lists/tz_v_scroll_layer.h"

#include "toolkit/lists/tz_scroll_item.h"

#include <algorithm>

TZVScrollLayer* TZVScrollLayer::create() {
    return eng::create<TZVScrollLayer>();
}

TZVScrollLayer::TZVScrollLayer() {
    moveAbleX = false;
    moveAbleY = true;
}

// A gap follows every item counted, so heights 100 and 80 with a gap of 10 put index 2 at 200; an
// index past the end gives the sum over all items.
float TZVScrollLayer::getItemScrollPosition2(int index) {
    float position = 0;
    for (int i = 0; i < index && i < getItemCount(); ++i) {
        position += getItem(i)->cellHeight + itemGap;
    }
    return position;
}

float TZVScrollLayer::getItemScrollPosition(int index) {
    return std::min(getItemScrollPosition2(index), getMaxPosition());
}
