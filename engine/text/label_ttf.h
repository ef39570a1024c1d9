#pragma once
// A text label: a sprite whose texture is the rendered text, so a plain sprite made from
// getTexture() shows the same text.
//
// The texture holds the text alone, as premultiplied white coverage (rgb = a = coverage) the
// size of the text box (text_layout.h), and the sprite's colour tints it: setColor is the fill
// colour and shows at once. Like any premultiplied sprite it blends (ONE, ONE_MINUS_SRC_ALPHA)
// with opacity-modifies-RGB; a blend function or opacity-modifies-RGB set on the label stays
// through later text changes. The content size is the text box; sizes and dimensions are in
// points, which are texture pixels in this engine.
//
// Every change of text, font, size, dimensions or alignment renders a new texture at once, so
// a sprite still showing the old texture keeps showing the old text. An empty text has no
// texture and draws nothing; its content size is the box (the dimensions, or nothing).
//
// The shadow is a texture of its own drawn beneath the text in draw(): the text's coverage
// blurred by a Gaussian of the blur radius in pixels (standard deviation radius / 2), black at
// the shadow opacity times the label's displayed opacity, moved by the offset in points
// (x right, y up). It may reach outside the content box; it never changes the content size.

#include "engine/render/sprite.h"
#include "engine/text/text_layout.h"

#include <string>

namespace eng {

class Image;

class LabelTTF : public Sprite {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment = kVerticalTextAlignmentTop);

    LabelTTF();
    ~LabelTTF() override;

    // Empty text in the default font at size 12.
    bool init() override;
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(),
                        TextHAlignment hAlignment = kTextAlignmentLeft,
                        TextVAlignment vAlignment = kVerticalTextAlignmentTop);

    // UTF-8 with "\n" line breaks; invalid UTF-8 is drawn up to the bad byte (logged).
    void setString(const std::string& text);
    const std::string& getString() const { return m_string; }
    // "" or an unknown name: the default font; a .ttf, .otf or .ttc file name: that face.
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    // Rounded to whole pixels, at least 1.
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fontSize; }
    // A width wraps the text at it; a height of 0 grows to fit the lines.
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }

    // Opacity 0..255. Without updateNow the new shadow shows from the next texture update.
    void enableShadow(const Size& offset, float opacity, float blur, bool updateNow = true);
    void disableShadow(bool updateNow = true);
    bool isShadowEnabled() const { return m_shadowEnabled; }
    // The shadow's texture, null while there is none on screen.
    Texture2D* getShadowTexture() const;

    void draw() override;

    // Drops every cached font face and glyph; the director's purgeCachedData calls it.
    static void purgeGlyphCaches();

private:
    void updateTexture();
    void updateShadowTexture(Image* text);

    std::string m_string;
    std::string m_fontName;
    float m_fontSize = 12;
    Size m_dimensions;
    TextHAlignment m_hAlignment = kTextAlignmentLeft;
    TextVAlignment m_vAlignment = kVerticalTextAlignmentTop;

    bool m_shadowEnabled = false;
    Size m_shadowOffset;
    float m_shadowOpacity = 0;
    float m_shadowBlur = 0;
    // What the current shadow texture was made with: the offset and the shown state follow
    // the settings only at a texture update.
    bool m_shadowShown = false;
    Size m_shownShadowOffset;
    int m_shadowMargin = 0;
    Sprite* m_shadow = nullptr;
};

} // namespace eng
