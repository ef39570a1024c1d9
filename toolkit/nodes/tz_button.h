#pragma once
// TZButton: a TZSprite with an optional title and an optional click feedback.
//
// The title is an engine TTF label (20 points, centred, made on first use; never on a button
// made from a sprite frame) or a row of glyph sprites taken from sprite frames, centred on the
// button. The click feedback is chosen by clickEffect: 0 none, 1 a 0.6 s bounce and the click
// sound, any other value the sound only; while a bounce runs, clicks are dropped.

#include "toolkit/nodes/tz_sprite.h"

#include <optional>
#include <string>

namespace eng {
class LabelTTF;
} // namespace eng

using clickEffectType = int;

class TZButton : public TZSprite {
public:
    // The tag of the bounce action.
    static constexpr int kBounceActionTag = 6387;
    // Glyph i of a glyph title carries this tag + i.
    static constexpr int kGlyphTagBase = 587121;

    static TZButton* create();
    static TZButton* create(const std::string& file);
    static TZButton* createWithSpriteFrameName(const std::string& name);

    // For buttons created afterwards: the click effect (0 at start) and the click sound's key
    // ("button" at start; null plays nothing). The name is copied.
    static void setClickEffectDefault(clickEffectType type);
    static void setClickButtonSoundName(const char* name);

    TZButton();
    ~TZButton() override;

    // Shows the text on the title label; null hides the label and keeps its text.
    void setTitle(const char* text);
    eng::LabelTTF* getTitleControl() const { return m_titleLabel; }
    void setTitleFont(const std::string& fontName);
    void setTitleColor(const eng::Color3B& color);
    void setTitleFontSize(float size);
    // Offset (3, -3), opacity 200, blur 5.
    void setTitleShadow(bool on);
    // The custom touch rectangle (node space) becomes the label's box grown by `margin` on
    // every side; nothing without a label.
    void setTouchAreaAsTitle(float margin);
    // The label's box in the button's parent space.
    eng::Rect boundingBoxTitle();
    // One sprite per character from the frame named stringFormat(format, character), scaled,
    // tinted and `spacing` points apart, centred on the button. Replaces every glyph of the
    // previous call; a character without a frame is skipped with a log line.
    void setTitleSpriteFrame(const char* format, const std::string& text, const eng::Color3B& color,
                             float scale, float spacing);
    void playEffectScale();

    // The sprite's pressed look; the title follows its opacity part and is never tinted.
    void setEffect(bool on) override;
    // The click feedback, then the click handler.
    void doEventClick(eng::Node* node, eng::Touch* touch) override;

    clickEffectType getClickEffect() const { return m_clickEffect; }
    void setClickEffect(clickEffectType type) { m_clickEffect = type; }
    const std::optional<std::string>& getClickSoundName() const { return m_clickSoundName; }
    void setClickSoundName(const char* name);

private:
    // Makes the title label when there is none and the button is not from a sprite frame.
    void checkLabelControl();

    static clickEffectType s_defaultClickEffect;
    static std::optional<std::string> s_defaultClickSoundName;

    eng::LabelTTF* m_titleLabel = nullptr;
    clickEffectType m_clickEffect = 0;
    std::optional<std::string> m_clickSoundName;
    // Characters of the last glyph title: its tags are kGlyphTagBase + [0, count).
    int m_glyphCount = 0;
};
