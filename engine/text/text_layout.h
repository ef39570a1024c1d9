#pragma once
// Text layout for labels, in pixels: UTF-8 text with explicit "\n" breaks, wrapped at a box
// width, aligned in the box, each glyph from the first face of the fallback chain that has it.
//
// The box: the width is the fixed width when set, else the widest line; the height is the
// fixed height when set, else lines x line height, where the line height is the ascender minus
// the descender of the chain's first face. Lines are the text's paragraphs, each wrapped when a
// width is set: a line breaks at a space (the spaces at the break are dropped) or between two
// CJK characters, and a word longer than the width breaks between characters. A line's width is
// the sum of its glyphs' advances (no kerning or shaping). A code point that no face of the
// chain has takes no room and draws nothing.

#include "engine/text/font_cache.h"

#include <string>
#include <vector>

namespace eng {

enum TextHAlignment {
    kTextAlignmentLeft = 0,
    kTextAlignmentCenter = 1,
    kTextAlignmentRight = 2,
};

enum TextVAlignment {
    kVerticalTextAlignmentTop = 0,
    kVerticalTextAlignmentCenter = 1,
    kVerticalTextAlignmentBottom = 2,
};

struct TextStyle {
    std::string fontName;
    int fontSize = 12; // pixels
    int boxWidth = 0;  // 0: as wide as the widest line, no wrapping
    int boxHeight = 0; // 0: as tall as the lines
    TextHAlignment hAlignment = kTextAlignmentLeft;
    TextVAlignment vAlignment = kVerticalTextAlignmentTop;
};

struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    int penX = 0;     // the pen position in the box, pixels from the left
    int baseline = 0; // the baseline row in the box, pixels from the top
};

struct TextLine {
    size_t firstGlyph = 0; // into TextLayout::glyphs
    size_t glyphCount = 0;
    int x = 0;   // the line's left edge in the box
    int top = 0; // its top row in the box (may be outside a fixed-height box)
    int width = 0;
};

struct TextLayout {
    int width = 0; // the box, pixels
    int height = 0;
    int lineHeight = 0;
    int ascender = 0;
    std::vector<TextLine> lines;
    std::vector<PlacedGlyph> glyphs; // only code points with a glyph
    size_t validBytes = 0;           // the text is laid out up to here
};

// Logs a line when the text is not valid UTF-8 (and lays out what comes before the bad byte)
// and when no face at all can be used. The glyph pointers live until FontCache::purge.
TextLayout layoutText(const std::string& text, const TextStyle& style);

// Whether a break may fall between two such characters: Han, kana, Hangul, Bopomofo, CJK
// symbols and punctuation, full-width forms.
bool isCjkCodePoint(char32_t codePoint);

} // namespace eng
