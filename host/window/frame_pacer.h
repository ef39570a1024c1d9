#pragma once
// Real time for the window's frames. A frame's dt is the time since the previous frame began,
// at most kMaxDelta, so after a stall (a modal box, a slow load) the game does not jump. Frames
// begin one animation interval apart; a loop that fell behind starts again from now rather
// than hurrying to catch up.

#include <optional>

namespace host {

class FramePacer {
public:
    static constexpr double kMaxDelta = 0.1;

    // The dt of a frame beginning at `now` (seconds of a monotonic clock); 0 for the first.
    double frameDelta(double now);
    // When the next frame should begin (never before `now`), `interval` after the last one.
    double nextFrameStart(double now, double interval);

private:
    std::optional<double> m_lastFrame;
    std::optional<double> m_nextStart;
};

} // namespace host
