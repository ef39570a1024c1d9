/*
 * Builds buttons that carry a TTF label or a row of glyph sprites, and puts feedback between a
 * click and its handler. The label setters first call checkLabelControl, which makes the label on
 * first use, and they do nothing when it stays null; setTouchAreaAsTitle and boundingBoxTitle work
 * only with a label that already exists. Each button copies the static click defaults when
 * constructed. A click goes through doEventClick, where the tagged bounce action is both the
 * animation and the mark that blocks further clicks.
 */
#include "toolkit/nodes/tz_button.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/scene/action_interval.h"
#include "engine/text/label_ttf.h"

#include <vector>

namespace {

constexpr float kTitleFontSize = 20;
constexpr float kBounceStep = 0.1f;
// Six steps of kBounceStep each, 0.6 s in all, with the swing shrinking from 1.2 to 1.1 and the
// last step ending at scale 1.
const float kBounceScales[] = {1.2f, 1, 1.15f, 1, 1.1f, 1};

// A button that fails its init is deleted directly, as it has not been given to the autorelease
// pool yet; the caller gets null.
template <class Init> TZButton* makeButton(Init init) {
    auto* button = new TZButton();
    if (!init(button)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

} // namespace

clickEffectType TZButton::s_defaultClickEffect = 0;
std::optional<std::string> TZButton::s_defaultClickSoundName = std::string("button");

TZButton* TZButton::create() {
    return makeButton([](TZButton* button) { return button->init(); });
}

TZButton* TZButton::create(const std::string& file) {
    return makeButton([&](TZButton* button) { return button->initWithFile(file); });
}

TZButton* TZButton::createWithSpriteFrameName(const std::string& name) {
    return makeButton([&](TZButton* button) { return button->initWithSpriteFrameName(name); });
}

void TZButton::setClickEffectDefault(clickEffectType type) {
    s_defaultClickEffect = type;
}

void TZButton::setClickButtonSoundName(const char* name) {
    // Null has to become nullopt, since a std::string cannot be built from a null pointer.
    s_defaultClickSoundName = name ? std::optional<std::string>(name) : std::nullopt;
}

TZButton::TZButton()
    : m_clickEffect(s_defaultClickEffect), m_clickSoundName(s_defaultClickSoundName) {}

TZButton::~TZButton() {
    eng::safeRelease(m_titleLabel);
}

void TZButton::setClickSoundName(const char* name) {
    m_clickSoundName = name ? std::optional<std::string>(name) : std::nullopt;
}

void TZButton::checkLabelControl() {
    if (m_titleLabel || isFromSpriteFrame()) {
        return;
    }
    eng::LabelTTF* label = eng::LabelTTF::create("", "", kTitleFontSize);
    if (!label) {
        return;
    }
    label->setAnchorPoint(eng::Point(0.5f, 0.5f));
    const eng::Size& size = getContentSize();
    label->setPosition(size.width / 2, size.height / 2);
    label->setVisible(false);
    addChild(label);
    // The member holds its own reference besides the parent's; the destructor releases it.
    label->retain();
    m_titleLabel = label;
}

void TZButton::setTitle(const char* text) {
    checkLabelControl();
    if (!m_titleLabel) {
        return;
    }
    if (!text) {
        m_titleLabel->setVisible(false);
        return;
    }
    m_titleLabel->setString(text);
    m_titleLabel->setVisible(true);
}

void TZButton::setTitleFont(const std::string& fontName) {
    checkLabelControl();
    if (m_titleLabel) {
        m_titleLabel->setFontName(fontName);
    }
}

void TZButton::setTitleColor(const eng::Color3B& color) {
    checkLabelControl();
    if (m_titleLabel) {
        m_titleLabel->setColor(color);
    }
}

void TZButton::setTitleFontSize(float size) {
    checkLabelControl();
    if (m_titleLabel) {
        m_titleLabel->setFontSize(size);
    }
}

void TZButton::setTitleShadow(bool on) {
    checkLabelControl();
    if (!m_titleLabel) {
        return;
    }
    if (on) {
        m_titleLabel->enableShadow(eng::Size(3, -3), 200, 5, true);
    } else {
        m_titleLabel->disableShadow(true);
    }
}

void TZButton::setTouchAreaAsTitle(float margin) {
    if (!m_titleLabel) {
        return;
    }
    const eng::Rect box = m_titleLabel->boundingBox();
    // A label box at (10, 5) sized 60 x 20 with a margin of 8 gives (2, -3) sized 76 x 36. The
    // rectangle is a snapshot: setTitle does not update it, so call this again after changing the
    // text.
    setCustomizeTouchRect(eng::Rect(box.origin.x - margin, box.origin.y - margin,
                                    box.size.width + 2 * margin, box.size.height + 2 * margin),
                          true);
}

eng::Rect TZButton::boundingBoxTitle() {
    if (!m_titleLabel) {
        return eng::Rect();
    }
    return nodeToParentTransform().apply(m_titleLabel->boundingBox());
}

void TZButton::setTitleSpriteFrame(const char* format, const std::string& text,
                                   const eng::Color3B& color, float scale, float spacing) {
    for (int i = 0; i < m_glyphCount; ++i) {
        removeChildByTag(kGlyphTagBase + i);
    }
    // Counts characters, not sprites: a skipped one leaves a gap in the tags, and the next call
    // must still reach the last glyph to remove it.
    m_glyphCount = static_cast<int>(text.size());
    if (text.empty() || !format) {
        return;
    }
    std::vector<TZSprite*> glyphs;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 127 from reaching the format as negative numbers.
        const std::string name = TZUtils::stringFormat(format, static_cast<unsigned char>(text[i]));
        TZSprite* glyph = TZSprite::createWithSpriteFrameName(name);
        if (!glyph) {
            eng::log("TZButton: no glyph frame %s, the character is skipped", name.c_str());
            continue;
        }
        glyph->setScale(scale);
        glyph->setColor(color);
        glyph->setAnchorPoint(eng::Point(0, 0.5f));
        addChild(glyph, 0, kGlyphTagBase + static_cast<int>(i));
        glyphs.push_back(glyph);
    }
    // The size() - 1 below would wrap round for an empty vector.
    if (glyphs.empty()) {
        return;
    }
    // Spacing between the glyphs shown, each width added in turn, truncated as it goes.
    float total = static_cast<float>(static_cast<int>((glyphs.size() - 1) * spacing));
    // Widths 10.6 and 12.7 with spacing 1.5 start at 1, then give 11 and 23 instead of 24.8; on a
    // button 100 wide the row starts at 38.5. The positions below use the untruncated widths.
    for (TZSprite* glyph : glyphs) {
        total = static_cast<float>(static_cast<int>(total + glyph->getContentScaleSize().width));
    }
    float x = (getContentSize().width - total) / 2;
    const float y = getContentSize().height / 2;
    for (TZSprite* glyph : glyphs) {
        glyph->setPosition(x, y);
        x += glyph->getContentScaleSize().width + spacing;
    }
}

void TZButton::playEffectScale() {
    std::vector<eng::FiniteTimeAction*> steps;
    for (float scale : kBounceScales) {
        steps.push_back(eng::ScaleTo::create(kBounceStep, scale));
    }
    eng::Action* bounce = eng::Sequence::create(steps);
    bounce->setTag(kBounceActionTag);
    runAction(bounce);
}

void TZButton::setEffect(bool on) {
    TZSprite::setEffect(on);
    if (m_titleLabel && pressedByOpacity) {
        m_titleLabel->setOpacity(on ? pressedOpacity : 255);
    }
}

void TZButton::doEventClick(eng::Node* node, eng::Touch* touch) {
    // Effect 0 skips the bounce check and the sound, even when a sound name is set, and goes
    // straight to the handler.
    if (m_clickEffect != 0) {
        // A bounce still running: the click is dropped whole.
        if (getActionByTag(kBounceActionTag)) {
            return;
        }
        if (m_clickSoundName) {
            TZUtils::playEffect(*m_clickSoundName, false);
        }
        if (m_clickEffect == 1) {
            playEffectScale();
        }
    }
    TZBase::doEventClick(node, touch);
}
