#pragma once
// Plays a parsed script against whatever runs the frames: the headless host, or a recording
// target in tests.

#include "host/script.h"

namespace host {

// What a script drives. Points are design points, origin bottom left.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    // Runs one frame; false once the application has ended.
    virtual bool stepFrame() = 0;
    virtual double frameSeconds() const = 0;
    virtual void touchBegan(const eng::Point& point) = 0;
    virtual void touchMoved(const eng::Point& point) = 0;
    virtual void touchEnded(const eng::Point& point) = 0;
    virtual void backKey() = 0;
    virtual void background(double seconds) = 0;
    virtual void shot(const std::string& name) = 0;
};

class ScriptRunner {
public:
    explicit ScriptRunner(ScriptTarget& target) : m_target(target) {}

    // Plays the commands in order. Returns false when the application ended on the way.
    bool run(const std::vector<ScriptCommand>& commands);
    // Runs up to `count` frames; false when the application ended first.
    bool frames(int count);

    // The frames that cover `seconds` at `frameSeconds` a frame (30 for 0.5 s at 1/60).
    static int framesFor(double seconds, double frameSeconds);

private:
    bool play(const ScriptCommand& command);

    ScriptTarget& m_target;
};

} // namespace host
