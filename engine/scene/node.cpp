#include "engine/scene/node.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/input/touch.h"
#include "engine/scene/action.h"
#include "engine/scene/action_manager.h"
#include "engine/scene/director.h"
#include "engine/scene/matrix_stack.h"
#include "engine/scene/scheduler.h"

#include <cmath>

namespace eng {

namespace {

// Arrival order across all nodes: the tie-break among siblings of equal z.
unsigned long s_nextArrival = 0;

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

Scheduler* scheduler() {
    return Director::getInstance()->getScheduler();
}

ActionManager* actionManager() {
    return Director::getInstance()->getActionManager();
}

uint8_t scaleChannel(uint8_t value, uint8_t parent) {
    return static_cast<uint8_t>(static_cast<unsigned>(value) * parent / 255u);
}

} // namespace

Node* Node::create() {
    return eng::create<Node>();
}

Node::Node() : m_children(new Array()) {}

Node::~Node() {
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
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == child) {
            log("Node::addChild: a node cannot become its own descendant");
            return;
        }
    }
    child->m_tag = tag;
    insertChild(child, z);
    child->m_parent = this;
    child->refreshDisplayedColor();
    child->refreshDisplayedOpacity();
    if (m_running) {
        child->onEnter();
        if (m_transitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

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
    while (index > 0 && static_cast<Node*>(items[index - 1])->m_zOrder > z) {
        --index;
    }
    m_children->insertObject(child, index);
}

void Node::detachChild(Node* child, bool cleanup) {
    // The child's exit handlers may drop other references to it.
    child->retain();
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    if (child->m_parent == this) {
        child->m_parent = nullptr;
        m_children->removeObject(child);
        child->refreshDisplayedColor();
        child->refreshDisplayedOpacity();
    }
    child->release();
}

AffineTransform Node::nodeToParentTransform() const {
    if (m_transformDirty) {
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
    return nodeToParentTransform().apply(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

void Node::onEnter() {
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
    matrixStack(MatrixMode::ModelView).multiply(Mat4::fromAffine(nodeToParentTransform()));
}

void Node::setColor(const Color3B& color) {
    m_realColor = color;
    refreshDisplayedColor();
}

void Node::setOpacity(uint8_t opacity) {
    m_realOpacity = opacity;
    refreshDisplayedOpacity();
}

void Node::setCascadeColorEnabled(bool enabled) {
    m_cascadeColor = enabled;
    for (Object* object : m_children->items()) {
        static_cast<Node*>(object)->updateDisplayedColor(enabled ? m_displayedColor : kWhite3B);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    m_cascadeOpacity = enabled;
    for (Object* object : m_children->items()) {
        static_cast<Node*>(object)->updateDisplayedOpacity(enabled ? m_displayedOpacity : 255);
    }
}

Color4F Node::getDisplayColor4F() const {
    const float alpha = m_displayedOpacity / 255.0f;
    const float factor = m_opacityModifyRGB ? alpha : 1.0f;
    return {m_displayedColor.r / 255.0f * factor, m_displayedColor.g / 255.0f * factor,
            m_displayedColor.b / 255.0f * factor, alpha};
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    m_displayedColor = {scaleChannel(m_realColor.r, parentColor.r),
                        scaleChannel(m_realColor.g, parentColor.g),
                        scaleChannel(m_realColor.b, parentColor.b)};
    if (m_cascadeColor) {
        for (Object* object : m_children->items()) {
            static_cast<Node*>(object)->updateDisplayedColor(m_displayedColor);
        }
    }
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = scaleChannel(m_realOpacity, parentOpacity);
    if (m_cascadeOpacity) {
        for (Object* object : m_children->items()) {
            static_cast<Node*>(object)->updateDisplayedOpacity(m_displayedOpacity);
        }
    }
}

void Node::refreshDisplayedColor() {
    updateDisplayedColor(m_parent && m_parent->m_cascadeColor ? m_parent->m_displayedColor
                                                              : kWhite3B);
}

void Node::refreshDisplayedOpacity() {
    updateDisplayedOpacity(m_parent && m_parent->m_cascadeOpacity ? m_parent->m_displayedOpacity
                                                                  : 255);
}

Action* Node::runAction(Action* action) {
    actionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() {
    actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager()->getActionByTag(tag, const_cast<Node*>(this));
}

unsigned Node::getNumberOfRunningActions() const {
    return actionManager()->numberOfRunningActionsInTarget(const_cast<Node*>(this));
}

void Node::update(float) {}

void Node::scheduleUpdateWithPriority(int priority) {
    scheduler()->scheduleUpdate(this, priority, !m_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    scheduler()->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kRepeatForever, 0);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    scheduler()->schedule(selector, this, interval, repeat, delay, !m_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    schedule(selector, 0, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    scheduler()->unschedule(selector, this);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval) {
    schedule(std::move(callback), key, interval, kRepeatForever, 0);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned repeat, float delay) {
    scheduler()->schedule(std::move(callback), this, key, interval, repeat, delay, !m_running);
}

void Node::scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay) {
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return scheduler()->isScheduled(selector, const_cast<Node*>(this));
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllSelectors() {
    scheduler()->unscheduleAllForTarget(this);
}

void Node::pauseSchedulerAndActions() {
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

} // namespace eng
