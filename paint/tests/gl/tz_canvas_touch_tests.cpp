// The touch-to-stroke pipeline, driven by synthetic canvas touches against a recording pen:
// acceptance, smoothing and fitting, shake correction, shapes, the pencil taper, handlers.

#include "paint/tests/gl/tz_canvas_test_support.h"

#include "tests/gl_harness/gl_harness.h"
#include "toolkit/base/tz_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using canvastest::HandlerTarget;
using canvastest::RecordingPen;

// Calls the canvas's touch methods directly, with neither scene nor dispatcher, so the times are
// exactly those a test passes in. A single touch object is reused and overwritten before each
// call.
class CanvasTouchTest : public hltest::GLTest {
protected:
    CanvasTouchTest() {
        canvas = TZCanvas::create();
        canvas->retain();
        canvas->setCanvasSize(100, 100);
        pen = RecordingPen::create();
        canvas->setPen(pen);
        canvas->setTouchDrawEnabled(true, false, true, false);
        target->attach(canvas);
        touch = TZCanvasCCTouch::create();
        touch->retain();
    }
    ~CanvasTouchTest() override {
        // This id is shared by the whole process. Acceptance rows set it to 7, and leaving it so
        // would make the canvas refuse finger 1 in later tests.
        TZBase::globalMovingTouchId = -1;
        touch->release();
        target->release();
        canvas->release();
    }

    void place(float x, float y, int64_t time, int id = 1) {
        // The first point is measured down from the top of a view 1024 high. The other two are the
        // touch's position and its recorded point, equal here; a test that needs them to differ
        // calls setTouchInfo() itself.
        touch->setTouchInfo(id, eng::Point(x, 1024 - y), eng::Point(x, y), eng::Point(x, y), time);
    }
    bool begin(float x, float y, int64_t time = 0, int id = 1) {
        place(x, y, time, id);
        return canvas->ccTouchBegan(touch, nullptr);
    }
    void move(float x, float y, int64_t time) {
        // Moves and ends use place()'s default id 1, whatever id begin() was given.
        place(x, y, time);
        canvas->ccTouchMoved(touch, nullptr);
    }
    void end(float x, float y, int64_t time) {
        place(x, y, time);
        canvas->ccTouchEnded(touch, nullptr);
    }

    TZCanvas* canvas = nullptr;
    RecordingPen* pen = nullptr;
    // Made by new before the constructor body runs, so attach() can use it there; the destructor
    // gives up that reference.
    HandlerTarget* target = new HandlerTarget();
    TZCanvasCCTouch* touch = nullptr;
};

void expectNear(const eng::Point& actual, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

TEST_F(CanvasTouchTest, ATapWithSmoothingDrawsOneDot) {
    ASSERT_TRUE(begin(5, 6));
    end(5, 6, 40);
    // The dot is the stroke's only call: with a single point there is no line to fit.
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"point"});
    expectNear(pen->calls[0].points[0].point, 5, 6);
    EXPECT_EQ(target->events, (std::vector<std::string>{"began:0", "beganAfter:0", "end:40"}));
    EXPECT_FALSE(canvas->isTouchDrawing());
}

TEST_F(CanvasTouchTest, ThreePointsAverageTheMiddleAndFitOneCubic) {
    begin(0, 0);
    move(10, 0, 10);
    // Smoothing waits for three points, so two of them draw nothing yet.
    EXPECT_TRUE(pen->calls.empty());
    move(20, 10, 20);
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"bezier"});
    const std::vector<TZBezierPoint>& ring = pen->calls[0].points;
    ASSERT_EQ(ring.size(), 2u);
    // The segment drawn ends at the middle point; the third point only shapes it and waits for
    // what follows.
    expectNear(ring[0].point, 0, 0);
    expectNear(ring[0].control2, 0, 0);
    // The middle point is averaged with weights 1, 2, 1: x = (0 + 2 * 10 + 20) / 4 = 10 and y = (0
    // + 0 + 10) / 4 = 2.5.
    expectNear(ring[1].point, 10, 2.5f);
    // Both handles lie on the direction from the first point to the third, (20, 10), each a third
    // as long as its neighbouring segment. The first segment is 10.308 long, so its handle is
    // 3.436, which gives x = 10 - 3.073 = 6.927; the second is 12.5 long, which gives 10 + 3.727.
    expectNear(ring[1].control1, 6.927f, 0.963f);
    expectNear(ring[1].control2, 13.727f, 4.363f);
    // A point's weight is its time since the start of the stroke, here 10 ms.
    EXPECT_EQ(ring[1].weight, 10);
}

TEST_F(CanvasTouchTest, TwoPointsWithoutDrawAtEndGiveOneStraightLineAtTheEnd) {
    // With this off, the position of the end event is not added to the stroke, so (30, 30) appears
    // nowhere in the result.
    pen->setDrawOnTouchEnded(false);
    begin(1, 1);
    move(9, 4, 10);
    EXPECT_TRUE(pen->calls.empty());
    end(30, 30, 20);
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"line"});
    expectNear(pen->calls[0].points[0].point, 1, 1);
    expectNear(pen->calls[0].points[1].point, 9, 4);
}

TEST_F(CanvasTouchTest, AMoveToTheSameRoundedPixelDoesNothingUnlessItsRecordedPointMoved) {
    // With the third flag off there is no smoothing window: begin() draws its dot at once and a
    // move draws its line at once. That is why the calls are cleared before the part under test.
    canvas->setTouchDrawEnabled(true, false, false, false);
    begin(10, 10);
    pen->calls.clear();
    target->events.clear();
    // (10.4, 9.6) rounds to (10, 10), the pixel the stroke is already on, and the recorded point
    // is unchanged too.
    touch->setTouchInfo(1, eng::Point(10, 1014), eng::Point(10.4f, 9.6f), eng::Point(10, 10), 10);
    canvas->ccTouchMoved(touch, nullptr);
    EXPECT_TRUE(pen->calls.empty());
    EXPECT_TRUE(target->events.empty());
    // A replayed event whose recorded point changed is processed all the same.
    touch->setTouchInfo(1, eng::Point(10, 1014), eng::Point(10, 10), eng::Point(3, 3), 20);
    canvas->ccTouchMoved(touch, nullptr);
    EXPECT_EQ(pen->kinds(), std::vector<std::string>{"line"});
    EXPECT_EQ(target->events, std::vector<std::string>{"drawing:20"});
}

TEST_F(CanvasTouchTest, HalvesRoundAwayFromZeroAndTheOffsetFollows) {
    canvas->setTouchDrawEnabled(true, false, false, false);
    canvas->setTouchDrawOffset(eng::Point(1, -1));
    begin(2.5f, 3.5f);
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"point"});
    // (2.5, 3.5) rounds to (3, 4), and the offset (1, -1) makes it (4, 3). Rounding halves to the
    // even number would give x = 2 + 1 = 3.
    expectNear(pen->calls[0].points[0].point, 4, 3);
    expectNear(canvas->getTouchStartPoint(), 4, 3);
}

TEST_F(CanvasTouchTest, ShakeLevelThreeAveragesPointsAndWeightsAndFlushesTheRestAtTheEnd) {
    canvas->setShakeCorrection(3);
    begin(0, 0);
    move(3, 0, 10);
    move(6, 3, 20);
    move(9, 0, 30);
    // Three moves make one group: x = (3 + 6 + 9) / 3 = 6 and y = (0 + 3 + 0) / 3 = 1. The
    // starting point is not part of a group.
    expectNear(canvas->getLastTouchDrawingPoint(), 6, 1);
    move(12, 6, 40);
    move(15, 0, 50);
    // So far there are only the start and one full group, since the second group has two of its
    // three moves. That is too few points for the smoothing window.
    EXPECT_TRUE(pen->calls.empty());
    end(15, 0, 60);
    ASSERT_EQ(pen->kinds(), (std::vector<std::string>{"bezier", "bezier", "bezier"}));
    // The group (a + b + c) / 3 with weight 20, then (d + e) / 2 with weight 45 at the end.
    expectNear(pen->calls[0].points[0].point, 0, 0);
    // Smoothing runs over the group averages (0, 0), (6, 1), (13.5, 3) and the end (15, 0): x = (0
    // + 2 * 6 + 13.5) / 4 = 6.375 and y = (0 + 2 + 3) / 4 = 1.25.
    expectNear(pen->calls[0].points[1].point, 6.375f, 1.25f);
    EXPECT_EQ(pen->calls[0].points[1].weight, 20);
    // The neighbour before is taken already smoothed: x = (6.375 + 2 * 13.5 + 15) / 4 = 12.09375
    // and y = (1.25 + 2 * 3 + 0) / 4 = 1.8125.
    expectNear(pen->calls[1].points[1].point, 12.09375f, 1.8125f);
    EXPECT_EQ(pen->calls[1].points[1].weight, 45);
    // The last point has no neighbour after it and keeps its exact position.
    expectNear(pen->calls[2].points[1].point, 15, 0);
    EXPECT_EQ(pen->calls[2].points[1].weight, 60);
}

TEST_F(CanvasTouchTest, ShakeLevelsAreClampedAndOneIsOff) {
    // Pairs of the level asked for and the level kept, which stays within 1 to 5; correction
    // counts as on only above 1.
    const int levels[][2] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {5, 5}, {9, 5}};
    for (const auto& level : levels) {
        canvas->setShakeCorrection(level[0]);
        EXPECT_EQ(canvas->getShakeCorrection(), level[1]) << level[0];
        EXPECT_EQ(canvas->isShakeCorrection(), level[1] > 1);
    }
}

TEST_F(CanvasTouchTest, SmoothingWindowSizes) {
    // Rows of the size asked for, the start count and the keep count. The start count is held
    // within 3 to 5, and the keep count equals (start + 1) / 2 in whole numbers: 4 gives 2 and 5
    // gives 3.
    const int sizes[][3] = {{3, 3, 2}, {4, 4, 2}, {5, 5, 3}, {6, 5, 3}, {1, 3, 2}};
    for (const auto& size : sizes) {
        canvas->setHowManyTouchSmoothPointsStartDraw(size[0]);
        EXPECT_EQ(canvas->getSmoothStartCount(), size[1]) << size[0];
        EXPECT_EQ(canvas->getSmoothKeepCount(), size[2]) << size[0];
    }
}

TEST_F(CanvasTouchTest, WindowOfFivePaintsTwoSegmentsEverySecondPoint) {
    canvas->setHowManyTouchSmoothPointsStartDraw(5);
    begin(0, 0);
    for (int i = 1; i <= 3; ++i) {
        move(static_cast<float>(i * 10), 0, i * 10);
    }
    EXPECT_TRUE(pen->calls.empty());
    move(40, 0, 40);
    ASSERT_EQ(pen->calls.size(), 1u);
    // The fifth point fills the window, and three points, that is two segments, are painted. Three
    // points are kept, so two more must arrive before the next painting, at x = 60.
    EXPECT_EQ(pen->calls[0].points.size(), 3u);
    move(50, 0, 50);
    EXPECT_EQ(pen->calls.size(), 1u);
    move(60, 0, 60);
    EXPECT_EQ(pen->calls.size(), 2u);
}

TEST_F(CanvasTouchTest, ARectangleHasItsFiveCornersAndPreviewsWithoutThePen) {
    canvas->setTouchDrawRectMode(true);
    begin(10, 10);
    move(20, 30, 10);
    move(30, 50, 20);
    // While the finger moves, the shape is shown without a pen call; the pen gets it once, at the
    // end.
    EXPECT_TRUE(pen->calls.empty());
    end(30, 50, 30);
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"polyline"});
    // The opposite corners are the start (10, 10) and the end (30, 50). The first corner comes
    // again as the fifth point to close the outline.
    const float corners[][2] = {{10, 10}, {30, 10}, {30, 50}, {10, 50}, {10, 10}};
    ASSERT_EQ(pen->calls[0].points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        expectNear(pen->calls[0].points[static_cast<size_t>(i)].point, corners[i][0],
                   corners[i][1]);
    }
}

TEST_F(CanvasTouchTest, AStraightLineIsDrawnWithThePenOnlyAtTheEnd) {
    canvas->setTouchDrawStraightLine(true);
    begin(5, 5);
    move(40, 20, 10);
    EXPECT_TRUE(pen->calls.empty());
    end(40, 20, 20);
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"line"});
    expectNear(pen->calls[0].points[1].point, 40, 20);
}

TEST_F(CanvasTouchTest, AnEllipseInsetsByHalfThePenAndClosesOnItself) {
    canvas->setTouchDrawCircleMode(true);
    // The box from (10, 10) to (50, 40) is 40 x 30 with its centre at (30, 25), and half the pen's
    // size, 5, comes off the horizontal radius.
    pen->drawingSize = 10;
    begin(10, 10);
    move(50, 40, 10);
    end(50, 40, 20);
    ASSERT_EQ(pen->kinds(), std::vector<std::string>{"polyline"});
    const std::vector<TZBezierPoint>& points = pen->calls[0].points;
    // r = 40 / 2 - 10 / 2 = 15, n = (unsigned)(15 * 2 pi / 5) = 18 segments.
    ASSERT_EQ(points.size(), 19u);
    // The first point lies at angle 0, to the right of the centre.
    expectNear(points[0].point, 30 + 15, 25);
    expectNear(points[18].point, 45, 25, 1e-3f);
    // A quarter of the way round: y is scaled by 30 / 40.
    const float angle = 4 * 6.28318530718f / 18;
    // Point 4 is at 4 / 18 of a turn, or 80 degrees. The vertical radius is 15 * 0.75 = 11.25, the
    // inset radius scaled, and not 30 / 2 - 5 = 10.
    expectNear(points[4].point, 30 + 15 * std::cos(angle), 25 + 15 * std::sin(angle) * 0.75f);
}

TEST_F(CanvasTouchTest, AnEllipseTooSmallForThePenDrawsAndClearsNothing) {
    canvas->setTouchDrawCircleMode(true);
    pen->drawingSize = 10;
    // The red fill makes it visible if the canvas were cleared although there is nothing to draw.
    canvas->clear(1, 0, 0, 1);
    begin(10, 10);
    // The box is 10 wide, so the radius is 10 / 2 - 10 / 2 = 0.
    move(20, 20, 10);
    end(20, 20, 20);
    EXPECT_TRUE(pen->calls.empty());
    eng::Image* image = canvas->getRender()->newImage(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(hltest::pixelOf(image, 50, 50), (eng::Color4B{255, 0, 0, 255}));
}

class CanvasTaperTest : public CanvasTouchTest {
protected:
    CanvasTaperTest() { pen->setDoSimulatePencilSize(true); }

    // Points every 10 ms along x, from 0 ms to `duration`.
    void stroke(int duration) {
        begin(0, 0);
        for (int t = 10; t <= duration; t += 10) {
            move(static_cast<float>(t / 10 * 3), 0, t);
        }
        // The end repeats the last move's position and time when the duration is a multiple of 10,
        // so it adds no point: 300 ms give the start and 30 moves, 31 points.
        end(static_cast<float>(duration / 10 * 3), 0, duration);
    }

    std::vector<int> weights() const {
        std::vector<int> out;
        // Runs to the canvas's own point count and not to the size of the list it reads from.
        for (int i = 0; i < canvas->getStrokePointCount(); ++i) {
            out.push_back(canvas->getStrokePoints()[static_cast<size_t>(i)].weight);
        }
        return out;
    }
};

TEST_F(CanvasTaperTest, TheLastFiftyMillisecondsOfALongStrokeTaper) {
    stroke(300);
    const std::vector<int> w = weights();
    ASSERT_EQ(w.size(), 31u);
    for (int i = 0; i <= 24; ++i) {
        EXPECT_EQ(w[static_cast<size_t>(i)], i * 10) << i;
    }
    // These weights are 50 * time left / span, cut to whole numbers, with the span counted from
    // point 24 at 240 ms to the end at 300 ms. At 250 ms that is 50 * 50 / 60 = 41, at 260 ms 50 *
    // 40 / 60 = 33, and 0 at the end.
    EXPECT_EQ(std::vector<int>(w.begin() + 25, w.end()), (std::vector<int>{41, 33, 25, 16, 8, 0}));
    // The taper reaches back past the undrawn tail: the whole stroke is drawn again.
    ASSERT_FALSE(pen->calls.empty());
    EXPECT_EQ(pen->calls.back().kind, "bezier");
    EXPECT_EQ(pen->calls.back().points.size(), 31u);
    EXPECT_EQ(pen->calls.back().points[30].weight, 0);
}

TEST_F(CanvasTaperTest, AStrokeShorterThanFiftyMillisecondsIsNotTapered) {
    stroke(30);
    // The weights remain the plain times, and even the last one is not brought down to 0.
    EXPECT_EQ(weights(), (std::vector<int>{0, 10, 20, 30}));
}

TEST_F(CanvasTaperTest, EqualWeightsOfFiftyOrMoreKeepTheirWeights) {
    // Every recorded point at 60 ms: no span to taper over.
    begin(0, 0, 0);
    touch->setTimestamp(0);
    move(3, 0, 60);
    move(6, 0, 60);
    end(6, 0, 60);
    const std::vector<int> w = weights();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1], 60);
    // In a tapered stroke the last weight would be 0; here it stays 60.
    EXPECT_EQ(w[2], 60);
}

TEST_F(CanvasTaperTest, AStartAtWeightZeroTapersFromTheMiddleUnlessTheOldRuleIsAsked) {
    // Weights 0, 60, 70, 80: the walk stops at the first point, whose weight is 0.
    const struct {
        bool fix;
        std::vector<int> weights;
    } cases[] = {{true, {0, 60, 70, 0}}, {false, {0, 12, 6, 0}}};
    for (const auto& row : cases) {
        // With false the span is the whole 80 ms: 50 * (80 - 60) / 80 = 12 and 50 * (80 - 70) / 80
        // = 6. With true the points up to the middle keep their weights and the last one drops to
        // 0.
        TZCanvas::s_globalSimulatePencilFixBug216 = row.fix;
        begin(0, 0, 0);
        move(3, 0, 60);
        move(6, 0, 70);
        move(9, 0, 80);
        end(9, 0, 80);
        EXPECT_EQ(weights(), row.weights) << row.fix;
    }
    // The switch is static and outlives the test. EXPECT does not leave the loop, so this line is
    // reached even when a row fails.
    TZCanvas::s_globalSimulatePencilFixBug216 = true;
}

// One row of the table: a state to set up, a touch, and whether it is accepted. Rows with accepted
// = true are the counterparts that show where a refusal stops. The set-up is a plain function
// pointer, so its lambdas cannot capture anything.
struct Refusal {
    const char* name;
    void (*setUp)(TZCanvas* canvas, HandlerTarget* target);
    float x, y;
    int touchId;
    bool accepted;
};

class CanvasAcceptanceTest : public CanvasTouchTest,
                             public ::testing::WithParamInterface<Refusal> {};

TEST_P(CanvasAcceptanceTest, TouchBegan) {
    const Refusal& row = GetParam();
    row.setUp(canvas, target);
    EXPECT_EQ(begin(row.x, row.y, 0, row.touchId), row.accepted) << row.name;
    // The "in progress" row sets the drawing state by hand, so it is still set although the new
    // touch is refused.
    EXPECT_EQ(canvas->isTouchDrawing(), row.accepted || std::string(row.name) == "in progress");
}

// Both edges count as inside: on the 100 x 100 canvas x = 100 is accepted and x = 101 is not. A
// held finger id blocks the other fingers but not the one it names.
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasAcceptanceTest,
    ::testing::Values(
        Refusal{"plain", [](TZCanvas*, HandlerTarget*) {}, 50, 50, 1, true},
        Refusal{"disabled", [](TZCanvas* c, HandlerTarget*) { c->setEnabled(false, false); }, 50,
                50, 1, false},
        Refusal{"touch drawing off",
                [](TZCanvas* c, HandlerTarget*) { c->setTouchDrawEnabled2(false); }, 50, 50, 1,
                false},
        Refusal{"in progress", [](TZCanvas* c, HandlerTarget*) { c->setIsTouchDrawing(true); }, 50,
                50, 1, false},
        Refusal{"another node holds the finger",
                [](TZCanvas*, HandlerTarget*) { TZBase::globalMovingTouchId = 7; }, 50, 50, 1,
                false},
        Refusal{"the moving finger itself",
                [](TZCanvas*, HandlerTarget*) { TZBase::globalMovingTouchId = 7; }, 50, 50, 7,
                true},
        Refusal{"outside", [](TZCanvas*, HandlerTarget*) {}, 101, 50, 1, false},
        Refusal{"on the far edge", [](TZCanvas*, HandlerTarget*) {}, 100, 100, 1, true},
        Refusal{"on the near edge", [](TZCanvas*, HandlerTarget*) {}, 0, 0, 1, true},
        Refusal{"outside allowed",
                [](TZCanvas* c, HandlerTarget*) { c->setTouchDrawOutside(true); }, -20, 50, 1,
                true},
        Refusal{"veto", [](TZCanvas*, HandlerTarget* t) { t->allow = false; }, 50, 50, 1, false}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "on the far edge" becomes
        // "on_the_far_edge". Two rows must not end up with the same name.
        for (char& c : name) {
            // The cast is needed because isalnum() is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST_F(CanvasTouchTest, ACancelledTouchEndsItsStrokeLikeALiftedFinger) {
    begin(10, 10, 100);
    move(20, 10, 130);
    place(25, 10, 175);
    canvas->ccTouchCancelled(touch, nullptr);
    // 175 - 100 = 75: the value counts from the start of the stroke and not from the last move.
    EXPECT_EQ(target->events.back(), "end:75");
    EXPECT_FALSE(canvas->isTouchDrawing());
    EXPECT_TRUE(begin(30, 30, 200));
}

TEST_F(CanvasTouchTest, PausedMovesAreIgnoredAlsoAtTheEnd) {
    canvas->setTouchDrawEnabled(true, false, false, false);
    begin(10, 10);
    // Drops the dot that begin() drew, so that only calls made while paused would show up.
    pen->calls.clear();
    canvas->pauseTouchDraw();
    move(30, 30, 10);
    end(40, 40, 20);
    EXPECT_TRUE(pen->calls.empty());
    canvas->resumeTouchDraw();
    EXPECT_FALSE(canvas->isTouchDrawPaused());
}

TEST_F(CanvasTouchTest, TheStrokeStaysOpenWhenTouchDrawingIsSwitchedOffMidStroke) {
    begin(10, 10);
    canvas->setTouchDrawEnabled2(false);
    end(20, 20, 30);
    EXPECT_TRUE(canvas->isTouchDrawing());
    // The end was ignored: no "end" event came, and the stroke counts as still open.
    EXPECT_EQ(target->events, (std::vector<std::string>{"began:0", "beganAfter:0"}));
    // Without this reset the next begin() would be refused, since a stroke in progress blocks a
    // new one.
    canvas->setIsTouchDrawing(false);
    canvas->setTouchDrawEnabled2(true);
    EXPECT_TRUE(begin(10, 10));
}

TEST_F(CanvasTouchTest, ANullTargetKeepsTheOneAlreadySet) {
    auto* other = new HandlerTarget();
    canvas->setOnTouchDrawEnd(other, tzcanvastouch_selector(HandlerTarget::ended));
    // The null leaves the target set by the line before in place, for the other handlers as well.
    canvas->setOnTouchDrawBegan(nullptr, tzcanvastouch_selector(HandlerTarget::began));
    begin(10, 10);
    end(10, 10, 5);
    // Every handler runs on the one target.
    EXPECT_EQ(other->events, (std::vector<std::string>{"began:0", "beganAfter:0", "end:5"}));
    EXPECT_TRUE(target->events.empty());
    other->release();
}

} // namespace

namespace {

// A stroke on a canvas with an undo history first puts the canvas as it was into the history
// and forgets what could be redone; without a history nothing is taken.
TEST_F(CanvasTouchTest, TouchBeganTakesTheWholeCanvasIntoTheHistory) {
    eng::Array* undo = new eng::Array();
    eng::Array* cache = new eng::Array();
    eng::Array* redo = new eng::Array();
    begin(10, 10, 0);
    end(10, 10, 10);
    // No history has been handed to the canvas yet, so the first stroke leaves the list empty.
    EXPECT_EQ(undo->count(), 0u);

    // The canvas works on the lists the test passes in, which is why the test can count the
    // entries directly.
    ASSERT_TRUE(canvas->enableUndo(true, 4, undo, cache, redo));
    begin(20, 20, 100);
    end(30, 20, 120);
    ASSERT_EQ(undo->count(), 1u);
    ASSERT_TRUE(canvas->undo(true, false, nullptr, nullptr, true, true));
    EXPECT_TRUE(canvas->isRedoAble());
    begin(40, 40, 200);
    end(40, 40, 210);
    // The undo took one entry out and the new stroke put one in, so the count is 1 again.
    EXPECT_EQ(undo->count(), 1u);
    EXPECT_FALSE(canvas->isRedoAble()) << "a new stroke forgets the redo";

    // The canvas lets go of its history images while the test still holds the lists; only then are
    // the lists released.
    canvas->releaseAllUndoImages();
    undo->release();
    cache->release();
    redo->release();
}

} // namespace
