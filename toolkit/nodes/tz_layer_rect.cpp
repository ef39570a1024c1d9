// TZLayer: its rectangles for hit tests and layout.
#include "toolkit/nodes/tz_layer.h"

#include "toolkit/base/tz_node_children.h"

#include <algorithm>

namespace {

// Start values of the union: a union still holding them met no toolkit child.
constexpr float kNoMin = 99999;
constexpr float kNoMax = -99999;

} // namespace

eng::Rect TZLayer::getSelfRectInWorld() {
    return nodeToWorldTransform().apply(eng::Rect(eng::Point(), getContentSize()));
}

eng::Rect TZLayer::getContentRectInWorld() {
    // With children excluded or absent, the layer's own content size decides. Otherwise that size
    // plays no part in the union below.
    if (getChildrenCount() == 0 || !m_includeChildrenForRect) {
        return getSelfRectInWorld();
    }
    float minX = kNoMin;
    float minY = kNoMin;
    float maxX = kNoMax;
    float maxY = kNoMax;
    forEachToolkitChild(this, [&](TZBase* child) {
        const eng::Rect r = child->getContentRectInWorld();
        minX = std::min(minX, r.getMinX());
        minY = std::min(minY, r.getMinY());
        maxX = std::max(maxX, r.getMaxX());
        maxY = std::max(maxY, r.getMaxY());
    });
    // The four bounds are updated together, so testing one is enough. Children spanning (0, 0) to
    // (50, 50) and (40, 10) to (100, 30) give a rectangle at (0, 0) sized 100 x 50.
    if (minX == kNoMin) {
        return getSelfRectInWorld();
    }
    return eng::Rect(minX, minY, maxX - minX, maxY - minY);
}

eng::Rect TZLayer::getContentRectNotTransform() {
    if (!m_includeChildrenForRect) {
        return eng::Rect(eng::Point(), getContentSize());
    }
    // The union is made in world space and brought back into the layer's own coordinates.
    return worldToNodeTransform().apply(getContentRectInWorld());
}

eng::Size TZLayer::getContentScaleSize() {
    return getContentRectInWorld().size;
}
