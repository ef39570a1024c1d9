// Base64 against Python's base64 module, the lenient decoding rules, and the large-input size.

#include "app/codecs/base64.h"
#include "app/utils/tz_utils.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives two lowercase digits for each byte, high half first, so 0xAF becomes "af". The loop
// variable is unsigned because a negative char would shift to a negative index.
std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TEST(CodecBase64, EncodesLikePythonAndDecodesBack) {
    // The seed is fixed, so each run tests the same bytes.
    std::mt19937 random(20240611);
    std::vector<std::string> inputs;
    // Lengths run 0, 7, 14 up to 294, each also with one and two bytes added. Three neighbouring
    // lengths cover all remainders modulo 3, and so texts with no, one and two padding characters.
    for (int length = 0; length <= 300; length += 7) {
        for (int variant = 0; variant < 3; ++variant) {
            std::string bytes(static_cast<size_t>(length + variant), '\0');
            for (char& c : bytes) {
                c = static_cast<char>(random() & 0xFF);
            }
            inputs.push_back(bytes);
        }
    }
    hltest::TempDir dir;
    std::string listing;
    for (const std::string& bytes : inputs) {
        // Hex keeps newlines and zero bytes out of the listing. The empty input becomes a blank
        // line, which the script keeps: its [:-1] drops only the piece after the last newline.
        listing += hexOf(bytes) + "\n";
    }
    hltest::writeFile(dir.file("inputs.txt"), listing);
    const hltest::CommandResult python =
        hltest::runPython("import base64, sys\n"
                          "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
                          "    print(base64.b64encode(bytes.fromhex(line)).decode())\n",
                          {dir.file("inputs.txt")});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    std::istringstream expected(python.output);
    for (const std::string& bytes : inputs) {
        std::string line;
        // The script prints one line for each input in the same order, so the two sequences are
        // read in step.
        std::getline(expected, line);
        const std::string text = TZUtils::base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(text, line) << "length " << bytes.size();
        EXPECT_EQ(TZUtils::base64Decode(text.data(), text.size()), bytes);
    }
}

// The field errors is what _base64Decode returns. For a failing text, bytes holds what
// TZUtils::base64Decode gives instead, an empty string.
struct DecodeCase {
    std::string text;
    std::string bytes;
    int errors;
};

TEST(CodecBase64, DecodingSkipsStopsAndFailsAsSpecified) {
    const DecodeCase cases[] = {
        {"YWJj", "abc", 0},
        {"YWJjZA==", "abcd", 0},
        {"YWJjZGU=", "abcde", 0},
        {" YW\r\nJj ZA\t==", "abcd", 0},
        {"YWJjZ", "abc", 0},     // an unpadded tail is dropped
        {"YWJ", "", 0},          // three characters alone give nothing
        {"Y=", "", 1},           // one character before '=' is the one error
        {"=YWJj", "", 0},        // a leading '=' ends the walk at once
        {"YWJj=ZZZZ", "abc", 0}, // nothing after the first '=' counts
        {"AGEA", std::string("\0a\0", 3), 0},
        {std::string("YW\0Jj", 5), "abc", 0}, // a zero byte in the input is skipped
        {"", "", 0},
    };
    for (const DecodeCase& c : cases) {
        // Four characters carry three bytes, and the extra three leave room for rounding and keep
        // the buffer from being empty: "YWJj" gets 4 * 3 / 4 + 3 = 6 bytes, the empty text 3.
        std::vector<unsigned char> out(c.text.size() * 3 / 4 + 3);
        // A value that no case expects, so a successful decode that forgot to set the length would
        // be noticed.
        size_t length = 99;
        const int errors = zvt::_base64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                              c.text.size(), out.data(), &length);
        EXPECT_EQ(errors, c.errors) << "'" << c.text << "'";
        if (errors == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), length), c.bytes)
                << "'" << c.text << "'";
        }
        EXPECT_EQ(TZUtils::base64Decode(c.text.data(), c.text.size()), c.bytes)
            << "'" << c.text << "'";

        // Starts as a non-null pointer that must not be used, so the null expected after an error
        // has to be written by the function itself.
        unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
        const int decoded = myBase64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                           static_cast<unsigned>(c.text.size()), &buffer);
        if (c.errors) {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(decoded, 0);
        } else {
            // Success with nothing decoded, as for "YWJ", still hands out a buffer, and the caller
            // owns it.
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(decoded)),
                      c.bytes);
            // This buffer is released with delete[], while the text from myBase64Encode is
            // released with free. The two must not be mixed.
            delete[] buffer;
        }
    }
}

TEST(CodecBase64, MyEncodeReturnsAnUpperBoundAndTerminates) {
    for (unsigned count = 0; count < 20; ++count) {
        const std::string bytes(count, 'x');
        char* text = nullptr;
        const int bound =
            myBase64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), count, &text);
        ASSERT_NE(text, nullptr);
        const size_t length = std::strlen(text);
        EXPECT_EQ(length, (count + 2) / 3 * 4);
        EXPECT_GE(static_cast<size_t>(bound), length);
        // The bound can exceed the real length. For 4 bytes it is 16 / 3 + 4 = 9 while the text
        // has 8 characters; for 3 bytes both are 4.
        EXPECT_EQ(bound, static_cast<int>(count * 4 / 3 + (count % 3 ? 4 : 0)));
        std::free(text);
    }
}

TEST(CodecBase64, TextPastTwoToTheTwentyFourCharactersDecodesWhole) {
    // 16,777,224 characters: a size computed in single precision falls short here.
    std::string bytes(12582918, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The bytes change with their position, so a lost or shifted stretch shows up in the
        // comparison at the end.
        bytes[i] = static_cast<char>((i * 131) >> 3);
    }
    char* text = nullptr;
    myBase64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<unsigned>(bytes.size()), &text);
    ASSERT_NE(text, nullptr);
    const size_t length = std::strlen(text);
    // Guards the premise of the test: 12,582,918 bytes make 4,194,306 groups of four characters, 8
    // characters past 2^24.
    ASSERT_GT(length, size_t{1} << 24);
    unsigned char* decoded = nullptr;
    const int count = myBase64Decode(reinterpret_cast<const unsigned char*>(text),
                                     static_cast<unsigned>(length), &decoded);
    std::free(text);
    ASSERT_NE(decoded, nullptr);
    // The sizes must agree before memcmp runs, since it reads bytes.size() bytes from both
    // buffers.
    ASSERT_EQ(static_cast<size_t>(count), bytes.size());
    EXPECT_EQ(std::memcmp(decoded, bytes.data(), bytes.size()), 0);
    delete[] decoded;
}

} // namespace
