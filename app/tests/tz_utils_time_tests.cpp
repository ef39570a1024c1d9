/*
 * Checks TZUtils's clock readings and its time formatting under a fixed zone and an injected
 * clock. The fixture swaps TZ for the length of each test and puts the earlier state back
 * afterwards. A test either advances m_clock or installs a reading of its own through setWallMs,
 * then reads TZUtils. Expected texts come from Python's strftime run on the same instants, and
 * from literals for one known instant.
 */
#include "app/utils/tz_utils.h"

#include "engine/core/clock.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A zone with summer time written as a POSIX rule, so the test needs no zone database.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

class TZUtilsTime : public hltest::EngineTest {
protected:
    TZUtilsTime() {
        // The old value is copied into a string because the setenv below may invalidate the
        // pointer getenv returned.
        if (const char* zone = std::getenv("TZ")) {
            m_previousZone = zone;
            m_hadZone = true;
        }
        ::setenv("TZ", kZone, 1);
        ::tzset();
    }
    ~TZUtilsTime() override {
        // An unset TZ means the system's default zone while an empty one means UTC, so m_hadZone
        // decides between setting and unsetting.
        if (m_hadZone) {
            ::setenv("TZ", m_previousZone.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    // Installs a clock reading `wallMs` for the rest of the test.
    void setWallMs(int64_t wallMs) {
        m_fixed = std::make_unique<eng::ManualClock>(wallMs);
        // The source is passed as a raw pointer; m_fixed keeps the clock alive while the test body
        // reads it.
        eng::Clock::setSource(m_fixed.get());
    }

private:
    std::unique_ptr<eng::ManualClock> m_fixed;
    std::string m_previousZone;
    bool m_hadZone = false;
};

TEST_F(TZUtilsTime, ReadingsFollowTheInjectedClock) {
    const int64_t start = m_clock.wallMs();
    EXPECT_EQ(TZUtils::millisecond(), start);
    m_clock.advanceMs(1234);
    EXPECT_EQ(TZUtils::millisecond(), start + 1234);
    // The reading is in whole seconds: a start of 5000 would give 6234 ms and 6 s.
    EXPECT_EQ(TZUtils::getSystemSeconds(), (start + 1234) / 1000);
}

TEST_F(TZUtilsTime, FormatsEqualPythonStrftime) {
    // Winter, summer, the second before the spring change, and before 1970.
    const int64_t instants[] = {1'700'000'000'123, 1'689'000'000'999, 1'711'846'799'500, -1'500};
    const char* const formats[] = {
        "%Y-%m-%d %H:%M:%S",
        "%Y%m%d%H%M%S",
        "%Y%m%d",
        "%Z %j %a %b",
        // Longer than 31 characters: the first 31 come back.
        "%Y-%m-%d %H:%M:%S / %Y-%m-%d %H:%M:%S",
    };
    std::vector<std::string> args;
    for (const int64_t ms : instants) {
        args.push_back(std::to_string(ms));
    }
    // The formats travel in one environment variable, one per line; none contains a newline, so
    // the script's split restores them.
    std::string joined;
    for (const char* format : formats) {
        joined += (joined.empty() ? "" : "\n") + std::string(format);
    }
    ::setenv("HL_TIME_FORMATS", joined.c_str(), 1);
    // For each instant the script prints a line with milliseconds and seconds, then one line per
    // format. Its // rounds down, so -1500 ms becomes -2 s, where C++ division would give -1.
    const hltest::CommandResult python =
        hltest::runPython("import os, sys, time\n"
                          "formats = os.environ['HL_TIME_FORMATS'].split('\\n')\n"
                          "for arg in sys.argv[1:]:\n"
                          "    ms = int(arg)\n"
                          "    print(ms, ms // 1000)\n"
                          "    local = time.localtime(ms // 1000)\n"
                          "    for f in formats:\n"
                          "        print(time.strftime(f, local)[:31])\n",
                          args);
    ::unsetenv("HL_TIME_FORMATS");
    ASSERT_EQ(python.exitCode, 0) << python.output;
    std::istringstream golden(python.output);
    for (const int64_t ms : instants) {
        setWallMs(ms);
        int64_t goldenMs = 0;
        long goldenSeconds = 0;
        golden >> goldenMs >> goldenSeconds;
        // Extraction stops in front of the newline; left there, it would make the first getline
        // return an empty line and shift every comparison by one.
        golden.ignore(1);
        EXPECT_EQ(TZUtils::millisecond(), goldenMs);
        EXPECT_EQ(TZUtils::getSystemSeconds(), goldenSeconds) << ms;
        std::string line;
        for (const char* format : formats) {
            ASSERT_TRUE(std::getline(golden, line));
            EXPECT_EQ(TZUtils::getSystemTime(format), line) << ms << " " << format;
        }
    }
    // The shortcuts are compared with getSystemTime, so the first three entries of formats must
    // keep their order.
    setWallMs(instants[1]);
    EXPECT_EQ(TZUtils::getSystemTimeDisplay(), TZUtils::getSystemTime(formats[0]));
    EXPECT_EQ(TZUtils::getSystemYMDHMS(), TZUtils::getSystemTime(formats[1]));
    EXPECT_EQ(TZUtils::getSystemYMD(), TZUtils::getSystemTime(formats[2]));
}

TEST_F(TZUtilsTime, ThreeFormatsAtAKnownInstant) {
    // 2023-07-10 14:40:00 UTC is 16:40 in summer time.
    setWallMs(1'689'000'000'000);
    EXPECT_EQ(TZUtils::getSystemTimeDisplay(), "2023-07-10 16:40:00");
    EXPECT_EQ(TZUtils::getSystemYMDHMS(), "20230710164000");
    EXPECT_EQ(TZUtils::getSystemYMD(), "20230710");
    EXPECT_EQ(TZUtils::getSystemTime(""), "");
    // strftime returns 0 when the result does not fit its buffer, yet here an overlong result must
    // come back cut to 31 characters, not empty.
    EXPECT_EQ(TZUtils::getSystemTime(std::string(300, 'x').c_str()), std::string(31, 'x'));
}

} // namespace
