// Handler slots and their dispatch.

#include "toolkit/base/tz_base.h"

namespace {

// A non-null target becomes the shared one; null keeps the previous target.
void takeTarget(eng::Object*& slot, eng::Object* target) {
    // The selectors share this one slot, so registering one of them with a different target
    // redirects those registered earlier as well.
    if (target) {
        slot = target;
    }
}

} // namespace

// The getters return references to the stored functions, so a later setter call also changes what
// a holder of the reference sees. An empty function means that dispatch turns to the selector.
const TZTouchVetoHandler& TZBase::getOnTouchAbleBefore() const {
    return m_onTouchAbleBefore;
}
void TZBase::setOnTouchAbleBefore(const TZTouchVetoHandler& handler) {
    m_onTouchAbleBefore = handler;
}
const TZTouchHandler& TZBase::getOnTouchAble() const {
    return m_onTouchAble;
}
void TZBase::setOnTouchAble(const TZTouchHandler& handler) {
    m_onTouchAble = handler;
}
const TZTouchHandler& TZBase::getOnClick() const {
    return m_onClick;
}
void TZBase::setOnClick(const TZTouchHandler& handler) {
    m_onClick = handler;
    // This happens for an empty function too, so clearing the handler this way does not make the
    // node unclickable.
    clickAble = true;
}
const TZTouchHandler& TZBase::getOnDblClick() const {
    return m_onDblClick;
}
// Leaves clickAble as it is, unlike the selector form. Double clicks are looked for only on a
// clickAble node, so the flag has to be raised elsewhere.
void TZBase::setOnDblClick(const TZTouchHandler& handler) {
    m_onDblClick = handler;
}
const TZTouchVetoHandler& TZBase::getOnBeforeMoving() const {
    return m_onBeforeMoving;
}
void TZBase::setOnBeforeMoving(const TZTouchVetoHandler& handler) {
    m_onBeforeMoving = handler;
}
const TZMoveVetoHandler& TZBase::getOnWillMoveTo() const {
    return m_onWillMoveTo;
}
void TZBase::setOnWillMoveTo(const TZMoveVetoHandler& handler) {
    m_onWillMoveTo = handler;
    // Of the function setters for dragging, this is the one that raises moveAble; the
    // before-moving, moving and move-ended ones rely on the flag being set elsewhere.
    moveAble = true;
}
const TZMoveHandler& TZBase::getOnMoving() const {
    return m_onMoving;
}
void TZBase::setOnMoving(const TZMoveHandler& handler) {
    m_onMoving = handler;
}
const TZMoveHandler& TZBase::getOnMoveEnded() const {
    return m_onMoveEnded;
}
void TZBase::setOnMoveEnded(const TZMoveHandler& handler) {
    m_onMoveEnded = handler;
}
const TZMoveHandler& TZBase::getOnTouchEnded() const {
    return m_onTouchEnded;
}
void TZBase::setOnTouchEnded(const TZMoveHandler& handler) {
    m_onTouchEnded = handler;
}
const TZZoomRotationHandler& TZBase::getOnZoomRotationBegin() const {
    return m_onZoomRotationBegin;
}
// The three zoom and rotation events exist as functions only and have no selector to fall back on.
void TZBase::setOnZoomRotationBegin(const TZZoomRotationHandler& handler) {
    m_onZoomRotationBegin = handler;
}
const TZZoomRotationHandler& TZBase::getOnZoomRotation() const {
    return m_onZoomRotation;
}
void TZBase::setOnZoomRotation(const TZZoomRotationHandler& handler) {
    m_onZoomRotation = handler;
}
const TZZoomRotationHandler& TZBase::getOnZoomRotationEnded() const {
    return m_onZoomRotationEnded;
}
void TZBase::setOnZoomRotationEnded(const TZZoomRotationHandler& handler) {
    m_onZoomRotationEnded = handler;
}

void TZBase::setOnTouchAbleBefore(eng::Object* target, SEL_TZVetoHandler selector) {
    // The selector is stored even when the target is null. A null selector switches off this one
    // event and leaves the shared target to the others.
    m_touchAbleBeforeSelector = selector;
    takeTarget(handlerTarget, target);
}

void TZBase::setOnTouchAble(eng::Object* target, SEL_TZHandler selector) {
    m_touchAbleSelector = selector;
    takeTarget(handlerTarget, target);
}

void TZBase::setOnClick(eng::Object* target, SEL_TZHandler selector) {
    m_clickSelector = selector;
    // A null target does not raise clickAble, so a selector can be stored without making the node
    // clickable.
    if (target) {
        handlerTarget = target;
        clickAble = true;
    }
}

void TZBase::setOnDblClick(eng::Object* target, SEL_TZHandler selector) {
    m_dblClickSelector = selector;
    // Double clicks are detected on the click path of touchEnded, which needs clickAble.
    if (target) {
        handlerTarget = target;
        clickAble = true;
    }
}

void TZBase::setOnBeforeMoving(eng::Object* target, SEL_TZVetoHandler selector) {
    m_beforeMovingSelector = selector;
    takeTarget(handlerTarget, target);
}

// Does not raise moveAble, unlike the function form of the same event.
void TZBase::setOnWillMoveTo(eng::Object* target, SEL_TZVetoHandler selector) {
    m_willMoveToSelector = selector;
    takeTarget(handlerTarget, target);
}

void TZBase::setOnMoving(eng::Object* target, SEL_TZHandler selector) {
    m_movingSelector = selector;
    // Moving events come from doTouchMove, which stops early on a node that is not moveAble.
    if (target) {
        handlerTarget = target;
        moveAble = true;
    }
}

void TZBase::setOnMoveEnded(eng::Object* target, SEL_TZHandler selector) {
    m_moveEndedSelector = selector;
    // touchEnded reports the end of a move only for a moveAble node, hence the flag.
    if (target) {
        handlerTarget = target;
        moveAble = true;
    }
}

// No flag is raised here, because touchEnded sends this event whatever clickAble and moveAble say.
void TZBase::setOnTouchEnded(eng::Object* target, SEL_TZHandler selector) {
    m_touchEndedSelector = selector;
    takeTarget(handlerTarget, target);
}

void TZBase::setOnSelected(eng::Object* target, SEL_TZSelectedHandler selector) {
    m_selectedSelector = selector;
    takeTarget(handlerTarget, target);
}

void TZBase::setOnTouchCancelled(eng::Object* target, SEL_TZHandler selector) {
    m_touchCancelledSelector = selector;
    takeTarget(handlerTarget, target);
}

// touchEnded asks this before it replaces a click, so without a double-click handler two quick
// taps count as two plain clicks.
bool TZBase::hasDblClickHandler() const {
    return m_onDblClick || m_dblClickSelector;
}

// A function wins over a selector and only one of the two is called; the other events that have
// both forms follow the same order. A selector also needs a target to be called on.
void TZBase::doEventTouchAble(eng::Node* node, eng::Touch* touch) {
    if (m_onTouchAble) {
        m_onTouchAble(node, touch);
    } else if (m_touchAbleSelector && handlerTarget) {
        (handlerTarget->*m_touchAbleSelector)(node, touch);
    }
}

// Asks for permission and grants it when nobody is registered. On false, touchBegan refuses the
// touch before any touch state has changed.
bool TZBase::doEventTouchAbleBefore(eng::Node* node, eng::Touch* touch) {
    if (m_onTouchAbleBefore) {
        return m_onTouchAbleBefore(node, touch);
    }
    if (m_touchAbleBeforeSelector && handlerTarget) {
        return (handlerTarget->*m_touchAbleBeforeSelector)(node, touch);
    }
    return true;
}

void TZBase::doEventClick(eng::Node* node, eng::Touch* touch) {
    if (m_onClick) {
        m_onClick(node, touch);
    } else if (m_clickSelector && handlerTarget) {
        (handlerTarget->*m_clickSelector)(node, touch);
    }
}

void TZBase::doEventDblClick(eng::Node* node, eng::Touch* touch) {
    if (m_onDblClick) {
        m_onDblClick(node, touch);
    } else if (m_dblClickSelector && handlerTarget) {
        (handlerTarget->*m_dblClickSelector)(node, touch);
    }
}

// Asked at the start of each drag step, even when the node is not moveAble. False drops that step
// only; the next one asks again.
bool TZBase::doEventBeforeMoving(eng::Node* node, eng::Touch* touch) {
    if (m_onBeforeMoving) {
        return m_onBeforeMoving(node, touch);
    }
    if (m_beforeMovingSelector && handlerTarget) {
        return (handlerTarget->*m_beforeMovingSelector)(node, touch);
    }
    return true;
}

// The handler gets a pointer to the event whose x and y doTouchMove uses afterwards, so it can
// redirect the move by changing them or return false to keep the node in place.
bool TZBase::doEventWillMoveTo(eng::Node* node, TZMoveEvent* event) {
    if (m_onWillMoveTo) {
        return m_onWillMoveTo(node, event);
    }
    if (m_willMoveToSelector && handlerTarget) {
        return (handlerTarget->*m_willMoveToSelector)(node, event);
    }
    return true;
}

// Runs after the node has been moved, with its new position in x and y. When both axes are locked,
// x and y carry the finger's point in the parent's space.
void TZBase::doEventMoving(eng::Node* node, TZMoveEvent* event) {
    if (m_onMoving) {
        m_onMoving(node, event);
    } else if (m_movingSelector && handlerTarget) {
        (handlerTarget->*m_movingSelector)(node, event);
    }
}

// Here x and y are the finger's point in the parent's space, not the node's position.
void TZBase::doEventMoveEnded(eng::Node* node, TZMoveEvent* event) {
    if (m_onMoveEnded) {
        m_onMoveEnded(node, event);
    } else if (m_moveEndedSelector && handlerTarget) {
        (handlerTarget->*m_moveEndedSelector)(node, event);
    }
}

// Sent at the very end of touchEnded, when the touch has already been given up, so the handler
// finds the node free for a new one.
void TZBase::doEventTouchEnded(eng::Node* node, TZMoveEvent* event) {
    if (m_onTouchEnded) {
        m_onTouchEnded(node, event);
    } else if (m_touchEndedSelector && handlerTarget) {
        (handlerTarget->*m_touchEndedSelector)(node, event);
    }
}

// touchCancelled sends this and then runs touchEnded, so a cancelled touch is followed by a
// touch-ended event as well.
void TZBase::doEventTouchCancelled(eng::Node* node, TZMoveEvent* event) {
    if (m_touchCancelledSelector && handlerTarget) {
        (handlerTarget->*m_touchCancelledSelector)(node, event);
    }
}

// Sent on each setIsSelected call, for deselecting and for an unchanged state too. The state is
// not passed along, so the handler has to read it from the node.
void TZBase::doEventSelected(eng::Node* node) {
    if (m_selectedSelector && handlerTarget) {
        (handlerTarget->*m_selectedSelector)(node);
    }
}

// Both points are in world coordinates, the first finger's before the second's.
void TZBase::doEventZoomRotationBegin(eng::Node* node, const eng::Point& first,
                                      const eng::Point& second) {
    if (m_onZoomRotationBegin) {
        m_onZoomRotationBegin(node, first, second);
    }
}

void TZBase::doEventZoomRotation(eng::Node* node, const eng::Point& first,
                                 const eng::Point& second) {
    if (m_onZoomRotation) {
        m_onZoomRotation(node, first, second);
    }
}

void TZBase::doEventZoomRotationEnded(eng::Node* node, const eng::Point& first,
                                      const eng::Point& second) {
    if (m_onZoomRotationEnded) {
        m_onZoomRotationEnded(node, first, second);
    }
}
