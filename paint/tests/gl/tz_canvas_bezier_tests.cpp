// The bezier touch modes, driven by synthetic canvas touches against a recording pen: points
// placed, grabbed and moved, the control points of curves, point undo and redo, the settings'
// clamps, pencil weights, and the per-frame markers in a running scene.

#include "paint/tests/gl/tz_canvas_test_support.h"

#include "engine/core/array.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/scheduler.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using canvastest::RecordingPen;

// Drives a canvas in curve mode with one synthetic touch and a pen that records its calls. Tests
// add points with stroke(), or with place() and the canvas's touch methods when they need to look
// between events. They then read the path from the canvas and the drawing from pen->calls, which
// keeps growing until a test clears it.
class CanvasBezierTest : public hltest::GLTest {
protected:
    CanvasBezierTest() {
        canvas = TZCanvas::create();
        // Keeps the canvas alive until the destructor releases it, also when a test adds it to a
        // scene and removes it again.
        canvas->retain();
        canvas->setCanvasSize(100, 100);
        pen = RecordingPen::create();
        canvas->setPen(pen);
        canvas->setTouchDrawEnabled(true, false, true, false);
        // The first flag turns the bezier modes on; the second chooses curves over polylines.
        // Turning the mode on also empties the path, which later tests use as a reset.
        canvas->setTouchDrawBezier(true, true);
        touch = TZCanvasCCTouch::create();
        touch->retain();
    }
    ~CanvasBezierTest() override {
        touch->release();
        canvas->release();
    }

    void place(float x, float y, int64_t time) {
        // The window's y runs down and the canvas's runs up, so y = 20 becomes 1004 in the window.
        // The remaining two points get the same canvas coordinates.
        touch->setTouchInfo(1, eng::Point(x, 1024 - y), eng::Point(x, y), eng::Point(x, y), time);
    }
    // One touch: down at (x, y), optional drags, up at the last point.
    void stroke(float x, float y, const std::vector<eng::Point>& drags = {}) {
        place(x, y, 0);
        // An assertion in a helper leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
        int64_t time = 0;
        eng::Point last(x, y);
        for (const eng::Point& drag : drags) {
            time += 10;
            place(drag.x, drag.y, time);
            canvas->ccTouchMoved(touch, nullptr);
            last = drag;
        }
        // The lift repeats the last position 10 ms later, so it adds no movement of its own.
        // Without drags that is the starting point.
        place(last.x, last.y, time + 10);
        canvas->ccTouchEnded(touch, nullptr);
    }
    // Keeps just the positions, so whole paths can be compared at once without their control
    // points and weights.
    std::vector<eng::Point> pathPoints() const {
        std::vector<eng::Point> out;
        for (const TZBezierPoint& point : canvas->getBezierPoints()) {
            out.push_back(point.point);
        }
        return out;
    }

    TZCanvas* canvas = nullptr;
    RecordingPen* pen = nullptr;
    TZCanvasCCTouch* touch = nullptr;
};

void expectNear(const eng::Point& actual, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

TEST_F(CanvasBezierTest, TwoPointsDrawOneStraightCubic) {
    // One touch adds one point, so the second stroke is what gives the pen something to draw
    // between.
    stroke(0, 0);
    stroke(30, 12);
    ASSERT_FALSE(pen->calls.empty());
    const canvastest::PenCall& last = pen->calls.back();
    ASSERT_EQ(last.kind, "cubic");
    expectNear(last.points[0].point, 0, 0);
    // Each control point lies on its own end point, which makes the cubic a straight line.
    expectNear(last.points[0].control2, 0, 0);
    expectNear(last.points[1].control1, 30, 12);
    expectNear(last.points[1].point, 30, 12);
    // Two points get no pencil weights and keep the -1 of new points; thinning starts with three.
    EXPECT_EQ(last.points[0].weight, -1);
    EXPECT_EQ(last.points[1].weight, -1);
}

TEST_F(CanvasBezierTest, TensionSplitsTheArmsByTheChords) {
    stroke(0, 0);
    stroke(10, 10);
    stroke(20, 0);
    ASSERT_EQ(pen->calls.back().kind, "bezier");
    const std::vector<TZBezierPoint>& drawn = pen->calls.back().points;
    ASSERT_EQ(drawn.size(), 3u);
    // The neighbours are 20 apart along x, and 0.3 of that is 6. Both chords are equally long, so
    // each arm gets half: 10 - 3 is 7 and 10 + 3 is 13.
    EXPECT_FLOAT_EQ(drawn[1].curvature, 0.3f);
    expectNear(drawn[1].control1, 7, 10);
    expectNear(drawn[1].control2, 13, 10);
    expectNear(drawn[2].control1, 20, 0);
    expectNear(drawn[2].control2, 20, 0);
    // The first point keeps its own control points.
    expectNear(drawn[0].control2, 0, 0);
    // Pencil simulation: thin at both ends, full inside.
    EXPECT_EQ(drawn[0].weight, 0);
    EXPECT_EQ(drawn[1].weight, 50);
    EXPECT_EQ(drawn[2].weight, 0);
}

TEST_F(CanvasBezierTest, ANegativeCurvatureSelectsTheAutomaticTangent) {
    // Values below zero are stored as -1. The points carry a tenth of the setting, hence the -0.1
    // below.
    canvas->setTouchDrawBezierCurvature(-5);
    EXPECT_EQ(canvas->getTouchDrawBezierCurvature(), -1);
    stroke(0, 0);
    stroke(10, 10);
    stroke(20, 0);
    const std::vector<TZBezierPoint>& path = canvas->getBezierPoints();
    // The negative value marks the automatic tangent. The arms of 4.714 are a third of the 14.142
    // chords.
    EXPECT_FLOAT_EQ(path[1].curvature, -0.1f);
    // t = (1, 0), both chords 14.142: arms of 4.714 along the neighbours' line.
    expectNear(path[1].control1, 5.286f, 10);
    expectNear(path[1].control2, 14.714f, 10);
}

TEST_F(CanvasBezierTest, APointOnBothNeighboursKeepsItsControlsOnItself) {
    // With three equal points both chords have zero length, so a split by chord length would
    // divide by zero. The controls must stay on the point; a NaN would fail the checks below.
    stroke(5, 5);
    stroke(5, 5);
    stroke(5, 5);
    const std::vector<TZBezierPoint>& path = canvas->getBezierPoints();
    ASSERT_EQ(path.size(), 3u);
    expectNear(path[1].control1, 5, 5);
    expectNear(path[1].control2, 5, 5);
}

TEST_F(CanvasBezierTest, UndoOnAnEmptyPathIsFalseAndRedoRedrawsWithThePen) {
    EXPECT_FALSE(canvas->undoBezierPoint());
    EXPECT_FALSE(canvas->redoBezierPoint());
    EXPECT_TRUE(pen->calls.empty());
    stroke(0, 0);
    stroke(10, 10);
    stroke(20, 0);
    const std::vector<eng::Point> before = pathPoints();
    // Cleared so that the record holds only what undo and redo draw.
    pen->calls.clear();
    ASSERT_TRUE(canvas->undoBezierPoint());
    EXPECT_EQ(pathPoints().size(), 2u);
    EXPECT_TRUE(canvas->isRedoBezierAble());
    // Undo redraws what is left: two points make a cubic. Redo then brings back the third point
    // and the path is drawn as a bezier.
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"cubic"});
    ASSERT_TRUE(canvas->redoBezierPoint());
    EXPECT_EQ(pathPoints(), before);
    EXPECT_FALSE(canvas->isRedoBezierAble());
    ASSERT_EQ(pen->kinds(), (std::vector<std::string>{"cubic", "bezier"}));
    EXPECT_EQ(pen->calls.back().points.size(), 3u);
    // A new point empties the redo list.
    ASSERT_TRUE(canvas->undoBezierPoint());
    stroke(50, 50);
    EXPECT_FALSE(canvas->isRedoBezierAble());
    // Outside the bezier modes there is nothing to undo.
    canvas->setTouchDrawDefault();
    EXPECT_FALSE(canvas->undoBezierPoint());
    // The refused undo leaves the path alone: two points after the last undo and one from the new
    // stroke.
    EXPECT_EQ(canvas->getBezierPoints().size(), 3u);
}

TEST_F(CanvasBezierTest, ATouchInsideTheSquareGrabsAPointWhenMarkersAreShown) {
    // The radius is not set here, so the cases below rest on the default: an offset of 9 grabs and
    // 10 does not.
    canvas->setTouchDrawBezierShowPoint(canvastest::makeTip(), 5);
    stroke(20, 20);
    // Far enough from the first point that no touch in the cases below falls within its square.
    stroke(60, 20);
    struct Case {
        float dx, dy;
        bool grabs;
    };
    // The square's edges are outside: |d| must stay below the radius on both axes.
    const Case cases[] = {
        {9, 9, true}, {-9, 9, true}, {9, -9, true}, {10, 0, false}, {0, -10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        const std::vector<eng::Point> before = pathPoints();
        place(20 + c.dx, 20 + c.dy, 0);
        ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
        if (c.grabs) {
            EXPECT_EQ(canvas->getBezierSelectedIndex(), 0);
            // The stroke starts from the point itself, not from where the finger came down.
            expectNear(canvas->getTouchStartPoint(), 20, 20);
            // The finger is moved onto the point: its world position, y down in the window.
            const float height = eng::Director::getInstance()->getWinSize().height;
            expectNear(touch->getLocationInView(), 20, height - 20);
            // The previous location keeps the finger's real position, so the shift onto the point
            // shows up as the touch's own movement.
            expectNear(touch->getPreviousLocationInView(), 20 + c.dx, 1024 - (20 + c.dy));
            EXPECT_EQ(pathPoints(), before);
        } else {
            EXPECT_EQ(canvas->getBezierSelectedIndex(), -1);
            EXPECT_EQ(pathPoints().size(), before.size() + 1);
        }
        canvas->ccTouchEnded(touch, nullptr);
        if (!c.grabs) {
            // Removes the point that the missed touch added, so each case starts from the same two
            // points.
            ASSERT_TRUE(canvas->undoBezierPoint());
        }
    }
    // A grabbed point follows the drag; the path does not grow.
    place(22, 18, 0);
    ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
    place(30, 40, 10);
    canvas->ccTouchMoved(touch, nullptr);
    place(35, 45, 20);
    canvas->ccTouchMoved(touch, nullptr);
    canvas->ccTouchEnded(touch, nullptr);
    // The point ends at the last drag position itself; the first offset of (2, -2) from the grab
    // is not carried along.
    EXPECT_EQ(pathPoints(), (std::vector<eng::Point>{{35, 45}, {60, 20}}));
    // With the markers hidden the same touch appends a point.
    canvas->setTouchDrawBezierShowPointEnabled(false);
    stroke(36, 44);
    EXPECT_EQ(pathPoints().size(), 3u);
}

TEST_F(CanvasBezierTest, ShowingMarkersNeedsAMarkerFile) {
    // No marker file has been set, so the request is refused and the flag stays off.
    canvas->setTouchDrawBezierShowPointEnabled(true);
    EXPECT_FALSE(canvas->isTouchDrawBezierShowPointEnabled());
    stroke(20, 20);
    // Only 2 pixels from the first point on each axis, close enough to grab it if markers were
    // shown. Here it must add a point.
    stroke(22, 22);
    EXPECT_EQ(pathPoints().size(), 2u);
}

TEST_F(CanvasBezierTest, FirstPointDrawLineLeavesTwoPointsAfterTheFirstDrag) {
    for (bool drawLine : {true, false}) {
        SCOPED_TRACE(drawLine);
        // Turning the mode on again empties the path, so the second round does not start with the
        // first round's points.
        canvas->setTouchDrawBezier(true, true);
        canvas->setTouchDrawBezierFirstPointDrawLine(drawLine);
        // Two drags show that the extra point is added once, on the first move, and then follows
        // the finger: the path ends at (30, 30) with nothing left at (20, 20).
        stroke(10, 10, {{20, 20}, {30, 30}});
        if (drawLine) {
            EXPECT_EQ(pathPoints(), (std::vector<eng::Point>{{10, 10}, {30, 30}}));
        } else {
            EXPECT_EQ(pathPoints(), (std::vector<eng::Point>{{30, 30}}));
        }
    }
}

TEST_F(CanvasBezierTest, MovesPreviewWithPrimitivesAndTheLiftDrawsWithThePen) {
    stroke(10, 10);
    pen->calls.clear();
    place(40, 40, 0);
    ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
    // Cleared again after the touch went down, so that whatever is recorded next comes from the
    // move alone.
    pen->calls.clear();
    place(50, 45, 10);
    canvas->ccTouchMoved(touch, nullptr);
    EXPECT_TRUE(pen->calls.empty());
    // The preview still grows the dirty rectangle by the cubic's points.
    eng::Rect dirty;
    EXPECT_TRUE(pen->getDrawedRect(&dirty));
    canvas->ccTouchEnded(touch, nullptr);
    // Exactly one call: the pen draws the final curve once, on the lift.
    EXPECT_EQ(pen->kinds(), std::vector<std::string>{"cubic"});
    expectNear(canvas->getBezierPoints()[1].point, 50, 45);
}

TEST_F(CanvasBezierTest, PolylinesDrawLinesWithPencilWeights) {
    canvas->setTouchDrawBezier(true, false);
    EXPECT_TRUE(canvas->isTouchDrawBezier(false));
    EXPECT_FALSE(canvas->isTouchDrawBezier(true));
    stroke(0, 0);
    stroke(10, 0);
    // A polyline of two points is a plain line. From three points on the whole path goes to the
    // pen in one call.
    EXPECT_EQ(pen->calls.back().kind, "line");
    stroke(10, 10);
    ASSERT_EQ(pen->calls.back().kind, "bezierPolyline");
    const std::vector<TZBezierPoint>& drawn = pen->calls.back().points;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].weight, 0);
    EXPECT_EQ(drawn[1].weight, 50);
    EXPECT_EQ(drawn[2].weight, 0);
    // Without pencil simulation the weights stay those of new points.
    canvas->setTouchDrawBezier(true, false);
    // Set after the mode is turned on again, which has emptied the path, so the three strokes
    // below start a new one.
    canvas->setTouchDrawBezierSupportSimulatePencil(false);
    stroke(0, 0);
    stroke(10, 0);
    stroke(10, 10);
    for (const TZBezierPoint& point : pen->calls.back().points) {
        EXPECT_EQ(point.weight, -1);
    }
}

TEST_F(CanvasBezierTest, SettingsAreClamped) {
    struct Case {
        int curvature, stored;
    };
    // The stored range is -1 to 10. The values on the limits and one inside pass unchanged, and
    // those beyond are pulled back to the nearest limit.
    for (const Case& c : {Case{-5, -1}, Case{-1, -1}, Case{0, 0}, Case{10, 10}, Case{12, 10}}) {
        canvas->setTouchDrawBezierCurvature(c.curvature);
        EXPECT_EQ(canvas->getTouchDrawBezierCurvature(), c.stored) << c.curvature;
    }
    // The radius has a lower limit of 2.
    canvas->setTouchDrawBezierSelectPointRadius(1);
    EXPECT_EQ(canvas->getTouchDrawBezierSelectPointRadius(), 2);
    canvas->setTouchDrawBezierSelectPointRadius(14);
    EXPECT_EQ(canvas->getTouchDrawBezierSelectPointRadius(), 14);
}

TEST_F(CanvasBezierTest, SwitchingModesEmptiesOrKeepsThePath) {
    stroke(0, 0);
    stroke(10, 10);
    EXPECT_TRUE(canvas->isTouchDrawBezierBegan());
    // Turning the mode off returns to free drawing and ends the bezier session but keeps the
    // points. Turning it on again, below, is what empties them.
    canvas->setTouchDrawBezier(false, true);
    EXPECT_EQ(canvas->getTouchDrawMode(), TZCanvas::kModeFree);
    EXPECT_FALSE(canvas->isTouchDrawBezierBegan());
    EXPECT_EQ(pathPoints().size(), 2u);
    canvas->setTouchDrawBezier(true, false);
    EXPECT_TRUE(pathPoints().empty());
}

TEST_F(CanvasBezierTest, TheOffsetMovesNewAndMovedPoints) {
    canvas->setTouchDrawBezierPointOffset(eng::Point(3, -2));
    stroke(10, 10, {{20, 20}});
    // The offset is added once to the current finger position, (20 + 3, 20 - 2). It does not build
    // up from the touch down to the move.
    EXPECT_EQ(pathPoints(), (std::vector<eng::Point>{{23, 18}}));
}

TEST_F(CanvasBezierTest, MarkersShowThePathInTheParent) {
    eng::Node* parent = eng::Node::create();
    // A place away from the origin, so that marker positions left in canvas coordinates would fail
    // the checks below.
    canvas->setPosition(eng::Point(5, 7));
    canvas->setTouchDrawBezierShowPoint(canvastest::makeTip(4), 999);
    canvas->setTouchDrawBezierSelectPointRadius(6);
    parent->addChild(canvas);
    scene()->addChild(parent);
    stepFrame();
    // No path yet: no batch.
    EXPECT_EQ(canvas->getBezierMarkerBatch(), nullptr);
    stroke(10, 10);
    stroke(40, 10);
    stroke(40, 40);
    // The markers are updated once a frame, so the new points show only after a step.
    stepFrame();
    eng::SpriteBatchNode* batch = canvas->getBezierMarkerBatch();
    ASSERT_NE(batch, nullptr);
    // The batch sits beside the canvas, not inside it, which is why the marker positions must
    // include the canvas's place.
    EXPECT_EQ(batch->getParent(), parent);
    EXPECT_EQ(batch->getZOrder(), 999);
    EXPECT_TRUE(batch->isVisible());
    auto markerAt = [&](unsigned i) {
        return static_cast<eng::Node*>(batch->getChildren()->objectAtIndex(i));
    };
    struct Expected {
        eng::Color3B color;
        eng::Point position;
    };
    // The first point is black, points in between are blue and the last is red.
    const Expected shown[] = {
        {{0, 0, 0}, {10, 10}}, {{0, 0, 255}, {40, 10}}, {{255, 0, 0}, {40, 40}}};
    ASSERT_EQ(batch->getChildrenCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        eng::Node* marker = markerAt(i);
        EXPECT_TRUE(marker->isVisible());
        EXPECT_EQ(marker->getColor(), shown[i].color);
        // Canvas points through the canvas's place in the parent.
        expectNear(marker->getPosition(), shown[i].position.x + 5, shown[i].position.y + 7);
        // A marker is as wide as the grab square: twice the radius of 6 is 12, and the tip is 4
        // pixels wide, so the scale is 3.
        EXPECT_FLOAT_EQ(marker->getScale(), 12.0f / 4);
    }
    // Markers hidden: only the last point, red, at the pen's drawing size.
    canvas->setTouchDrawBezierShowPointEnabled(false);
    stepFrame();
    // The first child is reused for the last point, (40, 40) moved by (5, 7); the other two are
    // hidden, not removed.
    EXPECT_TRUE(markerAt(0)->isVisible());
    EXPECT_FALSE(markerAt(1)->isVisible());
    EXPECT_FALSE(markerAt(2)->isVisible());
    EXPECT_EQ(markerAt(0)->getColor(), (eng::Color3B{255, 0, 0}));
    expectNear(markerAt(0)->getPosition(), 45, 47);
    EXPECT_FLOAT_EQ(markerAt(0)->getScale(), static_cast<float>(pen->drawingSize) / 4);
    // Leaving the bezier modes hides the batch.
    canvas->setTouchDrawDefault();
    stepFrame();
    // The batch is hidden but still there.
    EXPECT_FALSE(batch->isVisible());
    // The update stops with the canvas leaving the scene.
    parent->removeFromParentAndCleanup(true);
    // The fixture still holds the canvas, so asking the scheduler about it after the removal is
    // valid.
    EXPECT_FALSE(eng::Director::getInstance()->getScheduler()->hasUpdate(canvas));
}

TEST_F(CanvasBezierTest, NoMarkerFileNoMarkerUpdate) {
    eng::Node* parent = eng::Node::create();
    parent->addChild(canvas);
    scene()->addChild(parent);
    // Being in a scene is not enough: without a marker file there is nothing to update each frame.
    EXPECT_FALSE(eng::Director::getInstance()->getScheduler()->hasUpdate(canvas));
    stroke(10, 10);
    stepFrame();
    EXPECT_EQ(canvas->getBezierMarkerBatch(), nullptr);
    // A marker file set on a canvas already in the scene starts the update at once.
    canvas->setTouchDrawBezierShowPoint(canvastest::makeTip(), 5);
    EXPECT_TRUE(eng::Director::getInstance()->getScheduler()->hasUpdate(canvas));
    stepFrame();
    EXPECT_NE(canvas->getBezierMarkerBatch(), nullptr);
    parent->removeFromParentAndCleanup(true);
    EXPECT_FALSE(eng::Director::getInstance()->getScheduler()->hasUpdate(canvas));
}

TEST_F(CanvasBezierTest, ThePackagedMarkerIsALightDotTheTintsShowOn) {
    // Textures cached by earlier tests are dropped first, so the marker is loaded from the
    // resource root set next.
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
    const std::string file = "imgs/coloring/pen/bezierpoint.png";
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithImageFile(eng::FileUtils::getInstance()->fullPathForFilename(file)));
    const eng::Color4B centre =
        hltest::pixelOf(image, image->getWidth() / 2, image->getHeight() / 2);
    // Tinting multiplies colours, so the centre must be bright and nearly opaque for the tints to
    // show. Equal red and blue mean it does not favour one of them.
    EXPECT_GT(centre.a, 200);
    EXPECT_GT(centre.r, 200);
    EXPECT_EQ(centre.r, centre.b);
    // A transparent corner, so the marker appears as a dot and not as a square.
    EXPECT_EQ(hltest::pixelOf(image, 0, 0).a, 0);
    image->release();

    eng::Node* parent = eng::Node::create();
    canvas->setTouchDrawBezierShowPoint(file, 999);
    parent->addChild(canvas);
    scene()->addChild(parent);
    stroke(10, 10);
    stepFrame();
    ASSERT_NE(canvas->getBezierMarkerBatch(), nullptr);
    // One point in the path gives one marker, which shows that the packaged file works through the
    // canvas as well.
    EXPECT_EQ(canvas->getBezierMarkerBatch()->getChildrenCount(), 1u);
    parent->removeFromParentAndCleanup(true);
    // Undoes the change of resource root, so later tests do not look for their files in the
    // packaged resources.
    eng::FileUtils::resetForTests();
}

} // namespace
