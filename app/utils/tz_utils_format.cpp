// Formatted numbers, hexadecimal digits, URL encoding, and the position and colour strings of
// TZUtilsText.

#include "app/utils/tz_utils_text.h"

#include "engine/core/locale.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Turns numbers, positions and colours into text and back, and encodes bytes for URLs. The two
// printf-style functions hand their arguments to formatInto, which limits the result to the
// capacity minus one and reports the length the whole text would have had. Position text has the
// form "{x,y}" and colour text "r,g,b"; the pointer and object overloads reduce to one parser for
// each kind. Colour text without two commas falls back to black, while position text without a
// comma leaves the outputs as they were.
std::string formatInto(size_t capacity, const char* format, va_list args, int* fullLength) {
    std::string buffer(capacity, '\0');
    const int length = std::vsnprintf(&buffer[0], capacity, format, args);
    *fullLength = length;
    if (length < 0) {
        return std::string();
    }
    // length counts the whole text, even the part that did not fit, and one byte went to the
    // terminator: capacity 5 and "abcdef" give length 6 and "abcd". The capacity must be at least
    // 1.
    buffer.resize(std::min(static_cast<size_t>(length), capacity - 1));
    return buffer;
}

bool isUrlSafe(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '~' || byte == '_' || byte == '.' || byte == '-';
}

float leadingFloat(const std::string& text) {
    return static_cast<float>(eng::parseDouble(text.c_str()));
}

} // namespace

std::string TZUtilsText::stringFromInt(int value) {
    return std::to_string(value);
}

void TZUtilsText::stringAddInt(std::string& text, int value, int width) {
    text += width > 1 ? eng::formatString("%0*d", width, value) : std::to_string(value);
}

std::string TZUtilsText::stringAddInt(const char* text, int value, int width) {
    std::string result = text ? text : "";
    stringAddInt(result, value, width);
    return result;
}

std::string TZUtilsText::stringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int fullLength = 0;
    std::string result = formatInto(kStringFormatMax + 1, format, args, &fullLength);
    va_end(args);
    if (fullLength > static_cast<int>(kStringFormatMax)) {
        eng::log("TZUtils::stringFormat: %d characters cut to %zu: %s", fullLength,
                 kStringFormatMax, result.c_str());
    }
    return result;
}

std::string TZUtilsText::stringFormatLen(int size, const char* format, ...) {
    // size counts the terminator: 1 gives an empty string, 5 gives up to four characters.
    if (size <= 0) {
        return std::string();
    }
    va_list args;
    va_start(args, format);
    int fullLength = 0;
    std::string result = formatInto(static_cast<size_t>(size), format, args, &fullLength);
    va_end(args);
    return result;
}

char TZUtilsText::toHex(int value) {
    // Takes 0 to 15; 11 gives 'A' + 1, an upper-case 'B'.
    return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

int TZUtilsText::fromHex(char digit) {
    if (digit >= 'A' && digit <= 'Z') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'z') {
        return digit - 'a' + 10;
    }
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    return 0;
}

std::string TZUtilsText::urlDataEncode(const std::string& data) {
    std::string encoded;
    encoded.reserve(data.size());
    for (const char c : data) {
        // Unsigned, so that for bytes above 127 the shift gives 8 to 15 and not a negative digit.
        const auto byte = static_cast<unsigned char>(c);
        if (isUrlSafe(byte)) {
            encoded += c;
        } else if (byte == ' ') {
            // A literal '+' is not in the safe set and becomes "%2B", so decoding can tell the two
            // apart.
            encoded += '+';
        } else {
            encoded += '%';
            encoded += toHex(byte >> 4);
            encoded += toHex(byte & 15);
        }
    }
    return encoded;
}

std::string TZUtilsText::urlDataDecode(const std::string& data) {
    std::string decoded;
    decoded.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            // Digits missing at the end count as 0: a final "%4" decodes to byte 0x40.
            const int high = i + 1 < data.size() ? fromHex(data[i + 1]) : 0;
            const int low = i + 2 < data.size() ? fromHex(data[i + 2]) : 0;
            decoded += static_cast<char>(static_cast<unsigned char>(high * 16 + low));
            // The loop's own increment adds the third step past "%XY".
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

void TZUtilsText::parsePositionCString(const char* text, float* x, float* y) {
    if (!text) {
        return;
    }
    const std::string position = text;
    const size_t comma = position.find(',');
    if (comma == std::string::npos) {
        return;
    }
    // The first and last characters are dropped unchecked, so the braces must be there: "{12,34}"
    // has its comma at 3 and yields "12" and "34". min and max keep the ranges valid for text such
    // as ",5}" or "{1,", where a length would otherwise wrap.
    const size_t xStart = std::min<size_t>(1, comma);
    const size_t yEnd = std::max(comma + 1, position.size() - 1);
    if (x) {
        *x = leadingFloat(position.substr(xStart, comma - xStart));
    }
    if (y) {
        *y = leadingFloat(position.substr(comma + 1, yEnd - comma - 1));
    }
}

void TZUtilsText::parsePositionString(const eng::String* text, float* x, float* y) {
    if (text) {
        parsePositionCString(text->getCString(), x, y);
    }
}

eng::String* TZUtilsText::makePositionString(const eng::Point& point) {
    return makePositionString(point.x, point.y);
}

eng::String* TZUtilsText::makePositionString(float x, float y) {
    // %f writes six decimals: 1.5 and 2 give "{1.500000,2.000000}".
    return eng::String::create(eng::formatString("{%f,%f}", x, y));
}

eng::Color3B TZUtilsText::parseColorString(const char* text) {
    return parseColorString(std::string(text ? text : ""));
}

eng::Color3B TZUtilsText::parseColorString(const std::string& text) {
    const size_t first = text.find(',');
    if (first == std::string::npos) {
        return eng::kBlack3B;
    }
    const size_t second = text.find(',', first + 1);
    if (second == std::string::npos) {
        return eng::kBlack3B;
    }
    const auto component = [&text](size_t from, size_t to) {
        // Keeps the low 8 bits: 256 becomes 0 and -1 becomes 255.
        return static_cast<uint8_t>(
            static_cast<unsigned>(eng::parseLeadingInt(text.substr(from, to - from).c_str())));
    };
    return eng::Color3B{component(0, first), component(first + 1, second),
                        component(second + 1, text.size())};
}

eng::Color3B TZUtilsText::parseColorString(const eng::String* text) {
    return parseColorString(text ? text->str() : std::string());
}

std::string TZUtilsText::makeColorString(const eng::Color3B& color) {
    return eng::formatString("%d,%d,%d", color.r, color.g, color.b);
}

eng::Color3B** TZUtilsText::cloneColorArray(const eng::Color3B* colors, int count) {
    if (!colors || count < 0) {
        return nullptr;
    }
    // A count of 0 gives an empty array, not null. The caller owns the result and releases it with
    // deleteColorArray and the same count.
    auto** copies = new eng::Color3B*[static_cast<size_t>(count)];
    for (int i = 0; i < count; ++i) {
        copies[i] = new eng::Color3B(colors[i]);
    }
    return copies;
}

void TZUtilsText::deleteColorArray(eng::Color3B** colors, int count) {
    if (!colors) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        delete colors[i];
    }
    delete[] colors;
}
