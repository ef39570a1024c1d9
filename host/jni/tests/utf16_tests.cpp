// The UTF-8 and UTF-16 conversions of Java strings, against Python's codecs.

#include "host/jni/utf16.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Used for failure messages only. The unsigned char matters: a negative char shifted right would
// index before the digits.
std::string hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Reads two digits a byte, so "f09f" gives F0 9F; an odd digit at the end is ignored.
std::string unhex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The low byte comes first: 3D D8 gives 0xD83D. The unsigned casts stop bytes from 0x80 up from
// being sign-extended into the other half.
std::u16string fromUtf16le(const std::string& bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return units;
}

TEST(Utf16, ValidTextMatchesPythonBothWays) {
    // Seeded random texts with code points of every length, astral planes included, written by
    // Python as UTF-8 and as UTF-16LE.
    hltest::CommandResult result = hltest::runPython(
        "import random\n"
        "random.seed(20240611)\n"
        "ranges = [(0, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF),\n"
        "          (0x10000, 0x10FFFF)]\n"
        "for n in range(300):\n"
        "    text = ''.join(chr(random.randint(*random.choice(ranges)))\n"
        "                   for i in range(random.randint(0, 12)))\n"
        "    print('u' + text.encode('utf-8').hex(), 'w' + text.encode('utf-16-le').hex())\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::string utf8Hex;
    std::string utf16Hex;
    int count = 0;
    // Reading with >> skips white space, so an empty text would vanish and shift the columns. The
    // 'u' and 'w' prefixes keep every field non-empty, and substr(1) drops them.
    while (lines >> utf8Hex >> utf16Hex) {
        const std::string utf8 = unhex(utf8Hex.substr(1));
        const std::u16string utf16 = fromUtf16le(unhex(utf16Hex.substr(1)));
        EXPECT_EQ(host::utf8ToUtf16(utf8), utf16) << utf8Hex;
        EXPECT_EQ(host::utf16ToUtf8(utf16), utf8) << utf16Hex;
        ++count;
    }
    // Without the count, a loop that read few lines or none would still pass.
    EXPECT_EQ(count, 300);
}

TEST(Utf16, AnEmojiIsOneSurrogatePair) {
    const std::u16string units = host::utf8ToUtf16("a\xF0\x9F\x98\x80"
                                                   "b");
    // U+1F600 less 0x10000 is 0xF600: its upper bits give 0x3D, so 0xD83D, and its low ten bits
    // 0x200, so 0xDE00.
    EXPECT_EQ(units, (std::u16string{u'a', 0xD83D, 0xDE00, u'b'}));
    EXPECT_EQ(host::utf16ToUtf8(units), "a\xF0\x9F\x98\x80"
                                        "b");
    EXPECT_EQ(host::utf8ToUtf16(""), u"");
}

TEST(Utf16, BadInputBecomesReplacementCharacters) {
    const std::u16string r(1, 0xFFFD);
    // The number of replacements is part of what is checked: only the first byte of a bad sequence
    // is skipped, so each byte left over is judged again and gives its own U+FFFD.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", r}, // a lone continuation byte
        {"a\xFF"
         "b",
         u"a" + r + u"b"},                   // never a UTF-8 byte
        {"\xC0\x80", r + r},                 // overlong NUL
        {"\xE0\x80\xAF", r + r + r},         // overlong '/'
        {"\xED\xA0\x80", r + r + r},         // an encoded surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // past U+10FFFF
        {"\xE2\x82", r + r},                 // cut short at the end
        {"\xE2(\xA1", r + u"(" + r},         // cut short by ASCII
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::utf8ToUtf16(c.utf8), c.utf16) << hex(c.utf8);
    }
    // Unpaired surrogates on the way back.
    EXPECT_EQ(host::utf16ToUtf8(std::u16string{u'x', 0xD83D}), "x\xEF\xBF\xBD");
    EXPECT_EQ(host::utf16ToUtf8(std::u16string{0xDE00, u'y'}), "\xEF\xBF\xBDy");
    // Two halves in the wrong order are not a pair, so each is replaced on its own.
    EXPECT_EQ(host::utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
