// JSON numbers read as floats: rounded once, from the text, in the C locale; the largest float
// in its printed forms stays finite, only what rounds past it is infinity.

#include "app/codecs/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace rq;

float readFloat(const std::string& number) {
    const std::string text = "{\"v\":" + number + "}";
    Json* root = Json_create(text.c_str());
    EXPECT_NE(root, nullptr) << number;
    const float value = root ? Json_getFloat(root, "v", 12345) : 12345;
    Json_dispose(root);
    return value;
}

uint32_t bits(float value) {
    uint32_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

TEST(CodecJsonFloat, NumbersRoundOnceToTheNearestFloat) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"3.4028235e38", kLargest},
        {"-3.4028235e38", -kLargest},
        {"340282346638528859811704183484516925440", kLargest},
        {"-340282346638528859811704183484516925440.0", -kLargest},
        // Half a unit past the largest float: the last value that still rounds down, and the
        // edge itself, which rounds to even (infinity).
        {"340282356779733661637539395458142568447", kLargest},
        {"340282356779733661637539395458142568448", kInfinity},
        {"-3.40282357e38", -kInfinity},
        {"1.17549435e-38", std::numeric_limits<float>::min()},
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        {"-1.4e-45", -std::numeric_limits<float>::denorm_min()},
        {"2.9e-39", 2.9e-39f},
        // Just above the midpoint between 1 and the next float: through double it would land
        // on the midpoint and round to even (1).
        {"1.00000005960464477539062500000000001", 1.00000011920928955078125f},
        {"1.000000059604644775390625", 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits(readFloat(c.text)), bits(c.expected)) << c.text;
    }
}

TEST(CodecJsonFloat, TheLeniencyStaysAndTheLocaleDoesNotMatter) {
    // A locale whose decimal point is a comma, where one is installed.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(readFloat("2.75"), 2.75f);
    EXPECT_EQ(readFloat("0123.5"), 123.5f) << "a leading zero is skipped";
    EXPECT_EQ(readFloat("-"), 0.0f) << "a lone sign reads as 0";
    EXPECT_EQ(readFloat("1e"), 1.0f) << "an exponent without digits reads as the digits so far";
    EXPECT_EQ(readFloat("5e-400"), 0.0f);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

} // namespace
