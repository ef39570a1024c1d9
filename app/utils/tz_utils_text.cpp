// Text tests, edits, splitting and the list parsers of TZUtilsText.

#include "app/utils/tz_utils_text.h"

#include "engine/core/locale.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cstring>

namespace {

// Works on byte strings held by the caller or returned as copies, with no state between calls. The
// const char* overloads pass their arguments through orEmpty first, so null takes the same path as
// an empty text, and most then share one implementation with the std::string form. The list
// parsers build on this: splitNumRange cuts its list with split and then expands the ranges, while
// parseIntString walks the commas itself.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

bool startsWith(const char* text, size_t length, const char* prefix) {
    const size_t prefixLength = std::strlen(prefix);
    return prefixLength <= length && std::memcmp(text, prefix, prefixLength) == 0;
}

bool endsWith(const char* text, size_t length, const char* suffix) {
    const size_t suffixLength = std::strlen(suffix);
    // The length test has to come first: the sizes are unsigned, so a 4-byte suffix on a 3-byte
    // text would wrap the subtraction and compare far outside the text.
    return suffixLength <= length &&
           std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

int leadingInt(const std::string& text) {
    return eng::parseLeadingInt(text.c_str());
}

} // namespace

bool TZUtilsText::equals(const std::string& text, const char* other) {
    return text == orEmpty(other);
}

bool TZUtilsText::equals(const char* text, const char* other) {
    return std::strcmp(orEmpty(text), orEmpty(other)) == 0;
}

bool TZUtilsText::startWith(const std::string& text, const char* prefix) {
    return startsWith(text.data(), text.size(), orEmpty(prefix));
}

bool TZUtilsText::startWith(const char* text, const char* prefix) {
    text = orEmpty(text);
    return startsWith(text, std::strlen(text), orEmpty(prefix));
}

bool TZUtilsText::endWith(const std::string& text, const char* suffix) {
    return endsWith(text.data(), text.size(), orEmpty(suffix));
}

bool TZUtilsText::endWith(const char* text, const char* suffix) {
    text = orEmpty(text);
    return endsWith(text, std::strlen(text), orEmpty(suffix));
}

void TZUtilsText::trim(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Nothing but spaces, or an empty text. Leaving here also guarantees that the search from the
    // end below finds a character.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // The tail goes first because cutting it leaves the index in first valid. For "  ab " first is
    // 2, the cut at 4 leaves "  ab", and dropping 2 bytes gives "ab".
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

std::string TZUtilsText::trim(const char* text) {
    std::string copy = orEmpty(text);
    trim(copy);
    return copy;
}

bool TZUtilsText::replace(std::string& text, const std::string& searched,
                          const std::string& replacement) {
    const size_t at = text.find(searched);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, searched.size(), replacement);
    return true;
}

std::string TZUtilsText::replace(const char* text, const char* searched, const char* replacement) {
    std::string copy = orEmpty(text);
    replace(copy, orEmpty(searched), orEmpty(replacement));
    return copy;
}

bool TZUtilsText::replaceAll(std::string& text, const std::string& searched,
                             const std::string& replacement) {
    // An empty text is found at every position, so the pass below would keep inserting without
    // end.
    if (searched.empty()) {
        return true;
    }
    if (replacement.find(searched) != std::string::npos) {
        // The search resumes behind the inserted text, so the match inside it is not seen again.
        // With "a" replaced by "aa", "aba" becomes "aaba", the search goes on at 2, and the result
        // is "aabaa".
        for (size_t at = text.find(searched); at != std::string::npos;
             at = text.find(searched, at + replacement.size())) {
            text.replace(at, searched.size(), replacement);
        }
        return true;
    }
    // Starting over also catches matches that a replacement has just formed: removing "ab" from
    // "aabb" leaves "ab", which the next round removes too.
    while (replace(text, searched, replacement)) {
    }
    return true;
}

void TZUtilsText::split(const std::string& text, const char* separators,
                        std::vector<std::string>& pieces) {
    // find_first_of with an explicit length, so a separator set never reads '\0' as a member.
    const std::string set = orEmpty(separators);
    size_t position = 0;
    while (true) {
        const size_t separator = text.find_first_of(set, position);
        if (separator == std::string::npos) {
            pieces.push_back(text.substr(position));
            return;
        }
        pieces.push_back(text.substr(position, separator - position));
        // Skips the whole run of separators. With ",", the text ",a,,b," gives "", "a" and "b":
        // position moves from 0 to 1 to 4, and after "b" nothing but separators is left, so the
        // loop ends without an empty last piece.
        position = text.find_first_not_of(set, separator);
        if (position == std::string::npos) {
            return;
        }
    }
}

void TZUtilsText::split(const char* text, const char* separators,
                        std::vector<std::string>& pieces) {
    split(std::string(orEmpty(text)), separators, pieces);
}

std::vector<std::string> TZUtilsText::splitNumRange(const std::string& list) {
    std::vector<std::string> pieces;
    split(list, ",", pieces);
    std::vector<std::string> numbers;
    long expanded = 0;
    for (const std::string& piece : pieces) {
        if (piece.empty()) {
            continue;
        }
        const size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            numbers.push_back(piece);
            continue;
        }
        // 64-bit bounds: a range ending at INT_MAX must not overflow the loop counter.
        const long long low = leadingInt(piece.substr(0, dash));
        const long long high = leadingInt(piece.substr(dash + 1));
        // A reversed range such as "5-2" adds nothing and is not logged.
        if (low > high) {
            continue;
        }
        const long long count = high - low + 1;
        // Tested before anything is expanded, so a huge range costs no memory. The total covers
        // all ranges of the call but not single numbers, and a later, smaller range can still fit
        // after one was left out.
        if (expanded + count > kMaxRangeNumbers) {
            eng::log("TZUtils::splitNumRange: range '%s' passes the limit of %ld numbers, left out",
                     piece.c_str(), kMaxRangeNumbers);
            continue;
        }
        expanded += static_cast<long>(count);
        for (long long value = low; value <= high; ++value) {
            numbers.push_back(std::to_string(value));
        }
    }
    return numbers;
}

void TZUtilsText::parseIntString(const std::string& text, std::vector<int>& numbers) {
    if (text.empty()) {
        return;
    }
    size_t start = 0;
    // Searching from 1 keeps a leading comma inside the first item.
    size_t comma = text.find(',', 1);
    while (true) {
        const size_t end = comma == std::string::npos ? text.size() : comma;
        numbers.push_back(leadingInt(text.substr(start, end - start)));
        if (comma == std::string::npos) {
            return;
        }
        start = comma + 1;
        // A comma at the very end adds no item: "5,7," gives 5 and 7.
        if (start >= text.size()) {
            return;
        }
        // comma + 2 is one past the new start, which is what makes each later item at least one
        // character long.
        comma = text.find(',', comma + 2);
    }
}

void TZUtilsText::appendStringToVector(std::vector<uint8_t>& bytes, const std::string& text,
                                       size_t count) {
    const size_t length = std::min(count, text.size());
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}
