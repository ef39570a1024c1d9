// The two-finger zoom and rotation on the standard (multi-touch) delegate. The first finger is
// the one touchBegan accepted; its location is lastWorldPoint / lastParentPoint, which the
// targeted touchMoved keeps current before the standard callbacks of the same event run.

#include "app/utils/tz_utils.h"
#include "engine/core/set.h"
#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"

#include <cmath>

namespace {

// Turns two fingers held on a node into scale, rotation and drag steps. touchesBegan pairs the
// first finger with a second one, touchesMoved applies the change since the previous reading, and
// touchesEnded closes the gesture and forgets the readings. The first step only records a distance
// and an angle, since a change needs two readings. No gesture starts until touchBegan has set
// touching.
constexpr float kDegreesPerRadian = 57.29578f;

eng::Touch* asTouch(eng::Object* object) {
    return dynamic_cast<eng::Touch*>(object);
}

} // namespace

void TZBase::moveAnchorBetweenFingers() {
    TZUtils::setNodeAnchorPointCenterTwoWorldPos(nodeInstance(), lastWorldPoint,
                                                 secondFingerWorldPoint);
}

void TZBase::touchesBegan(eng::Set* touches, eng::Event* /*event*/) {
    if (!touching || !(zoomAble || rotateAble)) {
        return;
    }
    eng::Node* node = nodeInstance();
    eng::Touch* other = nullptr;
    for (eng::Object* object : *touches) {
        // If the set brings nothing but the first finger, other stays null and the second branch
        // below handles it.
        eng::Touch* touch = asTouch(object);
        if (touch && touch->getID() != firstFingerId) {
            other = touch;
            break;
        }
    }

    if (other) {
        // A third finger only keeps the gesture's flags.
        if (!multiTouching) {
            // The point is stored before the anchor is moved, because moveAnchorBetweenFingers
            // reads it.
            secondFingerId = other->getID();
            secondFingerWorldPoint = other->getLocation();
            if (anchorBetweenFingers) {
                moveAnchorBetweenFingers();
            }
            doEventZoomRotationBegin(node, lastWorldPoint, secondFingerWorldPoint);
            // The midpoint is kept in the parent's space, where node positions live: fingers at
            // (100, 200) and (300, 200) give (200, 200).
            fingersMidParentPoint = (lastParentPoint + worldToParent(other->getLocation())) / 2;
        }
    } else {
        // A second finger that stayed down meets a new first finger.
        if (secondFingerId == -1) {
            return;
        }
        if (!multiTouching) {
            if (anchorBetweenFingers) {
                moveAnchorBetweenFingers();
            }
            doEventZoomRotationBegin(node, lastWorldPoint, secondFingerWorldPoint);
            fingersMidParentPoint = (lastParentPoint + worldToParent(secondFingerWorldPoint)) / 2;
        }
    }
    // A gesture must not end as a click. hadMultiTouch outlives multiTouching and blocks clicks
    // until the first finger is released.
    maybeClick = false;
    multiTouching = true;
    hadMultiTouch = true;
}

void TZBase::touchesMoved(eng::Set* touches, eng::Event* /*event*/) {
    if (secondFingerId == -1) {
        return;
    }
    eng::Touch* firstTouch = nullptr;
    eng::Touch* secondTouch = nullptr;
    eng::Point secondParentPoint;
    for (eng::Object* object : *touches) {
        eng::Touch* touch = asTouch(object);
        if (!touch) {
            continue;
        }
        if (touch->getID() == secondFingerId) {
            secondTouch = touch;
            secondFingerWorldPoint = touch->getLocation();
            secondParentPoint = worldToParent(secondFingerWorldPoint);
        } else if (touch->getID() == firstFingerId) {
            firstTouch = touch;
        }
    }
    // Without the second finger in the set no step is made. The first finger's travel is not lost:
    // the stored distance stays old, so the next step includes it.
    if (!secondTouch || !touching || !multiTouching) {
        return;
    }

    eng::Node* node = nodeInstance();
    float distance = secondFingerWorldPoint.distance(lastWorldPoint);
    // On the first step there is no earlier distance, and comparing with the cleared 0 would make
    // the scale jump.
    if (hasLastFingerDistance) {
        if (moveWhileZooming && moveAble) {
            // The drag step reads lastParentPoint as the previous point: the previous midpoint.
            eng::Point mid = (lastParentPoint + secondParentPoint) / 2;
            // The first finger's real point is put back after the drag, because the next midpoint
            // is computed from it.
            eng::Point firstFinger = lastParentPoint;
            lastParentPoint = fingersMidParentPoint;
            doTouchMove(mid, firstTouch ? firstTouch : secondTouch);
            lastParentPoint = firstFinger;
            fingersMidParentPoint = mid;
        }
        if (zoomAble) {
            zoomStep(distance);
        }
    }
    if (rotateAble) {
        rotateStep();
    }
    // Stored only now, since zoomStep above still needs the previous distance.
    lastFingerDistance = distance;
    hasLastFingerDistance = true;
    doEventZoomRotation(node, lastWorldPoint, secondFingerWorldPoint);
}

float TZBase::clampZoomScale(float current, float k) const {
    // The sign stays the current one: a fast pinch (k <= 0) never mirrors the node.
    float sign = current < 0 ? -1.0f : 1.0f;
    float magnitude = k * std::fabs(current);
    if (magnitude < zoomScaleMin) {
        magnitude = zoomScaleMin;
    }
    if (magnitude > zoomScaleMax) {
        magnitude = zoomScaleMax;
    }
    return sign * magnitude;
}

void TZBase::zoomStep(float distance) {
    eng::Node* node = nodeInstance();
    float width = eng::Director::getInstance()->getVisibleSize().width;
    // The change in distance is measured against the visible width: at a width of 1000, spreading
    // from 300 to 400 gives k = 1.25, which takes a scale of 0.8 to 1.
    float k = 1 + 2.5f * (distance - lastFingerDistance) / width;
    float scaleX = node->getScaleX();
    float scaleY = node->getScaleY();
    float newScaleX = clampZoomScale(scaleX, k);
    // Unequal scales are limited one by one, so the ratio between them can change once one axis
    // reaches a limit.
    if (scaleX == scaleY) {
        node->setScale(newScaleX);
    } else {
        node->setScaleX(newScaleX);
        node->setScaleY(clampZoomScale(scaleY, k));
    }
}

void TZBase::rotateStep() {
    eng::Node* node = nodeInstance();
    float angle =
        TZUtils::twoPointRadianNormal(secondFingerWorldPoint, lastWorldPoint) * kDegreesPerRadian;
    if (hasLastFingerAngle) {
        // The engine turns clockwise, the angle counter-clockwise.
        float rotation = node->getRotation() - (angle - lastFingerAngle);
        // One wrap absorbs the jump where the angle passes its full turn. With a rotation of 10
        // and an angle going from 359 to 1, 10 + 358 = 368 becomes 8, a turn of 2 degrees.
        if (rotation >= 360) {
            rotation -= 360;
        } else if (rotation < 0) {
            rotation += 360;
        }
        node->setRotation(rotation);
    }
    lastFingerAngle = angle;
    hasLastFingerAngle = true;
}

void TZBase::touchesEnded(eng::Set* touches, eng::Event* /*event*/) {
    bool ends = false;
    for (eng::Object* object : *touches) {
        eng::Touch* touch = asTouch(object);
        if (!touch) {
            continue;
        }
        // Lifting either finger closes the gesture. When only the first one leaves, secondFingerId
        // is kept, so touchesBegan can pair that finger with a new first one.
        if (touch->getID() == firstFingerId) {
            ends = true;
        }
        if (touch->getID() == secondFingerId) {
            ends = true;
            secondFingerId = -1;
        }
    }
    if (ends && multiTouching) {
        doEventZoomRotationEnded(nodeInstance(), lastWorldPoint, secondFingerWorldPoint);
        multiTouching = false;
        // The next gesture starts from fresh readings and does not jump by the gap between the
        // two.
        clearFingerSteps();
    }
}

void TZBase::touchesCancelled(eng::Set* touches, eng::Event* event) {
    touchesEnded(touches, event);
}
