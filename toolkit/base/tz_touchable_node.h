#pragma once
// TZTouchableNode: what the toolkit sprite and the text label share over their engine sprite:
// touch registration at scene entry, the pressed look (on and off in pairs), colour and
// opacity, the content rectangles and the fades. Built for eng::Sprite and eng::LabelTTF.

#include "toolkit/base/tz_touch_forwarding.h"

#include "engine/input/touch_delegate.h"

#include <cstdint>

template <class Engine>
class TZTouchableNode : public TZTouchForwarding<Engine, eng::TouchDelegate> {
public:
    // Registered before the children enter, so the node wins a priority tie against them.
    void onEnter() override;
    void onExit() override;

    void setEffect(bool on) override;
    eng::Size getContentScaleSize() override;
    eng::Rect getContentRectInWorld() override;
    eng::Rect getSelfRectInWorld() override;
    eng::Rect getContentRectNotTransform() override;
    void setOpacity2(uint8_t opacity) override;
    void setColor2(const eng::Color3B& color) override;
    eng::Color3B getColor2() override;
    // Nothing unless visible (or evenIfHidden) and readyToFade(); depth is not used.
    void runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                         bool stopFirst) override;
    // Nothing unless visible and readyToFade(); depth is not used.
    void runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                          bool stopFirst) override;
    // Whatever the visibility and readyToFade().
    void runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) override;

    // Runs when a fade-in finishes; does nothing here.
    virtual void onFadeInCallback() {}
    // Registers with the touch dispatcher: targeted at touchPriority when click- or move-able,
    // standard at touchPriority when zoom- or rotate-able. onEnter calls it when
    // autoRegisterTouchDelegate is set.
    virtual void addTouchDelegate();
    bool isTouchDelegateAdded() const { return m_touchDelegateAdded; }

protected:
    // Whether fade-ins and fade-outs run now.
    virtual bool readyToFade() const { return true; }

private:
    bool m_touchDelegateAdded = false;
    uint8_t m_opacityBeforeEffect = 255;
    eng::Color3B m_colorBeforeEffect{255, 255, 255};
    bool m_effectOn = false;
};
