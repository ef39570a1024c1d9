/*
 * Checks event order, pixels, touch blocking and ownership while one scene fades into another. The
 * fixture makes a red scene A run and keeps a green scene B ready; the tests then queue a fade to
 * B and step frames by hand. Scenes and touch layers append "name.event" strings to one shared
 * list, so the order across objects can be compared exactly. The frame counts rest on 0.3 s being
 * 18 frames: the first frame shows t = 0, so B runs on the nineteenth.
 */
#include "engine/input/touch_dispatcher.h"
#include "engine/render/layer.h"
#include "engine/render/layer_color.h"
#include "engine/render/transition_fade.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// A scene that logs its lifecycle, noting when the director does not run it yet.
class RecordingScene : public eng::Scene {
public:
    // The list and the name are set only after construction, so nothing may be recorded before
    // this returns. The list must outlive the scene, whose destructor still writes to it.
    static RecordingScene* create(Events* events, const std::string& name) {
        auto* scene = eng::create<RecordingScene>();
        scene->m_events = events;
        scene->m_name = name;
        return scene;
    }
    ~RecordingScene() override { record("deleted"); }

    void onEnter() override {
        // Each hook logs before it calls the base, so its own entry comes ahead of whatever the
        // base call sets off.
        record("onEnter");
        eng::Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("onEnterTransitionDidFinish");
        eng::Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("onExitTransitionDidStart");
        eng::Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        record("onExit");
        eng::Scene::onExit();
    }

    // Events that happened while another scene was the director's running one.
    Events whileNotRunning;

private:
    void record(const std::string& what) {
        m_events->push_back(m_name + "." + what);
        // Compared at the moment of the event: during a fade the running scene is the transition,
        // so an entered scene can still be noted here.
        if (eng::Director::getInstance()->getRunningScene() != this) {
            whileNotRunning.push_back(what);
        }
    }

    Events* m_events = nullptr;
    std::string m_name;
};

// Takes every touch it sees, all at once.
class TouchLog : public eng::Layer {
public:
    static TouchLog* create(Events* events, const std::string& name) {
        auto* layer = eng::create<TouchLog>();
        layer->m_events = events;
        layer->m_name = name;
        layer->setTouchEnabled(true);
        return layer;
    }
    void ccTouchesBegan(eng::Set*, eng::Event*) override { m_events->push_back(m_name + ".touch"); }

private:
    Events* m_events = nullptr;
    std::string m_name;
};

// Opaque and with no channel in common, so the red or green of a pixel tells which scene still
// shows through.
constexpr eng::Color4B kRed{255, 0, 0, 255};
constexpr eng::Color4B kGreen{0, 255, 0, 255};

class TransitionFadeTest : public hltest::GLTest {
protected:
    TransitionFadeTest() {
        outgoing = RecordingScene::create(&events, "A");
        outgoing->addChild(eng::LayerColor::create(kRed));
        incoming = RecordingScene::create(&events, "B");
        incoming->addChild(eng::LayerColor::create(kGreen));
        // The scenes live on through the whole test, whoever else holds them.
        outgoing->retain();
        incoming->retain();
        director()->replaceScene(outgoing);
        // replaceScene() only queues the scene; this frame makes A run. Clearing the list
        // afterwards drops A's own start events.
        stepFrame();
        events.clear();
    }
    ~TransitionFadeTest() override {
        director()->end();
        // This frame lets the director drop its scenes before the test gives up its references.
        // The releases belong in this body, while the event list still exists, because a scene's
        // last release logs "deleted" into it.
        stepFrame();
        outgoing->release();
        incoming->release();
    }

    bool transitionRuns() const {
        // During a fade the transition itself is the director's scene. With no running scene the
        // cast gives null, hence false.
        return dynamic_cast<eng::TransitionFade*>(director()->getRunningScene()) != nullptr;
    }

    // Steps frames until the incoming scene runs; the number of frames stepped.
    int stepUntilIncomingRuns(int limit = 100) {
        int frames = 0;
        // The limit stops a fade that never ends from hanging the test. The result is 0 when B
        // already runs.
        while (director()->getRunningScene() != incoming && frames < limit) {
            stepFrame();
            ++frames;
        }
        return frames;
    }

    Events events;
    RecordingScene* outgoing = nullptr;
    RecordingScene* incoming = nullptr;
};

TEST_F(TransitionFadeTest, EventsComeInOrderAndTheIncomingSceneRunsLast) {
    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming));
    stepFrame();
    EXPECT_TRUE(transitionRuns());
    // B is entered on the very first frame while A has not exited, so both scenes are live for the
    // length of the fade.
    EXPECT_EQ(events, (Events{"B.onEnter"}));
    // The first fade is still going: nothing else has happened.
    stepFrames(17);
    EXPECT_TRUE(transitionRuns());
    EXPECT_EQ(events, (Events{"B.onEnter"}));
    // Nineteenth frame: 18 steps after t = 0 make the full 0.3 s, and all the remaining events
    // arrive together.
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), incoming);
    EXPECT_EQ(events, (Events{"B.onEnter", "A.onExitTransitionDidStart", "A.onExit",
                              "B.onEnterTransitionDidFinish"}));
    // (3) comes before (4): the transition still ran when B heard it was finished.
    EXPECT_EQ(incoming->whileNotRunning, (Events{"onEnter", "onEnterTransitionDidFinish"}));
    EXPECT_FALSE(outgoing->isRunning());
    EXPECT_TRUE(incoming->isRunning());
}

struct FadeColour {
    const char* name;
    eng::Color3B color;
};

class TransitionFadeColourTest : public TransitionFadeTest,
                                 public ::testing::WithParamInterface<FadeColour> {};

// A red outgoing scene and a green incoming one: frame 1 (t = 0) shows red, t = 0.15 s the
// colour alone, and the frame at t = 0.3 s the incoming scene alone, already running.
TEST_P(TransitionFadeColourTest, TheColourCoversTheOutgoingHalfThenUncoversTheIncoming) {
    const eng::Color3B c = GetParam().color;
    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming, c));
    std::vector<eng::Color4B> pixels;
    // Index i shows t = i / 60 s, so 9 is the midpoint and 18 the end. Index 19 checks that the
    // picture stays as it is after the fade.
    for (int frame = 0; frame < 20; ++frame) {
        stepFrame();
        pixels.push_back(pixelAt({384, 512}));
        if (frame < 18) {
            EXPECT_TRUE(transitionRuns()) << "frame " << frame;
        }
    }
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[9], (eng::Color4B{c.r, c.g, c.b, 255})) << saveArtefact(readFrame(), "x");
    for (int frame = 1; frame < 9; ++frame) {
        SCOPED_TRACE(frame);
        // Red and the colour: red falls as the colour rises.
        EXPECT_LT(pixels[frame].r, pixels[frame - 1].r + (c.r == 255 ? 1 : 0));
        // Green at 0 shows that B does not appear before the midpoint.
        EXPECT_EQ(pixels[frame].g, c.g == 0 ? 0 : pixels[frame].g);
        EXPECT_GE(pixels[frame].b, pixels[frame - 1].b);
    }
    for (int frame = 10; frame < 18; ++frame) {
        SCOPED_TRACE(frame);
        // Green and the colour: green rises as the colour falls.
        EXPECT_GT(pixels[frame].g, pixels[frame - 1].g);
        // Red at 0 shows that A is gone from under the colour in the second half.
        EXPECT_EQ(pixels[frame].r, c.r == 0 ? 0 : pixels[frame].r);
        EXPECT_LE(pixels[frame].b, pixels[frame - 1].b);
        EXPECT_NE(pixels[frame], kGreen);
    }
    EXPECT_EQ(director()->getRunningScene(), incoming);
    EXPECT_EQ(pixels[18], kGreen);
    EXPECT_EQ(pixels[19], kGreen);
}

// Black keeps the blue channel at 0, while blue makes it rise and then fall, so both directions of
// the b checks are exercised. The name becomes the test's suffix, where googletest accepts only
// letters, digits and underscores, without duplicates.
INSTANTIATE_TEST_SUITE_P(Colours, TransitionFadeColourTest,
                         ::testing::Values(FadeColour{"black", {0, 0, 0}},
                                           FadeColour{"blue", {0, 0, 255}}),
                         [](const ::testing::TestParamInfo<FadeColour>& info) {
                             return info.param.name;
                         });

TEST_F(TransitionFadeTest, TheDefaultColourIsBlack) {
    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming));
    // The tenth frame is index 9, t = 0.15 s, when the colour covers everything. Two points far
    // apart show that the layer spans more than the middle.
    stepFrames(10);
    EXPECT_EQ(pixelAt({5, 5}), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt({700, 1000}), (eng::Color4B{0, 0, 0, 255}));
}

TEST_F(TransitionFadeTest, TouchesReachNoDelegateDuringTheFade) {
    outgoing->addChild(TouchLog::create(&events, "A"));
    incoming->addChild(TouchLog::create(&events, "B"));
    // A tap before the fade proves that A's layer does log touches; otherwise the silence checked
    // later would mean nothing.
    tap(100, 100);
    EXPECT_EQ(events, (Events{"A.touch"}));
    events.clear();

    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming));
    stepFrames(3);
    EXPECT_FALSE(director()->getTouchDispatcher()->isDispatchEvents());
    tap(100, 100);
    stepFrames(10);
    // At least 13 frames in, the fade is in its second half: B is already showing, yet its layer
    // must not get this tap.
    tap(200, 200);
    EXPECT_EQ(events, (Events{"B.onEnter"}));

    stepUntilIncomingRuns();
    EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
    events.clear();
    tap(100, 100);
    EXPECT_EQ(events, (Events{"B.touch"}));
}

TEST_F(TransitionFadeTest, AReplaceDuringTheFadeWaitsForItsEnd) {
    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming));
    stepFrames(5);
    RecordingScene* third = RecordingScene::create(&events, "C");
    director()->replaceScene(third);
    // 5 + 14 = 19 frames, the full length of a fade, so the waiting replace neither shortens it
    // nor skips B.
    EXPECT_EQ(stepUntilIncomingRuns(), 14);
    EXPECT_FALSE(third->isRunning());
    EXPECT_EQ(std::count(events.begin(), events.end(), "C.onEnter"), 0);
    events.clear();
    // The waiting replace takes effect one frame after B starts to run. With no transition, B's
    // exit and C's entry fall within that frame.
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), third);
    EXPECT_EQ(events, (Events{"B.onExitTransitionDidStart", "B.onExit", "C.onEnter",
                              "C.onEnterTransitionDidFinish"}));
}

TEST_F(TransitionFadeTest, AFadeToAnotherFadeRunsOneAfterTheOther) {
    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming));
    stepFrames(5);
    RecordingScene* third = RecordingScene::create(&events, "C");
    director()->replaceScene(eng::TransitionFade::create(0.3f, third));
    stepUntilIncomingRuns();
    // Starts the second fade at t = 0 with B as its outgoing scene; 18 more frames complete it.
    stepFrame();
    EXPECT_TRUE(transitionRuns());
    EXPECT_TRUE(incoming->isRunning());
    EXPECT_EQ(events.back(), "C.onEnter");
    stepFrames(18);
    EXPECT_EQ(director()->getRunningScene(), third);
    EXPECT_FALSE(incoming->isRunning());
}

TEST_F(TransitionFadeTest, EndingDuringTheFadeExitsAndFreesBothScenes) {
    director()->replaceScene(eng::TransitionFade::create(0.3f, incoming));
    stepFrames(5);
    events.clear();
    director()->end();
    stepFrame();
    // Counting checks that each scene exits exactly once and leaves the order of the two exits
    // open.
    for (const char* event : {"A.onExit", "B.onExit"}) {
        EXPECT_EQ(std::count(events.begin(), events.end(), event), 1) << event;
    }
    // The fade never reaches its normal end here, so dispatching has to be restored on this path
    // too.
    EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
    EXPECT_FALSE(incoming->isRunning());
    EXPECT_FALSE(outgoing->isRunning());
    // Only the test holds them now.
    EXPECT_EQ(incoming->retainCount(), 1u);
    EXPECT_EQ(outgoing->retainCount(), 1u);
}

TEST_F(TransitionFadeTest, ANullSceneOrANegativeDurationMakesNoTransition) {
    hltest::LogCapture logs;
    EXPECT_EQ(eng::TransitionFade::create(0.3f, nullptr), nullptr);
    EXPECT_EQ(eng::TransitionFade::create(-1, incoming), nullptr);
    // One line for each refused call.
    EXPECT_EQ(logs.lines().size(), 2u);
}

} // namespace
