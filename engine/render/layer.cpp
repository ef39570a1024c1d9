/*
 * Keeps a layer's place in the touch and keypad dispatchers in step with its settings. A setting
 * can change at any time, but registration is tied to running: onEnter() adds the layer, onExit()
 * removes it, and the setters touch a dispatcher only on a running layer.
 */
#include "engine/render/layer.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"

namespace eng {

namespace {

TouchDispatcher* touchDispatcher() {
    return Director::getInstance()->getTouchDispatcher();
}

KeypadDispatcher* keypadDispatcher() {
    return Director::getInstance()->getKeypadDispatcher();
}

} // namespace

Layer* Layer::create() {
    return eng::create<Layer>();
}

bool Layer::init() {
    if (!Node::init()) {
        return false;
    }
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Point(0.5f, 0.5f));
    // The window size is read once, here; nothing in this class follows a later change.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::onEnter() {
    if (m_touchEnabled) {
        registerWithTouchDispatcher();
    }
    if (m_keypadEnabled) {
        keypadDispatcher()->addDelegate(this);
    }
    Node::onEnter();
}

void Layer::onExit() {
    if (m_touchEnabled) {
        touchDispatcher()->removeDelegate(this);
    }
    if (m_keypadEnabled) {
        keypadDispatcher()->removeDelegate(this);
    }
    Node::onExit();
}

// The swallow flag goes only to a targeted registration; the standard one has no use for it.
void Layer::registerWithTouchDispatcher() {
    if (m_touchMode == kTouchesAllAtOnce) {
        touchDispatcher()->addStandardDelegate(this, m_touchPriority);
    } else {
        touchDispatcher()->addTargetedDelegate(this, m_touchPriority, m_swallowsTouches);
    }
}

// Mode and swallowing are handed over when the layer is added, so changing them takes a removal
// and a new registration.
void Layer::reregisterTouches() {
    if (m_touchEnabled && isRunning()) {
        touchDispatcher()->removeDelegate(this);
        registerWithTouchDispatcher();
    }
}

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == m_touchEnabled) {
        return;
    }
    m_touchEnabled = enabled;
    // The stored flag is enough here, as onEnter() reads it when the layer starts running.
    if (!isRunning()) {
        return;
    }
    if (enabled) {
        registerWithTouchDispatcher();
    } else {
        touchDispatcher()->removeDelegate(this);
    }
}

void Layer::setTouchMode(TouchesMode mode) {
    if (mode == m_touchMode) {
        return;
    }
    m_touchMode = mode;
    reregisterTouches();
}

void Layer::setTouchPriority(int priority) {
    if (priority == m_touchPriority) {
        return;
    }
    m_touchPriority = priority;
    if (m_touchEnabled && isRunning()) {
        // Keeps the touches the layer has claimed.
        touchDispatcher()->setPriority(priority, this);
    }
}

void Layer::setSwallowsTouches(bool swallows) {
    if (swallows == m_swallowsTouches) {
        return;
    }
    m_swallowsTouches = swallows;
    // In all-at-once mode the flag is only stored; a later setTouchMode() registers again and
    // passes it on.
    if (m_touchMode == kTouchesOneByOne) {
        reregisterTouches();
    }
}

void Layer::setKeypadEnabled(bool enabled) {
    if (enabled == m_keypadEnabled) {
        return;
    }
    m_keypadEnabled = enabled;
    if (!isRunning()) {
        return;
    }
    if (enabled) {
        keypadDispatcher()->addDelegate(this);
    } else {
        keypadDispatcher()->removeDelegate(this);
    }
}

} // namespace eng
