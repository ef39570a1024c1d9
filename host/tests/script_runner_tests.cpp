/*
 * Runs short scripts against a target that only writes down what it is asked to do, and compares
 * the resulting event list with an expected one. `play` parses the text, hands the commands to a
 * ScriptRunner and returns the target's events; `frames` and `concat` build expected lists. Frames
 * are recorded among the other events, so the tests pin down order and timing as well as the calls
 * themselves.
 */
#include "host/script_runner.h"

#include "engine/core/log.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

namespace {

using host::Script;
using host::ScriptRunner;

// Records what the script asks for, one line an event; ends the application after
// `m_endAfter` frames when set.
class RecordingTarget : public host::ScriptTarget {
public:
    bool stepFrame() override {
        // Counted before the comparison, so with `m_endAfter` at 3 the calls return true, true,
        // false and the third frame is still recorded.
        ++m_frames;
        events.push_back("frame");
        return m_endAfter < 0 || m_frames < m_endAfter;
    }
    double frameSeconds() const override { return 1.0 / 60; }
    void touchBegan(const eng::Point& p) override { events.push_back("began " + text(p)); }
    void touchMoved(const eng::Point& p) override { events.push_back("moved " + text(p)); }
    void touchEnded(const eng::Point& p) override { events.push_back("ended " + text(p)); }
    void backKey() override { events.push_back("back"); }
    void background(double seconds) override {
        events.push_back(eng::formatString("background %g", seconds));
    }
    void shot(const std::string& name) override { events.push_back("shot " + name); }

    // %g keeps six significant digits and drops trailing zeros, hence 13.3333 and -6.66667 in the
    // drag test.
    static std::string text(const eng::Point& p) { return eng::formatString("%g,%g", p.x, p.y); }

    std::vector<std::string> events;
    int m_endAfter = -1;
    int m_frames = 0;
};

std::vector<std::string> play(const std::string& text, RecordingTarget& target,
                              bool expectDone = true) {
    Script script;
    std::string error;
    int line = 0;
    EXPECT_TRUE(script.parse(text, error, line)) << error;
    EXPECT_EQ(ScriptRunner(target).run(script.commands), expectDone);
    return target.events;
}

std::vector<std::string> frames(int n) {
    return std::vector<std::string>(n, "frame");
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(ScriptRunner, FramesForSecondsAtSixtyHertz) {
    const struct {
        double seconds;
        // A part of a frame counts as a whole one: 0.02 s is 1.2 frames and gives 2. Whole
        // multiples must not gain a frame from rounding error: 0.3 s stays at 18.
        int frames;
    } cases[] = {{0, 0},    {0.001, 1}, {1.0 / 60, 1}, {0.02, 2},
                 {0.3, 18}, {0.5, 30},  {1, 60},       {30, 1800}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScriptRunner::framesFor(c.seconds, 1.0 / 60), c.frames) << c.seconds;
    }
}

TEST(ScriptRunner, FramesAndWaitStepTheTarget) {
    RecordingTarget target;
    // 2 frames, then 0.05 s at 60 Hz for 3 more, then none: 5.
    EXPECT_EQ(play("frames 2\nwait 0.05\nframes 0\n", target), frames(5));
}

TEST(ScriptRunner, TapIsDownAndUpAFrameApart) {
    RecordingTarget target;
    EXPECT_EQ(play("tap 100 200\n", target),
              concat({{"began 100,200"}, frames(1), {"ended 100,200"}, frames(1)}));
}

TEST(ScriptRunner, DragMovesInAStraightLineOverItsFrames) {
    RecordingTarget target;
    // 0.05 s is 3 frames, so each move adds a third of (40, -20).
    EXPECT_EQ(
        play("drag 0 0 40 -20 0.05\n", target),
        concat({{"began 0,0", "frame", "moved 13.3333,-6.66667", "frame", "moved 26.6667,-13.3333",
                 "frame", "moved 40,-20", "frame", "ended 40,-20", "frame"}}));
}

TEST(ScriptRunner, ZeroSecondDragStillMovesOnce) {
    RecordingTarget target;
    // No time means no frames to spread the move over, yet the touch has to reach its end point
    // before it is lifted.
    EXPECT_EQ(play("drag 1 2 3 4 0\n", target),
              concat({{"began 1,2", "frame", "moved 3,4", "frame", "ended 3,4", "frame"}}));
}

TEST(ScriptRunner, BackBackgroundAndShot) {
    RecordingTarget target;
    EXPECT_EQ(play("back\nbackground 2.5\nshot first\n", target),
              concat({{"back", "frame", "background 2.5", "frame", "shot first"}}));
}

TEST(ScriptRunner, SceneGoesThroughTheSwitcher) {
    // The switcher refuses the number and says so; the runner still runs the frame after it.
    hltest::LogCapture log;
    RecordingTarget target;
    EXPECT_EQ(play("scene 17\n", target), frames(1));
    EXPECT_TRUE(log.contains("gotoScene: unknown scene 17"));
}

TEST(ScriptRunner, StopsWhenTheApplicationEnds) {
    RecordingTarget target;
    target.m_endAfter = 3;
    // The run reports false, and the command after the interrupted one must leave no event.
    EXPECT_EQ(play("frames 10\nshot never\n", target, false), frames(3));
}

} // namespace
