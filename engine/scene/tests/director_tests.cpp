/*
 * Steps the director frame by frame and checks what happens in each frame, in what order, and what
 * stops when it is paused, stopped, ended or reset. Most tests start from the scene that the
 * fixture already runs, and swap in a scene that writes its lifecycle calls into a shared event
 * list. A replacement scene takes effect at the start of the next frame, so tests step once before
 * they look at it. Counters for frames, presents and draw calls show which parts of a frame really
 * ran.
 */
#include "engine/scene/director.h"

#include "engine/core/autorelease_pool.h"
#include "engine/core/weak_ref.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/null_view.h"
#include "engine/scene/scene.h"
#include "engine/scene/scheduler.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Writes each call to the list before passing it to the base class, so an entry marks the moment
// the call arrives. The list is borrowed and must outlive the scene.
class RecordingScene : public eng::Scene {
public:
    static RecordingScene* create(const std::string& name, Events* events) {
        auto* scene = eng::create<RecordingScene>();
        scene->m_name = name;
        scene->m_events = events;
        return scene;
    }
    void onEnter() override {
        record("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        record("onExit");
        Scene::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Scene::cleanup();
    }
    // Runs only after scheduleUpdate(), so a scene that never asks for updates leaves no such
    // entry.
    void update(float) override { record("update"); }

private:
    void record(const char* what) { m_events->push_back(m_name + " " + what); }

    std::string m_name;
    Events* m_events = nullptr;
};

// Counts its draws as draw calls.
class DrawingNode : public eng::Node {
public:
    static DrawingNode* create() { return eng::create<DrawingNode>(); }
    void draw() override { eng::Director::getInstance()->addDrawCalls(1); }
};

class DirectorTest : public hltest::SceneTest {
protected:
    // Scenes still running record into `events` when the reset ends them.
    ~DirectorTest() override { eng::Director::resetForTests(); }

    // Destroyed after the destructor body has run, so the reset there can still write to it.
    // Leaving the reset to the base fixture would be too late, as this member is gone by then.
    Events events;
};

TEST_F(DirectorTest, ReplaceSceneAppliesAtTheNextFrameStartBeforeTheQueue) {
    director()->replaceScene(RecordingScene::create("a", &events));
    stepFrame();
    auto* a = static_cast<RecordingScene*>(scene());
    // Gives the old scene an update that would show up in the events if it were still ticked in
    // the frame that replaces it.
    a->scheduleUpdate();
    events.clear();

    // Watches the old scene without keeping it alive, which a retained reference would do.
    eng::WeakRef<eng::Scene> oldScene(a);
    director()->replaceScene(RecordingScene::create("b", &events));
    EXPECT_EQ(scene(), a) << "nothing changes before the frame";
    director()->runOnMainThread([&] { events.push_back("queue"); });
    stepFrame();
    EXPECT_EQ(events, (Events{"a onExitTransitionDidStart", "a onExit", "a cleanup", "b onEnter",
                              "b onEnterTransitionDidFinish", "queue"}))
        << "a's update was unscheduled by its cleanup";
    EXPECT_FALSE(oldScene) << "the old scene is released";
    EXPECT_NE(scene(), nullptr);
}

TEST_F(DirectorTest, RunWithSceneEntersAtOnceAndRefusesASecondScene) {
    // The fixture has a scene running already, and runWithScene() would refuse another one.
    eng::Director::resetForTests();
    director()->runWithScene(RecordingScene::create("a", &events));
    EXPECT_EQ(events, (Events{"a onEnter", "a onEnterTransitionDidFinish"}));
    hltest::LogCapture capture;
    director()->runWithScene(RecordingScene::create("b", &events));
    EXPECT_TRUE(capture.containsFragment("a scene is already running"));
    // Still the two entries of the first scene: the refused one was never entered.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(DirectorTest, EndFinishesTheFrameThenExitsTheSceneAndStops) {
    director()->replaceScene(RecordingScene::create("a", &events));
    stepFrame();
    events.clear();
    int ticks = 0;
    // Calls end() from inside a frame, which shows that the scene is not torn down under the
    // running timer but once the frame is complete.
    scene()->schedule(
        [&](float) {
            ++ticks;
            director()->end();
        },
        "ender", 0);
    stepFrame();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(events, (Events{"a onExitTransitionDidStart", "a onExit", "a cleanup"}));
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    // Frame 1 brought in the scene and frame 2 ended it. The three later steps must not add to the
    // count.
    const auto frames = director()->getTotalFrames();
    EXPECT_EQ(frames, 2u) << "the ending frame was drawn";
    stepFrames(3);
    EXPECT_EQ(director()->getTotalFrames(), frames);
}

TEST_F(DirectorTest, StoppedAnimationRunsOnlyTheSceneChangeTheQueueAndTheDrain) {
    int ticks = 0;
    scene()->schedule([&](float) { ++ticks; }, "tick", 0);
    stepFrame();
    const unsigned long presents = view()->getPresentCount();
    director()->stopAnimation();

    int queued = 0;
    director()->runOnMainThread([&] { ++queued; });
    // The node starts with one reference and autorelease() hands it to the pool, so draining the
    // pool destroys it.
    auto* doomed = new eng::Node();
    doomed->autorelease();
    eng::WeakRef<eng::Node> weak(doomed);
    director()->replaceScene(RecordingScene::create("b", &events));
    // Five steps show that the queued function runs once and not once per step, while ticks,
    // frames and presents keep their values from before the stop.
    stepFrames(5);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    EXPECT_EQ(view()->getPresentCount(), presents);
    EXPECT_EQ(queued, 1);
    EXPECT_FALSE(weak) << "the pool was drained";
    EXPECT_EQ(events, (Events{"b onEnter", "b onEnterTransitionDidFinish"}));

    director()->startAnimation();
    stepFrame();
    // The count goes from 1 to 2, as the stopped steps were not counted.
    EXPECT_EQ(director()->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, PausedFramesDrawButFreezeTimersAndActions) {
    auto* node = eng::Node::create();
    scene()->addChild(node);
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, "tick", 0);
    // Moves 60 points in one second, so one point per step of a sixtieth. The first step only
    // starts the action, which is why 11 steps give 11 ticks but 10 points.
    node->runAction(eng::MoveBy::create(1, eng::Point(60, 0)));
    stepFrames(11);
    EXPECT_EQ(ticks, 11);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);

    director()->pause();
    EXPECT_TRUE(director()->isPaused());
    const unsigned long presents = view()->getPresentCount();
    stepFrames(20);
    EXPECT_EQ(ticks, 11);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    // 11 frames before the pause plus 20 during it: paused frames are counted and presented.
    EXPECT_EQ(director()->getTotalFrames(), 31u);
    EXPECT_EQ(view()->getPresentCount(), presents + 20);

    director()->resume();
    // Ten more steps give ten more ticks and ten more points, so the pause neither loses progress
    // nor makes the action catch up.
    stepFrames(10);
    EXPECT_EQ(ticks, 21);
    EXPECT_NEAR(node->getPositionX(), 20, 1e-3);
}

TEST_F(DirectorTest, DrawCallsCountTheLastDrawnFrame) {
    for (int i = 0; i < 3; ++i) {
        scene()->addChild(DrawingNode::create());
    }
    auto* hidden = DrawingNode::create();
    hidden->addChild(DrawingNode::create());
    // Hiding a node also skips its child, so the count is 3 and not 5.
    hidden->setVisible(false);
    scene()->addChild(hidden);
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 3u);
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 3u) << "per frame, not a running total";
}

TEST_F(DirectorTest, StepFrameTakesDtAsGivenAndMainLoopMeasuresTheClock) {
    stepFrame(0.25f);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.25f);

    director()->mainLoop();
    // There is no earlier reading of the clock to subtract, so the step is zero.
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0) << "the first measured frame";
    m_clock.advanceMs(20);
    director()->mainLoop();
    EXPECT_NEAR(director()->getDeltaTime(), 0.02, 1e-6);

    director()->stopAnimation();
    m_clock.advanceMs(5000);
    // This call happens while stopped, and starting again discards the time base. Otherwise the
    // next step would be about five seconds long and timers and actions would jump.
    director()->mainLoop();
    director()->startAnimation();
    director()->mainLoop();
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0) << "time spent stopped is not a frame";
}

TEST_F(DirectorTest, ThirtyStepsOfASixtiethReachHalfASecondExactly) {
    int runs = 0;
    scene()->schedule([&](float) { ++runs; }, "half", 0.5f);
    // 29 steps reach about 0.483 s, just short of the interval, and the 30th reaches 0.5 s. Adding
    // up rounded sixtieths can land slightly below the half second, which must not delay the timer
    // by a frame. The next 60 steps add two runs.
    stepFrames(29);
    EXPECT_EQ(runs, 0);
    stepFrame();
    EXPECT_EQ(runs, 1);
    stepFrames(60);
    EXPECT_EQ(runs, 3);
}

TEST_F(DirectorTest, GeometryComesFromTheView) {
    // The larger of 1080/768 and 1920/1024 sets the scale, 1.875. The visible width is then
    // 1080/1.875 = 576, and the remaining 192 is split evenly, which puts the visible origin at
    // 96.
    useFrame(1080, 1920);
    EXPECT_EQ(director()->getWinSize(), eng::Size(768, 1024));
    EXPECT_EQ(director()->getWinSizeInPixels(), eng::Size(768, 1024));
    EXPECT_FLOAT_EQ(director()->getVisibleSize().width, 576);
    EXPECT_FLOAT_EQ(director()->getVisibleOrigin().x, 96);
    EXPECT_FLOAT_EQ(director()->getContentScaleFactor(), 1);
}

TEST_F(DirectorTest, ResetClearsTimersActionsQueueAndCounters) {
    auto* node = eng::Node::create();
    scene()->addChild(node);
    node->runAction(eng::MoveBy::create(1, eng::Point(1, 1)));
    node->schedule([](float) {}, "tick", 0);
    director()->setDisplayStats(true);
    stepFrame();
    director()->runOnMainThread([] { FAIL() << "cleared by the reset"; });
    // The scene, the action and the timer all refer to this node, so the weak reference clears
    // only if the reset drops each of them.
    eng::WeakRef<eng::Node> weak(node);

    eng::Director::resetForTests();
    EXPECT_FALSE(weak) << "scene, actions and timers let go of the node";
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    EXPECT_FALSE(director()->isDisplayStats());
    // Runs one more frame so that a function left in the queue would get its chance to fail the
    // test.
    director()->runWithScene(eng::Scene::create());
    stepFrame();
}

} // namespace
