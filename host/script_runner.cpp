/*
 * Plays parsed script commands against a target by sending it input and stepping its frames.
 * Script time is counted in frames of the target's frameSeconds, not read from a clock here. When
 * stepFrame returns false, that result passes up through frames and play to run, which skips the
 * remaining commands.
 */
#include "host/script_runner.h"

#include "app/shell/loading.h"

#include <algorithm>
#include <cmath>

namespace host {

// Rounds up, so a wait covers at least the time asked for: 0.51 s at 1/60 s is 30.6 steps and
// gives 31 frames.
int ScriptRunner::framesFor(double seconds, double frameSeconds) {
    // The engine's 1e-6 s tolerance: 30 steps of 1/60 s are 0.5 s.
    return std::max(0, static_cast<int>(std::ceil(seconds / frameSeconds - 1e-6)));
}

bool ScriptRunner::frames(int count) {
    for (int i = 0; i < count; ++i) {
        if (!m_target.stepFrame()) {
            return false;
        }
    }
    return true;
}

bool ScriptRunner::run(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& command : commands) {
        if (!play(command)) {
            return false;
        }
    }
    return true;
}

bool ScriptRunner::play(const ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    switch (command.kind) {
    case Kind::Frames:
        return frames(command.frames);
    case Kind::Wait:
        return frames(framesFor(command.seconds, m_target.frameSeconds()));
    case Kind::Tap:
        // Down and up one frame apart, then a frame for what the release starts.
        m_target.touchBegan(command.from);
        if (!frames(1)) {
            return false;
        }
        m_target.touchEnded(command.from);
        return frames(1);
    case Kind::Drag: {
        // At least one step, so a drag of 0 seconds still sends a move.
        int steps = std::max(1, framesFor(command.seconds, m_target.frameSeconds()));
        m_target.touchBegan(command.from);
        for (int i = 1; i <= steps; ++i) {
            // Stepping before each move gives the touch down a frame of its own. A drag of 0.5 s
            // at 1/60 s makes 30 moves and takes 32 frames, counting the one before the release
            // and the one after it.
            if (!frames(1)) {
                return false;
            }
            float t = static_cast<float>(i) / static_cast<float>(steps);
            m_target.touchMoved(
                i == steps ? command.to
                           : eng::Point(command.from.x + (command.to.x - command.from.x) * t,
                                        command.from.y + (command.to.y - command.from.y) * t));
        }
        if (!frames(1)) {
            return false;
        }
        m_target.touchEnded(command.to);
        return frames(1);
    }
    case Kind::Back:
        m_target.backKey();
        return frames(1);
    case Kind::Background:
        m_target.background(command.seconds);
        return frames(1);
    case Kind::Shot:
        // No frame is stepped, so taking a shot does not shift the timing of the commands after
        // it.
        m_target.shot(command.name);
        return true;
    case Kind::Scene:
        // Numbers the switcher does not know are logged by it and switch nothing.
        Loading::gotoScene(command.scene);
        return frames(1);
    }
    return true;
}

} // namespace host
