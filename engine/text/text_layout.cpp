/*
 * Turns UTF-8 text into positioned glyphs in three passes. The text is decoded and split at
 * newlines into paragraphs of measured items; each paragraph is wrapped into lines; then the box
 * size is settled and every line is aligned and its glyphs placed. Alignment has to come last,
 * because without a fixed size the box depends on the widest line and the line count. If no face
 * is usable, the later passes still run over zero lines, so a fixed box keeps its size.
 */
#include "engine/text/text_layout.h"

#include "engine/core/log.h"
#include "engine/text/utf8.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {

// glyph is null and advance 0 when no face has the character; the item stays, since its code point
// still affects where lines may break.
struct Item {
    char32_t codePoint;
    const Glyph* glyph;
    int advance;
};

struct Line {
    std::vector<Item> items;
    int width = 0;
};

// Tabs and no-break spaces count as ordinary characters. The ideographic space U+3000 breaks by
// the CJK rule instead and is not dropped.
bool isSpace(char32_t c) {
    return c == U' ';
}

int widthOf(const std::vector<Item>& items, size_t begin, size_t end) {
    int width = 0;
    for (size_t i = begin; i < end; ++i) {
        width += items[i].advance;
    }
    return width;
}

void addLine(std::vector<Line>& lines, const std::vector<Item>& items, size_t begin, size_t end) {
    Line line;
    line.items.assign(items.begin() + long(begin), items.begin() + long(end));
    line.width = widthOf(items, begin, end);
    lines.push_back(std::move(line));
}

// Greedy wrapping of one paragraph: each line takes as much as fits, then breaks at its last
// break opportunity, or between characters when it has none.
void wrapParagraph(const std::vector<Item>& items, int width, std::vector<Line>& lines) {
    const size_t n = items.size();
    size_t start = 0;
    do {
        if (width <= 0) {
            addLine(lines, items, start, n);
            return;
        }
        int pen = 0;
        // Exclusive end of the line if it is broken at the latest opportunity.
        size_t breakEnd = 0;
        bool canBreak = false;
        size_t i = start;
        for (; i < n; ++i) {
            const Item& item = items[i];
            if (isSpace(item.codePoint)) {
                // Spaces never overflow: a break there drops them.
                if (i > start && !isSpace(items[i - 1].codePoint)) {
                    // Only the first space of a run counts, so in "hello    world" the line ends
                    // at 5 and the skip below resumes at 9. Leading spaces offer no break.
                    breakEnd = i;
                    canBreak = true;
                }
                pen += item.advance;
                continue;
            }
            if (i > start && isCjkCodePoint(items[i - 1].codePoint) &&
                isCjkCodePoint(item.codePoint)) {
                // Recorded before the overflow test, so that a character that does not fit can
                // itself start the next line.
                breakEnd = i;
                canBreak = true;
            }
            // The first item is accepted whatever its width; otherwise a very narrow box would
            // never advance. An exact fit stays on the line.
            if (i > start && pen + item.advance > width) {
                break;
            }
            pen += item.advance;
        }
        if (i == n) {
            addLine(lines, items, start, n);
            return;
        }
        const size_t end = canBreak ? breakEnd : i;
        addLine(lines, items, start, end);
        start = end;
        // Runs only after a wrap, which keeps a paragraph's leading spaces. It stops at the
        // overflowing item at the latest, as that is never a space.
        while (start < n && isSpace(items[start].codePoint)) {
            ++start;
        }
    } while (start < n);
}

} // namespace

bool isCjkCodePoint(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || // Hangul Jamo
           (c >= 0x2E80 && c <= 0x2FDF) || // CJK radicals, Kangxi radicals
           (c >= 0x2FF0 && c <= 0x303F) || // ideographic description, CJK symbols
           (c >= 0x3040 && c <= 0x30FF) || // Hiragana, Katakana
           (c >= 0x3100 && c <= 0x31FF) || // Bopomofo, Hangul compatibility, strokes
           (c >= 0x3200 && c <= 0x4DBF) || // enclosed CJK, compatibility, extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // unified ideographs
           (c >= 0xA960 && c <= 0xA97F) || // Hangul Jamo extended A
           (c >= 0xAC00 && c <= 0xD7FF) || // Hangul syllables, Jamo extended B
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) || // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) || // half-width and full-width forms
           (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographic planes
}

TextLayout layoutText(const std::string& text, const TextStyle& style) {
    TextLayout layout;
    std::u32string codePoints;
    layout.validBytes = decodeUtf8(text, codePoints);
    if (layout.validBytes != text.size()) {
        log("text error, invalid UTF-8 at byte %zu of %zu, drawn up to it", layout.validBytes,
            text.size());
    }

    const FontChain chain(style.fontName);
    // A size of 0 or less is laid out at one pixel.
    const int pixelSize = std::max(1, style.fontSize);
    FontMetrics metrics;
    std::vector<Line> lines;
    if (chain.metrics(pixelSize, metrics)) {
        layout.ascender = metrics.ascender;
        layout.lineHeight = metrics.ascender - metrics.descender;
        std::vector<Item> paragraph;
        // Goes one step past the end so that the end of the text closes the last paragraph as a
        // newline does: "a\n" gives "a" and an empty line.
        for (size_t i = 0; i <= codePoints.size() && !codePoints.empty(); ++i) {
            if (i == codePoints.size() || codePoints[i] == U'\n') {
                if (paragraph.empty()) {
                    lines.emplace_back();
                } else {
                    wrapParagraph(paragraph, style.boxWidth, lines);
                }
                paragraph.clear();
                continue;
            }
            const Glyph* glyph = chain.glyphFor(codePoints[i], pixelSize);
            paragraph.push_back({codePoints[i], glyph, glyph ? glyph->advance : 0});
        }
    } else {
        log("text error, no font face can be used at %d pixels", pixelSize);
    }

    int widest = 0;
    for (const Line& line : lines) {
        widest = std::max(widest, line.width);
    }
    const int textHeight = int(lines.size()) * layout.lineHeight;
    layout.width = style.boxWidth > 0 ? style.boxWidth : widest;
    layout.height = style.boxHeight > 0 ? style.boxHeight : textHeight;

    // Negative when the lines are taller than a fixed box: two lines of 24 in a height of 30 start
    // at -9 centred and -18 at the bottom.
    int top = 0;
    if (style.vAlignment == kVerticalTextAlignmentCenter) {
        top = (layout.height - textHeight) / 2;
    } else if (style.vAlignment == kVerticalTextAlignmentBottom) {
        top = layout.height - textHeight;
    }
    for (const Line& line : lines) {
        TextLine placed;
        placed.firstGlyph = layout.glyphs.size();
        placed.top = top;
        placed.width = line.width;
        if (style.hAlignment == kTextAlignmentCenter) {
            placed.x = (layout.width - line.width) / 2;
        } else if (style.hAlignment == kTextAlignmentRight) {
            placed.x = layout.width - line.width;
        }
        int pen = placed.x;
        for (const Item& item : line.items) {
            if (item.glyph) {
                // All glyphs of a line share the first face's baseline, whichever face they come
                // from.
                layout.glyphs.push_back({item.glyph, pen, top + layout.ascender});
            }
            pen += item.advance;
        }
        // Counted by difference, because items without a glyph add nothing to the list.
        placed.glyphCount = layout.glyphs.size() - placed.firstGlyph;
        layout.lines.push_back(placed);
        top += layout.lineHeight;
    }
    return layout;
}

} // namespace eng
