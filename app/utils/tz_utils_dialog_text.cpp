/*
 * Fills numbered placeholders in dialog texts while keeping '|' out of the inserted values; a '|'
 * in the surrounding text passes through unchanged.
 */
#include "app/utils/tz_utils_text.h"

#include <cstddef>

std::string TZUtilsText::asDialogFieldText(const std::string& value) {
    std::string field;
    field.reserve(value.size());
    for (char c : value) {
        if (c == '|') {
            field += "\xC2\xA6";
        } else {
            field += c;
        }
    }
    return field;
}

std::string TZUtilsText::fillDialogPlaceholders(const std::string& text,
                                                const std::vector<std::string>& values) {
    std::string filled;
    filled.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '{') {
            size_t end = at + 1;
            size_t number = 0;
            // Reads at most four digits, so number stays small; "{12345}" fails the test below and
            // is copied literally, as are "{}" and an index past the values.
            while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at <= 4) {
                number = number * 10 + static_cast<size_t>(text[end] - '0');
                ++end;
            }
            if (end > at + 1 && end < text.size() && text[end] == '}' && number < values.size()) {
                filled += asDialogFieldText(values[number]);
                // Continues after the placeholder, so an inserted value that itself contains "{0}"
                // is not expanded.
                at = end + 1;
                continue;
            }
        }
        filled += text[at];
        ++at;
    }
    return filled;
}
