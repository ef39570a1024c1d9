// The instant actions and the random delay, run on nodes of the stepped director.

#include "app/utils/tz_actions.h"
#include "app/utils/tz_utils.h"

#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"
#include "engine/io/file_utils.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Nodes made by addNode are children of the running scene, so the stepped frames drive their
// actions. No test waits in real time.
class ActionsTest : public hltest::SceneTest {
protected:
    // The scene holds the node and the caller gets a borrowed pointer. A test that takes the node
    // out of the scene has to retain it first.
    eng::Node* addNode() {
        eng::Node* node = eng::Node::create();
        scene()->addChild(node);
        return node;
    }
    // The list becomes a single Sequence, so its actions run one after another and count as one
    // running action on the node.
    void run(eng::Node* node, std::vector<eng::FiniteTimeAction*> actions) {
        node->runAction(eng::Sequence::create(actions));
    }
};

TEST_F(ActionsTest, EmptyCallLambdaDoesNothingAndASetOneRunsOnce) {
    int calls = 0;
    eng::Node* node = addNode();
    // Calling an empty std::function throws, so the first action has to skip it. The delay then
    // keeps calls at 0 after one frame, and 0.2 seconds is enough to pass it.
    run(node, {CallLambda::create(std::function<void()>()), eng::DelayTime::create(0.1f),
               CallLambda::create([&calls] { ++calls; })});
    stepFrame();
    EXPECT_EQ(calls, 0);
    stepSeconds(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ACopiedCallLambdaCallsItsOwnCopy) {
    std::vector<int> seen;
    // n lives inside the closure and is copied with it, while seen is shared by reference. The
    // original counts to 1, the clone starts from that 1, and each then reaches 2 by itself.
    CallLambda* original = CallLambda::create([&seen, n = 0]() mutable { seen.push_back(++n); });
    original->execute();
    CallLambda* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    copy->execute();
    original->execute();
    // A shared function would count on to 3.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));

    // A clone inherited from a base class would come back as the base type, and the cast would
    // give null.
    EXPECT_NE(dynamic_cast<TZActionRemove*>(TZActionRemove::create()->clone()), nullptr);
}

// Run on b, they act on a.
TEST_F(ActionsTest, ShowAndHideActOnTheGivenNodeNotTheTarget) {
    eng::Node* a = addNode();
    eng::Node* b = addNode();
    a->setVisible(false);
    b->setVisible(false);
    run(b, {eng::DelayTime::create(0.05f), TZActionShow::create(a)});
    stepSeconds(0.1);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());

    // Now both nodes are visible, so hiding the target by mistake would show on b.
    b->setVisible(true);
    run(b, {TZActionHide::create(a)});
    stepFrame();
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
}

// The action's reference is the last one on the node when it runs (ASan sees a freed node).
TEST_F(ActionsTest, ShowKeepsItsNodeAliveUntilItRuns) {
    eng::Node* a = new eng::Node();
    a->init();
    a->setVisible(false);
    eng::Node* b = addNode();
    run(b, {eng::DelayTime::create(0.05f), TZActionShow::create(a)});
    // From here the test must not touch a, because the action may free it when it finishes. That
    // is why the check below looks at b.
    a->release();
    stepSeconds(0.1);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RemoveTakesTheTargetOutAndStopsItsOtherActions) {
    eng::Node* node = addNode();
    // Removal drops the scene's reference, and the node is still read afterwards. The release at
    // the end balances this.
    node->retain();
    node->runAction(eng::RepeatForever::create(eng::MoveBy::create(1, eng::Point(10, 0))));
    run(node, {eng::DelayTime::create(0.1f), TZActionRemove::create()});
    stepSeconds(0.2);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // The endless move covers 10 points a second, so if it were still running the next 0.2 seconds
    // would shift x by about 2.
    const float x = node->getPositionX();
    stepSeconds(0.2);
    EXPECT_EQ(node->getPositionX(), x);
    node->release();
}

TEST_F(ActionsTest, SetZOrderReordersTheTarget) {
    eng::Node* first = addNode();
    eng::Node* second = addNode();
    run(first, {TZActionSetZOrder::create(5)});
    stepFrame();
    EXPECT_EQ(first->getZOrder(), 5);
    EXPECT_EQ(second->getZOrder(), 0);
    // second was added later, so first can be last in the child list only if the new order moved
    // it.
    EXPECT_EQ(scene()->getChildren()->lastObject(), first);
}

TEST_F(ActionsTest, StopEffectStopsThatIdOnly) {
    hltest::writeFile(m_dir.file("loop.mp3"), "sound");
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    auto backend = std::make_unique<eng::NullAudio>();
    // Ownership passes to the engine on the next line. This plain pointer is for looking at the
    // playing effects and must not be used once the backend is replaced.
    eng::NullAudio* audio = backend.get();
    eng::AudioEngine::getInstance()->setBackend(std::move(backend));
    TZUtils::resetSoundForTests();
    TZUtils::addEffect("loop", "loop.mp3");
    const uint32_t first = TZUtils::playEffect("loop", true);
    const uint32_t second = TZUtils::playEffect("loop", true);

    run(addNode(), {TZActionStopEffect::create(first)});
    stepFrame();
    EXPECT_EQ(audio->effects().count(first), 0u);
    EXPECT_EQ(audio->effects().count(second), 1u);

    // The engine objects and sound table outlive the test, so they are put back for the next one.
    // The checks above are EXPECTs, so a failed one still reaches this cleanup.
    TZUtils::resetSoundForTests();
    eng::AudioEngine::getInstance()->setBackend(nullptr);
    eng::FileUtils::resetForTests();
}

// For a range starting at 0.5 a draw counts steps of 1/10000 second: 2500 gives 0.75, and the
// largest draw, 9999, gives 1.4999.
float expectedWait(int draw) {
    return 0.5f + static_cast<float>(draw) / 10000;
}

TEST_F(ActionsTest, RandomDelayDrawsAtCreationAndOnEveryStart) {
    TZUtils::seedRandomInt(20240601);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) {
        draws.push_back(TZUtils::randomInt(10000));
    }
    // The same seed replays the recorded sequence. Creation takes draws[0] and the first start
    // already takes draws[1], so nothing else may draw in between.
    TZUtils::seedRandomInt(20240601);

    TZActionDelayTimeRandom* delay = TZActionDelayTimeRandom::create(0.5f, 1.5f);
    ASSERT_NE(delay, nullptr);
    EXPECT_FLOAT_EQ(delay->getDuration(), expectedWait(draws[0]));

    std::vector<float> waits;
    std::vector<double> times;
    double now = 0;
    eng::Node* node = addNode();
    node->runAction(
        eng::RepeatForever::create(eng::Sequence::create({delay, CallLambda::create([&] {
                                                              // Read here, the duration is still that of the wait
                                                              // just finished; the next round draws a new one.
                                                              waits.push_back(delay->getDuration());
                                                              times.push_back(now);
                                                          })})));
    const float dt = 0.001f;
    // Three waits take less than 4.5 seconds, so the 10 second limit matters only when the action
    // never finishes.
    while (waits.size() < 3 && now < 10) {
        stepFrame(dt);
        now += dt;
    }
    ASSERT_EQ(waits.size(), 3u);
    double start = 0;
    for (size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(waits[i], expectedWait(draws[i + 1]));
        EXPECT_GE(waits[i], 0.5f);
        EXPECT_LE(waits[i], 1.4999f + 1e-6f);
        const double steps = (waits[i] - 0.5) * 10000;
        EXPECT_NEAR(steps, std::round(steps), 1e-2);
        // now advances after the frame, so a callback sees the time before its own step; a few
        // frames of slack cover this.
        EXPECT_NEAR(times[i] - start, waits[i], 3 * dt);
        start = times[i];
    }
}

TEST_F(ActionsTest, RandomDelayNarrowerThanAStepWaitsMin) {
    TZUtils::seedRandomInt(7);
    // The first range spans a tenth of a step, the second is reversed and the third is empty. None
    // holds a whole step, so the wait has to be the first value.
    for (const auto& range : {std::make_pair(0.3f, 0.30001f), std::make_pair(0.7f, 0.2f),
                              std::make_pair(0.25f, 0.25f)}) {
        TZActionDelayTimeRandom* delay = TZActionDelayTimeRandom::create(range.first, range.second);
        EXPECT_FLOAT_EQ(delay->getDuration(), range.first);
        // Starting the action directly covers the second draw without running any frames.
        delay->startWithTarget(addNode());
        EXPECT_FLOAT_EQ(delay->getDuration(), range.first);
    }
}

} // namespace
