#pragma once
// The one clock of the process. The scheduler's frame time, touch time stamps and the app's
// millisecond readings all come from here, so a test that installs a ManualClock controls
// every duration the program sees.

#include <cstdint>

namespace eng {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual int64_t wallMs() = 0;
    virtual int64_t monoMs() = 0;
};

class Clock {
public:
    // Milliseconds since the epoch.
    static int64_t wallMs();
    // Milliseconds on a clock that never goes back.
    static int64_t monoMs();
    // Seconds on the monotonic clock, with the source's full precision.
    static double monoSeconds();

    // Installs a source (not owned) and returns the previous one; null restores the system clock.
    static ClockSource* setSource(ClockSource* source);
    static ClockSource* source();
};

// A clock that only moves when told to. Starts at a fixed, recognisable wall time.
class ManualClock : public ClockSource {
public:
    explicit ManualClock(int64_t wallStartMs = 1'700'000'000'000);

    int64_t wallMs() override;
    int64_t monoMs() override;
    double monoSeconds() const { return m_monoMicros / 1e6; }

    void advanceMs(int64_t ms) { m_monoMicros += ms * 1000; }
    void advanceSeconds(double seconds);

private:
    int64_t m_wallStartMs;
    // Microseconds, so 1/60 s steps do not drift by truncation.
    int64_t m_monoMicros = 0;
};

} // namespace eng
