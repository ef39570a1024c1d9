// The rectangle the pen has stamped into, which the colouring scene reads back.

#include "paint/pen/tz_pen.h"

#include <algorithm>

// Grows the rectangle over stamp centres; a width of 0 marks it as empty. Points (10, 10) and then
// (4, 15) give origin (4, 10) and size 7 by 5.
void TZPen::calculateDrawedRect(const eng::Point& point) {
    if (drawedRect.size.width == 0) {
        drawedRect = eng::Rect(point.x, point.y, 1, 1);
    } else {
        const float left = std::min(drawedRect.origin.x, point.x);
        const float bottom = std::min(drawedRect.origin.y, point.y);
        const float right = std::max(drawedRect.origin.x + drawedRect.size.width, point.x);
        const float top = std::max(drawedRect.origin.y + drawedRect.size.height, point.y);
        drawedRect = eng::Rect(left, bottom, right - left, top - bottom);
    }
    hasDrawedRect = true;
}

bool TZPen::getDrawedRect(eng::Rect* rect) {
    if (!hasDrawedRect) {
        return false;
    }
    // Only centres were recorded, so half the drawing size plus a margin is added on each side: a
    // size of 20 gives a pad of 26, moving the origin by 13 and widening by 26.
    const int pad = getPenDrawingSize() + 6;
    if (rect) {
        *rect = eng::Rect(static_cast<float>(static_cast<int>(drawedRect.origin.x) - pad / 2),
                          static_cast<float>(static_cast<int>(drawedRect.origin.y) - pad / 2),
                          static_cast<float>(static_cast<int>(drawedRect.size.width) + pad),
                          static_cast<float>(static_cast<int>(drawedRect.size.height) + pad));
    }
    // Only the flag is lowered; the rectangle keeps its extent, and later stamps go on enlarging
    // it until clearDrawedRect.
    hasDrawedRect = false;
    return true;
}

void TZPen::clearDrawedRect() {
    drawedRect = eng::Rect();
    hasDrawedRect = false;
}
