/*
 * Plays two- and three-finger touches on a single toolkit node and checks how its scale, rotation,
 * anchor, position and callbacks respond. A gesture begins once two fingers are down, and the
 * first move after that only records where the fingers are. A test that expects a change therefore
 * moves the second finger at least twice. The id of the moving touch is static, so the fixture
 * clears it before each test.
 */
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/tests/tz_base_test_carrier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A 600 x 900 node centred in the 768 x 1024 window; the first finger (id 0) goes down at
// (384, 100) and the second (id 1) elsewhere on the window.
class TZBaseGesture : public hltest::SceneTest {
protected:
    TZBaseGesture() {
        TZBase::globalMovingTouchId = -1;
        m_node = TestCarrier::create(600, 900);
        m_node->setPosition(384, 512);
        m_node->moveAble = true;
        m_node->zoomAble = true;
        m_node->setOnZoomRotationBegin([this](eng::Node*, const eng::Point&, const eng::Point&) {
            events.push_back("begin");
        });
        m_node->setOnZoomRotation(
            [this](eng::Node*, const eng::Point&, const eng::Point&) { events.push_back("step"); });
        m_node->setOnZoomRotationEnded(
            [this](eng::Node*, const eng::Point&, const eng::Point&) { events.push_back("end"); });
    }

    float visibleWidth() const { return director()->getVisibleSize().width; }

    // Kept apart from the constructor so that a test can set the node's flags before the node
    // joins the scene.
    void enter() { scene()->addChild(m_node); }

    TestCarrier* m_node = nullptr;
    std::vector<std::string> events;
};

TEST_F(TZBaseGesture, FirstStepOnlyRecordsWhileTheEventFires) {
    enter();
    touchBegin(0, 384, 100);
    touchBegin(1, 384, 150);
    EXPECT_TRUE(m_node->isMultiTouching());
    EXPECT_FALSE(m_node->isMaybeClick());
    // The distance between the fingers jumps from 50 to 600, yet the scale stays at 1, because
    // this move is the one that only records.
    touchMove(1, 384, 700);
    EXPECT_FLOAT_EQ(m_node->getScaleX(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "step"}));
    touchEnd(1, 384, 700);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "step", "end"}));
    EXPECT_FALSE(m_node->isMultiTouching());
    touchEnd(0, 384, 100);
}

TEST_F(TZBaseGesture, PinchTable) {
    struct Case {
        const char* name;
        float startScaleX, startScaleY;
        float zoomMax;
        float firstY, secondY; // second finger's y at the first and the second step
        float expectedX, expectedY;
    };
    const float w = visibleWidth();
    // The scale changes by 2.5 for each visible width W of spread. W / 10 gives 1 + 0.25 = 1.25,
    // and W gives 3.5, which a maximum of 2 cuts to 2. Closing by W / 2 would give 1 - 1.25 =
    // -0.25, but the size stops at 0.5 and keeps the sign it started with on each axis.
    const std::vector<Case> cases = {
        {"spread of W, maximum 10", 1, 1, 10, 150, 150 + w, 3.5f, 3.5f},
        {"spread of W, default maximum", 1, 1, 2, 150, 150 + w, 2, 2},
        {"closing by W/2 keeps the sign", 1, 1, 2, 900, 900 - w / 2, 0.5f, 0.5f},
        {"mirrored stays mirrored", -1, 1, 2, 900, 900 - w / 2, -0.5f, 0.5f},
        {"small spread", 1, 1, 2, 500, 500 + w / 10, 1.25f, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_node->setScaleX(c.startScaleX);
        m_node->setScaleY(c.startScaleY);
        m_node->zoomScaleMax = c.zoomMax;
        enter();
        touchBegin(0, 384, 100);
        // Lands 50 short of firstY, so that the move to firstY is the recording step. The spread
        // is counted from there and not from the landing point.
        touchBegin(1, 384, c.firstY - 50);
        touchMove(1, 384, c.firstY);
        touchMove(1, 384, c.secondY);
        EXPECT_NEAR(m_node->getScaleX(), c.expectedX, 1e-4);
        EXPECT_NEAR(m_node->getScaleY(), c.expectedY, 1e-4);
        touchEnd(1, 384, c.secondY);
        touchEnd(0, 384, 100);
        // Taken out without cleanup, since the next row uses the same node again.
        m_node->removeFromParentAndCleanup(false);
    }
}

TEST_F(TZBaseGesture, TwistTable) {
    struct Case {
        const char* name;
        float startRotation;
        float firstDegrees, secondDegrees; // direction from the first finger to the second
        float expected;
    };
    // The directions grow counter-clockwise and the node's rotation clockwise, so the result is
    // start - (second - first), wrapped to a full turn. 350 - (70 - 90) = 370 becomes 10, and 0 -
    // (10 - 0) = -10 becomes 350.
    const std::vector<Case> cases = {
        {"350 turned 20 further clockwise wraps to 10", 350, 90, 70, 10},
        {"level, then 10 counter-clockwise", 0, 0, 10, 350},
        {"level, then 10 clockwise", 30, 0, -10, 40},
        {"no turn", 45, 60, 60, 45},
    };
    m_node->zoomAble = false;
    m_node->rotateAble = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_node->setRotation(c.startRotation);
        enter();
        const eng::Point first(384, 300);
        // Gives the point 100 away from the first finger in a direction in degrees, so that only
        // the angle differs between the steps.
        auto at = [&](float degrees) {
            float radians = degrees / 57.29578f;
            return eng::Point(first.x + 100 * std::cos(radians), first.y + 100 * std::sin(radians));
        };
        touchBegin(0, first.x, first.y);
        eng::Point p = at(c.firstDegrees);
        // Lands 5 to the side, which makes the move to p a real one that can serve as the
        // recording step.
        touchBegin(1, p.x + 5, p.y);
        touchMove(1, p.x, p.y);
        EXPECT_FLOAT_EQ(m_node->getRotation(), c.startRotation) << "the first step only records";
        p = at(c.secondDegrees);
        touchMove(1, p.x, p.y);
        EXPECT_NEAR(m_node->getRotation(), c.expected, 0.05);
        touchEnd(1, p.x, p.y);
        touchEnd(0, first.x, first.y);
        m_node->removeFromParentAndCleanup(false);
    }
}

TEST_F(TZBaseGesture, ThirdFingerChangesNothing) {
    m_node->rotateAble = true;
    enter();
    touchBegin(0, 384, 100);
    touchBegin(1, 384, 300);
    touchMove(1, 384, 310);
    const std::vector<std::string> before = events;
    const float scale = m_node->getScaleX();
    // The gesture already has its two fingers, so a third can go down, move and lift without an
    // event or a change to the node.
    touchBegin(2, 600, 600);
    touchMove(2, 700, 900);
    touchEnd(2, 700, 900);
    EXPECT_EQ(events, before);
    EXPECT_FLOAT_EQ(m_node->getScaleX(), scale);
    EXPECT_FLOAT_EQ(m_node->getRotation(), 0);
    EXPECT_TRUE(m_node->isMultiTouching());
    touchMove(1, 384, 400);
    EXPECT_GT(m_node->getScaleX(), scale) << "the second finger still pinches";
    touchEnd(1, 384, 400);
    touchEnd(0, 384, 100);
}

TEST_F(TZBaseGesture, NodeWithoutGesturesIgnoresTheSecondFinger) {
    // rotateAble keeps its default, so with zooming off as well the node takes no part in
    // two-finger gestures.
    m_node->zoomAble = false;
    m_node->clickAble = true;
    int clicks = 0;
    m_node->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    enter();
    touchBegin(0, 384, 100);
    touchBegin(1, 384, 300);
    touchMove(1, 384, 700);
    EXPECT_FALSE(m_node->isMultiTouching());
    EXPECT_FLOAT_EQ(m_node->getScaleX(), 1);
    touchMove(0, 394, 100);
    EXPECT_EQ(m_node->getPosition(), eng::Point(394, 512)) << "the first finger still drags";
    touchEnd(1, 384, 700);
    touchEnd(0, 394, 100);
    // The finger moved by 10, within the default click tolerance of 15, so the touch drags the
    // node and still ends as a click.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(TZBaseGesture, AnchorBetweenFingersKeepsTheNodeInPlace) {
    m_node->anchorBetweenFingers = true;
    enter();
    // Moving the anchor would shift the node unless its position is corrected by the same amount,
    // so the corner is noted here and compared after the second finger lands.
    const eng::Point corner = m_node->convertToWorldSpace(eng::Point());
    touchBegin(0, 300, 200);
    touchBegin(1, 500, 400);
    const eng::Point mid(400, 300);
    EXPECT_TRUE(m_node->convertToWorldSpace(eng::Point()).fuzzyEquals(corner, 1e-3f));
    EXPECT_TRUE(
        m_node->convertToWorldSpace(m_node->getAnchorPointInPoints()).fuzzyEquals(mid, 1e-3f));
    // Moves to the point where the finger already is; it serves only as the recording step.
    touchMove(1, 500, 400);
    touchMove(1, 600, 500);
    EXPECT_GT(m_node->getScaleX(), 1);
    EXPECT_TRUE(
        m_node->convertToWorldSpace(m_node->getAnchorPointInPoints()).fuzzyEquals(mid, 1e-3f))
        << "scales about the midpoint";
    touchEnd(1, 600, 500);
    touchEnd(0, 300, 200);
}

TEST_F(TZBaseGesture, MoveWhileZoomingDragsByTheMidpoint) {
    m_node->zoomAble = false;
    m_node->rotateAble = true;
    m_node->moveWhileZooming = true;
    m_node->clickAble = true;
    int clicks = 0;
    m_node->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    enter();
    touchBegin(0, 300, 500);
    touchBegin(1, 400, 500); // midpoint (350, 500)
    touchMove(1, 410, 500);  // first step: records only
    EXPECT_EQ(m_node->getPosition(), eng::Point(384, 512));
    touchMove(1, 450, 500); // midpoint (375, 500): 25 from the gesture's start
    EXPECT_EQ(m_node->getPosition(), eng::Point(409, 512));
    // The drag is counted from the first midpoint and not from the last step: 385 - 350 = 35, and
    // 384 + 35 = 419.
    touchMove(1, 470, 500); // midpoint (385, 500)
    EXPECT_EQ(m_node->getPosition(), eng::Point(419, 512));
    touchEnd(1, 470, 500);
    touchMove(0, 280, 480);
    EXPECT_EQ(m_node->getPosition(), eng::Point(419, 512)) << "the remaining finger does not drag";
    touchEnd(0, 280, 480);
    EXPECT_EQ(clicks, 0);
}

TEST_F(TZBaseGesture, WithoutMoveWhileZoomingTheRemainingFingerDrags) {
    m_node->clickAble = true;
    int clicks = 0;
    m_node->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    enter();
    touchBegin(0, 300, 500);
    touchBegin(1, 400, 500);
    touchMove(1, 410, 500);
    touchMove(1, 450, 500);
    EXPECT_EQ(m_node->getPosition(), eng::Point(384, 512));
    touchEnd(1, 450, 500);
    // The first finger drags from where it went down: 302 - 300 = 2 and 501 - 500 = 1 take the
    // node from (384, 512) to (386, 513).
    touchMove(0, 302, 501);
    EXPECT_EQ(m_node->getPosition(), eng::Point(386, 513)) << "even within the click tolerance";
    touchEnd(0, 302, 501);
    // The finger moved less than the tolerance, but a touch that was part of a gesture no longer
    // counts as a click.
    EXPECT_EQ(clicks, 0);
}

TEST_F(TZBaseGesture, SecondFingerThatStaysDownMeetsANewFirstFinger) {
    enter();
    touchBegin(0, 384, 100);
    touchBegin(1, 384, 300);
    // Lifting the first finger ends the gesture. The second one stays down and begins a new
    // gesture with the next first finger.
    touchEnd(0, 384, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(m_node->isMultiTouching());
    touchBegin(0, 384, 150);
    EXPECT_TRUE(m_node->isMultiTouching());
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end", "begin"}));
    touchMove(1, 384, 350);
    // The new gesture records at 350, so a tenth of the visible width gives 1 + 0.25 with nothing
    // carried over from the first.
    touchMove(1, 384, 350 + visibleWidth() / 10);
    EXPECT_NEAR(m_node->getScaleX(), 1.25f, 1e-4);
    touchEnd(1, 384, 350);
    touchEnd(0, 384, 150);
}

TEST_F(TZBaseGesture, LeavingTheSceneClearsTheGesture) {
    enter();
    touchBegin(0, 384, 100);
    touchBegin(1, 384, 300);
    touchMove(1, 384, 310);
    // Keeps the node alive for the checks after it has left the scene.
    m_node->retain();
    m_node->removeFromParentAndCleanup(false);
    EXPECT_FALSE(m_node->isMultiTouching());
    EXPECT_EQ(TZBase::globalMovingTouchId, -1);
    // The fingers are still down and lift only now, when the node has already dropped the gesture.
    touchEnd(1, 384, 310);
    touchEnd(0, 384, 100);
    m_node->release();
}

} // namespace
