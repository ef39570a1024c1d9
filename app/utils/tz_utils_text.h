#pragma once
// Text and numbers of TZUtils: tests and edits, formatted text, points and colours as text.
//
// Texts are byte strings compared byte for byte. A null const char* text reads as an empty
// one.

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class String;
} // namespace eng

class TZUtilsText {
public:
    // Text tests and edits.
    static bool equals(const std::string& text, const char* other);
    static bool equals(const char* text, const char* other);
    // An empty prefix or suffix always matches.
    static bool startWith(const std::string& text, const char* prefix);
    static bool startWith(const char* text, const char* prefix);
    static bool endWith(const std::string& text, const char* suffix);
    static bool endWith(const char* text, const char* suffix);
    // Removes leading and trailing ' ' only; tabs and line ends stay.
    static void trim(std::string& text);
    static std::string trim(const char* text);
    // The first occurrence; false, with the text unchanged, when there is none.
    static bool replace(std::string& text, const std::string& searched,
                        const std::string& replacement);
    static std::string replace(const char* text, const char* searched, const char* replacement);
    // Replaces until no occurrence is left, each search starting at the beginning again. An empty
    // searched text changes nothing; a replacement that holds the searched text gets one
    // left-to-right pass (restarting would never end). Always true.
    static bool replaceAll(std::string& text, const std::string& searched,
                           const std::string& replacement);
    // Appends the pieces between the separator characters to `pieces`: a run of separators
    // counts as one, a leading separator gives an empty first piece, trailing ones give nothing
    // and an empty text gives one empty piece.
    static void split(const std::string& text, const char* separators,
                      std::vector<std::string>& pieces);
    static void split(const char* text, const char* separators, std::vector<std::string>& pieces);
    // The comma-separated pieces with "low-high" ranges expanded into their numbers; empty pieces
    // are dropped, other pieces kept as they are. A call expands at most kMaxRangeNumbers
    // numbers: a range that would pass the limit is left out with a log line.
    static constexpr long kMaxRangeNumbers = 100000;
    static std::vector<std::string> splitNumRange(const std::string& list);
    // Appends the comma-separated integers. Every item after the first is at least one
    // character long, so in "12,,3" the second item is ",3" and reads as 0.
    static void parseIntString(const std::string& text, std::vector<int>& numbers);
    // The first `count` bytes of the text (at most all of it).
    static void appendStringToVector(std::vector<uint8_t>& bytes, const std::string& text,
                                     size_t count);

    // Dialog texts: fields joined by '|' (title, message, buttons; a menu's title and items)
    // with placeholders "{0}", "{1}"... The values are often user text (layer names, titles),
    // so every "{n}" with a value n is filled in one left-to-right pass, never searched again
    // (a value holding "{1}" stays as it is), and a '|' inside a value becomes "¦", so a value
    // never splits the text into extra fields of the platform's dialog protocol. Other braces
    // stay.
    static std::string fillDialogPlaceholders(const std::string& text,
                                              const std::vector<std::string>& values);
    // A value as it may stand inside one field: each '|' as "¦".
    static std::string asDialogFieldText(const std::string& value);

    // Numbers and formatted text.
    static std::string stringFromInt(int value);
    // Appends value as "%0<width>d": the width counts the minus sign; 0 or 1 is plain decimal.
    static void stringAddInt(std::string& text, int value, int width);
    static std::string stringAddInt(const char* text, int value, int width);
    // printf into at most kStringFormatMax characters; a longer result is cut, with a log line.
    // Build paths with strings, not with this.
    static constexpr size_t kStringFormatMax = 127;
    static std::string stringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // printf into at most size - 1 characters.
    static std::string stringFormatLen(int size, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // 0..9 give '0'..'9', 10 and up 'A', 'B', ...
    static char toHex(int value);
    // 'A'..'Z' and 'a'..'z' give 10..35, '0'..'9' give 0..9, anything else 0.
    static int fromHex(char digit);
    // Letters, digits and "~_.-" stay, ' ' becomes '+', every other byte "%XX" (upper case).
    static std::string urlDataEncode(const std::string& data);
    // '+' becomes ' ', "%XX" one byte (fromHex(X) * 16 + fromHex(X)), digits missing at the end
    // counting as 0.
    static std::string urlDataDecode(const std::string& data);

    // Points and colours: "{%f,%f}" and "%d,%d,%d".
    // x is read from the second character up to the first ',', y from after it up to the last
    // character; without a ',' both stay as they are.
    static void parsePositionCString(const char* text, float* x, float* y);
    static void parsePositionString(const eng::String* text, float* x, float* y);
    // Autoreleased.
    static eng::String* makePositionString(const eng::Point& point);
    static eng::String* makePositionString(float x, float y);
    // Black unless the text holds two commas; each component keeps its low 8 bits.
    static eng::Color3B parseColorString(const char* text);
    static eng::Color3B parseColorString(const std::string& text);
    static eng::Color3B parseColorString(const eng::String* text);
    static std::string makeColorString(const eng::Color3B& color);
    // A new array of `count` new copies; release it with deleteColorArray. Null for null.
    static eng::Color3B** cloneColorArray(const eng::Color3B* colors, int count);
    // Deletes the colours and the array; null does nothing.
    static void deleteColorArray(eng::Color3B** colors, int count);

protected:
    TZUtilsText() = delete;
};
