/*
 * Draws text that also takes part in the toolkit's touch handling: each engine touch callback is
 * handed unchanged to the TZBase method that does the work. Entering the scene registers the label
 * for touches according to its flags, so these must be set beforehand, and leaving the scene
 * undoes it. The pressed look and the fades act on the label's own colour, opacity and visibility.
 * Texture and cloning calls from the shared interface have nothing to act on, so they get empty
 * bodies or a null result.
 */
#include "toolkit/tz_label_ttf.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"

#include <vector>

TZLabelTTF* TZLabelTTF::create() {
    return eng::create<TZLabelTTF>();
}

TZLabelTTF* TZLabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                               eng::TextHAlignment alignment) {
    auto* label = new TZLabelTTF();
    // A label that fails here is not yet in the autorelease pool, so it has to be deleted by hand;
    // only an initialised one is handed to the pool.
    if (!label->initWithString(text, fontName, fontSize, eng::Size(), alignment)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

TZLabelTTF::TZLabelTTF() = default;

TZLabelTTF::~TZLabelTTF() = default;

void TZLabelTTF::onEnter() {
    doOnEnter();
    // Registration comes before the base onEnter(), which enters the children, so the label is
    // ahead of them when priorities tie.
    if (autoRegisterTouchDelegate) {
        addTouchDelegate();
    }
    eng::LabelTTF::onEnter();
}

void TZLabelTTF::onExit() {
    doOnExit();
    if (autoRegisterTouchDelegate && m_touchDelegateAdded) {
        eng::Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    }
    eng::LabelTTF::onExit();
}

void TZLabelTTF::addTouchDelegate() {
    eng::TouchDispatcher* dispatcher = eng::Director::getInstance()->getTouchDispatcher();
    // The two tests are independent: a label that is both clickAble and zoomAble is added twice,
    // once for single touches and once for sets of touches.
    if (clickAble || moveAble) {
        dispatcher->addTargetedDelegate(this, touchPriority, swallowTouches);
        m_touchDelegateAdded = true;
    }
    if (zoomAble || rotateAble) {
        dispatcher->addStandardDelegate(this, touchPriority);
        m_touchDelegateAdded = true;
    }
}

bool TZLabelTTF::ccTouchBegan(eng::Touch* touch, eng::Event* event) {
    return touchBegan(touch, event);
}

void TZLabelTTF::ccTouchMoved(eng::Touch* touch, eng::Event* event) {
    touchMoved(touch, event);
}

void TZLabelTTF::ccTouchEnded(eng::Touch* touch, eng::Event* event) {
    touchEnded(touch, event);
}

void TZLabelTTF::ccTouchCancelled(eng::Touch* touch, eng::Event* event) {
    touchCancelled(touch, event);
}

void TZLabelTTF::ccTouchesBegan(eng::Set* touches, eng::Event* event) {
    touchesBegan(touches, event);
}

void TZLabelTTF::ccTouchesMoved(eng::Set* touches, eng::Event* event) {
    touchesMoved(touches, event);
}

void TZLabelTTF::ccTouchesEnded(eng::Set* touches, eng::Event* event) {
    touchesEnded(touches, event);
}

void TZLabelTTF::ccTouchesCancelled(eng::Set* touches, eng::Event* event) {
    touchesCancelled(touches, event);
}

void TZLabelTTF::loadSpriteTexture(bool /*async*/) {}

void TZLabelTTF::unloadSpriteTexture() {}

void TZLabelTTF::loadSpriteTextureAddSuffix(const std::string& /*separator*/,
                                            const std::string& /*suffixOrFile*/, bool /*async*/) {}

void TZLabelTTF::loadSpriteTextureRemoveSuffix(const std::string& /*separator*/, bool /*async*/) {}

TZBase* TZLabelTTF::clone(bool /*withEvents*/, bool /*clonePlainSprites*/) {
    return nullptr;
}

eng::Rect TZLabelTTF::getContentRectNotTransform() {
    return eng::Rect(eng::Point(), getContentSize());
}

eng::Rect TZLabelTTF::getContentRectInWorld() {
    // The transform runs through the ancestors up to the world, so the rectangle follows their
    // position and scale as well as the label's own.
    return nodeToWorldTransform().apply(getContentRectNotTransform());
}

eng::Rect TZLabelTTF::getSelfRectInWorld() {
    return getContentRectInWorld();
}

eng::Size TZLabelTTF::getContentScaleSize() {
    // Counts the label's own scale and not its parents': 100 x 20 at scale 1.5 gives 150 x 30.
    return getContentSize() * getScale();
}

void TZLabelTTF::setOpacity2(uint8_t opacity) {
    setOpacity(opacity);
}

void TZLabelTTF::setColor2(const eng::Color3B& color) {
    setColor(color);
}

eng::Color3B TZLabelTTF::getColor2() {
    return getColor();
}

void TZLabelTTF::setEffect(bool on) {
    // Repeated calls must stop here: a second "on" would save the pressed colour and opacity as
    // the originals, and "off" could no longer bring the real ones back.
    if (on == m_effectOn) {
        return;
    }
    m_effectOn = on;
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

void TZLabelTTF::runActionFadeIn(float duration, float delay, bool evenIfHidden, int /*depth*/,
                                 bool stopFirst) {
    if (!isVisible() && !evenIfHidden) {
        return;
    }
    if (stopFirst) {
        cleanup();
    }
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        // Show and FadeIn run only after the delay, so a label that is already visible would stay
        // at its old opacity until then. Setting 0 now keeps it unseen while it waits.
        setOpacity(0);
        steps.push_back(eng::DelayTime::create(delay));
    }
    steps.push_back(eng::Show::create());
    steps.push_back(eng::FadeIn::create(duration));
    // Placed last in the sequence, so the callback runs once the fade is complete. The lambda
    // holds a plain this, which is the node running the sequence.
    steps.push_back(eng::CallFunc::create([this] { onFadeInCallback(); }));
    runAction(eng::Sequence::create(steps));
}

void TZLabelTTF::runActionFadeOut(float duration, float delay, bool hideAtEnd, int /*depth*/,
                                  bool stopFirst) {
    if (!isVisible()) {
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
    // Hiding follows the fade in the sequence; before it, the fade would not be seen.
    if (hideAtEnd) {
        steps.push_back(eng::Hide::create());
    }
    runAction(eng::Sequence::create(steps));
}

void TZLabelTTF::runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) {
    if (stopFirst) {
        cleanup();
    }
    // There is no visibility test, unlike in the other two fades: a hidden label changes its
    // opacity too and stays hidden. A delay of 0 still goes through DelayTime.
    runAction(eng::Sequence::createWithTwoActions(eng::DelayTime::create(delay),
                                                  eng::FadeTo::create(duration, opacity)));
}
