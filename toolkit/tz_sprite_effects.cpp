// TZSprite: the pressed look, colour and opacity, fades and geometry.
#include "toolkit/tz_sprite.h"

#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <vector>

void TZSprite::setEffect(bool on) {
    // Without this guard a second "on" would store pressedColor as the colour to return to.
    if (on == m_effectOn) {
        return;
    }
    m_effectOn = on;
    // Both flags are read again at "off", so they must not change while the sprite is pressed:
    // clearing pressedByColor in between would leave it in pressedColor.
    if (pressedByColor) {
        if (on) {
            m_colorBeforeEffect = getColor();
            setColor(pressedColor);
        } else {
            setColor(m_colorBeforeEffect);
        }
    }
    if (pressedByOpacity) {
        if (on) {
            m_opacityBeforeEffect = getOpacity();
            setOpacity(pressedOpacity);
        } else {
            setOpacity(m_opacityBeforeEffect);
        }
    }
}

void TZSprite::setOpacity2(uint8_t opacity) {
    setOpacity(opacity);
}

void TZSprite::setColor2(const eng::Color3B& color) {
    setColor(color);
}

eng::Color3B TZSprite::getColor2() {
    return getColor();
}

void TZSprite::runActionFadeIn(float duration, float delay, bool evenIfHidden, int /*depth*/,
                               bool stopFirst) {
    // evenIfHidden lifts the visibility test only; a sprite whose texture is not loaded is skipped
    // in either case, and its callback does not run.
    if ((!isVisible() && !evenIfHidden) || !m_spriteLoaded) {
        return;
    }
    if (stopFirst) {
        cleanup();
    }
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        // Hidden by opacity until the delay is over.
        setOpacity(0);
        steps.push_back(eng::DelayTime::create(delay));
    }
    // Makes a hidden sprite drawable before its opacity rises; for a visible one it changes
    // nothing.
    steps.push_back(eng::Show::create());
    steps.push_back(eng::FadeIn::create(duration));
    steps.push_back(eng::CallFunc::create([this] { onFadeInCallback(); }));
    runAction(eng::Sequence::create(steps));
}

void TZSprite::runActionFadeOut(float duration, float delay, bool hideAtEnd, int /*depth*/,
                                bool stopFirst) {
    // A sprite that is skipped here also keeps its running actions, since cleanup() comes later.
    if (!isVisible() || !m_spriteLoaded) {
        return;
    }
    if (stopFirst) {
        cleanup();
    }
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        steps.push_back(eng::DelayTime::create(delay));
    }
    steps.push_back(eng::FadeOut::create(duration));
    if (hideAtEnd) {
        steps.push_back(eng::Hide::create());
    }
    runAction(eng::Sequence::create(steps));
}

void TZSprite::runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) {
    if (stopFirst) {
        cleanup();
    }
    // Works without the loaded and visible tests of the other fades and leaves visibility alone,
    // so fading to 0 does not hide the sprite.
    runAction(eng::Sequence::createWithTwoActions(eng::DelayTime::create(delay),
                                                  eng::FadeTo::create(duration, opacity)));
}

eng::Rect TZSprite::getContentRectNotTransform() {
    return eng::Rect(eng::Point(), getContentSize());
}

eng::Rect TZSprite::getContentRectInWorld() {
    // Starts from the rectangle at (0, 0) in the sprite's own space, so position, rotation and
    // scale come in through the transform alone.
    return nodeToWorldTransform().apply(getContentRectNotTransform());
}

eng::Rect TZSprite::getSelfRectInWorld() {
    return getContentRectInWorld();
}

eng::Size TZSprite::getContentScaleSize() {
    // The parents' scale is not included: 64 x 32 at scale 0.5 gives 32 x 16.
    return getContentSize() * getScale();
}
