/*
 * Renders the fixed set of statistics characters into a one-row strip of equal cells and gives the
 * texture to the director. Handlers registered during static initialisation build the strip when
 * the renderer starts and drop it when it stops. renderStatsGlyphs() does the drawing: it asks
 * fittingPixelSize() for the largest usable font size, then copies each glyph's coverage into its
 * cell.
 */
#include "engine/text/stats_texture.h"

#include "engine/core/log.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "engine/text/font_cache.h"

#include <algorithm>

// Nothing calls into this file: the text library makes every program that links it take
// this symbol, and with it the registration below.
extern "C" void eng_link_stats_texture() {}

namespace eng {

namespace {

Texture2D* s_statsTexture = nullptr;

// The largest size at which every glyph fits its cell; 0 when some glyph is missing.
int fittingPixelSize(const FontChain& chain) {
    // Sizes are tried from the cell height downwards, so the first that fits is the largest. A
    // size the chain cannot be set to, or whose line is too tall, is skipped; descender is
    // negative, so 12 and -3 make a line of 15.
    for (int size = kStatsCellHeight; size > 0; --size) {
        FontMetrics metrics;
        if (!chain.metrics(size, metrics) ||
            metrics.ascender - metrics.descender > kStatsCellHeight) {
            continue;
        }
        bool fits = true;
        for (int i = 0; i < kStatsGlyphCount && fits; ++i) {
            const Glyph* glyph = chain.glyphFor(char32_t(kStatsGlyphs[i]), size);
            if (!glyph) {
                return 0;
            }
            fits = glyph->width <= kStatsCellWidth;
        }
        if (fits) {
            return size;
        }
    }
    return 0;
}

void makeStatsTexture() {
    Image image;
    Texture2D* texture = nullptr;
    if (renderStatsGlyphs(image)) {
        texture = new Texture2D();
        if (!texture->initWithImage(&image)) {
            log("stats texture: the upload failed");
            safeRelease(texture);
        }
    }
    // The director is given the new texture before the old one is released, so it is not left
    // holding a released pointer.
    Director::getInstance()->setStatsTexture(texture);
    safeRelease(s_statsTexture);
    s_statsTexture = texture;
}

void dropStatsTexture() {
    Director::getInstance()->setStatsTexture(nullptr);
    safeRelease(s_statsTexture);
}

// The initialiser only registers the handlers; no font or texture work happens until the renderer
// starts.
[[maybe_unused]] const bool s_registered = [] {
    GLRenderer::getInstance()->addStartHandler(&makeStatsTexture);
    GLRenderer::getInstance()->addStopHandler(&dropStatsTexture);
    return true;
}();

} // namespace

bool renderStatsGlyphs(Image& out, int* pixelSize) {
    // An empty name designates no face of its own, so the chain holds just the default and CJK
    // faces that open.
    const FontChain chain("");
    const int size = chain.empty() ? 0 : fittingPixelSize(chain);
    FontMetrics metrics;
    if (size == 0 || !chain.metrics(size, metrics)) {
        log("stats texture: no font renders \"%s\" in %d x %d cells", kStatsGlyphs, kStatsCellWidth,
            kStatsCellHeight);
        return false;
    }
    if (!out.initWithSize(kStatsCellWidth * kStatsGlyphCount, kStatsCellHeight, true)) {
        return false;
    }
    const int width = out.getWidth();
    // Centres the line in the cell: were cells 20 high, ascender 12 and descender -4 would leave 4
    // spare rows, 2 of them above, and put the baseline at row 14.
    const int baseline =
        (kStatsCellHeight - (metrics.ascender - metrics.descender)) / 2 + metrics.ascender;
    unsigned char* pixels = out.getData();
    for (int i = 0; i < kStatsGlyphCount; ++i) {
        // Not checked for null: fittingPixelSize() has already obtained every one of these glyphs
        // at this size.
        const Glyph* glyph = chain.glyphFor(char32_t(kStatsGlyphs[i]), size);
        // Centred by bitmap width, ignoring the glyph's own bearing and advance. The width is at
        // most the cell's, so columns stay inside the cell and only rows need clipping below.
        const int left = i * kStatsCellWidth + (kStatsCellWidth - glyph->width) / 2;
        const int top = baseline - glyph->top;
        for (int row = 0; row < glyph->rows; ++row) {
            const int y = top + row;
            if (y < 0 || y >= kStatsCellHeight) {
                continue;
            }
            for (int column = 0; column < glyph->width; ++column) {
                const unsigned char coverage =
                    glyph->coverage[size_t(row) * size_t(glyph->width) + size_t(column)];
                unsigned char* pixel =
                    pixels + (size_t(y) * size_t(width) + size_t(left + column)) * 4;
                // The same value in all four channels makes premultiplied white.
                std::fill(pixel, pixel + 4, coverage);
            }
        }
    }
    // The size is reported only on success; on failure the caller's variable is left untouched.
    if (pixelSize) {
        *pixelSize = size;
    }
    return true;
}

} // namespace eng
