#pragma once
// TZLabelTTF: a text label made touchable by TZBase, with the sprite's pressed look (on and
// off in pairs), fades and touch registration. It has no texture of its own to load or swap,
// cannot be cloned, and is not a toolkit node for convertToTZBase: a layer's forwarding and
// the recursive state helpers pass over it.

#include "toolkit/tz_base.h"

#include "engine/input/touch_delegate.h"
#include "engine/text/label_ttf.h"

#include <cstdint>
#include <string>

class TZLabelTTF : public eng::LabelTTF, public eng::TouchDelegate, public TZBase {
public:
    // Empty text in the default font; null on failure.
    static TZLabelTTF* create();
    // No fixed dimensions; null on failure.
    static TZLabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                              eng::TextHAlignment alignment);

    TZLabelTTF();
    ~TZLabelTTF() override;

    void onEnter() override;
    void onExit() override;

    bool ccTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void ccTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void ccTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void ccTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void ccTouchesBegan(eng::Set* touches, eng::Event* event) override;
    void ccTouchesMoved(eng::Set* touches, eng::Event* event) override;
    void ccTouchesEnded(eng::Set* touches, eng::Event* event) override;
    void ccTouchesCancelled(eng::Set* touches, eng::Event* event) override;

    eng::Node* nodeInstance() override { return this; }
    // A label has no texture to load or unload.
    void loadSpriteTexture(bool async) override;
    void unloadSpriteTexture() override;
    eng::Size getContentScaleSize() override;
    eng::Rect getContentRectInWorld() override;
    eng::Rect getSelfRectInWorld() override;
    eng::Rect getContentRectNotTransform() override;
    void setOpacity2(uint8_t opacity) override;
    void setColor2(const eng::Color3B& color) override;
    eng::Color3B getColor2() override;
    // As the sprite's, without the loaded-texture test; depth is not used.
    void runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                         bool stopFirst) override;
    void runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                          bool stopFirst) override;
    void runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) override;
    void setEffect(bool on) override;
    // Null: labels are not cloned this way.
    TZBase* clone(bool withEvents, bool clonePlainSprites) override;
    // A label has no looks by file name.
    void loadSpriteTextureAddSuffix(const std::string& separator, const std::string& suffixOrFile,
                                    bool async) override;
    void loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) override;

    // Runs when a fade-in finishes; does nothing here.
    virtual void onFadeInCallback() {}
    // As the sprite's: targeted when click- or move-able, standard when zoom- or rotate-able,
    // both at touchPriority.
    virtual void addTouchDelegate();
    bool isTouchDelegateAdded() const { return m_touchDelegateAdded; }

private:
    bool m_touchDelegateAdded = false;
    uint8_t m_opacityBeforeEffect = 255;
    eng::Color3B m_colorBeforeEffect{255, 255, 255};
    bool m_effectOn = false;
};
