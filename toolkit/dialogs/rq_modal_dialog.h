#pragma once
// RQModalDialog: makes any toolkit node (its content) modal.
//
// Created hidden, with the content saved and disabled. While shown, the dialog claims the whole
// window at touch priority -99999 (swallowing), so nothing underneath reacts; touches that begin
// on the content are refused by the dialog and reach the content (priority -127 when it had 0)
// and the controls inside it, which therefore need priorities below the content's. A touch
// begun outside the content is reported as an outside click when it is released or cancelled,
// however far it went, and may close the dialog.
//
// A black mask behind the content fades to maskOpacity over maskShowTime; it is sized to the
// whole window at every show, whatever the dialog's own position and scale.
//
// The open dialogs form one stack (s_modalDialogArray, retained, topmost last), each in it at
// most once: showing an open dialog moves it to the top. Closing and leaving the scene take it
// out; the scene switcher empties the stack. Every dialog in the scene receives the back key and
// acts on the topmost open one, at most once per 200 ms (s_keyBackClickedTime).
//
// show and close never change the dialog's own touch priority or swallowing, so a caller may
// set them (a non-blocking panel: -124, not swallowing, mask 0) and outside touches then also
// reach the nodes below.

#include "toolkit/nodes/tz_layer.h"

#include <cstdint>
#include <functional>

namespace eng {
class Array;
class FiniteTimeAction;
class LayerColor;
class Touch;
} // namespace eng

class RQModalDialog;

// Outside-click handler: (dialog, touch); the touch is null for the back key.
using SEL_RQOutsideClickHandler = void (eng::Object::*)(RQModalDialog*, eng::Touch*);
#define rqoutside_selector(SELECTOR) static_cast<::SEL_RQOutsideClickHandler>(&SELECTOR)

class RQModalDialog : public TZLayer {
public:
    using BackKeyHandler = std::function<bool()>;
    using ClosedHandler = std::function<void(eng::Node*, bool removed)>;

    // Tag of the hide sequence of a close in progress.
    static constexpr int kHideActionTag = 131;
    static constexpr int kDialogTouchPriority = -99999;
    static constexpr int kContentTouchPriority = -127;
    static constexpr uint8_t kDefaultMaskOpacity = 150;
    static constexpr float kDefaultMaskShowTime = 0.85f;
    // Seconds from the end of the close animation to the removal.
    static constexpr float kRemoveDelay = 0.5f;
    static constexpr int64_t kBackKeyGuardMs = 200;
    static constexpr float kScaleShowFactor = 0.8f;
    // Points between the window's edge and a content placed just outside it.
    static constexpr float kOutsideMargin = 5;

    // The open dialogs in opening order, topmost last; null until the first show.
    static eng::Array* s_modalDialogArray;
    // Milliseconds (TZUtils::millisecond) of the last show or handled back key.
    static int64_t s_keyBackClickedTime;

    // Null when init fails.
    static RQModalDialog* create(TZBase* content);

    RQModalDialog();
    ~RQModalDialog() override;

    virtual void doEventOnClosed(bool removed);
    // Called just before a closing dialog removes itself; does nothing here.
    virtual void doEventWillRemove();
    // False when the layer's own init fails. Subclasses call it themselves.
    using TZLayer::init;
    virtual bool init(TZBase* content);

    // 1 from the top, 2 from the bottom, 3 from the left, 10 scaled up from 0.8 with the
    // content fading in, 11 at once; any other value in place. 0.4 s, back-out eased.
    void show(int type);
    // Shows with the caller's action for the content node.
    void show(eng::FiniteTimeAction* action);
    // By the last show type in 0.3 s: 1 up, 2 down, 3 to the right (not eased), 10 scaled down
    // (back-in eased) fading out, 11 at once. With remove, the dialog removes itself 0.5 s
    // after the animation.
    void close(bool remove);
    // The content runs `action`; the dialog hides after `delay` seconds. A close while an
    // earlier one is still hiding only disables the content again.
    void close(eng::FiniteTimeAction* action, float delay, bool remove);

    void setOnClickOutsideAutoClose(bool autoClose, bool remove);
    // The target is stored even when null; it is not retained (it owns the dialog).
    void setOnClickOutside(eng::Object* target, SEL_RQOutsideClickHandler selector);
    // Asked first on the back key; true consumes it.
    void setOnAndroidBackKeyClick(const BackKeyHandler& handler) { m_onBackKey = handler; }
    // Called at once when the dialog closes, not after the animation.
    void setOnClosed(const ClosedHandler& handler) { m_onClosed = handler; }
    void setMaskOpacity(uint8_t opacity) { m_maskOpacity = opacity; }
    uint8_t getMaskOpacity() const { return m_maskOpacity; }
    void setMaskShowTime(float seconds) { m_maskShowTime = seconds; }
    float getMaskShowTime() const { return m_maskShowTime; }
    // Off: no outside-click capture and no mask, until the next show.
    void setDialogModeOff(bool off);
    bool isDialogModeOff() const { return m_dialogModeOff; }
    TZBase* getContentNode() const { return m_contentNode; }
    eng::LayerColor* getMask() const { return m_mask; }
    int getShowType() const { return m_showType; }
    // The content just above the window, at its saved x.
    void moveToOutside();

    static float getShowDialogDurationTime() { return 0.4f; }
    static float getHideDialogDurationTime() { return 0.3f; }

    static bool hasDialogShowing();
    static void clearModalDialogArray();
    // Puts the dialog on top (once) and restarts the back-key guard.
    static void addModalDialogToArray(RQModalDialog* dialog);
    static void removeModalDialogFromArray(RQModalDialog* dialog);

    void keyBackClicked() override;
    void onExit() override;

protected:
    // The outside-click handler, then the automatic close when set.
    virtual void doEventOutsideClicked(eng::Touch* touch);

private:
    bool onDialogTouchAbleBefore(eng::Node* node, void* touch);
    void onDialogTouchEnded(eng::Node* node, void* event);
    // The close steps; false when an earlier close is still hiding the dialog.
    bool beginClose(eng::FiniteTimeAction* action, float delay, bool remove);
    // The mask over the window rectangle, in the dialog's space.
    void fitMaskToWindow();
    // Shows the disabled look of every node of the content that has one as its enabled flag
    // says.
    static void refreshDisabledLooks(TZBase* node);

    TZBase* m_contentNode = nullptr;
    int m_showType = 0;
    bool m_dialogModeOff = false;
    bool m_autoCloseOnOutsideClick = false;
    bool m_removeOnAutoClose = false;
    eng::LayerColor* m_mask = nullptr;
    eng::Object* m_outsideClickTarget = nullptr;
    SEL_RQOutsideClickHandler m_outsideClickSelector = nullptr;
    BackKeyHandler m_onBackKey;
    ClosedHandler m_onClosed;
    uint8_t m_maskOpacity = kDefaultMaskOpacity;
    float m_maskShowTime = kDefaultMaskShowTime;
};
