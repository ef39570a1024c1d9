#pragma once
// TZBase: the mixin that makes an engine node touchable. It turns the engine's single-touch
// callbacks into one sequence of events (touch-able-before, touch-able, before-moving,
// will-move-to, moving, click or double click, move-ended, touch-ended, touch-cancelled,
// selected) and the multi-touch callbacks into a two-finger zoom and rotation. Around that it
// keeps the pressed look switch, a selected state with one global toggle group, custom touch
// and drag rectangles, and the saved-state and action helpers. Main thread only.
//
// What a carrier (an engine sprite, layer or label subclass that also inherits TZBase) does:
// - nodeInstance() returns itself; tzInstanceType() returns 1 for a toolkit sprite, 2 for a
//   toolkit layer (the -1 default leaves it out of convertToTZBase, as labels are);
// - each engine touch callback forwards to the mixin step of the same kind (TZTouchForwarding,
//   toolkit/base/tz_touch_forwarding.h, does it and answers nodeInstance()):
//     bool ccTouchBegan(t, e) override { return touchBegan(t, e); }
//     ccTouchMoved -> touchMoved, ccTouchEnded -> touchEnded, ccTouchCancelled -> touchCancelled,
//     ccTouchesBegan -> touchesBegan, ccTouchesMoved -> touchesMoved,
//     ccTouchesEnded -> touchesEnded, ccTouchesCancelled -> touchesCancelled;
// - onEnter(): register the delegates (registerTouchDelegates(this, standardPriority) does it
//   by the settings), then the engine base's onEnter(), then doOnEnter(). Registering before
//   the children enter makes a parent win a priority tie against its children;
// - onExit(): unregisterTouchDelegates(this) (only when something was registered), doOnExit(),
//   then the engine base's onExit();
// - implements the pure operations below (pressed look, textures, rectangles, colour, fades,
//   clone, looks by suffix) and overrides setEnabled to also change its disabled look;
// - subclasses override a doEvent* dispatcher to add behaviour and call TZBase's version as
//   the base step.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "toolkit/base/tz_move_event.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace eng {
class Event;
class FiniteTimeAction;
class Node;
class Set;
class Touch;
class TouchDelegate;
} // namespace eng

// Function-object handler forms.
using TZTouchVetoHandler = std::function<bool(eng::Node*, eng::Touch*)>;
using TZTouchHandler = std::function<void(eng::Node*, eng::Touch*)>;
using TZMoveVetoHandler = std::function<bool(eng::Node*, TZMoveEvent*)>;
using TZMoveHandler = std::function<void(eng::Node*, TZMoveEvent*)>;
// (node, first finger, second finger), world points.
using TZZoomRotationHandler = std::function<void(eng::Node*, const eng::Point&, const eng::Point&)>;

// Member-function handler forms, called on the node's one handlerTarget. The second argument
// is the touch, or the TZMoveEvent for the move and end kinds.
using SEL_TZVetoHandler = bool (eng::Object::*)(eng::Node*, void*);
using SEL_TZHandler = void (eng::Object::*)(eng::Node*, void*);
using SEL_TZSelectedHandler = void (eng::Object::*)(eng::Node*);

#define tzveto_selector(SELECTOR) static_cast<::SEL_TZVetoHandler>(&SELECTOR)
#define tzhandler_selector(SELECTOR) static_cast<::SEL_TZHandler>(&SELECTOR)
#define tzselected_selector(SELECTOR) static_cast<::SEL_TZSelectedHandler>(&SELECTOR)

class TZBase {
public:
    // Kinds answered by nodeTZInstanceType.
    static constexpr int kTZInstanceSprite = 1;
    static constexpr int kTZInstanceLayer = 2;
    static constexpr int kTZInstanceNone = -1;

    // The id of the touch that holds a toolkit node, -1 when none: one finger holds at most one
    // toolkit node, and other touch consumers (the drawing canvas) ignore a finger that does.
    static int globalMovingTouchId;
    // The selected member of the one global toggle group, or null.
    static TZBase* toggleSelectedObj;

    TZBase();
    TZBase(const TZBase&) = delete;
    TZBase& operator=(const TZBase&) = delete;

    // Handlers. The function object of a kind wins over its member function; a member function
    // runs only while a target is known; a null target keeps the previous one. Some setters
    // switch clickAble or moveAble on (see each).
    virtual const TZTouchVetoHandler& getOnTouchAbleBefore() const;
    virtual void setOnTouchAbleBefore(const TZTouchVetoHandler& handler);
    virtual const TZTouchHandler& getOnTouchAble() const;
    virtual void setOnTouchAble(const TZTouchHandler& handler);
    virtual const TZTouchHandler& getOnClick() const;
    // Also sets clickAble.
    virtual void setOnClick(const TZTouchHandler& handler);
    virtual const TZTouchHandler& getOnDblClick() const;
    // Sets no flag: callers make the node click-able themselves.
    virtual void setOnDblClick(const TZTouchHandler& handler);
    virtual const TZTouchVetoHandler& getOnBeforeMoving() const;
    virtual void setOnBeforeMoving(const TZTouchVetoHandler& handler);
    virtual const TZMoveVetoHandler& getOnWillMoveTo() const;
    // Also sets moveAble.
    virtual void setOnWillMoveTo(const TZMoveVetoHandler& handler);
    virtual const TZMoveHandler& getOnMoving() const;
    // Sets no flag: callers make the node move-able themselves.
    virtual void setOnMoving(const TZMoveHandler& handler);
    virtual const TZMoveHandler& getOnMoveEnded() const;
    // Sets no flag: callers make the node move-able themselves.
    virtual void setOnMoveEnded(const TZMoveHandler& handler);
    virtual const TZMoveHandler& getOnTouchEnded() const;
    virtual void setOnTouchEnded(const TZMoveHandler& handler);
    virtual const TZZoomRotationHandler& getOnZoomRotationBegin() const;
    virtual void setOnZoomRotationBegin(const TZZoomRotationHandler& handler);
    virtual const TZZoomRotationHandler& getOnZoomRotation() const;
    virtual void setOnZoomRotation(const TZZoomRotationHandler& handler);
    virtual const TZZoomRotationHandler& getOnZoomRotationEnded() const;
    virtual void setOnZoomRotationEnded(const TZZoomRotationHandler& handler);

    // Member-function forms. With a non-null target: setOnClick and setOnDblClick set
    // clickAble, setOnMoving and setOnMoveEnded set moveAble; the others set no flag.
    void setOnTouchAbleBefore(eng::Object* target, SEL_TZVetoHandler selector);
    void setOnTouchAble(eng::Object* target, SEL_TZHandler selector);
    void setOnClick(eng::Object* target, SEL_TZHandler selector);
    void setOnDblClick(eng::Object* target, SEL_TZHandler selector);
    void setOnBeforeMoving(eng::Object* target, SEL_TZVetoHandler selector);
    void setOnWillMoveTo(eng::Object* target, SEL_TZVetoHandler selector);
    void setOnMoving(eng::Object* target, SEL_TZHandler selector);
    void setOnMoveEnded(eng::Object* target, SEL_TZHandler selector);
    void setOnTouchEnded(eng::Object* target, SEL_TZHandler selector);
    void setOnSelected(eng::Object* target, SEL_TZSelectedHandler selector);
    void setOnTouchCancelled(eng::Object* target, SEL_TZHandler selector);
    eng::Object* getHandlerTarget() const { return handlerTarget; }

    // Dispatchers: the function object when set, else the member function when a target is
    // known, else nothing. The vetoes answer true when no handler is stored.
    virtual void doEventTouchAble(eng::Node* node, eng::Touch* touch);
    virtual bool doEventTouchAbleBefore(eng::Node* node, eng::Touch* touch);
    virtual void doEventClick(eng::Node* node, eng::Touch* touch);
    virtual void doEventDblClick(eng::Node* node, eng::Touch* touch);
    virtual bool doEventBeforeMoving(eng::Node* node, eng::Touch* touch);
    virtual bool doEventWillMoveTo(eng::Node* node, TZMoveEvent* event);
    virtual void doEventMoving(eng::Node* node, TZMoveEvent* event);
    virtual void doEventMoveEnded(eng::Node* node, TZMoveEvent* event);
    virtual void doEventTouchEnded(eng::Node* node, TZMoveEvent* event);
    virtual void doEventTouchCancelled(eng::Node* node, TZMoveEvent* event);
    virtual void doEventSelected(eng::Node* node);
    virtual void doEventZoomRotationBegin(eng::Node* node, const eng::Point& first,
                                          const eng::Point& second);
    virtual void doEventZoomRotation(eng::Node* node, const eng::Point& first,
                                     const eng::Point& second);
    virtual void doEventZoomRotationEnded(eng::Node* node, const eng::Point& first,
                                          const eng::Point& second);

    // Lifecycle steps the carrier calls. doOnEnter does nothing; doOnExit forces the idle
    // state and frees globalMovingTouchId when this node holds it.
    virtual void doOnEnter();
    virtual void doOnExit();
    // Clears toggleSelectedObj when it is this node.
    virtual ~TZBase();

    // The pressed look: on remembers the node's colour and/or opacity (per pressedByColor and
    // pressedByOpacity) and applies pressedColor / pressedOpacity; off restores them.
    virtual void setEffect(bool on) = 0;
    // Custom rectangle when on (in its space), else the touch in node space against
    // getContentRectNotTransform(); edges count as inside.
    virtual bool containsTouchLocation(eng::Touch* touch);

    // Targeted touch steps: touchBegan returns whether the node claims the touch.
    virtual bool touchBegan(eng::Touch* touch, eng::Event* event);
    virtual void touchMoved(eng::Touch* touch, eng::Event* event);
    virtual void touchEnded(eng::Touch* touch, eng::Event* event);
    // touch-cancelled, then the whole release (a cancelled touch can still click).
    virtual void touchCancelled(eng::Touch* touch, eng::Event* event);
    // The event record for this touch now; raises the largest deltas seen.
    virtual TZMoveEvent newTouchEndedEvent(eng::Touch* touch);
    // Standard (multi-touch) steps: the two-finger zoom and rotation.
    virtual void touchesBegan(eng::Set* touches, eng::Event* event);
    virtual void touchesMoved(eng::Set* touches, eng::Event* event);
    virtual void touchesEnded(eng::Set* touches, eng::Event* event);
    virtual void touchesCancelled(eng::Set* touches, eng::Event* event);

    // Implemented by each carrier.
    virtual eng::Node* nodeInstance() = 0;
    virtual void loadSpriteTexture(bool async) = 0;
    virtual void unloadSpriteTexture() = 0;
    virtual eng::Size getContentScaleSize() = 0;
    virtual eng::Rect getContentRectInWorld() = 0;
    virtual eng::Rect getSelfRectInWorld() = 0;
    // The rectangle the default hit test uses, in the node's own space.
    virtual eng::Rect getContentRectNotTransform() = 0;
    virtual void setOpacity2(uint8_t opacity) = 0;
    virtual void setColor2(const eng::Color3B& color) = 0;
    virtual eng::Color3B getColor2() = 0;
    virtual void runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                                 bool stopFirst) = 0;
    virtual void runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                                  bool stopFirst) = 0;
    virtual void runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) = 0;
    // A new node of the same kind and state; returns its mixin (null when the kind cannot be
    // cloned).
    virtual TZBase* clone(bool withEvents, bool clonePlainSprites) = 0;

    // The mixin's versions only store and return `enabled`; carriers also change their look.
    virtual void setEnabled(bool enabled, bool recursive);
    virtual bool isEnabled() const;
    // Looks by file name: a separator beginning with "|" means suffixOrFile is a whole file.
    virtual void loadSpriteTextureAddSuffix(const std::string& separator,
                                            const std::string& suffixOrFile, bool async) = 0;
    virtual void loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) = 0;

    // 1 for a toolkit sprite, 2 for a toolkit layer, -1 for anything else (labels included).
    virtual int tzInstanceType() const;

    // Settings operations.
    void setTouchPriorityInfo(int priority, bool swallow, bool clickAble, bool moveAble,
                              bool zoomAble, bool rotateAble);
    // Also re-prioritises the node's delegate at once when it is registered.
    void setNewTouchPriority(int priority);
    // Recursive also for every toolkit child, depth first.
    void setAutoRegisterTouchDelegate(bool autoRegister, bool recursive);
    void setInvisibleTouchAble(bool touchAble) { invisibleTouchAble = touchAble; }
    void setRelativeMove(bool relative) { relativeMove = relative; }
    // true: node space; false: world space.
    void setCustomizeTouchRect(const eng::Rect& rect, bool inNodeSpace);
    // 1: node space; 2: parent space; any other value: world space.
    void setCustomizeTouchRect(const eng::Rect& rect, int space);
    // Node space: the content size times the factor, centred on the content.
    void setCustomizeTouchRect(float factor);
    void cancelCustomizeTouchRect() { customizeTouchRectOn = false; }
    const eng::Rect& getCustomizeTouchRect() const { return customizeTouchRect; }
    void setCustomizeMoveAbleRect(const eng::Rect& rect) { customizeMoveAbleRect = rect; }
    const eng::Rect& getCustomizeMoveAbleRect() const { return customizeMoveAbleRect; }
    void noClickMoveEffect();
    void defaultClickMoveEffect();
    bool isMaybeClick() const { return maybeClick; }
    bool isMultiTouching() const { return multiTouching; }
    bool isTouching() const { return touching; }
    int getHeldTouchId() const { return heldTouchId; }

    // Selection: stores the state, shows the pressed look when `effect`, swaps to or from the
    // selected look, keeps the toggle group and reports selected.
    void setIsSelected(bool selected, bool effect);
    bool getIsSelected() const { return isSelected; }
    static TZBase* getToggleSelectedObj() { return toggleSelectedObj; }
    // A null suffix means none; a null file name keeps the stored one. Switches selectedEffect
    // off.
    void setSelectedSpriteSuffix(const char* suffix, const char* fileName, bool async);
    void setSelectedFileName(const char* name);
    void setDisabledSpriteSuffix(const char* suffix, const char* fileName);
    void setDisabledFileName(const char* name);
    void setNormalFileName(const char* name);

    // Conversion from an engine node: the mixin of a toolkit sprite or layer, else null.
    static TZBase* convertToTZBase(eng::Node* node);
    // 1, 2 or -1 (also for null).
    static int nodeTZInstanceType(eng::Node* node);
    int getTZInstanceType();

    // Saved state. A recursive form handles this node, then every child convertToTZBase
    // accepts, in child order; other children are skipped with their subtrees.
    void saveCurrentPosition();
    const eng::Point& getSavedPosition() const { return savedPosition; }
    void setSavedPosition(const eng::Point& position) { savedPosition = position; }
    // duration > 0: a move-to over it; else at once.
    void restoreSavedPosition(float duration);
    void saveCurrentScale();
    float getSavedScale() const { return savedScaleX; }
    float getSavedScaleX() const { return savedScaleX; }
    float getSavedScaleY() const { return savedScaleY; }
    void restoreSavedScale(float duration);
    void saveCurrentZOrder();
    int getSavedZOrder() const { return savedZOrder; }
    void restoreSavedZOrder();
    void saveCurrentRotate();
    float getSavedRotate() const { return savedRotate; }
    void restoreSavedRotate(float duration);
    void saveCurrentEnabled(bool recursive);
    // Writes the flag only: the carrier's disabled look does not change.
    void restoreSavedEnabled(bool recursive);
    bool getSavedEnabled() const { return savedEnabled; }
    void saveCurrentVisible(bool recursive);
    void restoreSavedVisible(bool recursive);
    bool getSavedVisible() const { return savedVisible; }
    void setSavedVisible(bool visible) { savedVisible = visible; }
    // The node's own opacity, for sprites and labels; a layer keeps none but still recurses.
    void saveCurrentOpacity(bool recursive);
    void restoreSavedOpacity(bool recursive);
    uint8_t getSavedOpacity() const { return savedOpacity; }
    void setSavedOpacity(uint8_t opacity) { savedOpacity = opacity; }
    void setUserTag(float tag) { userTag = tag; }
    float getUserTag() const { return userTag; }
    void setUserData2(void* data) { userData2 = data; }
    void* getUserData2() const { return userData2; }

    // Action helpers, durations and delays in seconds.
    void runActionRotateForever(float duration);
    void runActionScaleTo(float duration, float scale);
    void runActionScaleTo(float duration, float scaleX, float scaleY);
    // delay > 0: the delay, then the move; else the move at once.
    void runActionMoveTo(float duration, const eng::Point& point, float delay);
    void runActionMoveTo(float duration, float x, float y, float delay);
    // Places the node at position + offset hidden; after the delay shows it and moves it back.
    void runActionMoveIn(float duration, const eng::Point& offset, float delay);
    // After the delay moves it to position + offset, hides it and puts it back in place.
    void runActionMoveOut(float duration, const eng::Point& offset, float delay);
    // The delay, then removal from the parent with clean-up.
    void runActionDelayRemove(float delay);
    void runActionDelay(float delay, eng::FiniteTimeAction* action);

    // Copies handlers (withEvents), geometry, touch settings (withEvents), the custom touch
    // rectangle, selection, gesture settings (withEvents) and the saved values, in that order.
    static void copyProperties(TZBase* source, TZBase* target, bool withEvents);

    // Carrier registration by the settings: targeted at touchPriority (swallowing per
    // swallowTouches) when click- or move-able, standard at standardPriority when zoom- or
    // rotate-able; nothing without autoRegisterTouchDelegate. Returns whether anything was
    // registered.
    bool registerTouchDelegates(eng::TouchDelegate* delegate, int standardPriority);
    // The same registration whatever autoRegisterTouchDelegate says, not remembered for
    // unregisterTouchDelegates; what the sprite's and label's addTouchDelegate do.
    bool addTouchDelegates(eng::TouchDelegate* delegate, int standardPriority);
    // Removes the delegate from the dispatcher when registerTouchDelegates registered it.
    void unregisterTouchDelegates(eng::TouchDelegate* delegate);
    bool isTouchDelegateRegistered() const { return touchDelegateRegistered; }

    // Settings, written by screens directly; most take effect at the next scene entry.
    bool clickAble = false;
    bool moveAble = false;
    bool moveAbleX = true;
    bool moveAbleY = true;
    // true: follow the finger's movement since the previous event; false: start position plus
    // the movement since the touch began.
    bool relativeMove = true;
    // Parent space; a non-zero width or height clamps a dragged node's position into it.
    eng::Rect customizeMoveAbleRect;
    bool effectOnClick = true;
    bool effectOnMove = true;
    bool pressedByColor = true;
    eng::Color3B pressedColor{166, 166, 166};
    bool pressedByOpacity = true;
    uint8_t pressedOpacity = 200;
    // Points from the start on each axis within which a touch still counts as a click.
    int clickTolerance = 15;
    int64_t dblClickInterval = 250;
    int touchPriority = 0;
    bool swallowTouches = false;
    bool autoRegisterTouchDelegate = true;
    bool enabled = true;
    bool invisibleTouchAble = false;
    bool zoomAble = false;
    bool rotateAble = false;
    bool anchorBetweenFingers = false;
    bool moveWhileZooming = false;
    float zoomScaleMin = 0.5f;
    float zoomScaleMax = 2;
    bool selectAble = false;
    bool clickSelectsOnly = true;
    bool toggleGroup = true;
    bool selectedEffect = true;

    // Custom touch rectangle; both space flags false means world space.
    bool customizeTouchRectOn = false;
    bool customizeTouchRectInNode = false;
    bool customizeTouchRectInParent = false;
    eng::Rect customizeTouchRect;

    // Selected and disabled looks, read by the carriers. An empty optional means no suffix.
    std::optional<std::string> selectedSuffix;
    std::string selectedFileName;
    bool selectedLoadAsync = false;
    std::string normalFileName;
    std::optional<std::string> disabledSuffix;
    std::string disabledFileName;

private:
    struct TouchPoints {
        eng::Point world;
        eng::Point parent;
    };

    TouchPoints touchPoints(eng::Touch* touch);
    eng::Point worldToParent(const eng::Point& world);
    // The drag step of one move to the location in parent space.
    void doTouchMove(const eng::Point& parentPoint, eng::Touch* touch);
    void resetVariable();
    void clearFingerSteps();
    void moveAnchorBetweenFingers();
    void zoomStep(float distance);
    void rotateStep();
    float clampZoomScale(float current, float k) const;
    bool hasDblClickHandler() const;

    // Touch state.
    bool touching = false;
    int heldTouchId = -1;
    int firstFingerId = -1;
    int64_t touchStartTime = 0;
    eng::Point touchStartNodePosition;
    eng::Point touchStartParentPoint;
    eng::Point touchStartWorldPoint;
    eng::Point lastParentPoint;
    // Also the first finger of a two-finger gesture.
    eng::Point lastWorldPoint;
    eng::Point maxAbsWorldDelta;
    bool maybeClick = false;
    bool hadMultiTouch = false;
    int64_t lastClickTime = 0;
    bool isSelected = false;

    // Two-finger state. The has-previous flags tell a first step from a measured 0.
    bool multiTouching = false;
    int secondFingerId = -1;
    eng::Point secondFingerWorldPoint;
    eng::Point fingersMidParentPoint;
    float lastFingerDistance = 0;
    float lastFingerAngle = 0;
    bool hasLastFingerDistance = false;
    bool hasLastFingerAngle = false;

    bool touchDelegateRegistered = false;

    // Saved state and free values.
    eng::Point savedPosition;
    float savedScaleX = 1;
    float savedScaleY = 1;
    int savedZOrder = 0;
    float savedRotate = 0;
    bool savedEnabled = true;
    bool savedVisible = true;
    uint8_t savedOpacity = 255;
    float userTag = -1;
    void* userData2 = nullptr;

    // Handlers.
    eng::Object* handlerTarget = nullptr;
    SEL_TZVetoHandler m_touchAbleBeforeSelector = nullptr;
    SEL_TZHandler m_touchAbleSelector = nullptr;
    SEL_TZHandler m_clickSelector = nullptr;
    SEL_TZHandler m_dblClickSelector = nullptr;
    SEL_TZVetoHandler m_beforeMovingSelector = nullptr;
    SEL_TZVetoHandler m_willMoveToSelector = nullptr;
    SEL_TZHandler m_movingSelector = nullptr;
    SEL_TZHandler m_moveEndedSelector = nullptr;
    SEL_TZHandler m_touchEndedSelector = nullptr;
    SEL_TZSelectedHandler m_selectedSelector = nullptr;
    SEL_TZHandler m_touchCancelledSelector = nullptr;
    TZTouchVetoHandler m_onTouchAbleBefore;
    TZTouchHandler m_onTouchAble;
    TZTouchHandler m_onClick;
    TZTouchHandler m_onDblClick;
    TZTouchVetoHandler m_onBeforeMoving;
    TZMoveVetoHandler m_onWillMoveTo;
    TZMoveHandler m_onMoving;
    TZMoveHandler m_onMoveEnded;
    TZMoveHandler m_onTouchEnded;
    TZZoomRotationHandler m_onZoomRotationBegin;
    TZZoomRotationHandler m_onZoomRotation;
    TZZoomRotationHandler m_onZoomRotationEnded;
};
