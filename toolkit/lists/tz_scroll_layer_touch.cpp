// TZScrollLayer: the hit test, dragging with the rubber band, the release, and items dragged
// out of the list after a hold.
#include "toolkit/lists/tz_scroll_layer.h"

#include "engine/input/touch.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <cmath>

namespace {

// Resistance past an end: the further out, the less the list follows the finger.
constexpr float kRubberBand = 50;
constexpr float kItemDragHold = 0.3f;
constexpr float kItemDragTolerance = 10;

} // namespace

// The custom rectangle is compared in the parent's space, so it stays in place while the list
// itself moves; without a parent the touch location is used unconverted. With either flag off, the
// base layer's test decides.
bool TZScrollLayer::containsTouchLocation(eng::Touch* touch) {
    if (customizeTouchRectOn && customizeTouchRectInNode) {
        eng::Point point = touch->getLocation();
        if (getParent()) {
            point = getParent()->convertToNodeSpace(point);
        }
        return customizeTouchRect.containsPoint(point);
    }
    return TZLayer::containsTouchLocation(touch);
}

void TZScrollLayer::doEventTouchAble(eng::Node* node, eng::Touch* touch) {
    itemDragging = false;
    // A scroll still running would go on moving the list under the finger, so it ends as soon as
    // the list is touched.
    stopActionByTag(kScrollActionTag);
    lastTouchPoint = touch->getLocation();
    if (getParent()) {
        lastTouchPoint = getParent()->convertToNodeSpace(lastTouchPoint);
    }
    TZLayer::doEventTouchAble(node, touch);
}

bool TZScrollLayer::doEventBeforeMoving(eng::Node* node, eng::Touch* touch) {
    return TZLayer::doEventBeforeMoving(node, touch);
}

void TZScrollLayer::doEventMoving(eng::Node* node, TZMoveEvent* event) {
    TZLayer::doEventMoving(node, event);
}

// Replaces the proposed coordinate only while the list is already past an end; within the range it
// is left as it came. The finger's step d is scaled by 50 / (overshoot + 50): a step of 10 moves
// the list 5 when it is 50 out and 2.5 when it is 150 out. Steps back towards the range are damped
// alike.
bool TZScrollLayer::doEventWillMoveTo(eng::Node* node, TZMoveEvent* event) {
    if (!limitScroll && event->touch) {
        eng::Point point = event->touch->getLocation();
        if (getParent()) {
            point = getParent()->convertToNodeSpace(point);
        }
        const bool horizontal = isHScrollbox();
        const float d = horizontal ? point.x - lastTouchPoint.x : point.y - lastTouchPoint.y;
        // Updated inside the range too, so that the first step past an end is measured from the
        // previous event and not from the touch's start.
        lastTouchPoint = point;
        const float p = getScrollPosition();
        const float low = getMinPosition();
        const float high = getMaxPosition();
        float& coordinate = horizontal ? event->x : event->y;
        if (p < low) {
            coordinate = p + d * kRubberBand / (std::fabs(p - low) + kRubberBand);
        } else if (p > high) {
            coordinate = p + d * kRubberBand / (std::fabs(p - high) + kRubberBand);
        }
    }
    return TZLayer::doEventWillMoveTo(node, event);
}

void TZScrollLayer::doEventMoveEnded(eng::Node* node, TZMoveEvent* event) {
    TZLayer::doEventMoveEnded(node, event);
    if (enabled && !itemDragging && !scrollPaused) {
        float rotation = 0;
        // The world-space movement has to be turned into the list's own axis, so the rotations of
        // the list and its ancestors are summed. One full turn is added or taken off, which makes
        // -90 into 270; only exactly 90 and 270 swap the axes.
        for (eng::Node* n = this; n; n = n->getParent()) {
            rotation += n->getRotation();
        }
        if (rotation < 0) {
            rotation += 360;
        } else if (rotation >= 360) {
            rotation -= 360;
        }
        float distance = 0;
        if (isHScrollbox()) {
            distance = rotation == 90    ? -event->worldDy
                       : rotation == 270 ? event->worldDy
                                         : event->worldDx;
        } else {
            distance = rotation == 90    ? event->worldDx
                       : rotation == 270 ? -event->worldDx
                                         : event->worldDy;
        }
        updateScrollPosition(distance, event->milliseconds);
    }
    // Cleared last, since the check above needs it to keep an item's drag from scrolling the list;
    // onItemTouchEnded does not reset it.
    itemDragging = false;
}

void TZScrollLayer::setOnDragBegan(const TZTouchVetoHandler& handler) {
    m_onDragBegan = handler;
}

// The selector forms share one callbackTarget: a new target here also serves the moving and ended
// selectors, and null keeps the present one. A handler set through the function form takes
// precedence over the selector.
void TZScrollLayer::setOnDragBegan(eng::Object* target, SEL_TZVetoHandler selector) {
    if (target) {
        callbackTarget = target;
    }
    onDragBeganSelector = selector;
}

void TZScrollLayer::setOnDragMoving(const TZMoveHandler& handler) {
    m_onDragMoving = handler;
}

void TZScrollLayer::setOnDragMoving(eng::Object* target, SEL_TZHandler selector) {
    if (target) {
        callbackTarget = target;
    }
    onDragMovingSelector = selector;
}

void TZScrollLayer::setOnDragEnded(const TZMoveHandler& handler) {
    m_onDragEnded = handler;
}

void TZScrollLayer::setOnDragEnded(eng::Object* target, SEL_TZHandler selector) {
    if (target) {
        callbackTarget = target;
    }
    onDragEndedSelector = selector;
}

void TZScrollLayer::onItemTouchAble(eng::Node* node, void* touch) {
    if (!itemWaitDrag) {
        return;
    }
    // Kept because the timer's callback receives only the node; onItemTouchEnded clears it.
    m_itemWaitTouch = static_cast<eng::Touch*>(touch);
    node->stopActionByTag(kItemWaitDragActionTag);
    eng::Action* wait = eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kItemDragHold),
        eng::CallFuncN::create(this, callfuncN_selector(TZScrollLayer::onItemWaitingDragEnded)));
    wait->setTag(kItemWaitDragActionTag);
    node->runAction(wait);
}

void TZScrollLayer::onItemMoving(eng::Node* node, void* data) {
    auto* event = static_cast<TZMoveEvent*>(data);
    if (!itemDragging) {
        // Moving more than 10 before the hold is over cancels the timer. Only the distance along
        // the list's axis counts, so sideways movement does not cancel it.
        const float along = isHScrollbox() ? event->worldDx : event->worldDy;
        if (std::fabs(along) > kItemDragTolerance) {
            node->stopActionByTag(kItemWaitDragActionTag);
        }
        return;
    }
    if (m_onDragMoving) {
        m_onDragMoving(node, event);
    } else if (callbackTarget && onDragMovingSelector) {
        (callbackTarget->*onDragMovingSelector)(node, event);
    }
}

void TZScrollLayer::onItemWaitingDragEnded(eng::Node* node) {
    doItemDragBegan(node, m_itemWaitTouch);
}

// Without a handler or selector the drag is accepted; a refusal leaves the axis flags alone.
void TZScrollLayer::doItemDragBegan(eng::Node* node, eng::Touch* touch) {
    bool accepted = true;
    if (m_onDragBegan) {
        accepted = m_onDragBegan(node, touch);
    } else if (callbackTarget && onDragBeganSelector) {
        accepted = (callbackTarget->*onDragBeganSelector)(node, touch);
    }
    if (!accepted) {
        return;
    }
    // Both axes are locked so the list does not follow the finger along with the item, until
    // doItemDragEnd restores the flags.
    moveAbleX = false;
    moveAbleY = false;
    itemDragging = true;
}

void TZScrollLayer::onItemTouchEnded(eng::Node* node, void* data) {
    node->stopActionByTag(kItemWaitDragActionTag);
    m_itemWaitTouch = nullptr;
    if (itemDragging) {
        doItemDragEnd(node, static_cast<TZMoveEvent*>(data));
    }
}

void TZScrollLayer::doItemDragEnd(eng::Node* node, TZMoveEvent* event) {
    restoreAxisFlags();
    if (m_onDragEnded) {
        m_onDragEnded(node, event);
    } else if (callbackTarget && onDragEndedSelector) {
        (callbackTarget->*onDragEndedSelector)(node, event);
    }
}
