#pragma once
// A window-sized node that can take touches and the back and menu keys.
//
// Touch: setTouchEnabled(true) registers the layer with the director's touch dispatcher while
// it runs, through the virtual registerWithTouchDispatcher(). The default mode is all at once:
// a standard delegate at the layer's priority (0 unless set). In the one-by-one mode it is a
// targeted delegate at that priority, swallowing unless told otherwise. By default
// ccTouchBegan claims nothing and the other callbacks do nothing.
//
// Keypad: setKeypadEnabled(true) registers the layer with the keypad dispatcher while it runs.
//
// A layer registers on enter before its children enter, and unregisters on exit.

#include "engine/input/keypad_dispatcher.h"
#include "engine/input/touch_delegate.h"
#include "engine/scene/node.h"

namespace eng {

enum TouchesMode {
    kTouchesAllAtOnce,
    kTouchesOneByOne,
};

class Layer : public Node, public TouchDelegate, public KeypadDelegate {
public:
    static constexpr TouchesMode ALL_AT_ONCE = kTouchesAllAtOnce;
    static constexpr TouchesMode ONE_BY_ONE = kTouchesOneByOne;

    static Layer* create();
    // Content size = the director's win size; the anchor is ignored for positioning.
    bool init() override;

    void onEnter() override;
    void onExit() override;

    // Registers the layer as its mode, priority and swallowing say.
    virtual void registerWithTouchDispatcher();

    // Each takes effect at once while the layer runs and is touch-enabled.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    virtual void setTouchMode(TouchesMode mode);
    TouchesMode getTouchMode() const { return m_touchMode; }
    virtual void setTouchPriority(int priority);
    int getTouchPriority() const { return m_touchPriority; }
    // For the one-by-one mode.
    virtual void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return m_swallowsTouches; }

    virtual void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return m_keypadEnabled; }

private:
    void reregisterTouches();

    bool m_touchEnabled = false;
    TouchesMode m_touchMode = kTouchesAllAtOnce;
    int m_touchPriority = 0;
    bool m_swallowsTouches = true;
    bool m_keypadEnabled = false;
};

} // namespace eng
