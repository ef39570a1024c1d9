/*
 * Runs actions frame by frame on nodes in a scene and checks the resulting values, the frame on
 * which callbacks run, and the lifetime of actions and nodes. The expected numbers share one
 * timing model: an action's first frame applies time 0 and each later frame adds 1/60 s, so a
 * one-second action is half way on frame 31 and ends on frame 61. Counters and flags captured by
 * reference record when a callback ran.
 */
#include "engine/core/weak_ref.h"
#include "engine/scene/action.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Values = std::vector<float>;

class ActionTest : public hltest::SceneTest {
protected:
    // The scene's child list keeps the node alive, not the raw pointer, so a test that detaches
    // the node and uses it again must retain it first.
    ActionTest() : node(eng::Node::create()) { scene()->addChild(node); }

    eng::Node* node;
};

// One row of the table test. make is a factory so that each row builds its action when it runs,
// and probe must return as many values as each of the three expected lists holds.
struct TimedCase {
    const char* name;
    std::function<void(eng::Node*)> setUp;
    std::function<eng::Action*()> make;
    std::function<Values(eng::Node*)> probe;
    Values atStart, atHalf, atEnd;
};

Values position(eng::Node* n) {
    return {n->getPositionX(), n->getPositionY()};
}
Values scale(eng::Node* n) {
    return {n->getScaleX(), n->getScaleY()};
}
Values rotation(eng::Node* n) {
    return {n->getRotation()};
}
Values opacity(eng::Node* n) {
    return {static_cast<float>(n->getOpacity())};
}
Values color(eng::Node* n) {
    const eng::Color3B c = n->getColor();
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}
Values visible(eng::Node* n) {
    return {n->isVisible() ? 1.0f : 0.0f};
}

void placeAt(eng::Node* n) {
    n->setPosition(10, 20);
}

// A cubic bezier from (10, 20) through (10, 220) and (210, 220) to (210, 20), by formula.
Values bezierAt(float t) {
    // The four weights sum to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, which gives the point
    // (110, 170).
    const float u = 1 - t;
    const float w[] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    return {w[0] * 10 + w[1] * 10 + w[2] * 210 + w[3] * 210,
            w[0] * 20 + w[1] * 220 + w[2] * 220 + w[3] * 20};
}

TEST_F(ActionTest, EveryActionMatchesItsFormulaAtStartHalfAndEnd) {
    // Halfway values for byte channels are rounded down, so a fade between 0 and 255 expects 127
    // and not 127.5. RotateTo from 350 to 10 is expected to start at -10 and turn 20 degrees
    // through 0, while RotateBy keeps counting past a full turn: 30 + 360 = 390.
    const TimedCase cases[] = {
        {"MoveTo",
         placeAt,
         [] {
             return eng::MoveTo::create(1, {110, 220});
         },
         position,
         {10, 20},
         {60, 120},
         {110, 220}},
        {"MoveBy",
         placeAt,
         [] {
             return eng::MoveBy::create(1, {-100, 50});
         },
         position,
         {10, 20},
         {-40, 45},
         {-90, 70}},
        {"ScaleTo uniform",
         [](eng::Node* n) { n->setScale(2); },
         [] { return eng::ScaleTo::create(1, 1); },
         scale,
         {2, 2},
         {1.5f, 1.5f},
         {1, 1}},
        {"ScaleTo x and y",
         [](eng::Node*) {},
         [] { return eng::ScaleTo::create(1, 1.1f, 0.8f); },
         scale,
         {1, 1},
         {1.05f, 0.9f},
         {1.1f, 0.8f}},
        {"RotateTo the short way",
         [](eng::Node* n) { n->setRotation(350); },
         [] { return eng::RotateTo::create(1, 10); },
         rotation,
         {-10},
         {0},
         {10}},
        {"RotateTo",
         [](eng::Node*) {},
         [] { return eng::RotateTo::create(1, 90); },
         rotation,
         {0},
         {45},
         {90}},
        {"RotateBy",
         [](eng::Node* n) { n->setRotation(30); },
         [] { return eng::RotateBy::create(1, 360); },
         rotation,
         {30},
         {210},
         {390}},
        {"FadeIn",
         [](eng::Node*) {},
         [] { return eng::FadeIn::create(1); },
         opacity,
         {0},
         {127},
         {255}},
        {"FadeOut",
         [](eng::Node*) {},
         [] { return eng::FadeOut::create(1); },
         opacity,
         {255},
         {127},
         {0}},
        {"FadeTo",
         [](eng::Node* n) { n->setOpacity(200); },
         [] { return eng::FadeTo::create(1, 100); },
         opacity,
         {200},
         {150},
         {100}},
        {"TintTo",
         [](eng::Node*) {},
         [] { return eng::TintTo::create(1, 55, 155, 0); },
         color,
         {255, 255, 255},
         {155, 205, 127},
         {55, 155, 0}},
        {"BezierTo", placeAt,
         [] {
             // The end point comes first, then the two control points, unlike the order along the
             // curve in bezierAt.
             return eng::BezierTo::create(1, eng::BezierConfig{{210, 20}, {10, 220}, {210, 220}});
         },
         position, bezierAt(0), bezierAt(0.5f), bezierAt(1)},
        {"DelayTime",
         placeAt,
         [] { return eng::DelayTime::create(1); },
         position,
         {10, 20},
         {10, 20},
         {10, 20}},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node per row keeps one case's position, scale or colour out of the next.
        auto* target = eng::Node::create();
        scene()->addChild(target);
        c.setUp(target);
        target->runAction(c.make());
        // The frame at time 0: it shows the start value, which for FadeIn is 0 although the node
        // was opaque until then.
        stepFrame();
        const Values start = c.probe(target);
        stepFrames(30);
        const Values half = c.probe(target);
        EXPECT_EQ(target->getNumberOfRunningActions(), 1u);
        // Now 60 frames have run, which is 59/60 s of action time, so the action must still be
        // counted.
        stepFrames(29);
        EXPECT_EQ(target->getNumberOfRunningActions(), 1u) << "one frame before the end";
        // Frame 61 reaches the full second: the end value is applied and the action is dropped in
        // the same frame.
        stepFrame();
        const Values end = c.probe(target);
        EXPECT_EQ(target->getNumberOfRunningActions(), 0u);
        for (size_t i = 0; i < c.atStart.size(); ++i) {
            EXPECT_NEAR(start[i], c.atStart[i], 1e-3) << "start " << i;
            EXPECT_NEAR(half[i], c.atHalf[i], 1e-3) << "half " << i;
            EXPECT_NEAR(end[i], c.atEnd[i], 1e-3) << "end " << i;
        }
    }
}

TEST_F(ActionTest, InstantsApplyOnTheirFirstStep) {
    const struct {
        const char* name;
        std::function<eng::Action*()> make;
        std::function<Values(eng::Node*)> probe;
        Values expected;
    } cases[] = {
        {"Place",
         [] {
             return eng::Place::create({5, 6});
         },
         position,
         {5, 6}},
        {"Hide", [] { return eng::Hide::create(); }, visible, {0}},
        {"Show", [] { return eng::Show::create(); }, visible, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* target = eng::Node::create();
        scene()->addChild(target);
        // Only the Show case starts hidden; each case needs a starting state that differs from its
        // expected result, or the check before the first frame would fail.
        target->setVisible(std::string(c.name) != "Show");
        target->runAction(c.make());
        EXPECT_NE(c.probe(target), c.expected) << "nothing before the first frame";
        stepFrame();
        EXPECT_EQ(c.probe(target), c.expected);
        EXPECT_EQ(target->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, EasingsFollowTheirFormulasAtElevenPoints) {
    const double o = 1.70158;
    const double halfPi = std::acos(-1.0) / 2;
    // A stand-alone action to wrap: ease() is called directly and no frame is stepped, so its
    // duration plays no part.
    auto* inner = eng::DelayTime::create(1);
    const struct {
        const char* name;
        eng::ActionEase* ease;
        std::function<double(double)> formula;
    } cases[] = {
        {"EaseSineIn", eng::EaseSineIn::create(inner),
         [&](double t) { return 1 - std::cos(t * halfPi); }},
        {"EaseSineOut", eng::EaseSineOut::create(inner),
         [&](double t) { return std::sin(t * halfPi); }},
        {"EaseBackIn", eng::EaseBackIn::create(inner),
         [&](double t) { return t * t * ((o + 1) * t - o); }},
        {"EaseBackOut", eng::EaseBackOut::create(inner),
         [&](double t) {
             const double u = t - 1;
             return u * u * ((o + 1) * u + o) + 1;
         }},
    };
    for (const auto& c : cases) {
        for (int i = 0; i <= 10; ++i) {
            const double t = i / 10.0;
            // The engine works in float and the formulas in double, hence a tolerance and not
            // equality.
            EXPECT_NEAR(c.ease->ease(static_cast<float>(t)), c.formula(t), 1e-6)
                << c.name << " at " << t;
        }
    }
}

TEST_F(ActionTest, EasingReshapesTheTimeOfTheActionItWraps) {
    node->runAction(eng::EaseBackOut::create(eng::MoveBy::create(1, {100, 0})));
    // After 31 frames the inner move gets the eased time and not 0.5. With u = -0.5 the formula
    // gives 0.25 * 0.35079 + 1, about 1.0877, so x is near 108.77, past the final 100.
    stepFrames(31);
    const double u = 0.5 - 1;
    EXPECT_NEAR(node->getPositionX(), 100 * (u * u * (2.70158 * u + 1.70158) + 1), 1e-3);
    stepFrames(30);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-4);
}

TEST_F(ActionTest, SequenceOfInstantsCompletesInOneTick) {
    std::vector<std::string> calls;
    node->runAction(eng::Sequence::create({
        eng::CallFunc::create([&] { calls.push_back("first"); }),
        eng::Place::create({3, 4}),
        eng::CallFuncN::create([&](eng::Node* n) {
            // Seeing x = 3 here proves that Place had already taken effect between the two calls,
            // within the same frame.
            calls.push_back(n == node && n->getPositionX() == 3 ? "second, placed" : "second");
        }),
        eng::Hide::create(),
    }));
    stepFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second, placed"}));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, DelayThenCallRunsOnFrameNineteen) {
    int calledOn = 0;
    // Declared outside the loop so that the callback can read the current frame number by
    // reference.
    int frame = 0;
    node->runAction(eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(0.3f), eng::CallFunc::create([&] { calledOn = frame; })));
    for (frame = 1; frame <= 25; ++frame) {
        stepFrame();
    }
    // Frame 1 applies time 0 and 0.3 s takes 18 more steps. The loop runs on to 25, so a second
    // call would overwrite the value and be noticed.
    EXPECT_EQ(calledOn, 19);
}

TEST_F(ActionTest, InstantInASequenceRunsInTheTickThatEndsTheStepBeforeIt) {
    int frame = 0;
    int calledOn = 0;
    eng::Point positionWhenCalled;
    node->runAction(
        eng::Sequence::create({eng::MoveBy::create(0.5f, {100, 0}), eng::CallFunc::create([&] {
                                   calledOn = frame;
                                   // Captured inside the callback to show that the move has
                                   // reached its end value before the next step of the sequence
                                   // runs.
                                   positionWhenCalled = node->getPosition();
                               }),
                               eng::MoveBy::create(0.5f, {0, 100})}));
    for (frame = 1; frame <= 46; ++frame) {
        stepFrame();
    }
    // The first move lasts 30 steps after frame 1. By frame 46, 45 steps or 0.75 s have passed, so
    // the second move has used 0.25 of its 0.5 s and y is 50.
    EXPECT_EQ(calledOn, 31);
    EXPECT_NEAR(positionWhenCalled.x, 100, 1e-3);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3) << "the second move is half way at 0.75 s";
}

TEST_F(ActionTest, ZeroDurationFadeToCompletesOnItsFirstStep) {
    node->runAction(eng::FadeTo::create(0, 40));
    // A zero duration has no separate start frame: the first frame goes straight to the end value
    // and finishes the action.
    stepFrame();
    EXPECT_EQ(node->getOpacity(), 40);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatForeverRotateByGivesHalfATurnAfterOneSecond) {
    node->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.5f, 90)));
    stepFrame();
    stepSeconds(1);
    // One second holds two loops of 90 degrees. At 180 degrees per second a frame is 3 degrees, so
    // the tolerance allows the result to be one frame off.
    EXPECT_NEAR(node->getRotation(), 180, 3.0) << "one frame is 3 degrees";
    stepSeconds(1);
    EXPECT_NEAR(node->getRotation(), 360, 3.0) << "no drift from loop to loop";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, SpawnRunsTogetherAndRepeatRunsInARow) {
    node->runAction(eng::Spawn::createWithTwoActions(eng::MoveBy::create(1, {60, 0}),
                                                     eng::FadeTo::create(0.5f, 0)));
    // At 0.5 s the fade has finished while the move is half way; the spawn itself lasts as long as
    // its longer part.
    stepFrames(31);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(node->getOpacity(), 0);
    stepFrames(30);
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    int calls = 0;
    node->runAction(eng::Repeat::create(eng::CallFunc::create([&] { ++calls; }), 3));
    stepFrame();
    EXPECT_EQ(calls, 3) << "instants repeated in one tick";

    node->setPosition(0, 0);
    node->runAction(eng::Repeat::create(eng::MoveBy::create(0.5f, {10, 0}), 3));
    stepFrame();
    stepSeconds(1.25);
    // 1.25 s is two and a half runs of 0.5 s, so x is 2.5 * 10. Each repeat starts from where the
    // previous one ended.
    EXPECT_NEAR(node->getPositionX(), 25, 1e-3);
    stepSeconds(0.25);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, TagsFindAndStopOneAction) {
    const int tags[] = {101, 1870, 19123, 64099};
    for (int tag : tags) {
        eng::Action* action = eng::DelayTime::create(10);
        action->setTag(tag);
        node->runAction(action);
    }
    ASSERT_NE(node->getActionByTag(19123), nullptr);
    EXPECT_EQ(node->getActionByTag(19123)->getTag(), 19123);
    // A tag that no action carries gives null.
    EXPECT_EQ(node->getActionByTag(5), nullptr);
    node->stopActionByTag(19123);
    // No frame is stepped after the stop, so this checks that the removal is visible at once.
    EXPECT_EQ(node->getActionByTag(19123), nullptr);
    EXPECT_NE(node->getActionByTag(101), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
}

TEST_F(ActionTest, ActionsPauseOnExitAndResumeOnEnter) {
    node->runAction(eng::MoveBy::create(1, {60, 0}));
    stepFrames(11);
    // Leaving the scene drops the reference that keeps the node alive; this one bridges the gap
    // until it is added again.
    node->retain();
    // Passing false keeps the actions, which then pause with the node instead of being removed.
    node->removeFromParentAndCleanup(false);
    stepFrames(30);
    // 11 frames are 10 steps of 1/60 s at 60 units per second, giving x = 10; the 30 frames
    // outside the scene add nothing.
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    scene()->addChild(node);
    node->release();
    stepFrames(10);
    // Ten frames move the node by a full 10, so resuming goes on from the old time without a new
    // frame at time 0.
    EXPECT_NEAR(node->getPositionX(), 20, 1e-3);
}

TEST_F(ActionTest, ActionRunOnANodeNotYetRunningWaitsForItsEntry) {
    auto* loose = eng::Node::create();
    loose->runAction(eng::MoveBy::create(1, {60, 0}));
    stepFrames(10);
    EXPECT_EQ(loose->getPositionX(), 0);
    scene()->addChild(loose);
    // The action has not started yet, so its frame at time 0 comes only now; 11 frames are needed
    // to move 10 units.
    stepFrames(11);
    EXPECT_NEAR(loose->getPositionX(), 10, 1e-3);
}

TEST_F(ActionTest, CleanupStopsARemovedNodesDelayedWork) {
    bool called = false;
    bool timerRan = false;
    node->runAction(eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(0.1f), eng::CallFunc::create([&] { called = true; })));
    node->scheduleOnce([&](float) { timerRan = true; }, "later", 0.1f);
    // Only 2/60 s of action time has passed, so both the action and the timer are still waiting
    // when the node is removed.
    stepFrames(3);
    node->removeFromParent();
    // Long enough for both 0.1 s waits to have ended had the work survived. The node is not used
    // after its removal, since nothing here retains it.
    stepFrames(20);
    EXPECT_FALSE(called);
    EXPECT_FALSE(timerRan);
}

TEST_F(ActionTest, RemoveSelfStopsTheRestOfItsSequence) {
    bool called = false;
    // A weak reference does not keep the node alive, so it can show whether the action or its
    // manager still does.
    eng::WeakRef<eng::Node> weak(node);
    node->runAction(eng::Sequence::create({eng::DelayTime::create(0.1f), eng::RemoveSelf::create(),
                                           eng::CallFunc::create([&] { called = true; }),
                                           eng::DelayTime::create(1)}));
    // The delay ends on frame 7 and the node removes itself in that frame; the three further
    // frames would expose a call that came late.
    stepFrames(10);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
    EXPECT_FALSE(called);
    EXPECT_FALSE(weak) << "nothing keeps the removed node alive";
}

TEST_F(ActionTest, StoppingAllActionsFromInsideAnActionIsSafe) {
    int later = 0;
    // Added first, so it takes its turn first and removes both itself, while it is running, and
    // the action that follows.
    node->runAction(eng::CallFunc::create([&] { node->stopAllActions(); }));
    node->runAction(eng::CallFunc::create([&] { ++later; }));
    stepFrame();
    EXPECT_EQ(later, 0) << "stopped before its turn in the same frame";
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionAddedWhileActionsStepWaitsForTheNextFrame) {
    std::vector<int> frames;
    int frame = 1;
    // The outer callback adds the inner action while actions are being stepped; the recorded frame
    // number tells whether it ran in frame 1 or 2.
    node->runAction(eng::CallFunc::create(
        [&] { node->runAction(eng::CallFunc::create([&] { frames.push_back(frame); })); }));
    stepFrame();
    EXPECT_TRUE(frames.empty());
    frame = 2;
    stepFrame();
    EXPECT_EQ(frames, (std::vector<int>{2}));
}

// Chooses its duration when it starts, as a random delay does.
class LateDelay : public eng::DelayTime {
public:
    static LateDelay* create() { return eng::create<LateDelay>(0.1f); }
    void startWithTarget(eng::Node* target) override {
        // Set before the base class starts, so that the start already sees the new duration.
        setDuration(0.5f);
        DelayTime::startWithTarget(target);
    }
};

TEST_F(ActionTest, DelaySubclassThatSetsItsDurationOnStartIsHonoured) {
    int frame = 0;
    int calledOn = 0;
    node->runAction(eng::Sequence::create({eng::MoveBy::create(0.1f, {1, 0}), LateDelay::create(),
                                           eng::CallFunc::create([&] { calledOn = frame; })}));
    for (frame = 1; frame <= 45; ++frame) {
        stepFrame();
    }
    // With the 0.1 s given at creation the call would come on frame 13, so 37 shows that the
    // sequence uses the duration set on start.
    EXPECT_EQ(calledOn, 37) << "0.1 s move ends on frame 7, then 30 frames of delay";
}

TEST_F(ActionTest, CloneRunsIndependentlyOnAnotherNode) {
    int calls = 0;
    auto* original = eng::Sequence::createWithTwoActions(eng::MoveBy::create(0.5f, {10, 0}),
                                                         eng::CallFunc::create([&] { ++calls; }));
    auto* other = eng::Node::create();
    scene()->addChild(other);
    node->runAction(original);
    stepFrames(16);
    // Cloned while the original is half way; the clone must still begin at its own time 0. Its
    // callback holds a reference to the same counter.
    other->runAction(original->clone());
    stepFrames(16);
    // The original has now had 32 frames and is done, while the clone has had 16, which is 0.25 s,
    // and stands at half its distance.
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    EXPECT_NEAR(other->getPositionX(), 5, 1e-3);
    EXPECT_EQ(calls, 1);
    // 31 frames for the clone: its move ends and its callback makes the second call.
    stepFrames(15);
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionTest, OpacityAndColourActionsReachCascadingChildren) {
    auto* child = eng::Node::create();
    node->addChild(child);
    // Both flags are set after the child is added, so the child must pick up later changes through
    // the cascade and not at insertion.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    node->runAction(eng::Spawn::createWithTwoActions(eng::FadeTo::create(0, 51),
                                                     eng::TintTo::create(0, 255, 0, 0)));
    stepFrame();
    // The child's own opacity stays at 255; only the displayed value takes the parent's, as 255 *
    // 51 / 255 = 51.
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
    EXPECT_EQ(child->getDisplayedColor(), (eng::Color3B{255, 0, 0}));
}

} // namespace
