/*
 * Keeps an on/off state and makes a dot and a grey tint follow it. A click reaches setSwitchOn,
 * which records the new state first and then either places the dot directly or starts a slide
 * whose last step recolours the track and raises the event. During a slide the state is therefore
 * ahead of what is seen.
 */
#include "toolkit/widgets/my_switch.h"

#include "app/utils/tz_actions.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_interval.h"

namespace {

constexpr int kSwitchPriority = -128;
constexpr uint8_t kWhiteOnGrey = 102;
constexpr uint8_t kWhiteOffGrey = 204;
constexpr uint8_t kDarkGrey = 34;

} // namespace

MySwitch* MySwitch::create(bool whiteTheme, bool on) {
    return eng::create<MySwitch>(whiteTheme, on);
}

MySwitch::MySwitch() = default;

MySwitch::~MySwitch() {
    // A slide still under way must not call back into a switch that is gone.
    if (m_switchDot) {
        m_switchDot->stopAllActions();
    }
}

bool MySwitch::init(bool whiteTheme, bool on) {
    if (!initWithFile(kTrackImage)) {
        eng::log("MySwitch: cannot load the track image %s", kTrackImage);
        return false;
    }
    m_switchDot = eng::Sprite::create(kDotImage);
    if (!m_switchDot) {
        eng::log("MySwitch: cannot load the dot image %s", kDotImage);
        return false;
    }
    m_whiteTheme = whiteTheme;
    m_switchDot->setPosition(dotPosition(false));
    addChild(m_switchDot);

    // The dot starts at the off place because setSwitchOn returns early for an unchanged state;
    // the off case gets its tint only from the refresh at the end of init.
    m_switchOn = false;
    if (on) {
        setSwitchOn(true, false, false);
    }
    clickAble = true;
    touchPriority = kSwitchPriority;
    swallowTouches = true;
    noClickMoveEffect();
    refreshSwitchColor();
    return true;
}

eng::Point MySwitch::dotPosition(bool on) const {
    const eng::Size track = getContentSize();
    const eng::Size dot = m_switchDot->getContentSize();
    // With a track of 60 by 30 and a dot of 26 by 26 the margin is 2, so the dot's centre lies at
    // x 15 when off and 45 when on.
    const float margin = (track.height - dot.height) / 2;
    const float x = on ? track.width - margin - dot.width / 2 : margin + dot.width / 2;
    return eng::Point(x, track.height / 2);
}

void MySwitch::setSwitchOn(bool on, bool notify, bool animate) {
    if (on == m_switchOn) {
        return;
    }
    m_switchOn = on;
    const eng::Point target = dotPosition(on);
    if (animate) {
        // Stopping a running slide also drops its closing step, so two clicks within one slide
        // give a single event, with the final state.
        m_switchDot->stopAllActions();
        m_switchDot->runAction(eng::Sequence::createWithTwoActions(
            eng::MoveTo::create(kSlideDuration, target), CallLambda::create([this, notify] {
                refreshSwitchColor();
                if (notify) {
                    doEventValueChanged();
                }
            })));
        return;
    }
    m_switchDot->setPosition(target);
    refreshSwitchColor();
    if (notify) {
        doEventValueChanged();
    }
}

void MySwitch::doEventValueChanged() {
    if (m_onValueChanged) {
        m_onValueChanged(this, m_switchOn);
    }
}

void MySwitch::refreshSwitchColor() {
    uint8_t grey = kDarkGrey;
    if (m_whiteTheme) {
        grey = m_switchOn ? kWhiteOnGrey : kWhiteOffGrey;
    }
    setColor(eng::Color3B{grey, grey, grey});
}

void MySwitch::doEventClick(eng::Node* node, eng::Touch* touch) {
    // The toggle comes first, so the owner's click handler already sees the new state, though the
    // value-changed event is raised only when the slide ends.
    setSwitchOn(!m_switchOn, true, true);
    TZSprite::doEventClick(node, touch);
}
