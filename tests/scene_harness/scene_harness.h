#pragma once
// The steppable director for scene tests: every test starts with the ManualClock installed, a
// reset director, a 768 x 1024 NullView with the 768 x 1024 NO_BORDER design resolution and a
// blank running scene. Frames are stepped by hand, 1/60 s by default, and each step advances
// the ManualClock by the same dt before the frame runs. Touches are injected in design points
// (origin bottom left) through the view's entry points, so they reach the real dispatcher
// converted and time-stamped as a platform's would.

#include "tests/harness/harness.h"

namespace eng {
class Director;
class NullView;
class Scene;
} // namespace eng

namespace hltest {

class SceneTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 60;

    SceneTest();
    ~SceneTest() override;

    eng::Director* director() const;
    eng::Scene* scene() const;
    eng::NullView* view() const;
    // A new NullView of that frame in pixels, with the same design resolution.
    void useFrame(float width, float height);

    void stepFrame(float dt = kFrame);
    void stepFrames(int count, float dt = kFrame);
    // Frames of dt until `seconds` have passed (30 frames for 0.5 s).
    void stepSeconds(double seconds, float dt = kFrame);

    // Design points, origin bottom left.
    void touchBegin(int id, float x, float y);
    void touchMove(int id, float x, float y);
    void touchEnd(int id, float x, float y);
    void touchCancel(int id, float x, float y);
    // Begin and end at the same point, with no frame between.
    void tap(float x, float y, int id = 0);
};

} // namespace hltest
