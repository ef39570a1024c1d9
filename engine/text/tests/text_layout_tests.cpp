/*
 * Checks text layout against three kinds of reference: PIL's measurements of the same font file,
 * the engine's own layout of shorter pieces of text, and expectations written out by hand. Tests
 * call eng::layoutText and, where pixels matter, hand the layout to eng::renderText and compare
 * ink boxes or raw bytes. Expected widths are measured at run time rather than hard-coded, so they
 * follow the fonts that are installed. Font paths and the glyph cache live in singletons shared by
 * all tests; the fixture's destructor resets them, so a test may change or purge them without
 * cleaning up.
 */
#include "engine/text/tests/text_test_support.h"
#include "engine/text/utf8.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace {

using texttest::style;
using texttest::TextTest;
using texttest::widthOf;

// One record printed by the Python script. box holds left, top, right and bottom, in the order in
// which the PIL test compares it with an InkBox; length is a double so that a fractional width
// survives until the tolerance check.
struct PilMeasure {
    int ascent = 0;
    int descent = 0;
    double length = 0;
    int box[4] = {0, 0, 0, 0};
};

// Runs the script once for the whole batch. The arguments are flat, the font and then size and
// text in turn, so seven pairs make 15 arguments, and the records must come back in the same
// order. Failures are reported with EXPECT, which does not stop the function, so a caller must
// check the number of records before indexing.
std::vector<PilMeasure> pilMeasure(const std::string& font,
                                   const std::vector<std::pair<int, std::string>>& pairs) {
    std::vector<std::string> args{font};
    for (const auto& pair : pairs) {
        args.push_back(std::to_string(pair.first));
        args.push_back(pair.second);
    }
    // The script's source text is passed, not its path.
    hltest::CommandResult result = hltest::runPython(
        hltest::readFile(hltest::sourceDir() + "/engine/text/tests/text_oracle.py"), args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::vector<PilMeasure> measures;
    PilMeasure m;
    // A record counts only when all seven numbers parse. A missing field or an error message ends
    // the loop, and the size check below then reports the raw output.
    while (lines >> m.ascent >> m.descent >> m.length >> m.box[0] >> m.box[1] >> m.box[2] >>
           m.box[3]) {
        measures.push_back(m);
    }
    EXPECT_EQ(measures.size(), pairs.size()) << result.output;
    return measures;
}

TEST_F(TextTest, LineHeightWidthAndInkAgreeWithPilOnTheSameFace) {
    const std::vector<std::pair<int, std::string>> pairs = {
        {10, "Loading..."},     {20, "Loading..."}, {36, "Loading..."},     {100, "Loading..."},
        {35, "25°C 100% | ok"}, {20, "Hueline"},    {48, "quick brown fox"}};
    const std::vector<PilMeasure> pil = pilMeasure(texttest::dejaVuSans(), pairs);
    ASSERT_EQ(pil.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(pairs[i].second + " at " + std::to_string(pairs[i].first));
        const eng::TextLayout layout = eng::layoutText(pairs[i].second, style(pairs[i].first));
        EXPECT_EQ(layout.ascender, pil[i].ascent);
        // PIL gives the descent as a positive distance, while the engine subtracts a descender
        // that is negative below the baseline; both come to the same line height.
        EXPECT_EQ(layout.lineHeight, pil[i].ascent + pil[i].descent);
        EXPECT_EQ(layout.height, layout.lineHeight);
        // PIL adds the face's kerning, the engine does not; these strings kern by under 1 px.
        EXPECT_LE(std::abs(layout.width - pil[i].length), 1.0);
        eng::Image image;
        ASSERT_TRUE(eng::renderText(layout, image));
        const texttest::InkBox ink = texttest::inkBox(image);
        // Ink edges may be one pixel off either way, unlike the ascent and line height, which must
        // match exactly.
        EXPECT_NEAR(ink.left, pil[i].box[0], 1);
        EXPECT_NEAR(ink.top, pil[i].box[1], 1);
        EXPECT_NEAR(ink.right, pil[i].box[2], 1);
        EXPECT_NEAR(ink.bottom, pil[i].box[3], 1);
    }
}

// Each row gives a text, the fixed box size (0 for none) and the expected result. A newline closes
// one line and opens another, so "\n" makes two lines and a trailing "\n" adds an empty third one,
// while the empty text makes none. A fixed height of 30 is less than two lines need, yet both
// lines stay in the layout.
TEST_F(TextTest, TheBoxIsTheWidestLineByTheLineCountUnlessFixed) {
    const int lineHeight = eng::layoutText("x", style(20)).lineHeight;
    const int widest = widthOf("a wider line", 20);
    struct Case {
        std::string text;
        int boxWidth;
        int boxHeight;
        int width;
        int height;
        size_t lines;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0},
        {"\n", 0, 0, 0, 2 * lineHeight, 2},
        {"ab\na wider line\n", 0, 0, widest, 3 * lineHeight, 3},
        {"ab\na wider line", 400, 0, 400, 2 * lineHeight, 2},
        {"ab\na wider line", 400, 30, 400, 30, 2},
        {"ab\na wider line", 0, 300, widest, 300, 2},
    };
    for (const Case& c : cases) {
        eng::TextStyle s = style(20);
        s.boxWidth = c.boxWidth;
        s.boxHeight = c.boxHeight;
        const eng::TextLayout layout = eng::layoutText(c.text, s);
        EXPECT_EQ(layout.width, c.width) << c.text;
        EXPECT_EQ(layout.height, c.height) << c.text;
        EXPECT_EQ(layout.lines.size(), c.lines) << c.text;
    }
}

struct WrapCase {
    const char* name;
    std::string text;
    std::string widthOfText; // the box is this text's width, plus extra
    // Pixels added to the measured width, negative for a box just too narrow. The sum must stay
    // above 0, because a box width of 0 turns wrapping off.
    int extra;
    std::vector<std::string> lines;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// WrapCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class WrapTable : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

// A TextLine does not keep its characters, so each line is compared by width and glyph count with
// the expected text laid out alone, without a box. Spaces wrongly kept at a break would change
// both numbers. An expected "" lays out to width 0 and no glyphs, which is what an empty paragraph
// must give.
TEST_P(WrapTable, BreaksWhereAllowed) {
    const WrapCase& c = GetParam();
    eng::TextStyle s = style(24);
    s.boxWidth = widthOf(c.widthOfText, 24) + c.extra;
    const eng::TextLayout layout = eng::layoutText(c.text, s);
    ASSERT_EQ(layout.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const eng::TextLayout alone = eng::layoutText(c.lines[i], style(24));
        EXPECT_EQ(layout.lines[i].width, alone.width) << "line " << i << ": " << c.lines[i];
        EXPECT_EQ(layout.lines[i].glyphCount, alone.glyphs.size()) << "line " << i;
        EXPECT_EQ(layout.lines[i].top, int(i) * layout.lineHeight);
    }
}

// The least obvious row is NoBreakBetweenCjkAndLatin. In a box as wide as "加载abc", the "d"
// overflows and the only break opportunity is between the two Han characters, so the first line is
// just "加". The second line starts at "载" and has room for "abcd", but no opportunity before the
// "e", so it is cut there and leaves "ef". NarrowerThanOneCharacter shows that a line takes at
// least one character even when that character does not fit.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, WrapTable,
    ::testing::Values(
        WrapCase{"FitsExactly", "hello world", "hello world", 0, {"hello world"}},
        WrapCase{"OnePixelShort", "hello world", "hello world", -1, {"hello", "world"}},
        WrapCase{
            "SpacesAtTheBreakAreDropped", "hello    world", "hello world", -1, {"hello", "world"}},
        WrapCase{"SpacesHangPastTheEdge", "hello   hello", "hello", 0, {"hello", "hello"}},
        WrapCase{
            "LastBreakThatFits", "one two three four", "one two thr", 0, {"one two", "three four"}},
        WrapCase{"LongWordBreaksBetweenCharacters", "abcdefghij", "abcde", 0, {"abcde", "fghij"}},
        WrapCase{"LongWordAfterAShortOne", "ab cdefghij", "cdef", 0, {"ab", "cdef", "ghij"}},
        WrapCase{"NarrowerThanOneCharacter", "abc", "a", -3, {"a", "b", "c"}},
        WrapCase{"BetweenAnyTwoCjkCharacters", "加载中加载中", "加载中", 0, {"加载中", "加载中"}},
        WrapCase{"KanaAndHan", "ロード中...", "ロード中", -1, {"ロード", "中..."}},
        WrapCase{"NoBreakBetweenCjkAndLatin", "加载abcdef", "加载abc", 0, {"加", "载abcd", "ef"}},
        WrapCase{"ExplicitBreaksStillWrap", "aa bb\ncc", "aa", 0, {"aa", "bb", "cc"}},
        WrapCase{"EmptyParagraphsStay", "aa\n\nbb", "aa", 0, {"aa", "", "bb"}},
        WrapCase{"LeadingSpacesOfAParagraphStay", "  aa bb", "  aa", 0, {"  aa", "bb"}}));

TEST_F(TextTest, LinesAlignInTheBoxAndTheirPixelsMoveWithThem) {
    const std::string text = "a\nbbbb\ncc";
    const std::string lines[] = {"a", "bbbb", "cc"};
    eng::TextStyle left = style(30);
    left.boxWidth = 300;
    eng::Image leftImage;
    ASSERT_TRUE(texttest::render(text, left, leftImage));
    for (eng::TextHAlignment alignment : {eng::kTextAlignmentCenter, eng::kTextAlignmentRight}) {
        eng::TextStyle s = left;
        s.hAlignment = alignment;
        const eng::TextLayout layout = eng::layoutText(text, s);
        eng::Image image;
        ASSERT_TRUE(eng::renderText(layout, image));
        ASSERT_EQ(layout.lines.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const int free = 300 - widthOf(lines[i], 30);
            const int shift = alignment == eng::kTextAlignmentCenter ? free / 2 : free;
            EXPECT_EQ(layout.lines[size_t(i)].x, shift);
            const int top = i * layout.lineHeight;
            const int bottom = top + layout.lineHeight;
            // Ink is measured in the rows of one line at a time, because each line has its own
            // shift.
            const texttest::InkBox moved = texttest::inkBox(image, top, bottom);
            const texttest::InkBox original = texttest::inkBox(leftImage, top, bottom);
            ASSERT_FALSE(original.empty());
            EXPECT_EQ(moved.left, original.left + shift) << lines[i];
            EXPECT_EQ(moved.right, original.right + shift) << lines[i];
            for (int y = top; y < bottom; ++y) {
                for (int x = original.left; x < original.right; ++x) {
                    // The fixed box width of 300 is also the number of pixels in an image row,
                    // hence the offsets; + 3 picks the alpha byte.
                    ASSERT_EQ(image.getData()[(y * 300 + x + shift) * 4 + 3],
                              leftImage.getData()[(y * 300 + x) * 4 + 3]);
                }
            }
        }
    }
}

// Works like the horizontal test, with the top-aligned picture as reference. With a line height of
// 35, the two lines take 70 of the 200 rows, so they start at row 65 when centred and at row 130
// at the bottom.
TEST_F(TextTest, VerticalAlignmentPlacesTheLinesInATallerBox) {
    eng::TextStyle s = style(30);
    s.boxHeight = 200;
    const int lineHeight = eng::layoutText("x", s).lineHeight;
    const int textHeight = 2 * lineHeight;
    const struct {
        eng::TextVAlignment alignment;
        int top;
    } cases[] = {{eng::kVerticalTextAlignmentTop, 0},
                 {eng::kVerticalTextAlignmentCenter, (200 - textHeight) / 2},
                 {eng::kVerticalTextAlignmentBottom, 200 - textHeight}};
    eng::Image topImage;
    ASSERT_TRUE(texttest::render("Hg\nHg", s, topImage));
    const texttest::InkBox topInk = texttest::inkBox(topImage);
    for (const auto& c : cases) {
        s.vAlignment = c.alignment;
        const eng::TextLayout layout = eng::layoutText("Hg\nHg", s);
        EXPECT_EQ(layout.height, 200);
        EXPECT_EQ(layout.lines[0].top, c.top);
        EXPECT_EQ(layout.lines[1].top, c.top + lineHeight);
        eng::Image image;
        ASSERT_TRUE(eng::renderText(layout, image));
        const texttest::InkBox ink = texttest::inkBox(image);
        EXPECT_EQ(ink.top, topInk.top + c.top);
        EXPECT_EQ(ink.bottom, topInk.bottom + c.top);
    }
}

// Having an index is not enough, since a font can map a character to a blank glyph; the summed
// coverage must be above 0 as well.
TEST_F(TextTest, TheTextsOfTheAppHaveGlyphsWithInkInTheChain) {
    const eng::FontChain chain("");
    // The order matters as much as the count, because the first face that has a character supplies
    // its glyph.
    ASSERT_EQ(chain.faces().size(), 2u);
    EXPECT_EQ(chain.faces()[0]->getPath(), texttest::dejaVuSans());
    EXPECT_EQ(chain.faces()[1]->getPath(), texttest::wenQuanYi());
    for (const std::string text : {"加载中...", "ロード中...", "°✓%|", "同意并继续"}) {
        std::u32string codePoints;
        // The result is the number of valid bytes, so equality means that the whole string was
        // decoded.
        ASSERT_EQ(eng::decodeUtf8(text, codePoints), text.size());
        for (char32_t c : codePoints) {
            bool indexed = false;
            for (eng::FontFace* face : chain.faces()) {
                // Index 0 is the font's "missing glyph" entry.
                indexed = indexed || face->glyphIndex(c) != 0;
            }
            EXPECT_TRUE(indexed) << "U+" << std::hex << uint32_t(c);
            const eng::Glyph* glyph = chain.glyphFor(c, 36);
            ASSERT_NE(glyph, nullptr) << "U+" << std::hex << uint32_t(c);
            int coverage = 0;
            for (unsigned char v : glyph->coverage) {
                coverage += v;
            }
            EXPECT_GT(coverage, 0) << "U+" << std::hex << uint32_t(c);
            EXPECT_GT(glyph->advance, 0);
        }
        eng::Image image;
        ASSERT_TRUE(texttest::render(text, style(36), image));
        EXPECT_FALSE(texttest::inkBox(image).empty());
    }
}

TEST_F(TextTest, CjkGlyphsComeFromTheCjkFaceAndLatinFromTheDefault) {
    const eng::FontChain chain("");
    eng::FontFace* dejaVu = chain.faces()[0];
    eng::FontFace* wqy = chain.faces()[1];
    EXPECT_EQ(dejaVu->glyphIndex(U'加'), 0u);
    // Comparing pointers works because a face hands out the same cached glyph for the same index
    // and size; equal pointers therefore prove which face was used.
    EXPECT_EQ(chain.glyphFor(U'加', 20), wqy->glyph(wqy->glyphIndex(U'加'), 20));
    EXPECT_EQ(chain.glyphFor(U'L', 20), dejaVu->glyph(dejaVu->glyphIndex(U'L'), 20));
}

TEST_F(TextTest, ACodePointMissingFromTheWholeChainTakesNoRoomAndDrawsNothing) {
    const std::string missing = "\xF4\x8F\xBF\xBD"; // U+10FFFD, private use
    const eng::FontChain chain("");
    EXPECT_EQ(chain.glyphFor(U'\U0010FFFD', 24), nullptr);
    const eng::TextLayout with = eng::layoutText("a" + missing + "b", style(24));
    const eng::TextLayout without = eng::layoutText("ab", style(24));
    EXPECT_EQ(with.glyphs.size(), 2u);
    EXPECT_EQ(with.width, without.width);
    eng::Image a;
    eng::Image b;
    ASSERT_TRUE(eng::renderText(with, a));
    ASSERT_TRUE(eng::renderText(without, b));
    EXPECT_EQ(texttest::pixelsOf(a), texttest::pixelsOf(b));
    // A text made only of missing characters still has a line, but no glyph, and rendering it
    // reports failure.
    EXPECT_FALSE(eng::renderText(eng::layoutText(missing, style(24)), a));
}

TEST_F(TextTest, InvalidUtf8IsDrawnUpToTheBadByteAndLogged) {
    // bad is the offset where the malformed sequence starts, not the byte that spoils it: for "a",
    // E5, 8A, "b" it is 1, although the "b" at 3 is the surprise. Two literals are split because a
    // hex escape swallows every hex digit after it, so "\xFFcd" would be read as one escape.
    const struct {
        std::string text;
        size_t bad;
    } cases[] = {
        {"ab\xFF"
         "cd",
         2},
        {"ab\x80", 2},            // stray continuation byte
        {"a\xC0\xAF", 1},         // overlong '/'
        {"a\xE0\x80\xAF", 1},     // overlong three-byte form
        {"a\xED\xA0\x80", 1},     // surrogate
        {"a\xF4\x90\x80\x80", 1}, // past U+10FFFF
        {"a\xE5\x8A", 1},         // truncated
        {"a\xE5\x8A"
         "b",
         1}, // continuation missing
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps an earlier case's message from satisfying this one.
        hltest::LogCapture log;
        const eng::TextLayout layout = eng::layoutText(c.text, style(24));
        EXPECT_EQ(layout.validBytes, c.bad);
        EXPECT_EQ(layout.width, widthOf(c.text.substr(0, c.bad), 24));
        EXPECT_TRUE(log.containsFragment("invalid UTF-8 at byte " + std::to_string(c.bad)));
    }
    std::u32string out;
    // One character of each encoded length: 1 + 2 + 3 + 4 = 10 bytes.
    EXPECT_EQ(eng::decodeUtf8("a\xC3\xA9\xE5\x8A\xA0\xF0\x9F\x98\x80", out), 10u);
    EXPECT_EQ(out, U"a\u00E9\u52A0\U0001F600");
}

TEST_F(TextTest, AFontFileLoadsByPathAndABadOneFallsBackWithALogLine) {
    // The monospaced font is copied so that it is reached by path. Equal widths for "iiii" and
    // "mmmm" prove that its face was used, since the default face gives them different widths.
    const std::string mono = m_dir.file("mono.ttf");
    hltest::writeFile(mono, hltest::readFile(texttest::dejaVuSansMono()));
    EXPECT_EQ(widthOf("iiii", 30, mono), widthOf("mmmm", 30, mono));
    EXPECT_LT(widthOf("iiii", 30), widthOf("mmmm", 30));
    // CJK still comes through the chain behind a file face.
    EXPECT_EQ(eng::FontChain(mono).faces().size(), 3u);
    EXPECT_FALSE(eng::layoutText("加载中", style(30, mono)).glyphs.empty());

    const std::string bad = m_dir.file("bad.ttf");
    // Two kinds of unusable file: bytes that were never a font, and the first 300 bytes of a real
    // one. Both must log twice and then draw exactly what the default font draws.
    hltest::writeFile(bad, std::string(4096, '\x5A'));
    const std::string truncated = m_dir.file("truncated.ttf");
    hltest::writeFile(truncated, hltest::readFile(texttest::dejaVuSans()).substr(0, 300));
    for (const std::string& file : {bad, truncated}) {
        hltest::LogCapture log;
        eng::Image fallback;
        eng::Image standard;
        ASSERT_TRUE(texttest::render("Loading...", style(30, file), fallback));
        EXPECT_TRUE(log.containsFragment("FreeType cannot open " + file));
        EXPECT_TRUE(log.containsFragment(file + " falls back to the default font"));
        ASSERT_TRUE(texttest::render("Loading...", style(30), standard));
        EXPECT_EQ(texttest::pixelsOf(fallback), texttest::pixelsOf(standard));
    }
}

TEST_F(TextTest, NoUsableFaceGivesAnEmptyLayoutAndALogLine) {
    // Both paths must lead nowhere, because a single working face would be enough to lay out the
    // text.
    eng::FontLocator::getInstance()->setDefaultFontPath(m_dir.file("none.ttf"));
    eng::FontLocator::getInstance()->setCjkFontPath(m_dir.file("none.ttc"));
    hltest::LogCapture log;
    const eng::TextLayout layout = eng::layoutText("Loading...", style(30));
    EXPECT_TRUE(layout.glyphs.empty());
    // The width is 0 only because the style fixes none; a fixed box width would be kept even
    // without a font.
    EXPECT_EQ(layout.width, 0);
    EXPECT_TRUE(log.containsFragment("no font face can be used"));
}

TEST_F(TextTest, PurgeClosesFacesAndRenderingAfterwardsIsTheSame) {
    eng::Image before;
    ASSERT_TRUE(texttest::render("Loading... 加载中", style(28), before));
    eng::FontCache* cache = eng::FontCache::getInstance();
    EXPECT_EQ(cache->faceCount(), 2u);
    // The text has twelve distinct characters with the space, as repeated ones share a glyph.
    EXPECT_GT(cache->glyphCount(), 10u);
    // Layouts point into the cache and their glyph pointers end here, so only finished images are
    // kept across the call.
    cache->purge();
    EXPECT_EQ(cache->faceCount(), 0u);
    EXPECT_EQ(cache->glyphCount(), 0u);
    eng::Image after;
    ASSERT_TRUE(texttest::render("Loading... 加载中", style(28), after));
    EXPECT_EQ(texttest::pixelsOf(before), texttest::pixelsOf(after));
}

} // namespace
