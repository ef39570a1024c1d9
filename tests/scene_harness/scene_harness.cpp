/*
 * Runs a scene without a real window or real time. Construction resets the director and starts a
 * blank scene; from then on nothing moves until the test steps a frame, which advances the manual
 * clock and the director together. Touch helpers all go through one function that converts design
 * points to frame points and calls the view's handlers. Director and clock are shared by the
 * process, so both are put back when the test ends.
 */
#include "tests/scene_harness/scene_harness.h"

#include "engine/scene/director.h"
#include "engine/scene/null_view.h"
#include "engine/scene/scene.h"

#include <cmath>
#include <cstdint>

namespace hltest {

namespace {

enum class Phase { Begin, Move, End, Cancel };

void inject(Phase phase, int id, float x, float y) {
    eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    const float height = view->getDesignResolutionSize().height;
    // Tests count y from the bottom but the view expects it from the top, hence the flip: with a
    // design height of 1024, y 100 becomes 924. The result is then converted from design to frame
    // units.
    const eng::Point frame = view->viewToFrame({x, height - y});
    const intptr_t ids[] = {id};
    const float xs[] = {frame.x};
    const float ys[] = {frame.y};
    switch (phase) {
    case Phase::Begin:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case Phase::Move:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case Phase::End:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    case Phase::Cancel:
        view->handleTouchesCancel(1, ids, xs, ys);
        break;
    }
}

} // namespace

SceneTest::SceneTest() {
    eng::Director::resetForTests();
    eng::Director::getInstance()->runWithScene(eng::Scene::create());
}

SceneTest::~SceneTest() {
    // This runs before EngineTest's destructor, so the director is torn down while the manual
    // clock is still installed.
    eng::Director::resetForTests();
}

eng::Director* SceneTest::director() const {
    return eng::Director::getInstance();
}

eng::Scene* SceneTest::scene() const {
    return director()->getRunningScene();
}

// Null when a fixture has installed a view of another kind.
eng::NullView* SceneTest::view() const {
    return dynamic_cast<eng::NullView*>(director()->getOpenGLView());
}

void SceneTest::useFrame(float width, float height) {
    // The design size is read before the view is swapped, so that the new view can take it over.
    const eng::Size design = director()->getWinSize();
    eng::NullView* replacement = eng::NullView::create(width, height);
    replacement->setDesignResolutionSize(design.width, design.height,
                                         eng::ResolutionPolicy::NO_BORDER);
    director()->setOpenGLView(replacement);
}

void SceneTest::stepFrame(float dt) {
    m_clock.advanceSeconds(dt);
    director()->stepFrame(dt);
}

void SceneTest::stepFrames(int count, float dt) {
    for (int i = 0; i < count; ++i) {
        stepFrame(dt);
    }
}

void SceneTest::stepSeconds(double seconds, float dt) {
    // Part frames round up: 0.51 s at 1/60 s is 30.6, so 31 frames. The small subtraction absorbs
    // float error: 0.7 s with a dt of 0.7f divides to slightly over 1 and would otherwise run 2
    // frames. Zero seconds runs none.
    const auto count = static_cast<int>(std::ceil(seconds / dt - 1e-6));
    stepFrames(count, dt);
}

void SceneTest::touchBegin(int id, float x, float y) {
    inject(Phase::Begin, id, x, y);
}

void SceneTest::touchMove(int id, float x, float y) {
    inject(Phase::Move, id, x, y);
}

void SceneTest::touchEnd(int id, float x, float y) {
    inject(Phase::End, id, x, y);
}

void SceneTest::touchCancel(int id, float x, float y) {
    inject(Phase::Cancel, id, x, y);
}

// Both touches use the same id, which ties the end to its begin.
void SceneTest::tap(float x, float y, int id) {
    touchBegin(id, x, y);
    touchEnd(id, x, y);
}

} // namespace hltest
