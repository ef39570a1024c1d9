/*
 * Time readings go to the installed source when there is one, and otherwise to the system or
 * steady clock. The source pointer is a process-wide atomic, and each reading loads it once, so
 * the null test and the call see the same source. A source must stay alive for as long as it is
 * installed.
 */
#include "engine/core/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace eng {

namespace {

std::atomic<ClockSource*> s_source{nullptr};

} // namespace

int64_t Clock::wallMs() {
    if (ClockSource* source = s_source.load()) {
        return source->wallMs();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Clock::monoMs() {
    if (ClockSource* source = s_source.load()) {
        return source->monoMs();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double Clock::monoSeconds() {
    if (ClockSource* source = s_source.load()) {
        // Only ManualClock offers microseconds here; other sources are read through monoMs() and
        // resolve to a millisecond.
        if (auto* manual = dynamic_cast<ManualClock*>(source)) {
            return manual->monoSeconds();
        }
        return source->monoMs() / 1000.0;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ClockSource* Clock::setSource(ClockSource* source) {
    return s_source.exchange(source);
}

ClockSource* Clock::source() {
    return s_source.load();
}

ManualClock::ManualClock(int64_t wallStartMs) : m_wallStartMs(wallStartMs) {}

int64_t ManualClock::wallMs() {
    return m_wallStartMs + m_monoMicros / 1000;
}

int64_t ManualClock::monoMs() {
    return m_monoMicros / 1000;
}

void ManualClock::advanceSeconds(double seconds) {
    // Rounds to the nearest microsecond: 1/60 s adds 16667, so 60 steps give 1000020 rather than
    // the 999960 of truncation.
    m_monoMicros += static_cast<int64_t>(std::llround(seconds * 1e6));
}

} // namespace eng
