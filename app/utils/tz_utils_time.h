#pragma once
// Clock readings and local-time texts of TZUtils.
//
// Every clock reading goes through eng::Clock, so a test's ManualClock fixes dates and
// intervals; dates are local time (TZ).

#include <cstddef>
#include <cstdint>
#include <string>

class TZUtilsTime {
public:
    // Wall-clock milliseconds since 1970 (UTC).
    static int64_t millisecond();
    static long getSystemSeconds();
    // The local time through strftime, cut at kSystemTimeMax characters.
    static constexpr size_t kSystemTimeMax = 31;
    static std::string getSystemTime(const char* format);
    // "%Y-%m-%d %H:%M:%S"
    static std::string getSystemTimeDisplay();
    // "%Y%m%d%H%M%S"
    static std::string getSystemYMDHMS();
    // "%Y%m%d"
    static std::string getSystemYMD();

protected:
    TZUtilsTime() = delete;
};
