// Anchor changes that keep a node in place, visibility up the tree and the point lists of
// TZUtilsGeometry.

#include "app/utils/tz_utils_geometry.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace {

// Where the node's own origin lies in its parent's space.
eng::Point originInParent(const eng::Node* node) {
    // Reads the parent unchecked, so the caller must have made sure there is one.
    return node->getParent()->convertToNodeSpace(node->convertToWorldSpace(eng::Point()));
}

} // namespace

// Shifts the position by the anchor change times the scaled size: width 100, scale 2 and anchor x
// from 0 to 0.5 move x by 100. Rotation does not enter the sum; setNodeAnchorPointWorldPos
// measures the shift instead.
void TZUtilsGeometry::setNodeAnchorPoint(eng::Node* node, const eng::Point& anchor) {
    const eng::Point old = node->getAnchorPoint();
    const eng::Size& size = node->getContentSize();
    node->setAnchorPoint(anchor);
    node->setPosition(node->getPositionX() + node->getScaleX() * (anchor.x - old.x) * size.width,
                      node->getPositionY() + node->getScaleY() * (anchor.y - old.y) * size.height);
}

void TZUtilsGeometry::setNodeAnchorPointWorldPos(eng::Node* node, const eng::Point& world) {
    const eng::Size& size = node->getContentSize();
    // The size is a divisor below, and the position is corrected in the parent's space.
    if (!node->getParent() || size.width == 0 || size.height == 0) {
        eng::log("TZUtils::setNodeAnchorPointWorldPos: the node needs a parent and a content "
                 "size; left as it is");
        return;
    }
    // Both points must be read before the anchor changes. A local point (50, 20) in a 200 by 40
    // node becomes anchor (0.25, 0.5).
    const eng::Point local = node->convertToNodeSpace(world);
    const eng::Point before = originInParent(node);
    node->setAnchorPoint(eng::Point(local.x / size.width, local.y / size.height));
    const eng::Point after = originInParent(node);
    // Adding the measured drift of the origin puts the node back where it was drawn.
    node->setPosition(node->getPosition() + (before - after));
}

void TZUtilsGeometry::setNodeAnchorPointCenterTwoWorldPos(eng::Node* node, const eng::Point& a,
                                                          const eng::Point& b) {
    setNodeAnchorPointWorldPos(node, (a + b) / 2);
}

void TZUtilsGeometry::setNodeAnchorPoint2(eng::Node* node, const eng::Point& anchor) {
    const eng::Size& size = node->getContentSize();
    // Turns the fraction into a world point so that the measured correction and its guard apply
    // here too.
    setNodeAnchorPointWorldPos(
        node, node->convertToWorldSpace(eng::Point(size.width * anchor.x, size.height * anchor.y)));
}

// The first hidden node on the way to the root decides; a null node counts as visible.
bool TZUtilsGeometry::isVisibleInParent(const eng::Node* node) {
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

// A deep copy owned by the caller, to be given back through releaseCcpArray. No pointer in the
// list may be null.
std::vector<eng::Point*>* TZUtilsGeometry::cloneCcpArray(const std::vector<eng::Point*>& points) {
    auto* copies = new std::vector<eng::Point*>();
    copies->reserve(points.size());
    for (const eng::Point* point : points) {
        copies->push_back(new eng::Point(*point));
    }
    return copies;
}

// Deletes the points but not the vector, so the list must own them.
void TZUtilsGeometry::clearCcpArray(std::vector<eng::Point*>& points) {
    for (eng::Point* point : points) {
        delete point;
    }
    points.clear();
}

void TZUtilsGeometry::releaseCcpArray(std::vector<eng::Point*>* points) {
    if (points) {
        clearCcpArray(*points);
        delete points;
    }
}
