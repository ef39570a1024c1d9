/*
 * Numbers are parsed by the *_l functions with an explicit "C" locale, so the decimal point is a
 * dot whatever the process locale is. One shared locale object is created on first use and kept
 * for the life of the process.
 */
#include "engine/core/locale.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace eng {

namespace {

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

void forceCNumericLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

// text must not be null. When no number is found the result is 0 and *end equals text.
double parseDouble(const char* text, const char** end) {
    char* stop = nullptr;
    double value = strtod_l(text, &stop, cLocale());
    if (end) {
        *end = stop;
    }
    return value;
}

float parseFloat(const char* text, const char** end) {
    char* stop = nullptr;
    float value = strtof_l(text, &stop, cLocale());
    if (end) {
        *end = stop;
    }
    return value;
}

int parseLeadingInt(const char* text) {
    if (!text) {
        return 0;
    }
    errno = 0;
    char* stop = nullptr;
    // Values beyond 64 bits saturate in strtoll_l and are then clamped below: "3000000000" gives
    // 2147483647, "12px" gives 12.
    long long value = strtoll_l(text, &stop, 10, cLocale());
    if (stop == text) {
        return 0;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace eng
