/*
 * Checks angle and rectangle arithmetic, conversion between design and screen coordinates, anchor
 * changes, world bounding boxes, visibility, click debouncing and lists of heap-allocated points.
 * The pure arithmetic runs without a scene, while the other groups, apart from the point lists,
 * share a fixture that supplies the scene, view and clock. Anchor tests record a node's four world
 * corners, change the anchor and require the corners to stay in place. Click times outlive a
 * single test, so those tests reset their keys before relying on them.
 */
#include "app/utils/tz_utils.h"

#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/node.h"
#include "engine/scene/null_view.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace {

// A float, so the expected angles below are rounded to float precision and are mostly compared
// with a small tolerance.
constexpr float kPi = TZUtils::kPi;

TEST(TZUtilsAngles, TwoPointRadianNormalCoversTheQuadrantsAndAxes) {
    struct Case {
        eng::Point a;
        float expected;
    };
    // Angles run counter-clockwise from the positive x axis and stay non-negative: straight down
    // is 3 * pi / 2, not -pi / 2. Two equal points have no direction, and the result for them is
    // fixed at pi.
    const Case cases[] = {
        {{1, 0}, 0},    {{1, -1}, 7 * kPi / 4}, {{0, -1}, 3 * kPi / 2}, {{-1, -1}, 5 * kPi / 4},
        {{-1, 0}, kPi}, {{-1, 1}, 3 * kPi / 4}, {{0, 1}, kPi / 2},      {{1, 1}, kPi / 4},
        {{0, 0}, kPi},
    };
    const eng::Point origin(0, 0);
    for (const Case& c : cases) {
        EXPECT_NEAR(TZUtils::twoPointRadianNormal(c.a, origin), c.expected, 1e-6)
            << c.a.x << "," << c.a.y;
        // The pointer overload must agree with the reference overload on each row.
        EXPECT_NEAR(TZUtils::twoPointRadianNormal(&c.a, &origin), c.expected, 1e-6);
    }
    // Measured from b, not from the origin.
    EXPECT_NEAR(TZUtils::twoPointRadianNormal(eng::Point(5, 4), eng::Point(5, 5)), 3 * kPi / 2,
                1e-6);
}

TEST(TZUtilsAngles, TwoPointRadianIsTheSlopeAngle) {
    // Equal heights give 0 even though the first point lies to the right. Identical points also
    // give 0, and a vertical line gives pi / 2, so neither case lets a division by zero through.
    EXPECT_EQ(TZUtils::twoPointRadian(eng::Point(3, 2), eng::Point(1, 2)), 0);
    EXPECT_EQ(TZUtils::twoPointRadian(eng::Point(1, 1), eng::Point(1, 1)), 0);
    EXPECT_EQ(TZUtils::twoPointRadian(eng::Point(1, 5), eng::Point(1, 2)), 1.5707964f);
    // The slope is -1, so the result is -pi / 4. The direction from the second point to the first
    // would be 3 * pi / 4; this function does not tell opposite directions apart.
    EXPECT_NEAR(TZUtils::twoPointRadian(eng::Point(-1, 1), eng::Point(0, 0)), -kPi / 4, 1e-6);
    EXPECT_FLOAT_EQ(TZUtils::radianToDegree(kPi), 180.0f);
    EXPECT_FLOAT_EQ(TZUtils::degreeToRadian(90), 1.5707964f);
}

TEST(TZUtilsAngles, SubDegreeFoldsIntoHalfATurn) {
    // A plain difference above 180 is taken the other way round: 350 - 10 = 340 becomes 360 - 340
    // = 20. Exactly 180 stays 180, and swapping the arguments changes nothing.
    const std::array<float, 3> cases[] = {
        {10, 350, 20}, {350, 10, 20}, {10, 20, 10}, {20, 10, 10}, {0, 180, 180}, {200, 10, 170},
    };
    for (const auto& [a, b, expected] : cases) {
        EXPECT_FLOAT_EQ(TZUtils::subDegree(a, b), expected) << a << " " << b;
    }
}

TEST(TZUtilsRects, InvertZoomAndAdd) {
    eng::Rect rect(0, 10, 100, 20);
    // The rectangle is mirrored within a height of 100, so its size counts too: 100 - 10 - 20 =
    // 70. The x case below works alike: 100 - 10 - 30 = 60.
    TZUtils::rectInvertY(rect, 100);
    EXPECT_EQ(rect, eng::Rect(0, 70, 100, 20));
    rect = eng::Rect(10, 0, 30, 5);
    TZUtils::rectInvertX(rect, 100);
    EXPECT_EQ(rect, eng::Rect(60, 0, 30, 5));

    rect = eng::Rect(0, 0, 100, 50);
    // Zooming keeps the centre (50, 25). The width doubles to 200, so the left edge moves to 50 -
    // 100 = -50, and the bottom edge to 25 - 50 = -25.
    TZUtils::zoomRect(rect, 2);
    EXPECT_EQ(rect, eng::Rect(-50, -25, 200, 100));

    rect = eng::Rect(0, 0, 10, 10);
    // A point inside leaves the rectangle alone. The next one lies outside on two sides: the left
    // edge moves to -5 while the right stays at 10, giving width 15, and the height grows to 20.
    TZUtils::rectAdd(rect, 5, 5);
    EXPECT_EQ(rect, eng::Rect(0, 0, 10, 10));
    TZUtils::rectAdd(rect, eng::Point(-5, 20));
    EXPECT_EQ(rect, eng::Rect(-5, 0, 15, 20));
}

// Supplies nodes whose transforms are awkward on purpose, together with the corner comparison that
// the anchor tests rely on.
class TZUtilsGeometry : public hltest::SceneTest {
protected:
    // A node under `parent` with every transform property set.
    eng::Node* addTransformedNode(eng::Node* parent) {
        // The anchor is off centre and the two scales differ, so mixing up axes or leaving out one
        // factor would visibly move the corners.
        eng::Node* node = eng::Node::create();
        node->setContentSize(eng::Size(80, 40));
        node->setAnchorPoint(eng::Point(0.25f, 0.5f));
        node->setPosition(30, -10);
        node->setRotation(35);
        node->setScale(1.5f, 0.75f);
        parent->addChild(node);
        return node;
    }

    // The parent is rotated and scaled as well, so its space differs from world space and a
    // calculation that confuses the two cannot pass.
    eng::Node* addRotatedParent() {
        eng::Node* parent = eng::Node::create();
        parent->setContentSize(eng::Size(200, 100));
        parent->setAnchorPoint(eng::Point(0.5f, 0.5f));
        parent->setPosition(300, 400);
        parent->setRotation(-50);
        parent->setScale(1.2f);
        scene()->addChild(parent);
        return parent;
    }

    // The corners are fixed points of the node's own space, listed as origin, far x, far y and
    // both. They move in the world only if the node's overall transform changes.
    static std::array<eng::Point, 4> worldCorners(const eng::Node* node) {
        const eng::Size& size = node->getContentSize();
        return {node->convertToWorldSpace(eng::Point(0, 0)),
                node->convertToWorldSpace(eng::Point(size.width, 0)),
                node->convertToWorldSpace(eng::Point(0, size.height)),
                node->convertToWorldSpace(eng::Point(size.width, size.height))};
    }

    // The tolerance absorbs float rounding from converting through rotated and scaled spaces.
    static void expectSameCorners(const std::array<eng::Point, 4>& before,
                                  const std::array<eng::Point, 4>& after) {
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(after[i].x, before[i].x, 1e-3) << "corner " << i;
            EXPECT_NEAR(after[i].y, before[i].y, 1e-3) << "corner " << i;
        }
    }
};

TEST_F(TZUtilsGeometry, DesignToRuntimeFollowsTheViewScaleAndViewport) {
    // NO_BORDER of 768 x 1024 in 1092 x 1536: scale 1.5, viewport x -30.
    useFrame(1092, 1536);
    // The expected numbers below depend on this scale and offset, so the test stops here if the
    // view is set up differently. Filling the height gives a width of 768 * 1.5 = 1152, and (1092
    // - 1152) / 2 = -30.
    ASSERT_FLOAT_EQ(view()->getScaleX(), 1.5f);
    ASSERT_FLOAT_EQ(view()->getViewPortRect().origin.x, -30);
    // 100 scales to 150. Alignment 2 adds the viewport offset twice, 150 - 60 = 90; alignment 1
    // leaves it out; alignment 0 adds it once, 150 - 30 = 120.
    EXPECT_EQ(TZUtils::design2RuntimeX(100, 2), 90);
    EXPECT_EQ(TZUtils::design2RuntimeX(100, 1), 150);
    EXPECT_EQ(TZUtils::design2RuntimeX(100, 0), 120);
    EXPECT_EQ(TZUtils::design2RuntimeY(100, 2), 150);
    EXPECT_EQ(TZUtils::design2RuntimeW(101), 151);
    EXPECT_FLOAT_EQ(TZUtils::runtime2DesignW(150), 100);

    // 1080 x 1920: scale 1.875, viewport (-180, 0); results are truncated towards zero.
    useFrame(1080, 1920);
    struct Case {
        float value;
        TZAlignment alignment;
        int x, y;
    };
    // 100 scales to 187.5 before the offset. The end alignment gives 187.5 - 360 = -172.5, cut to
    // -172 where rounding down would give -173. The value 7 is no named alignment and gets the
    // single offset of the design case. The y results do not vary because the viewport starts at y
    // 0.
    const Case cases[] = {
        {100, kTZAlignmentEnd, -172, 187},
        {100, kTZAlignmentStart, 187, 187},
        {100, kTZAlignmentDesign, 7, 187},
        {0, 7, -180, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TZUtils::design2RuntimeX(c.value, c.alignment), c.x) << c.alignment;
        EXPECT_EQ(TZUtils::design2RuntimeY(c.value, c.alignment), c.y) << c.alignment;
    }
    EXPECT_EQ(TZUtils::design2RuntimeW(10), 18);
    EXPECT_EQ(TZUtils::design2RuntimeH(10), 18);
    EXPECT_FLOAT_EQ(TZUtils::runtime2DesignH(1920), 1024);
}

TEST_F(TZUtilsGeometry, AnchorChangesThroughWorldSpaceKeepTheCorners) {
    eng::Node* node = addTransformedNode(addRotatedParent());

    std::array<eng::Point, 4> before = worldCorners(node);
    // The pivot is a world point. The anchor has to land on it while the position is adjusted to
    // compensate, so the corners and the anchor are checked separately.
    const eng::Point pivot(320, 390);
    TZUtils::setNodeAnchorPointWorldPos(node, pivot);
    expectSameCorners(before, worldCorners(node));
    const eng::Point anchorInWorld = node->convertToWorldSpace(node->getAnchorPointInPoints());
    EXPECT_NEAR(anchorInWorld.x, pivot.x, 1e-3);
    EXPECT_NEAR(anchorInWorld.y, pivot.y, 1e-3);

    // The reference corners are taken again before each change, so rounding from one step does not
    // add to the next.
    before = worldCorners(node);
    TZUtils::setNodeAnchorPoint2(node, eng::Point(0.9f, 0.1f));
    expectSameCorners(before, worldCorners(node));
    EXPECT_NEAR(node->getAnchorPoint().x, 0.9f, 1e-4);
    EXPECT_NEAR(node->getAnchorPoint().y, 0.1f, 1e-4);

    before = worldCorners(node);
    // The anchor goes to the midpoint of the two world points: (300 + 340) / 2 = 320 and (380 +
    // 420) / 2 = 400.
    TZUtils::setNodeAnchorPointCenterTwoWorldPos(node, eng::Point(300, 380), eng::Point(340, 420));
    expectSameCorners(before, worldCorners(node));
    const eng::Point centre = node->convertToWorldSpace(node->getAnchorPointInPoints());
    EXPECT_NEAR(centre.x, 320, 1e-3);
    EXPECT_NEAR(centre.y, 400, 1e-3);
}

TEST_F(TZUtilsGeometry, PlainAnchorChangeKeepsAnUnrotatedScaledNode) {
    eng::Node* node = eng::Node::create();
    node->setContentSize(eng::Size(80, 40));
    node->setPosition(100, 100);
    node->setScale(2, 0.5f);
    scene()->addChild(node);
    const std::array<eng::Point, 4> before = worldCorners(node);
    TZUtils::setNodeAnchorPoint(node, eng::Point(0.5f, 1));
    expectSameCorners(before, worldCorners(node));
    // Moving the anchor by half the width and the full height shifts the position by 80 * 0.5 * 2
    // = 80 and 40 * 1 * 0.5 = 20. These values are exact in float, so plain equality is enough.
    EXPECT_EQ(node->getPosition(), eng::Point(180, 120));
}

TEST_F(TZUtilsGeometry, WorldAnchorChangeNeedsAParentAndASize) {
    hltest::LogCapture log;
    // The orphan has a size but no parent, and the second node has a parent but no size to turn a
    // distance into an anchor ratio. Each call must log one line and leave the anchor unchanged.
    eng::Node* orphan = eng::Node::create();
    orphan->setContentSize(eng::Size(10, 10));
    TZUtils::setNodeAnchorPointWorldPos(orphan, eng::Point(5, 5));
    eng::Node* empty = eng::Node::create();
    scene()->addChild(empty);
    TZUtils::setNodeAnchorPointWorldPos(empty, eng::Point(5, 5));
    EXPECT_EQ(orphan->getAnchorPoint(), eng::Point());
    EXPECT_EQ(empty->getAnchorPoint(), eng::Point());
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(TZUtilsGeometry, WorldBoxesOfRotatedNodes) {
    eng::Node* parent = eng::Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    scene()->addChild(parent);
    eng::Node* node = eng::Node::create();
    node->setContentSize(eng::Size(40, 20));
    node->setPosition(10, 0);
    node->setRotation(90);
    parent->addChild(node);

    // Clockwise by 90 degrees about the origin: (x, y) -> (y, -x), in parent space
    // (10, -40, 20, 40), then scaled by 2 and moved to (100, 100).
    const eng::Rect box = TZUtils::calculateAABBInWorld(node);
    // The corner (10, -40) in parent space lands at 100 + 2 * 10 = 120 and 100 + 2 * -40 = 20, and
    // the size doubles to 40 by 80.
    EXPECT_NEAR(box.origin.x, 120, 1e-3);
    EXPECT_NEAR(box.origin.y, 20, 1e-3);
    EXPECT_NEAR(box.size.width, 40, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);

    eng::Node* orphan = eng::Node::create();
    orphan->setContentSize(eng::Size(5, 5));
    orphan->setPosition(-10, -10);
    // Without a parent, the node's own box is already its world box.
    EXPECT_EQ(TZUtils::calculateAABBInWorld(orphan), eng::Rect(-10, -10, 5, 5));

    // The union reaches from (0, 0) to the node's far corner at 120 + 40 = 160 and 20 + 80 = 100.
    const eng::Rect both = TZUtils::combineAABBInWorld(eng::Rect(0, 0, 1, 1), node);
    EXPECT_NEAR(both.origin.x, 0, 1e-3);
    EXPECT_NEAR(both.size.width, 160, 1e-3);
    EXPECT_NEAR(both.size.height, 100, 1e-3);
    // A null pointer ends the list of nodes. The orphan supplies the lower corner and the rotated
    // node the upper one.
    const eng::Rect listed = TZUtils::combineAABBInWorld(node, orphan, nullptr);
    EXPECT_NEAR(listed.origin.x, -10, 1e-3);
    EXPECT_NEAR(listed.origin.y, -10, 1e-3);
    EXPECT_NEAR(listed.getMaxX(), 160, 1e-3);
    EXPECT_NEAR(listed.getMaxY(), 100, 1e-3);
    // A null first node gives an empty rectangle although a real node follows. The cast makes the
    // null a node pointer for choosing the overload.
    EXPECT_EQ(TZUtils::combineAABBInWorld(static_cast<eng::Node*>(nullptr), node), eng::Rect());
}

TEST_F(TZUtilsGeometry, VisibilityLooksUpTheTree) {
    eng::Node* parent = eng::Node::create();
    eng::Node* child = eng::Node::create();
    parent->addChild(child);
    scene()->addChild(parent);
    EXPECT_TRUE(TZUtils::isVisibleInParent(child));
    // The child's own flag is left alone, so the changed answer can come only from the parent. A
    // null node counts as visible.
    parent->setVisible(false);
    EXPECT_FALSE(TZUtils::isVisibleInParent(child));
    EXPECT_TRUE(TZUtils::isVisibleInParent(nullptr));
}

// The table lives for the whole run, so each test first lets its keys pass again.
TEST_F(TZUtilsGeometry, CanClickDebouncesByKey) {
    TZUtils::resetCanClick("menubutton");
    TZUtils::resetCanClick("cmback");
    EXPECT_TRUE(TZUtils::canClick("menubutton", 1000));
    // Exactly the interval is still too soon; one more millisecond is needed. The refused click
    // must not restart the interval, or the click at 1001 ms would be refused as well.
    m_clock.advanceMs(1000);
    EXPECT_FALSE(TZUtils::canClick("menubutton", 1000));
    m_clock.advanceMs(1);
    EXPECT_TRUE(TZUtils::canClick("menubutton", 1000));
    // Keys are timed separately, so this one passes right after the other. The last check shows
    // that the accepted click at 1001 ms started a new interval.
    EXPECT_TRUE(TZUtils::canClick("cmback", 500));
    EXPECT_FALSE(TZUtils::canClick("menubutton", 1000));
}

TEST_F(TZUtilsGeometry, ResetCanClickLetsTheNextClickPass) {
    TZUtils::resetCanClick("picToolClk");
    TZUtils::resetCanClick("_default_");
    EXPECT_TRUE(TZUtils::canClick("picToolClk", 300));
    EXPECT_FALSE(TZUtils::canClick("picToolClk", 300));
    // The clock does not move in this test, so the reset alone is what lets the next click
    // through.
    TZUtils::resetCanClick("picToolClk");
    EXPECT_TRUE(TZUtils::canClick("picToolClk", 300));
    // An unknown key gets no time of 0 recorded: even an interval longer than the clock's
    // reading passes.
    static int s_run = 0;
    const std::string unknown = "neverClicked" + std::to_string(++s_run);
    TZUtils::resetCanClick(unknown.c_str());
    EXPECT_TRUE(TZUtils::canClick(unknown.c_str(), LONG_MAX));

    // The overload without a key shares its entry with the key "_default_", which is why that key
    // is reset at the start.
    EXPECT_TRUE(TZUtils::canClick(250));
    EXPECT_FALSE(TZUtils::canClick("_default_", 250));
}

TEST(TZUtilsPointLists, CloneClearAndRelease) {
    std::vector<eng::Point*> points{new eng::Point(1, 2), new eng::Point(3, 4)};
    // The clone is a new vector holding new points, so the addresses differ while the values
    // match. The copies are checked before either list is given up.
    std::vector<eng::Point*>* copies = TZUtils::cloneCcpArray(points);
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_NE((*copies)[0], points[0]);
    EXPECT_EQ(*(*copies)[1], eng::Point(3, 4));
    TZUtils::clearCcpArray(points);
    EXPECT_TRUE(points.empty());
    // The vector itself was handed over as a pointer, so it is released as a whole, unlike the
    // local one, which is just cleared. A null pointer is accepted.
    TZUtils::releaseCcpArray(copies);
    TZUtils::releaseCcpArray(nullptr);
}

} // namespace
