/*
 * Checks the text helpers of TZUtils: splitting, number, position and color parsing, trimming,
 * replacing, formatting and URL coding, along with a few array and device helpers. Most tests run
 * a table of inputs through one helper and its overloads, with odd input included, so the tables
 * fix the exact behavior callers see. URL encoding and the processor count are compared with
 * Python's answers. Helpers that return engine strings run between a push and a pop of the
 * autorelease pool, and those strings are used before the pop.
 */
#include "app/utils/tz_utils.h"

#include "engine/core/autorelease_pool.h"
#include "engine/core/string_object.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    const char* text;
    // A set of single characters, not one long separator: ",;" splits at either of them.
    const char* separators;
    Pieces pieces;
};

// A run of separators counts as one and a trailing run adds nothing, but a leading run gives one
// empty piece. So ",a,,b," gives "", "a", "b", and ",,," gives just the empty piece, as does empty
// text.
TEST(TZUtilsText, SplitCollapsesRunsAndKeepsALeadingEmptyPiece) {
    const SplitCase cases[] = {
        {",a,,b,", ",", {"", "a", "b"}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {",,,", ",", {""}},
        {"a;b,;c", ",;", {"a", "b", "c"}},
    };
    for (const SplitCase& c : cases) {
        // The element already present shows that split appends to the vector and does not clear
        // it.
        Pieces pieces{"kept"};
        TZUtils::split(c.text, c.separators, pieces);
        Pieces expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;

        Pieces fromString;
        TZUtils::split(std::string(c.text), c.separators, fromString);
        EXPECT_EQ(fromString, c.pieces) << c.text;
    }
}

// A range is expanded with both ends included, and a descending one gives nothing. A missing start
// counts as 0, so "-2" gives 0, 1, 2. Empty items are dropped, and items without a range are
// copied as text, spaces included. The last case ends at the largest int, where a plain int
// counter would overflow before it could pass the end.
TEST(TZUtilsText, SplitNumRangeExpandsRanges) {
    const std::pair<const char*, Pieces> cases[] = {
        {"1-3,5,x", {"1", "2", "3", "5", "x"}},
        {"3-1", {}},
        {"-2", {"0", "1", "2"}},
        {",,4,, 7", {"4", " 7"}},
        {"2147483646-2147483647", {"2147483646", "2147483647"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TZUtils::splitNumRange(text), expected) << text;
    }
}

TEST(TZUtilsText, SplitNumRangeLeavesOutARangePastTheLimit) {
    hltest::LogCapture log;
    // The range is too long and is left out as a whole, with its text in the log, while the items
    // after it are still read.
    EXPECT_EQ(TZUtils::splitNumRange("0-2147483647,9"), Pieces{"9"});
    EXPECT_TRUE(log.containsFragment("'0-2147483647'"));
}

// An empty item gives 0 and ends the parsing, so "12,,3" yields 12 and 0 and never reaches the 3.
// A trailing comma adds nothing. Text that is not a number gives 0 but parsing goes on, and a
// value too large for int is held at 2147483647.
TEST(TZUtilsText, ParseIntStringKeepsItsOddItemRule) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"12,,3", {12, 0}},
        {"1,2,3", {1, 2, 3}},
        {"", {}},
        {"7", {7}},
        {"12,", {12}},
        {",5", {0}},
        {"-4,x,99999999999", {-4, 0, 2147483647}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<int> numbers{42};
        TZUtils::parseIntString(text, numbers);
        std::vector<int> withKept{42};
        withKept.insert(withKept.end(), expected.begin(), expected.end());
        EXPECT_EQ(numbers, withKept) << text;
    }
}

// The outer characters are dropped without looking whether they are braces, so "12,34" is read as
// "2,3". Without a comma, neither output is written.
TEST(TZUtilsText, ParsePositionSkipsTheFirstAndLastCharacter) {
    struct Case {
        const char* text;
        float x, y;
    };
    const Case cases[] = {
        {"{1.5,-2}", 1.5f, -2},
        {"1.5 2", 7, 8},
        {"{ 3 , 4 }", 3, 4},
        {"12,34", 2, 3},
        {"{12.000000,3.500000}", 12, 3.5f},
    };
    for (const Case& c : cases) {
        // These starting values show up again in the "1.5 2" case, where the outputs stay
        // untouched.
        float x = 7, y = 8;
        TZUtils::parsePositionCString(c.text, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.text;
        EXPECT_FLOAT_EQ(y, c.y) << c.text;
    }
}

TEST(TZUtilsText, PositionStringsRoundTripThroughEngineStrings) {
    eng::PoolManager::getInstance()->push();
    eng::String* text = TZUtils::makePositionString(eng::Point(12, 3.5f));
    // Floats are written with six decimals, as %f does, and the braces are the two characters that
    // parsing skips.
    EXPECT_STREQ(text->getCString(), "{12.000000,3.500000}");
    float x = 0, y = 0;
    TZUtils::parsePositionString(text, &x, &y);
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 3.5f);
    EXPECT_STREQ(TZUtils::makePositionString(-1.25f, 0)->getCString(), "{-1.250000,0.000000}");
    eng::PoolManager::getInstance()->pop();
}

// Each part keeps its low 8 bits: 300 = 256 + 44 gives 44, 256 gives 0 and -1 gives 255. Fewer
// than two commas give black, even when the numbers present are valid.
TEST(TZUtilsText, ParseColorStringNeedsTwoCommasAndKeepsLowBits) {
    struct Case {
        const char* text;
        eng::Color3B color;
    };
    const Case cases[] = {
        {"10,20", {0, 0, 0}},         {"300,20,30", {44, 20, 30}}, {"-1,0,0", {255, 0, 0}},
        {"255,128,0", {255, 128, 0}}, {"256, 7 ,x", {0, 7, 0}},    {"", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TZUtils::parseColorString(c.text), c.color) << c.text;
        EXPECT_EQ(TZUtils::parseColorString(std::string(c.text)), c.color) << c.text;
    }
    EXPECT_EQ(TZUtils::makeColorString(eng::kWhite3B), "255,255,255");
    eng::PoolManager::getInstance()->push();
    EXPECT_EQ(TZUtils::parseColorString(eng::String::create("1,2,3")), (eng::Color3B{1, 2, 3}));
    eng::PoolManager::getInstance()->pop();
}

// The width is a minimum filled with zeros, and the sign counts towards it: -5 in width 3 becomes
// "-05". A number longer than the width is not cut.
TEST(TZUtilsText, StringAddIntPadsLikePrintf) {
    struct Case {
        int value, width;
        const char* expected;
    };
    const Case cases[] = {
        {1702, 1, "hisColor1702"}, {5, 3, "hisColor005"}, {-5, 3, "hisColor-05"},
        {17, 0, "hisColor17"},     {-5, 1, "hisColor-5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TZUtils::stringAddInt("hisColor", c.value, c.width), c.expected);
        // The overload taking a string by reference appends in place and must give the same text
        // as the one that returns it.
        std::string text = "hisColor";
        TZUtils::stringAddInt(text, c.value, c.width);
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(TZUtils::stringFromInt(-12), "-12");
}

// Tabs and line breaks are kept, and they also shield the spaces behind them: "\t a " loses only
// its last space.
TEST(TZUtilsText, TrimRemovesSpacesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"    ", ""}, {"\t a ", "\t a"}, {"  a b  ", "a b"}, {"x\n ", "x\n"}, {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        std::string edited = text;
        TZUtils::trim(edited);
        EXPECT_EQ(edited, expected);
        EXPECT_EQ(TZUtils::trim(text), expected);
    }
}

TEST(TZUtilsText, ReplaceChangesTheFirstOccurrenceOnly) {
    std::string text = "{0} and {0}";
    EXPECT_TRUE(TZUtils::replace(text, "{0}", "x"));
    EXPECT_EQ(text, "x and {0}");
    // A false result means the searched text was not found and the string is unchanged.
    EXPECT_FALSE(TZUtils::replace(text, "{1}", "y"));
    EXPECT_EQ(text, "x and {0}");
    EXPECT_EQ(TZUtils::replace("a.b.c", ".", "-"), "a-b.c");
    EXPECT_EQ(TZUtils::replace("abc", "z", "-"), "abc");
}

TEST(TZUtilsText, ReplaceAllRestartsAndItsGuardsEnd) {
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        const char* expected;
    };
    // "aab" becomes "ab" and then "b". When the replacement contains the searched text, restarting
    // would never end, so there each original match is replaced once: "xx" gives "xxxx". An empty
    // search text leaves the string as it is, and the result is still true.
    const Case cases[] = {
        {"1.2.3", ".", "", "123"},
        // Each search starts at the beginning again, so a replacement can make a new match.
        {"aab", "ab", "b", "b"},
        {"abc", "", "x", "abc"},
        {"a.b.", ".", "..", "a..b.."},
        {"xx", "x", "xx", "xxxx"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_TRUE(TZUtils::replaceAll(text, c.searched, c.replacement));
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.searched;
    }
}

TEST(TZUtilsText, StringFormatCutsAt127CharactersWithALogLine) {
    hltest::LogCapture log;
    const std::string long200(200, 'p');
    const std::string cut = TZUtils::stringFormat("%s", long200.c_str());
    // The limit is 127 characters, which leaves one place for the terminator in 128.
    EXPECT_EQ(cut, std::string(127, 'p'));
    EXPECT_TRUE(log.containsFragment("TZUtils::stringFormat: 200 characters cut to 127"));

    log.clear();
    // Exactly 127 characters fit, so nothing is cut and nothing is logged.
    EXPECT_EQ(TZUtils::stringFormat("%s", std::string(127, 'q').c_str()), std::string(127, 'q'));
    EXPECT_EQ(TZUtils::stringFormat("%d-%s", 7, "x"), "7-x");
    EXPECT_TRUE(log.lines().empty());

    // The length includes the terminator, so 5 leaves room for four characters, and 0 gives an
    // empty string.
    EXPECT_EQ(TZUtils::stringFormatLen(5, "%d", 123456), "1234");
    EXPECT_EQ(TZUtils::stringFormatLen(0, "%d", 1), "");
}

// Neither direction stops at F. 16 gives 'G', and letters of either case run on to 35 for Z, while
// other characters count as 0. Decoding of malformed URL text depends on this.
TEST(TZUtilsText, HexDigits) {
    const std::pair<int, char> digits[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {16, 'G'}};
    for (const auto& [value, digit] : digits) {
        EXPECT_EQ(TZUtils::toHex(value), digit);
    }
    const std::pair<char, int> values[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'f', 15},
                                           {'Z', 35}, {'z', 35}, {'%', 0},  {' ', 0}};
    for (const auto& [digit, value] : values) {
        EXPECT_EQ(TZUtils::fromHex(digit), value) << digit;
    }
}

TEST(TZUtilsText, PrefixSuffixAndEquality) {
    EXPECT_TRUE(TZUtils::equals(std::string("abc"), "abc"));
    EXPECT_FALSE(TZUtils::equals("abc", "ABC"));
    // A null pointer compares equal to an empty string.
    EXPECT_TRUE(TZUtils::equals(nullptr, ""));
    EXPECT_TRUE(TZUtils::startWith("temp_1.png", "temp_"));
    EXPECT_TRUE(TZUtils::startWith(std::string("x"), ""));
    EXPECT_FALSE(TZUtils::startWith("te", "temp"));
    EXPECT_TRUE(TZUtils::endWith(std::string("a.png"), ".png"));
    EXPECT_TRUE(TZUtils::endWith("a", ""));
    EXPECT_FALSE(TZUtils::endWith("a.PNG", ".png"));
    EXPECT_FALSE(TZUtils::endWith("g", ".png"));
}

TEST(TZUtilsText, UrlEncodeMatchesPythonQuotePlus) {
    EXPECT_EQ(TZUtils::urlDataEncode("a b&c"), "a+b%26c");

    // Seeded random byte strings, each holding the bytes that matter at least once.
    std::mt19937 engine(20240601u);
    std::vector<std::string> samples;
    for (int i = 0; i < 200; ++i) {
        // The explicit length of 6 is needed because the text starts with a zero byte, which would
        // otherwise end it at once.
        std::string sample = std::string("\x00\x7f\x80\xff ~", 6);
        const int length = static_cast<int>(engine() % 40);
        for (int j = 0; j < length; ++j) {
            sample += static_cast<char>(engine() & 0xff);
        }
        std::shuffle(sample.begin(), sample.end(), engine);
        samples.push_back(sample);
    }
    std::ostringstream hexLines;
    for (const std::string& sample : samples) {
        for (const char c : sample) {
            // The samples are written as hex so that zero bytes and line breaks survive the text
            // file, one sample to a line. The cast comes before the shift because char may be
            // signed, and 0xff would then shift as -1 and not give 15.
            hexLines << TZUtils::toHex(static_cast<unsigned char>(c) >> 4)
                     << TZUtils::toHex(static_cast<unsigned char>(c) & 15);
        }
        hexLines << '\n';
    }
    hltest::TempDir dir;
    hltest::writeFile(dir.file("samples.txt"), hexLines.str());
    const hltest::CommandResult python = hltest::runPython(
        "import sys, urllib.parse\n"
        "for line in open(sys.argv[1]):\n"
        "    print(urllib.parse.quote_plus(bytes.fromhex(line.strip()), safe=''))\n",
        {dir.file("samples.txt")});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    std::istringstream expected(python.output);
    for (const std::string& sample : samples) {
        std::string line;
        // Python prints one line per sample in the same order, and encoded text has no line
        // breaks, so the lines pair up with the samples.
        ASSERT_TRUE(std::getline(expected, line));
        const std::string encoded = TZUtils::urlDataEncode(sample);
        EXPECT_EQ(encoded, line);
        EXPECT_EQ(TZUtils::urlDataDecode(encoded), sample);
    }
}

TEST(TZUtilsText, UrlDecodeReadsMissingDigitsAsZero) {
    // The pairs hold std::string because a lone "%" decodes to a single zero byte, which a C
    // string could not express. "%4" is read as 4 * 16 + 0 = 64, which is '@'.
    const std::pair<std::string, std::string> cases[] = {
        {"a+b%26c", "a b&c"}, {"%", std::string(1, '\0')},
        {"a%4", "a@"},        {"%4", "@"},
        {"%2f%2F", "//"},     {"%zz", "S"}, // 35 * 16 + 35 = 595, whose low byte is 'S'
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TZUtils::urlDataDecode(text), expected) << text;
    }
}

TEST(TZUtilsText, ColorArraysAreDeepCopies) {
    const eng::Color3B colors[] = {{1, 2, 3}, {4, 5, 6}};
    eng::Color3B** copies = TZUtils::cloneColorArray(colors, 2);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(*copies[0], colors[0]);
    EXPECT_EQ(*copies[1], colors[1]);
    // Each element is a separate copy, so the caller owns both the pointers and the colors and
    // gives them back through deleteColorArray with the same count.
    EXPECT_NE(copies[0], &colors[0]);
    TZUtils::deleteColorArray(copies, 2);
    // A null array is accepted whatever the count.
    TZUtils::deleteColorArray(nullptr, 3);
    EXPECT_EQ(TZUtils::cloneColorArray(nullptr, 2), nullptr);
}

TEST(TZUtilsText, AppendStringToVectorTakesAtMostTheText) {
    std::vector<uint8_t> bytes{9};
    TZUtils::appendStringToVector(bytes, "abc", 2);
    // The count of 10 is cut to the two characters of the text, so neither the terminator nor
    // anything behind it is appended.
    TZUtils::appendStringToVector(bytes, "xy", 10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 'a', 'b', 'x', 'y'}));
}

TEST(TZUtilsText, DeviceFacts) {
    // The processors the system reports online, as another program reads them.
    const hltest::CommandResult python =
        hltest::runPython("import os\nprint(os.sysconf('SC_NPROCESSORS_ONLN'))\n");
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // The line break is added because Python's print ends its output with one.
    EXPECT_EQ(std::to_string(TZUtils::getDeviceCpuCoreCount()) + "\n", python.output);
    // Codes on either side of the known ones, 12 and -1, give "Unknown" and do not read outside
    // the names.
    const std::pair<int, const char*> names[] = {
        {0, "English"}, {1, "Chinese"},  {8, "Japanese"}, {10, "Portuguese"},
        {11, "Arabic"}, {12, "Unknown"}, {-1, "Unknown"},
    };
    for (const auto& [code, name] : names) {
        EXPECT_EQ(TZUtils::getDeviceLangName(code), name);
    }
    EXPECT_EQ(TZUtils::getDeviceLangName(), "English");
}

} // namespace
