#pragma once
// FreeType faces opened once per file, their rendered glyphs cached per pixel size, and the
// fallback chain a label draws with. Everything here is dropped by FontCache::purge (the
// director's purgeCachedData); glyph and face pointers are valid until then. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace eng {

// One rendered glyph at one pixel size: an 8-bit coverage bitmap, top row first.
struct Glyph {
    int advance = 0; // whole pixels, from FreeType's hinted advance
    int left = 0;    // the bitmap's left column, from the pen position
    int top = 0;     // the bitmap's top row, in pixels above the baseline
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage;
};

struct FontMetrics {
    int ascender = 0;  // pixels above the baseline
    int descender = 0; // pixels below it, negative or 0
};

class FontFace {
public:
    FontFace(FT_FaceRec_* face, std::string path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& getPath() const { return m_path; }
    // 0 when the face has no glyph for the code point.
    unsigned glyphIndex(char32_t codePoint) const;
    // False (logged once per size) when the face cannot be set to this pixel size.
    bool metrics(int pixelSize, FontMetrics& out);
    // Null (logged once) when FreeType cannot load or render the glyph at this size.
    const Glyph* glyph(unsigned index, int pixelSize);
    size_t cachedGlyphCount() const { return m_glyphs.size(); }

private:
    bool setPixelSize(int pixelSize);

    FT_FaceRec_* m_face;
    std::string m_path;
    int m_currentSize = 0;
    // A null entry remembers a failure.
    std::unordered_map<uint64_t, std::unique_ptr<Glyph>> m_glyphs;
    std::unordered_map<int, std::unique_ptr<FontMetrics>> m_metrics;
};

class FontCache {
public:
    static FontCache* getInstance();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The face of a font file, opened on first use; null with a log line when FreeType cannot
    // open it. Failures are not remembered, so a file replaced later opens then.
    FontFace* face(const std::string& path);
    // Closes every face and drops every cached glyph.
    void purge();

    size_t faceCount() const { return m_faces.size(); }
    size_t glyphCount() const;

private:
    FontCache();

    FT_LibraryRec_* m_library = nullptr;
    std::unordered_map<std::string, std::unique_ptr<FontFace>> m_faces;
};

// The faces one label draws with, in order: its own face when the font name designates one
// that opens, the default face, the CJK face.
class FontChain {
public:
    explicit FontChain(const std::string& fontName);

    bool empty() const { return m_faces.empty(); }
    const std::vector<FontFace*>& faces() const { return m_faces; }
    // The metrics of the first face usable at this size; false when none is.
    bool metrics(int pixelSize, FontMetrics& out) const;
    // The glyph of the first face that has the code point and renders it; null when no face of
    // the chain does.
    const Glyph* glyphFor(char32_t codePoint, int pixelSize) const;

private:
    std::vector<FontFace*> m_faces;
};

} // namespace eng
