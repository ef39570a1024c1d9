/*
 * Turns clock readings into frame deltas and start times, each method remembering only its own
 * previous value.
 */
#include "host/window/frame_pacer.h"

#include <algorithm>

namespace host {

double FramePacer::frameDelta(double now) {
    // A reading earlier than the last gives 0, not a negative delta.
    const double dt = m_lastFrame ? std::clamp(now - *m_lastFrame, 0.0, kMaxDelta) : 0.0;
    m_lastFrame = now;
    return dt;
}

double FramePacer::nextFrameStart(double now, double interval) {
    m_nextStart = m_nextStart ? std::max(now, *m_nextStart + interval) : now;
    return *m_nextStart;
}

} // namespace host
