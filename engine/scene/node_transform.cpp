/*
 * Builds a node's affine transform from its position, rotation, scale and anchor, and converts
 * points between node, parent and world space. The local matrix is cached and rebuilt only when
 * marked dirty; world matrices are composed anew on each call by walking up the parents. The
 * conversions into node space use inverses of these matrices, which exist only while the scales
 * involved are not zero.
 */
#include "engine/scene/node.h"

#include "engine/input/touch.h"
#include "engine/scene/matrix_stack.h"

#include <cmath>

// Node transforms: node to parent, to world and back, and the conversions built on them.

namespace eng {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

} // namespace

AffineTransform Node::nodeToParentTransform() const {
    // Code that changes the position, rotation, scale, anchor or the ignore flag must mark the
    // transform dirty, or this returns the old matrix.
    if (m_transformDirty) {
        // The angle is negated, so positive rotations turn clockwise when y points up: at 90
        // degrees the point (1, 0) goes to (0, -1).
        const float radians = -m_rotation * kDegreesToRadians;
        const float cosine = std::cos(radians);
        const float sine = std::sin(radians);
        AffineTransform t;
        t.a = cosine * m_scaleX;
        t.b = sine * m_scaleX;
        t.c = -sine * m_scaleY;
        t.d = cosine * m_scaleY;
        const Point& anchor = m_anchorPointInPoints;
        // The anchor maps to the position, or with the anchor ignored, to position + anchor
        // (so the unscaled, unrotated origin sits at the position).
        Point pinned = m_position;
        if (m_ignoreAnchorPointForPosition) {
            pinned += anchor;
        }
        // Solves for the translation that puts the anchor on the pinned point. With position (100,
        // 50), anchor (10, 20), scale 2 and no rotation, it is (100 - 20, 50 - 40) = (80, 10), and
        // the anchor lands on (20 + 80, 40 + 10).
        t.tx = pinned.x - (t.a * anchor.x + t.c * anchor.y);
        t.ty = pinned.y - (t.b * anchor.x + t.d * anchor.y);
        m_transform = t;
        m_transformDirty = false;
    }
    return m_transform;
}

AffineTransform Node::parentToNodeTransform() const {
    return nodeToParentTransform().invert();
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform result = nodeToParentTransform();
    for (const Node* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        // The node's own transform comes first and the root's last; the order matters because
        // matrix products do not commute.
        result = result.concat(ancestor->nodeToParentTransform());
    }
    return result;
}

AffineTransform Node::worldToNodeTransform() const {
    return nodeToWorldTransform().invert();
}

Point Node::convertToNodeSpace(const Point& worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Point Node::convertToWorldSpace(const Point& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Point Node::convertToNodeSpaceAR(const Point& worldPoint) const {
    // Measured from the anchor instead of the node's origin: with the anchor at (10, 20), node
    // point (15, 25) becomes (5, 5).
    return convertToNodeSpace(worldPoint) - m_anchorPointInPoints;
}

Point Node::convertToWorldSpaceAR(const Point& nodePoint) const {
    return convertToWorldSpace(nodePoint + m_anchorPointInPoints);
}

Point Node::convertTouchToNodeSpace(Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

Point Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return convertToNodeSpaceAR(touch->getLocation());
}

Rect Node::boundingBox() const {
    // The result is in the parent's space and covers this node's content size only, not its
    // children.
    return nodeToParentTransform().apply(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

} // namespace eng
