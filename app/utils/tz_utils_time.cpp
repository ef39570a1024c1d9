// Clock readings and local-time texts of TZUtilsTime, all from eng::Clock.

#include "app/utils/tz_utils_time.h"

#include "engine/core/clock.h"

#include <algorithm>
#include <ctime>

int64_t TZUtilsTime::millisecond() {
    return eng::Clock::wallMs();
}

long TZUtilsTime::getSystemSeconds() {
    const int64_t ms = eng::Clock::wallMs();
    // Floor, so an instant before 1970 is not rounded towards it.
    return static_cast<long>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

std::string TZUtilsTime::getSystemTime(const char* format) {
    if (!format || !*format) {
        return std::string();
    }
    const std::time_t seconds = static_cast<std::time_t>(getSystemSeconds());
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        return std::string();
    }
    // strftime leaves the buffer undefined when the text does not fit, so format in full and
    // cut afterwards. A format that yields nothing at any size (a lone "%p" in some locales)
    // gives an empty text.
    for (size_t capacity = 64; capacity <= 64 * 1024; capacity *= 4) {
        std::string buffer(capacity, '\0');
        const size_t length = std::strftime(&buffer[0], capacity, format, &local);
        if (length > 0) {
            buffer.resize(std::min(length, kSystemTimeMax));
            return buffer;
        }
    }
    return std::string();
}

std::string TZUtilsTime::getSystemTimeDisplay() {
    return getSystemTime("%Y-%m-%d %H:%M:%S");
}

std::string TZUtilsTime::getSystemYMDHMS() {
    return getSystemTime("%Y%m%d%H%M%S");
}

std::string TZUtilsTime::getSystemYMD() {
    return getSystemTime("%Y%m%d");
}
