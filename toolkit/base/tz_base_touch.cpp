// The single-touch pipeline: hit test, begin, drag, release, cancel, selection, and the
// settings and registration operations around it.

#include "app/utils/tz_utils.h"
#include "engine/input/touch.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"

#include <algorithm>
#include <cmath>

// Follows one finger from hit test to release. touchBegan claims the touch and records where it
// started, touchMoved decides whether it can still be a click and lets doTouchMove shift the node,
// and touchEnded sends the closing events and gives the touch back. globalMovingTouchId is shared
// by all instances, so while one finger holds a node, other fingers cannot claim another; -1 means
// none does. doOnExit resets this state, so a node leaving the scene in mid-touch does not keep
// the rest locked.
int TZBase::globalMovingTouchId = -1;
// There is one slot for all instances, so the nodes with toggleGroup set form a single group.
TZBase* TZBase::toggleSelectedObj = nullptr;

namespace {

eng::TouchDispatcher* touchDispatcher() {
    return eng::Director::getInstance()->getTouchDispatcher();
}

} // namespace

TZBase::TZBase() = default;

TZBase::~TZBase() {
    // The slot is a plain pointer and would otherwise dangle, and the next selection would call
    // into a destroyed object.
    if (toggleSelectedObj == this) {
        toggleSelectedObj = nullptr;
    }
}

void TZBase::doOnEnter() {}

void TZBase::doOnExit() {
    resetVariable();
}

void TZBase::resetVariable() {
    // Only the finger this node holds is released, so resetting an idle node does not free a touch
    // held elsewhere.
    if (globalMovingTouchId == heldTouchId) {
        globalMovingTouchId = -1;
    }
    touching = false;
    heldTouchId = -1;
    hadMultiTouch = false;
    multiTouching = false;
    clearFingerSteps();
}

void TZBase::clearFingerSteps() {
    lastFingerDistance = 0;
    lastFingerAngle = 0;
    // The flags tell whether a reading exists; the number 0 cannot, as it is also a possible
    // angle.
    hasLastFingerDistance = false;
    hasLastFingerAngle = false;
}

eng::Point TZBase::worldToParent(const eng::Point& world) {
    eng::Node* parent = nodeInstance()->getParent();
    // Without a parent there is nothing to convert to, so the world point is returned unchanged.
    return parent ? parent->convertToNodeSpace(world) : world;
}

TZBase::TouchPoints TZBase::touchPoints(eng::Touch* touch) {
    eng::Point world = touch->getLocation();
    return {world, worldToParent(world)};
}

bool TZBase::containsTouchLocation(eng::Touch* touch) {
    eng::Node* node = nodeInstance();
    if (customizeTouchRectOn) {
        eng::Point point = touch->getLocation();
        // The point is brought into the space the rectangle was given in; with neither flag set,
        // both are in world coordinates.
        if (customizeTouchRectInNode) {
            point = node->convertToNodeSpace(point);
        } else if (customizeTouchRectInParent) {
            point = worldToParent(point);
        }
        return customizeTouchRect.containsPoint(point);
    }
    return getContentRectNotTransform().containsPoint(node->convertTouchToNodeSpace(touch));
}

bool TZBase::touchBegan(eng::Touch* touch, eng::Event* /*event*/) {
    eng::Node* node = nodeInstance();
    if (!(clickAble || moveAble) || !enabled) {
        return false;
    }
    if (!invisibleTouchAble && !TZUtils::isVisibleInParent(node)) {
        return false;
    }
    // The same finger may still claim further nodes if the dispatcher offers it to them; only a
    // different finger is turned away.
    if (globalMovingTouchId != -1 && globalMovingTouchId != touch->getID()) {
        return false;
    }
    // A second finger on a held node is refused here; touchesBegan takes care of it.
    if (touching || hadMultiTouch) {
        return false;
    }
    // The handler is asked last, so it hears only of touches that hit the node and could be
    // accepted.
    if (!containsTouchLocation(touch) || !doEventTouchAbleBefore(node, touch)) {
        return false;
    }

    heldTouchId = touch->getID();
    globalMovingTouchId = heldTouchId;
    // firstFingerId keeps its value after the release, while heldTouchId returns to -1.
    // touchesEnded runs later in the same event and still has to recognise the finger.
    firstFingerId = heldTouchId;
    touching = true;
    touchStartNodePosition = node->getPosition();
    TouchPoints points = touchPoints(touch);
    // World points serve the click tolerance, parent points serve the node's position.
    touchStartWorldPoint = points.world;
    lastWorldPoint = points.world;
    touchStartParentPoint = points.parent;
    lastParentPoint = points.parent;
    maxAbsWorldDelta = eng::Point();
    touchStartTime = TZUtils::millisecond();
    clearFingerSteps();

    if ((clickAble && effectOnClick) || (moveAble && effectOnMove)) {
        setEffect(true);
    }
    maybeClick = true;
    // Called once the whole touch state is set, so the handler sees a node that is already held.
    doEventTouchAble(node, touch);
    return true;
}

void TZBase::touchMoved(eng::Touch* touch, eng::Event* /*event*/) {
    TouchPoints points = touchPoints(touch);
    // During a gesture this method only refreshes the two last points at its end, which the zoom
    // and rotation steps read.
    if (!multiTouching) {
        bool drag = true;
        if (hadMultiTouch) {
            // The finger left after a gesture drags the node, unless the midpoint did.
            drag = !moveWhileZooming;
            if (drag) {
                maybeClick = false;
            }
        } else {
            // Decided anew on each move: with a tolerance of 10, a finger that strays 15 and
            // returns to 4 may click again. A distance of exactly 10 is already too far.
            maybeClick = std::fabs(points.world.x - touchStartWorldPoint.x) < clickTolerance &&
                         std::fabs(points.world.y - touchStartWorldPoint.y) < clickTolerance;
        }
        if (drag) {
            doTouchMove(points.parent, touch);
            // On a node that only takes clicks, leaving the tolerance drops the pressed look, as a
            // release there would not click.
            if (clickAble && !maybeClick && !moveAble && (effectOnClick || selectedSuffix)) {
                setEffect(isSelected && selectedEffect);
            }
        }
    }
    // Updated after the drag, because a relative move needs the previous point to find its step.
    lastParentPoint = points.parent;
    lastWorldPoint = points.world;
}

void TZBase::doTouchMove(const eng::Point& parentPoint, eng::Touch* touch) {
    eng::Node* node = nodeInstance();
    if (!doEventBeforeMoving(node, touch) || !moveAble) {
        return;
    }
    TZMoveEvent event = newTouchEndedEvent(touch);
    // With both axes locked the node stays put and the handler receives the finger's point.
    // doEventWillMoveTo is not asked, as there is no move to veto.
    if (!moveAbleX && !moveAbleY) {
        event.x = parentPoint.x;
        event.y = parentPoint.y;
        doEventMoving(node, &event);
        return;
    }

    eng::Point position;
    // The modes differ once the limit is reached. With x at 90, a maximum of 100 and a finger
    // going 30 right and 30 back, relative steps give 100 and then 70, while measuring from the
    // start gives 100 and then 90.
    if (relativeMove) {
        position = node->getPosition();
        eng::Point delta = parentPoint - lastParentPoint;
        if (moveAbleX) {
            position.x += delta.x;
        }
        if (moveAbleY) {
            position.y += delta.y;
        }
    } else {
        position = touchStartNodePosition;
        eng::Point delta = parentPoint - touchStartParentPoint;
        if (moveAbleX) {
            position.x += delta.x;
        }
        if (moveAbleY) {
            position.y += delta.y;
        }
    }
    const eng::Rect& clamp = customizeMoveAbleRect;
    // A rectangle of zero size means no limit. One non-zero side is enough to limit both axes, so
    // a width of 200 with a height of 0 pins y to a single value. The sides must not be negative,
    // since std::clamp needs its bounds in order.
    if (clamp.size.width != 0 || clamp.size.height != 0) {
        position.x = std::clamp(position.x, clamp.getMinX(), clamp.getMaxX());
        position.y = std::clamp(position.y, clamp.getMinY(), clamp.getMaxY());
    }

    // From here on x and y are the node's target position, while dx and dy still describe the
    // finger's travel.
    event.x = position.x;
    event.y = position.y;
    if (!doEventWillMoveTo(node, &event)) {
        return;
    }
    // Reads the event and not the local position, so that changes made by the handler take effect.
    node->setPosition(event.x, event.y);
    doEventMoving(node, &event);
}

// Besides building the record it widens maxAbsWorldDelta, which is why each drag step that calls
// it counts. A finger that goes 40 right and returns to 5 ends with worldDx 5 and maxAbsWorldDx
// 40.
TZMoveEvent TZBase::newTouchEndedEvent(eng::Touch* touch) {
    eng::Node* node = nodeInstance();
    eng::Point world = touch->getLocation();
    // A node that has lost its parent during the touch uses the last known point, because a world
    // point would not compare with the start point.
    eng::Point parent = node->getParent() ? worldToParent(world) : lastParentPoint;

    TZMoveEvent event;
    event.x = parent.x;
    event.y = parent.y;
    event.dx = parent.x - touchStartParentPoint.x;
    event.dy = parent.y - touchStartParentPoint.y;
    event.worldDx = world.x - touchStartWorldPoint.x;
    event.worldDy = world.y - touchStartWorldPoint.y;
    maxAbsWorldDelta.x = std::max(maxAbsWorldDelta.x, std::fabs(event.worldDx));
    maxAbsWorldDelta.y = std::max(maxAbsWorldDelta.y, std::fabs(event.worldDy));
    event.maxAbsWorldDx = maxAbsWorldDelta.x;
    event.maxAbsWorldDy = maxAbsWorldDelta.y;
    event.milliseconds = TZUtils::millisecond() - touchStartTime;
    event.touch = touch;
    return event;
}

void TZBase::touchEnded(eng::Touch* touch, eng::Event* /*event*/) {
    eng::Node* node = nodeInstance();
    if ((clickAble && effectOnClick) || (moveAble && effectOnMove)) {
        // A selected node with selectedEffect keeps the effect after the release; others lose it.
        setEffect(isSelected && selectedEffect);
    }

    // enabled is checked again because a handler may have switched the node off while it was held.
    if (clickAble && maybeClick && !hadMultiTouch && enabled) {
        if (selectAble) {
            // With clickSelectsOnly a second click leaves the node selected; without it, the click
            // toggles.
            setIsSelected(clickSelectsOnly ? true : !isSelected, selectedEffect);
        }
        int64_t now = TZUtils::millisecond();
        // The double click takes the place of the second click.
        if (now - lastClickTime <= dblClickInterval && hasDblClickHandler()) {
            doEventDblClick(node, touch);
        } else {
            doEventClick(node, touch);
        }
        // Stored after a double click too, so a third quick click is measured from the second.
        lastClickTime = now;
    }

    TZMoveEvent event = newTouchEndedEvent(touch);
    // A release counts as either a click or the end of a move. A moveAble node that is not
    // clickAble gets the move event even if the finger hardly moved.
    if (moveAble && !(maybeClick && clickAble)) {
        if (selectAble) {
            setIsSelected(true, selectedEffect);
        }
        doEventMoveEnded(node, &event);
    }

    // Another node held by the same finger may have cleared the shared id already, and by now a
    // new touch may own it.
    if (globalMovingTouchId == heldTouchId) {
        globalMovingTouchId = -1;
    }
    heldTouchId = -1;
    touching = false;
    // Cleared only after the click test above, which relies on it to ignore the end of a gesture.
    hadMultiTouch = false;
    doEventTouchEnded(node, &event);
}

void TZBase::touchCancelled(eng::Touch* touch, eng::Event* event) {
    // The record is built before touchEnded runs, so the cancel handler is called while the node
    // still counts as held.
    TZMoveEvent record = newTouchEndedEvent(touch);
    doEventTouchCancelled(nodeInstance(), &record);
    touchEnded(touch, event);
}

void TZBase::setIsSelected(bool selected, bool effect) {
    isSelected = selected;
    if (effect) {
        setEffect(selected);
    }
    if (selectedSuffix) {
        if (selected) {
            loadSpriteTextureAddSuffix(*selectedSuffix, selectedFileName, selectedLoadAsync);
        } else {
            loadSpriteTextureRemoveSuffix(*selectedSuffix, selectedLoadAsync);
        }
    }
    // The previous object is deselected through this same method. Its call passes false and skips
    // this block, so the recursion stops there, and its handler hears of the change before this
    // node's does.
    if (selected && selectAble && toggleGroup) {
        if (toggleSelectedObj && toggleSelectedObj != this) {
            toggleSelectedObj->setIsSelected(false, effect);
        }
        toggleSelectedObj = this;
    }
    doEventSelected(nodeInstance());
}

// A null suffix turns texture swapping off, while a null file name keeps the earlier name.
// selectedEffect is switched off as well, so a caller who wants both has to set it afterwards.
void TZBase::setSelectedSpriteSuffix(const char* suffix, const char* fileName, bool async) {
    selectedSuffix = suffix ? std::optional<std::string>(suffix) : std::nullopt;
    if (fileName) {
        selectedFileName = fileName;
    }
    selectedLoadAsync = async;
    selectedEffect = false;
}

void TZBase::setSelectedFileName(const char* name) {
    // A null name keeps the earlier file name but still sets a suffix, so setIsSelected will load
    // textures from then on.
    setSelectedSpriteSuffix("|", name, false);
}

void TZBase::setDisabledSpriteSuffix(const char* suffix, const char* fileName) {
    disabledSuffix = suffix ? std::optional<std::string>(suffix) : std::nullopt;
    if (fileName) {
        disabledFileName = fileName;
    }
}

void TZBase::setDisabledFileName(const char* name) {
    setDisabledSpriteSuffix("|", name);
}

void TZBase::setNormalFileName(const char* name) {
    normalFileName = name ? name : "";
}

void TZBase::setEnabled(bool value, bool /*recursive*/) {
    enabled = value;
}

bool TZBase::isEnabled() const {
    return enabled;
}

int TZBase::tzInstanceType() const {
    return kTZInstanceNone;
}

// Only stores the values. addTouchDelegates reads them, so they have to be set before the node
// registers.
void TZBase::setTouchPriorityInfo(int priority, bool swallow, bool click, bool move, bool zoom,
                                  bool rotate) {
    touchPriority = priority;
    swallowTouches = swallow;
    clickAble = click;
    moveAble = move;
    zoomAble = zoom;
    rotateAble = rotate;
}

void TZBase::setNewTouchPriority(int priority) {
    touchPriority = priority;
    auto* delegate = dynamic_cast<eng::TouchDelegate*>(nodeInstance());
    eng::TouchDispatcher* dispatcher = touchDispatcher();
    // A node that is not registered yet just keeps the number, which is used when it registers.
    if (delegate && dispatcher && dispatcher->findHandler(delegate)) {
        dispatcher->setPriority(priority, delegate);
    }
}

void TZBase::setAutoRegisterTouchDelegate(bool autoRegister, bool recursive) {
    // The flag is read when a node registers; changing it does not add or remove an existing
    // registration.
    autoRegisterTouchDelegate = autoRegister;
    if (!recursive) {
        return;
    }
    eng::Array* children = nodeInstance()->getChildren();
    for (unsigned i = 0; i < children->count(); ++i) {
        if (TZBase* child = convertToTZBase(static_cast<eng::Node*>(children->objectAtIndex(i)))) {
            child->setAutoRegisterTouchDelegate(autoRegister, true);
        }
    }
}

void TZBase::setCustomizeTouchRect(const eng::Rect& rect, bool inNodeSpace) {
    setCustomizeTouchRect(rect, inNodeSpace ? 1 : 0);
}

// A space of 1 means the node's own space and 2 the parent's; other values leave the rectangle in
// world coordinates.
void TZBase::setCustomizeTouchRect(const eng::Rect& rect, int space) {
    customizeTouchRectOn = true;
    customizeTouchRect = rect;
    customizeTouchRectInNode = space == 1;
    customizeTouchRectInParent = space == 2;
}

void TZBase::setCustomizeTouchRect(float factor) {
    const eng::Size& size = nodeInstance()->getContentSize();
    float width = size.width * factor;
    float height = size.height * factor;
    setCustomizeTouchRect(
        eng::Rect((size.width - width) / 2, (size.height - height) / 2, width, height), 1);
}

void TZBase::noClickMoveEffect() {
    effectOnClick = false;
    effectOnMove = false;
    pressedByColor = false;
    pressedByOpacity = false;
    // White and full opacity are the neutral values, which would change nothing even if applied.
    pressedColor = eng::Color3B{255, 255, 255};
    pressedOpacity = 255;
}

void TZBase::defaultClickMoveEffect() {
    effectOnClick = true;
    effectOnMove = true;
    pressedByColor = true;
    pressedByOpacity = true;
    pressedColor = eng::Color3B{166, 166, 166};
    pressedOpacity = 180;
}

bool TZBase::registerTouchDelegates(eng::TouchDelegate* delegate, int standardPriority) {
    if (!autoRegisterTouchDelegate) {
        return false;
    }
    const bool registered = addTouchDelegates(delegate, standardPriority);
    // Combined with the old value, so a later call that registers nothing does not make
    // unregisterTouchDelegates forget the earlier registration.
    touchDelegateRegistered = touchDelegateRegistered || registered;
    return registered;
}

// Clicks and drags need the targeted registration, gestures the standard one, and a node can hold
// both. Gestures also depend on touchBegan having accepted a finger, so zoomAble or rotateAble has
// no effect without clickAble or moveAble.
bool TZBase::addTouchDelegates(eng::TouchDelegate* delegate, int standardPriority) {
    eng::TouchDispatcher* dispatcher = touchDispatcher();
    if (!dispatcher || !delegate) {
        return false;
    }
    bool registered = false;
    if (clickAble || moveAble) {
        dispatcher->addTargetedDelegate(delegate, touchPriority, swallowTouches);
        registered = true;
    }
    if (zoomAble || rotateAble) {
        dispatcher->addStandardDelegate(delegate, standardPriority);
        registered = true;
    }
    return registered;
}

void TZBase::unregisterTouchDelegates(eng::TouchDelegate* delegate) {
    eng::TouchDispatcher* dispatcher = touchDispatcher();
    // The flag is set by registerTouchDelegates alone, so a delegate added directly through
    // addTouchDelegates is not removed here. A second call does nothing.
    if (touchDelegateRegistered && dispatcher && delegate) {
        dispatcher->removeDelegate(delegate);
    }
    touchDelegateRegistered = false;
}
