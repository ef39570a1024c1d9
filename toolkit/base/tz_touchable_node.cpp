/*
 * Gives an engine sprite or label its touch registration, pressed look and fades. Entering the
 * scene registers the node and leaving it removes the registration, both steered by
 * autoRegisterTouchDelegate. The pressed look saves colour and opacity when it goes on and puts
 * them back when it goes off, while the fades hand ready-made sequences to the node itself.
 */
#include "toolkit/base/tz_touchable_node.h"

#include "toolkit/base/tz_fade_actions.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/text/label_ttf.h"

template <class Engine> void TZTouchableNode<Engine>::onEnter() {
    this->doOnEnter();
    if (this->autoRegisterTouchDelegate) {
        addTouchDelegate();
    }
    Engine::onEnter();
}

template <class Engine> void TZTouchableNode<Engine>::onExit() {
    this->doOnExit();
    if (this->autoRegisterTouchDelegate && m_touchDelegateAdded) {
        eng::Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    }
    Engine::onExit();
}

template <class Engine> void TZTouchableNode<Engine>::addTouchDelegate() {
    if (this->addTouchDelegates(this, this->touchPriority)) {
        m_touchDelegateAdded = true;
    }
}

template <class Engine> void TZTouchableNode<Engine>::setEffect(bool on) {
    // A second "on" would save the pressed colour as the original, and the later "off" would then
    // leave the node looking pressed.
    if (on == m_effectOn) {
        return;
    }
    m_effectOn = on;
    if (this->pressedByColor) {
        if (on) {
            m_colorBeforeEffect = this->getColor();
            this->setColor(this->pressedColor);
        } else {
            this->setColor(m_colorBeforeEffect);
        }
    }
    if (this->pressedByOpacity) {
        if (on) {
            m_opacityBeforeEffect = this->getOpacity();
            this->setOpacity(this->pressedOpacity);
        } else {
            this->setOpacity(m_opacityBeforeEffect);
        }
    }
}

template <class Engine> void TZTouchableNode<Engine>::setOpacity2(uint8_t opacity) {
    this->setOpacity(opacity);
}

template <class Engine> void TZTouchableNode<Engine>::setColor2(const eng::Color3B& color) {
    this->setColor(color);
}

template <class Engine> eng::Color3B TZTouchableNode<Engine>::getColor2() {
    return this->getColor();
}

template <class Engine>
void TZTouchableNode<Engine>::runActionFadeIn(float duration, float delay, bool evenIfHidden,
                                              int /*depth*/, bool stopFirst) {
    if ((!this->isVisible() && !evenIfHidden) || !readyToFade()) {
        return;
    }
    // Earlier actions are stopped before the new fade starts, so that two of them do not drive the
    // opacity at once.
    if (stopFirst) {
        this->cleanup();
    }
    if (delay > 0) {
        // Hidden by opacity until the delay is over.
        this->setOpacity(0);
    }
    this->runAction(tzFadeInSequence(duration, delay, [this] { onFadeInCallback(); }));
}

template <class Engine>
void TZTouchableNode<Engine>::runActionFadeOut(float duration, float delay, bool hideAtEnd,
                                               int /*depth*/, bool stopFirst) {
    if (!this->isVisible() || !readyToFade()) {
        return;
    }
    if (stopFirst) {
        this->cleanup();
    }
    this->runAction(tzFadeOutSequence(duration, delay, hideAtEnd));
}

template <class Engine>
void TZTouchableNode<Engine>::runActionFadeTo(float duration, uint8_t opacity, float delay,
                                              bool stopFirst) {
    if (stopFirst) {
        this->cleanup();
    }
    // The wait is part of the sequence even for a delay of 0, unlike in the other two fades.
    this->runAction(eng::Sequence::createWithTwoActions(eng::DelayTime::create(delay),
                                                        eng::FadeTo::create(duration, opacity)));
}

template <class Engine> eng::Rect TZTouchableNode<Engine>::getContentRectNotTransform() {
    return eng::Rect(eng::Point(), this->getContentSize());
}

template <class Engine> eng::Rect TZTouchableNode<Engine>::getContentRectInWorld() {
    return this->nodeToWorldTransform().apply(getContentRectNotTransform());
}

template <class Engine> eng::Rect TZTouchableNode<Engine>::getSelfRectInWorld() {
    return getContentRectInWorld();
}

template <class Engine> eng::Size TZTouchableNode<Engine>::getContentScaleSize() {
    // A node of 100 by 50 with scale 2 gives 200 by 100; rotation and the scale of its parents do
    // not count.
    return this->getContentSize() * this->getScale();
}

// The member bodies are defined in this source file, so another engine type needs its own line
// here or it will not link.
template class TZTouchableNode<eng::Sprite>;
template class TZTouchableNode<eng::LabelTTF>;
