/*
 * Keeps a tree of nodes in which each parent holds its children in an array sorted by z, and each
 * child points back to its parent. Adding or removing a child under a running node also drives its
 * lifecycle calls, which pass down the tree and resume or pause timers and actions. Drawing walks
 * the same tree, carrying the accumulated transform on the shared model-view stack. Handlers may
 * change the tree during these walks, so the loops run over snapshots.
 */
#include "engine/scene/node.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/matrix_stack.h"

namespace eng {

namespace {

// Arrival order across all nodes: the tie-break among siblings of equal z.
unsigned long s_nextArrival = 0;

} // namespace

Node* Node::create() {
    return eng::create<Node>();
}

Node::Node() : m_children(new Array()) {}

Node::~Node() {
    // A child can outlive this node through another reference, so its back pointer is cleared
    // before the array is released.
    for (Object* object : m_children->items()) {
        static_cast<Node*>(object)->m_parent = nullptr;
    }
    m_children->release();
    safeRelease(m_userObject);
    safeRelease(m_shaderProgram);
}

bool Node::init() {
    return true;
}

void Node::setPosition(const Point& position) {
    m_position = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Point& anchor) {
    m_anchorPoint = anchor;
    // The anchor in points depends on both anchor and content size, so setContentSize() recomputes
    // it too. A 100 x 40 node anchored at (0.5, 0.5) gets (50, 20).
    m_anchorPointInPoints = {m_contentSize.width * anchor.x, m_contentSize.height * anchor.y};
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    m_ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    m_contentSize = size;
    m_anchorPointInPoints = {size.width * m_anchorPoint.x, size.height * m_anchorPoint.y};
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    m_scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    m_scaleY = scaleY;
    markTransformDirty();
}

void Node::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setRotation(float degrees) {
    m_rotation = degrees;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    m_visible = visible;
}

// Under a parent the change goes through reorderChild(), which keeps the siblings sorted. Without
// one the value is just stored, and addChild(child) uses it later.
void Node::setZOrder(int z) {
    if (m_parent) {
        m_parent->reorderChild(this, z);
    } else {
        m_zOrder = z;
    }
}

void Node::setUserObject(Object* object) {
    assignRetained(m_userObject, object);
}

void Node::setShaderProgram(Object* program) {
    assignRetained(m_shaderProgram, program);
}

void Node::addChild(Node* child) {
    if (child) {
        addChild(child, child->m_zOrder, child->m_tag);
    } else {
        // Null is passed on so that the three-argument overload, where the other two end up, does
        // the logging.
        addChild(child, 0, kInvalidTag);
    }
}

void Node::addChild(Node* child, int z) {
    addChild(child, z, child ? child->m_tag : kInvalidTag);
}

void Node::addChild(Node* child, int z, int tag) {
    ENG_ASSERT_MAIN_THREAD();
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    if (child->m_parent) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    // The walk starts at this node, so adding a node to itself is refused as well as adding one of
    // its ancestors. Either would make a cycle and endless recursion in the tree walks.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == child) {
            log("Node::addChild: a node cannot become its own descendant");
            return;
        }
    }
    child->m_tag = tag;
    insertChild(child, z);
    // The parent is set before the refreshes, because displayed colour and opacity depend on it,
    // and before onEnter(), so handlers can reach it.
    child->m_parent = this;
    child->refreshDisplayedColor();
    child->refreshDisplayedOpacity();
    // A late child catches up with its parent: it enters if the parent is running, and gets the
    // second call only if the parent's transition has already finished.
    if (m_running) {
        child->onEnter();
        if (m_transitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

// Searches direct children in z order and returns the first match, so duplicate tags hide later
// siblings. kInvalidTag matches a child that was never tagged.
Node* Node::getChildByTag(int tag) const {
    for (Object* object : m_children->items()) {
        auto* child = static_cast<Node*>(object);
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    ENG_ASSERT_MAIN_THREAD();
    if (child && child->m_parent == this) {
        detachChild(child, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) {
        m_parent->removeChild(this, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    ENG_ASSERT_MAIN_THREAD();
    for (Object* object : m_children->snapshot()) {
        auto* child = static_cast<Node*>(object);
        // An exit handler of an earlier sibling may already have removed this child.
        if (child->m_parent == this) {
            detachChild(child, cleanup);
        }
    }
}

void Node::reorderChild(Node* child, int z) {
    ENG_ASSERT_MAIN_THREAD();
    if (!child || child->m_parent != this) {
        log("Node::reorderChild: not a child of this node");
        return;
    }
    // Held across the move in case the array has the last reference. The parent pointer stays set
    // and no lifecycle calls are made.
    child->retain();
    m_children->removeObject(child);
    insertChild(child, z);
    child->release();
}

void Node::insertChild(Node* child, int z) {
    child->m_zOrder = z;
    child->m_orderOfArrival = ++s_nextArrival;
    const auto& items = m_children->items();
    unsigned index = m_children->count();
    // Scans from the back and stops at the first z that is not greater, which places a newcomer
    // after its equals. Inserting z = 1 into 0, 1, 1, 3 steps over the 3 and lands at index 3.
    while (index > 0 && static_cast<Node*>(items[index - 1])->m_zOrder > z) {
        --index;
    }
    m_children->insertObject(child, index);
}

void Node::detachChild(Node* child, bool cleanup) {
    // The child's exit handlers may drop other references to it.
    child->retain();
    // The exit calls come while the parent pointer is still set, so handlers can still see where
    // the child was.
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    // A handler may have detached the child already, and then there is nothing left to undo. The
    // refreshes follow the clearing of the parent, so the child falls back to its own colour and
    // opacity.
    if (child->m_parent == this) {
        child->m_parent = nullptr;
        m_children->removeObject(child);
        child->refreshDisplayedColor();
        child->refreshDisplayedOpacity();
    }
    child->release();
}

void Node::onEnter() {
    // Set before the snapshot is taken: a child added by a handler during the loop is missing from
    // the snapshot, but addChild() sees a running parent and enters it itself.
    m_running = true;
    for (Object* object : m_children->snapshot()) {
        auto* child = static_cast<Node*>(object);
        if (child->m_parent == this) {
            child->onEnter();
        }
    }
    resumeSchedulerAndActions();
}

void Node::onEnterTransitionDidFinish() {
    m_transitionFinished = true;
    for (Object* object : m_children->snapshot()) {
        auto* child = static_cast<Node*>(object);
        if (child->m_parent == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    m_transitionFinished = false;
    for (Object* object : m_children->snapshot()) {
        auto* child = static_cast<Node*>(object);
        if (child->m_parent == this) {
            child->onExitTransitionDidStart();
        }
    }
}

// Children exit before this node pauses and stops running, the reverse of onEnter().
void Node::onExit() {
    for (Object* object : m_children->snapshot()) {
        auto* child = static_cast<Node*>(object);
        if (child->m_parent == this) {
            child->onExit();
        }
    }
    pauseSchedulerAndActions();
    m_running = false;
    m_transitionFinished = false;
}

// Separate from onExit(), which only pauses. A child removed with cleanup false keeps its actions
// and timers, and they resume when it enters again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    for (Object* object : m_children->snapshot()) {
        auto* child = static_cast<Node*>(object);
        if (child->m_parent == this) {
            child->cleanup();
        }
    }
}

void Node::visit() {
    // Returning before the push keeps the stack balanced, and the whole subtree is skipped along
    // with the node.
    if (!m_visible) {
        return;
    }
    MatrixStack& modelView = matrixStack(MatrixMode::ModelView);
    modelView.push();
    transform();
    if (m_children->count() == 0) {
        draw();
    } else {
        // A snapshot, so draw() and the children's visits may change the tree.
        auto children = m_children->snapshot();
        // One iterator serves both loops, which relies on the z order. With children at -2, -1, 0
        // and 3, the first two are drawn behind this node and the last two in front.
        auto it = children.begin();
        for (; it != children.end() && static_cast<Node*>(*it)->m_zOrder < 0; ++it) {
            static_cast<Node*>(*it)->visit();
        }
        draw();
        for (; it != children.end(); ++it) {
            static_cast<Node*>(*it)->visit();
        }
    }
    modelView.pop();
}

void Node::transform() {
    // Post-multiplying takes a point from this node's space to its parent's first, then through
    // the ancestors' transforms already on the stack.
    matrixStack(MatrixMode::ModelView).multiply(Mat4::fromAffine(nodeToParentTransform()));
}

} // namespace eng
