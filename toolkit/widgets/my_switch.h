#pragma once
// MySwitch: the on/off switch. A track (the switch's own image, tinted grey by state) with a
// dot that slides to the right end when on. A click toggles it with a 0.1 s slide; the tint
// and the value-changed event follow when the dot arrives. Clicks are taken at priority -128,
// swallowing. Main thread only.

#include "toolkit/nodes/tz_sprite.h"

#include <functional>

namespace eng {
class Sprite;
} // namespace eng

using MySwitchValueHandler = std::function<void(eng::Node*, bool)>;

class MySwitch : public TZSprite {
public:
    static constexpr const char* kTrackImage = "imgs/common/switch_white.png";
    static constexpr const char* kDotImage = "imgs/common/switch_dot.png";
    // The dot's slide, seconds.
    static constexpr float kSlideDuration = 0.1f;

    // An autoreleased switch, or null (logged) when the track or the dot cannot be loaded.
    static MySwitch* create(bool whiteTheme, bool on);

    MySwitch();
    ~MySwitch() override;

    using TZSprite::init;
    // The dot at its place and the tint of the state, without an event.
    bool init(bool whiteTheme, bool on);

    bool isSwitchOn() const { return m_switchOn; }
    bool isWhiteTheme() const { return m_whiteTheme; }
    // Nothing (no event either) when `on` is the current state. Animated, the dot slides and
    // the recolour and the event (with notify) come when it arrives; otherwise at once.
    void setSwitchOn(bool on, bool notify, bool animate);
    void setOnValueChangedCallback(const MySwitchValueHandler& handler) {
        m_onValueChanged = handler;
    }
    const MySwitchValueHandler& getOnValueChangedCallback() const { return m_onValueChanged; }
    // The handler with (switch, state), when one is set.
    void doEventValueChanged();
    // The track's grey: 102 on and 204 off on the white theme, 34 in both states otherwise.
    void refreshSwitchColor();
    // Toggles with the slide and the event, then the owner's click handler.
    void doEventClick(eng::Node* node, eng::Touch* touch) override;

    eng::Sprite* getSwitchDot() const { return m_switchDot; }

private:
    // The dot's centre for a state: the same margin from the end as from top and bottom.
    eng::Point dotPosition(bool on) const;

    bool m_whiteTheme = false;
    bool m_switchOn = false;
    eng::Sprite* m_switchDot = nullptr;
    MySwitchValueHandler m_onValueChanged;
};
