/*
 * Turns code points into 8-bit coverage bitmaps through FreeType and keeps the results. A
 * FontChain holds faces in order of preference and asks them in turn; a FontFace sizes, loads and
 * renders, and stores each outcome, failures included; the FontCache singleton owns the FreeType
 * library and the faces by path. Callers get plain pointers into these caches and must not delete
 * them.
 */
#include "engine/text/font_cache.h"

#include "engine/core/log.h"
#include "engine/text/font_locator.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

namespace eng {

namespace {

// Size in the upper 32 bits, glyph index in the lower, so one map serves all sizes of a face
// without collisions.
uint64_t glyphKey(unsigned index, int pixelSize) {
    return (uint64_t(uint32_t(pixelSize)) << 32) | index;
}

// Copies a rendered bitmap into rows of 8-bit coverage, whatever its flow and bit depth.
bool copyBitmap(const FT_Bitmap& bitmap, Glyph& glyph) {
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
    // A blank glyph such as a space has no pixels but still counts as a success, since its advance
    // is needed.
    if (glyph.width == 0 || glyph.rows == 0) {
        return true;
    }
    const int pitch = bitmap.pitch;
    for (int y = 0; y < glyph.rows; ++y) {
        // A negative pitch stores the bottom row first.
        const unsigned char* row =
            bitmap.buffer + (pitch >= 0 ? y : glyph.rows - 1 - y) * std::abs(pitch);
        unsigned char* out = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_GRAY: {
            // Stretches the gray levels to 0..255: with 16 levels, 8 becomes 8 * 255 / 15 = 136.
            // The lower bound of 2 keeps the divisor from reaching zero.
            const int grays = std::max(2, int(bitmap.num_grays));
            for (int x = 0; x < glyph.width; ++x) {
                out[x] = static_cast<unsigned char>(row[x] * 255 / (grays - 1));
            }
            break;
        }
        case FT_PIXEL_MODE_MONO:
            for (int x = 0; x < glyph.width; ++x) {
                // Eight pixels to a byte, leftmost in the highest bit: x = 10 tests byte 1 with
                // mask 0x20.
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

FontFace::FontFace(FT_FaceRec_* face, std::string path) : m_face(face), m_path(std::move(path)) {}

// The face belongs to this object from construction on, so nobody else may call FT_Done_Face on
// it.
FontFace::~FontFace() {
    FT_Done_Face(m_face);
}

unsigned FontFace::glyphIndex(char32_t codePoint) const {
    return FT_Get_Char_Index(m_face, FT_ULong(codePoint));
}

bool FontFace::setPixelSize(int pixelSize) {
    if (m_currentSize == pixelSize) {
        return true;
    }
    // Width 0 makes FreeType use the height for both.
    if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize)) != 0) {
        // Forgets the former size, so that a later request for it sets it again instead of
        // returning early above.
        m_currentSize = 0;
        return false;
    }
    m_currentSize = pixelSize;
    return true;
}

bool FontFace::metrics(int pixelSize, FontMetrics& out) {
    auto found = m_metrics.find(pixelSize);
    if (found == m_metrics.end()) {
        std::unique_ptr<FontMetrics> metrics;
        if (setPixelSize(pixelSize)) {
            const FT_Size_Metrics& size = m_face->size->metrics;
            metrics.reset(new FontMetrics());
            // FreeType gives 1/64 pixels. Both values round away from the baseline so that no part
            // is cut: 900 becomes 15, and -200 becomes -4.
            metrics->ascender = int((size.ascender + 63) >> 6);
            metrics->descender = -int(((-size.descender) + 63) >> 6);
        } else {
            log("font error, %s cannot be set to %d pixels", m_path.c_str(), pixelSize);
        }
        // A null entry records a failure, so a size that cannot be set is tried and logged once.
        found = m_metrics.emplace(pixelSize, std::move(metrics)).first;
    }
    if (!found->second) {
        return false;
    }
    out = *found->second;
    return true;
}

const Glyph* FontFace::glyph(unsigned index, int pixelSize) {
    const uint64_t key = glyphKey(index, pixelSize);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end()) {
        return found->second.get();
    }
    std::unique_ptr<Glyph> glyph;
    // Negative codes are this function's own: -1 for a size that cannot be set, -2 for a pixel
    // mode that copyBitmap() refuses.
    int error = setPixelSize(pixelSize) ? 0 : -1;
    if (error == 0) {
        error = FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT);
    }
    FT_GlyphSlot slot = m_face->glyph;
    // Glyphs stored in the font as bitmaps arrive ready; the others still have to be rendered.
    if (error == 0 && slot->format != FT_GLYPH_FORMAT_BITMAP) {
        error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
    }
    if (error == 0) {
        glyph.reset(new Glyph());
        // Rounds 1/64 pixels to the nearest whole one: 672, or 10.5 pixels, gives 11.
        glyph->advance = int((slot->advance.x + 32) >> 6);
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        // The slot is reused by the next load on this face, so the pixels must be copied out now.
        if (!copyBitmap(slot->bitmap, *glyph)) {
            glyph.reset();
            error = -2;
        }
    }
    if (!glyph) {
        log("font error, %s cannot render glyph %u at %d pixels (error %d)", m_path.c_str(), index,
            pixelSize, error);
    }
    return m_glyphs.emplace(key, std::move(glyph)).first->second.get();
}

FontCache* FontCache::getInstance() {
    // Never deleted, so the library outlives the faces that depend on it.
    static FontCache* instance = new FontCache();
    return instance;
}

FontCache::FontCache() {
    FT_Library library = nullptr;
    const int error = FT_Init_FreeType(&library);
    if (error != 0) {
        log("font error, FreeType cannot start (error %d)", error);
    }
    // Stays null when FreeType fails to start, and face() then returns null for each path.
    m_library = library;
}

FontFace* FontCache::face(const std::string& path) {
    if (path.empty() || !m_library) {
        return nullptr;
    }
    auto found = m_faces.find(path);
    if (found != m_faces.end()) {
        return found->second.get();
    }
    FT_Face face = nullptr;
    const int error = FT_New_Face(m_library, path.c_str(), 0, &face);
    // Unlike a failed glyph, a failed open is not stored: the next request tries the file again.
    if (error != 0) {
        log("font error, FreeType cannot open %s (error %d)", path.c_str(), error);
        return nullptr;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        log("font error, %s has no Unicode character map", path.c_str());
        // No FontFace owns the handle yet, so it is closed by hand.
        FT_Done_Face(face);
        return nullptr;
    }
    return m_faces.emplace(path, std::make_unique<FontFace>(face, path)).first->second.get();
}

// Destroys the faces with their glyphs. FontFace and Glyph pointers obtained earlier, including
// those inside existing chains, must not be used afterwards.
void FontCache::purge() {
    m_faces.clear();
}

size_t FontCache::glyphCount() const {
    size_t count = 0;
    for (const auto& entry : m_faces) {
        count += entry.second->cachedGlyphCount();
    }
    return count;
}

FontChain::FontChain(const std::string& fontName) {
    FontLocator* locator = FontLocator::getInstance();
    FontCache* cache = FontCache::getInstance();
    const std::string own = locator->fileForFontName(fontName);
    const std::string candidates[] = {own, locator->getDefaultFontPath(),
                                      locator->getCjkFontPath()};
    for (const std::string& path : candidates) {
        FontFace* face = cache->face(path);
        // The named font may itself be the default or the CJK font; it then appears once, at its
        // first position.
        if (face && std::find(m_faces.begin(), m_faces.end(), face) == m_faces.end()) {
            m_faces.push_back(face);
        }
    }
    // Reports only a font that was located but is not at the front, which means that it could not
    // be opened.
    if (!own.empty() && (m_faces.empty() || m_faces.front()->getPath() != own)) {
        log("font error, %s falls back to the default font", fontName.c_str());
    }
}

// The first face that accepts the size speaks for the whole chain, even if a glyph later comes
// from another one.
bool FontChain::metrics(int pixelSize, FontMetrics& out) const {
    for (FontFace* face : m_faces) {
        if (face->metrics(pixelSize, out)) {
            return true;
        }
    }
    return false;
}

const Glyph* FontChain::glyphFor(char32_t codePoint, int pixelSize) const {
    for (FontFace* face : m_faces) {
        const unsigned index = face->glyphIndex(codePoint);
        // Index 0 is FreeType's answer for a character the face lacks. A face that has the
        // character but cannot render it is passed over as well.
        if (index == 0) {
            continue;
        }
        if (const Glyph* glyph = face->glyph(index, pixelSize)) {
            return glyph;
        }
    }
    return nullptr;
}

} // namespace eng
