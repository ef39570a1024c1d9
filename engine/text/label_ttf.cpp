/*
 * Renders a string into a texture and shows it as a sprite, with an optional blurred shadow held
 * in a second sprite. Setters store a value and, if it differs, call updateTexture(), which lays
 * out the text, renders it to an image, uploads it and then passes the same image to
 * updateShadowTexture(). The shadow settings are kept apart from the values the shown shadow was
 * made with, so draw() works from the latter. The shadow sprite is not a child node: draw()
 * positions, fades and draws it by hand before the text.
 */
#include "engine/text/label_ttf.h"

#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "engine/text/font_cache.h"
#include "engine/text/text_renderer.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Shared by the create() overloads: init receives the new label and returns whether it succeeded.
// A failed label is deleted directly, since it has not yet been handed to the autorelease pool.
template <class Init> LabelTTF* makeLabel(Init init) {
    auto* label = new LabelTTF();
    if (!init(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

void registerPurgeHandler() {
    // A function-local static runs its initialiser once, so the purge handler is added with the
    // first label and not again for later ones.
    static const bool registered = [] {
        Director::getInstance()->addPurgeHandler(&LabelTTF::purgeGlyphCaches);
        return true;
    }();
    (void)registered;
}

// Rounds up so a fractional box does not lose its last partial pixel: 100.2 becomes 101. Zero,
// negative and NaN sizes all give 0, meaning no fixed size on that axis.
int wholePixels(float points) {
    return points > 0 ? int(std::ceil(points)) : 0;
}

// A texture of the image, or null (logged by Texture2D) when it cannot be made.
Texture2D* textureOf(Image* image) {
    // The caller owns the returned reference and must release it.
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

} // namespace

LabelTTF* LabelTTF::create() {
    return makeLabel([](LabelTTF* label) { return label->init(); });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return makeLabel(
        [&](LabelTTF* label) { return label->initWithString(text, fontName, fontSize); });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment,
                           TextVAlignment vAlignment) {
    return makeLabel([&](LabelTTF* label) {
        return label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF::LabelTTF() = default;

LabelTTF::~LabelTTF() {
    safeRelease(m_shadow);
}

bool LabelTTF::init() {
    return initWithString("", "", 12);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment,
                              TextVAlignment vAlignment) {
    if (!Sprite::init()) {
        return false;
    }
    registerPurgeHandler();
    m_string = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
    m_dimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // Label textures are premultiplied, with or without text on them yet.
    setBlendFunc(kBlendAlphaPremultiplied);
    // updateTexture() reads the blend function and this flag back and restores them, so both have
    // to be set before it runs.
    setOpacityModifyRGB(true);
    updateTexture();
    return true;
}

void LabelTTF::setString(const std::string& text) {
    if (text != m_string) {
        m_string = text;
        updateTexture();
    }
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName != m_fontName) {
        m_fontName = fontName;
        updateTexture();
    }
}

void LabelTTF::setFontSize(float fontSize) {
    // Compares the unrounded sizes, so going from 12 to 12.3 renders again although both come out
    // as 12 pixels.
    if (fontSize != m_fontSize) {
        m_fontSize = fontSize;
        updateTexture();
    }
}

void LabelTTF::setDimensions(const Size& dimensions) {
    if (!(dimensions == m_dimensions)) {
        m_dimensions = dimensions;
        updateTexture();
    }
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    if (alignment != m_hAlignment) {
        m_hAlignment = alignment;
        updateTexture();
    }
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment) {
    if (alignment != m_vAlignment) {
        m_vAlignment = alignment;
        updateTexture();
    }
}

// Opacity is clamped to 0..255, which lets updateShadowTexture() narrow it to a byte, and a
// negative blur becomes 0.
void LabelTTF::enableShadow(const Size& offset, float opacity, float blur, bool updateNow) {
    m_shadowEnabled = true;
    m_shadowOffset = offset;
    m_shadowOpacity = std::clamp(opacity, 0.0f, 255.0f);
    m_shadowBlur = std::max(0.0f, blur);
    if (updateNow) {
        updateTexture();
    }
}

// Without updateNow the old shadow stays on screen until the next updateTexture(), which finds the
// setting off and releases it.
void LabelTTF::disableShadow(bool updateNow) {
    m_shadowEnabled = false;
    if (updateNow) {
        m_shadowShown = false;
        safeRelease(m_shadow);
    }
}

Texture2D* LabelTTF::getShadowTexture() const {
    return m_shadowShown && m_shadow ? m_shadow->getTexture() : nullptr;
}

void LabelTTF::updateTexture() {
    TextStyle style;
    style.fontName = m_fontName;
    // Halves round away from zero, so 12.5 gives 13; zero and negative sizes end up as 1.
    style.fontSize = std::max(1, int(std::lround(m_fontSize)));
    style.boxWidth = wholePixels(m_dimensions.width);
    style.boxHeight = wholePixels(m_dimensions.height);
    style.hAlignment = m_hAlignment;
    style.vAlignment = m_vAlignment;
    const TextLayout layout = layoutText(m_string, style);

    auto* image = new Image();
    // Null when nothing was rendered or the upload failed; the label then shows no text, but its
    // size is still updated below.
    Texture2D* texture = renderText(layout, *image) ? textureOf(image) : nullptr;
    // A new texture would reset the blend to the texture's defaults: keep the label's own.
    const BlendFunc blend = getBlendFunc();
    const bool modifiesRGB = isOpacityModifyRGB();
    setTexture(texture);
    // Drops the reference made by textureOf(); the sprite keeps its own.
    safeRelease(texture);
    setBlendFunc(blend);
    setOpacityModifyRGB(modifiesRGB);
    const Size box(float(layout.width), float(layout.height));
    // The size comes from the layout, not the texture, so a label without a texture still gets its
    // box as content size.
    setTextureRect(Rect(Point(), box), false, box);
    // The shadow is blurred from the text image, so the image is released only afterwards. Without
    // a text texture the shadow goes too.
    updateShadowTexture(getTexture() ? image : nullptr);
    image->release();
}

void LabelTTF::updateShadowTexture(Image* text) {
    // Cleared first, so that every early return below leaves draw() with no shadow to show.
    m_shadowShown = false;
    if (!m_shadowEnabled || !text) {
        safeRelease(m_shadow);
        return;
    }
    auto* shadow = new Image();
    const auto opacity = static_cast<uint8_t>(std::lround(m_shadowOpacity));
    Texture2D* texture =
        renderShadow(*text, opacity, m_shadowBlur, *shadow) ? textureOf(shadow) : nullptr;
    shadow->release();
    if (!texture) {
        safeRelease(m_shadow);
        return;
    }
    // The sprite is kept between updates and only given a new texture.
    if (!m_shadow) {
        m_shadow = new Sprite();
    }
    m_shadow->initWithTexture(texture);
    texture->release();
    // The margin and offset are copied together with the texture, so a later enableShadow()
    // without updateNow cannot shift a shadow made with the old settings.
    m_shadowMargin = shadowBlurMargin(m_shadowBlur);
    m_shownShadowOffset = m_shadowOffset;
    m_shadowShown = true;
}

void LabelTTF::draw() {
    if (m_shadowShown) {
        // Drawn under the label's own transform, moved by the offset and the blur's reach.
        const float x1 = m_shownShadowOffset.width - float(m_shadowMargin);
        // For an offset of (4, -3) and a margin of 6, the shadow's lower left corner is at (-2,
        // -9).
        const float y1 = m_shownShadowOffset.height - float(m_shadowMargin);
        const Size& size = m_shadow->getContentSize();
        V3F_C4B_T2F_Quad& quad = m_shadow->getQuad();
        const float z = getVertexZ();
        quad.bl.vertices = {x1, y1, z};
        quad.br.vertices = {x1 + size.width, y1, z};
        quad.tl.vertices = {x1, y1 + size.height, z};
        quad.tr.vertices = {x1 + size.width, y1 + size.height, z};
        // Blend function and opacity are passed on at each draw because the shadow, not being a
        // child, does not inherit changes made to the label.
        m_shadow->setBlendFunc(getBlendFunc());
        m_shadow->setOpacity(getDisplayedOpacity());
        m_shadow->draw();
    }
    if (getTexture()) {
        Sprite::draw();
    }
}

void LabelTTF::purgeGlyphCaches() {
    FontCache::getInstance()->purge();
}

} // namespace eng
