// The dual brush and the double pen on real canvases: the dual-brush render follows the
// canvas it is attached to, strokes reach both renders, clears reach the dual render, blend
// modes pass between pens as the brushes set them; a double pen's two renders coincide stamp
// for stamp and are merged into the canvas at the end of the line.

#include "paint/brushes/tz_pen_dual_brush.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen_double.h"
#include "paint/tests/gl/paint_gl_fixture.h"

#include "engine/gl/texture_cache.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dual brush whose second pen stamps its own tip and whose canvas side is one blend mode.
class TestDualBrush : public TZPenDualBrush {
public:
    // Sets the three settings before init, because init is where the second pen is made:
    // initDualBrushPen reads m_dualTip and isDualBrush reads m_dual. Set later, they would still
    // hold their defaults at that point.
    static TestDualBrush* create(const std::string& tip, const std::string& dualTip, int mode,
                                 bool dual = true) {
        auto* brush = new TestDualBrush();
        brush->m_dualTip = dualTip;
        brush->m_mode = mode;
        brush->m_dual = dual;
        // A failed init comes before autorelease, so no pool owns the brush yet and it has to be
        // deleted here.
        if (!brush->init(tip)) {
            delete brush;
            return nullptr;
        }
        brush->autorelease();
        return brush;
    }

    TZPen* initDualBrushPen() override { return TZPen::create(m_dualTip); }
    // Needs the parent canvas and dualBrushRender to exist already, since both are dereferenced.
    // The dual render's texture is handed to the canvas along with the blend image, so the setup
    // has to run again when the brush meets a new render.
    void initDualBrushCanvas() override {
        // Counts the attachments that ran the setup: the size test expects 1 after the first
        // setPen and 2 after the brush returns to the same canvas.
        ++canvasSetups;
        TZCanvas* canvas = getParentCanvas();
        eng::Texture2D* blend = eng::TextureCache::getInstance()->addImage("blend.png");
        canvas->setCanvasBlendTexture(m_mode, blend, dualBrushRender->getTexture(), 0.3f, 0.1f,
                                      eng::Color4F{0, 0, 0, 0});
    }
    bool isDualBrush() const override { return m_dual; }

    int canvasSetups = 0;

private:
    std::string m_dualTip;
    int m_mode = 0;
    bool m_dual = true;
};

void expectPoint(const eng::Point& actual, float x, float y) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

// Supplies the tips and a 96 x 64 canvas. Canvases made through makeCanvas are retained there and
// released once in the destructor, so a test uses the pointers without owning them.
class DualBrushTest : public painttest::PaintGLTest {
protected:
    DualBrushTest() {
        writeImage("tip4.png", {255, 255, 255, 255}, 4, 4);
        writeImage("dual4.png", {128, 128, 128, 128}, 4, 4);
        writeImage("blend.png", {255, 0, 0, 255}, 8, 8);
        // A bar: its rotation shows in the pixels.
        writeImage("bar.png", {255, 255, 255, 255}, 9, 3);
        canvas = makeCanvas(96, 64);
    }
    ~DualBrushTest() override {
        for (TZCanvas* made : m_canvases) {
            made->release();
        }
    }

    // The retain pairs with the release in the destructor, and the list entry is what leads to
    // that release. A canvas retained without being listed would outlive the test.
    TZCanvas* makeCanvas(int width, int height) {
        TZCanvas* made = TZCanvas::create();
        made->retain();
        made->setCanvasSize(width, height);
        m_canvases.push_back(made);
        return made;
    }

    // Counts pixels with any alpha at all, so faint edges count and colour plays no part.
    static int paintedCount(const painttest::Pixels& pixels) {
        int count = 0;
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                count += pixels.at(x, y).a > 0 ? 1 : 0;
            }
        }
        return count;
    }

    // The line is about 54 pixels long (50 across, 20 up), so a 4-pixel tip covers far more than
    // the 50 painted pixels the tests ask for. It starts at (10, 10), the point the clear test
    // samples.
    void strokeLine(TZCanvas* target) {
        target->beginDraw();
        target->drawLine(eng::Point(10, 10), eng::Point(60, 30));
        target->endDraw();
    }

    TZCanvas* canvas = nullptr;

private:
    std::vector<TZCanvas*> m_canvases;
};

TEST_F(DualBrushTest, TheRenderFollowsTheCanvasSize) {
    TestDualBrush* brush = TestDualBrush::create("tip4.png", "dual4.png", 1);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(brush->getDualBrushPen(), nullptr);
    // The dual render takes its size from a canvas, so none exists until the brush is attached.
    EXPECT_EQ(brush->getDualBrushRender(), nullptr);
    canvas->setPen(brush);
    eng::RenderTexture* first = brush->getDualBrushRender();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSprite()->getContentSize(), eng::Size(96, 64));
    // The render sits at the canvas centre: 96 / 2 = 48 and 64 / 2 = 32.
    expectPoint(first->getPosition(), 48, 32);
    EXPECT_EQ(brush->getPenRender(), canvas->getRender());
    // The brush draws into the canvas's render while its second pen draws into the dual render, so
    // one stroke fills two targets.
    EXPECT_EQ(brush->getDualBrushPen()->getPenRender(), first);
    EXPECT_EQ(brush->canvasSetups, 1);

    // Attached again to the same canvas: the same render.
    TZPen* plain = TZPen::create("tip4.png");
    canvas->setPen(plain);
    canvas->setPen(brush);
    EXPECT_EQ(brush->getDualBrushRender(), first);
    EXPECT_EQ(brush->canvasSetups, 2);

    // A canvas of another size gets a render of its own size.
    brush->retain();
    canvas->setPen(nullptr);
    TZCanvas* other = makeCanvas(40, 30);
    other->setPen(brush);
    brush->release();
    ASSERT_NE(brush->getDualBrushRender(), nullptr);
    EXPECT_NE(brush->getDualBrushRender(), first);
    EXPECT_EQ(brush->getDualBrushRender()->getSprite()->getContentSize(), eng::Size(40, 30));
    EXPECT_EQ(brush->getPenRender(), other->getRender());
}

// The brush stays attached while its canvas changes size, so both pens must be pointed at the new
// renders without another setPen. The stroke afterwards shows that the new targets really receive
// paint.
TEST_F(DualBrushTest, ResizingTheCanvasMovesTheBrushToTheNewRenders) {
    TestDualBrush* brush = TestDualBrush::create("tip4.png", "dual4.png", 1);
    canvas->setPen(brush);
    canvas->setCanvasSize(50, 40);
    EXPECT_EQ(brush->getPenRender(), canvas->getRender());
    ASSERT_NE(brush->getDualBrushRender(), nullptr);
    EXPECT_EQ(brush->getDualBrushRender()->getSprite()->getContentSize(), eng::Size(50, 40));
    EXPECT_EQ(brush->getDualBrushPen()->getPenRender(), brush->getDualBrushRender());
    strokeLine(canvas);
    EXPECT_GT(paintedCount(readRender(canvas->getRender())), 50);
    EXPECT_GT(paintedCount(readRender(brush->getDualBrushRender())), 50);
}

TEST_F(DualBrushTest, AStrokeReachesBothRendersAndClearsReachTheDualRender) {
    TestDualBrush* brush = TestDualBrush::create("tip4.png", "dual4.png", 1);
    canvas->setPen(brush);
    struct Case {
        const char* name;
        // Chooses clearByDraw instead of clear, as the two calls must leave the dual render in the
        // same kind of state.
        bool byDraw;
        float r, g, b, a;
        eng::Color4B expected;
    };
    // Half intensity is 0.5 x 255 = 127.5, which may be stored as 127 or 128; the comparisons
    // below therefore allow a difference of 1.
    const Case cases[] = {{"clear", false, 0, 0, 0, 0, {0, 0, 0, 0}},
                          {"clear to a colour", false, 0, 0, 0.5f, 0.5f, {0, 0, 128, 128}},
                          {"clear by drawing", true, 0, 0.5f, 0, 0.5f, {0, 128, 0, 128}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves a coloured fill behind. Without this clear, all 96 x 64 pixels
        // would count as painted and the stroke checks would prove nothing.
        canvas->clear(0, 0, 0, 0);
        strokeLine(canvas);
        const painttest::Pixels main = readRender(canvas->getRender());
        const painttest::Pixels dual = readRender(brush->getDualBrushRender());
        EXPECT_GT(paintedCount(main), 50);
        EXPECT_GT(paintedCount(dual), 50);
        // Each pen stamps its own tip into its own render.
        EXPECT_EQ(main.at(10, 10), (eng::Color4B{255, 255, 255, 255}));
        // Overlapping half-transparent grey stamps: never opaque.
        EXPECT_GT(dual.at(10, 10).a, 100);
        // One stamp leaves alpha 128 and a second on top about 192, so the two bounds leave room
        // for several overlaps but not for the opaque main tip landing in this render.
        EXPECT_LT(dual.at(10, 10).a, 255);
        if (c.byDraw) {
            canvas->clearByDraw(c.r, c.g, c.b, c.a);
        } else {
            canvas->clear(c.r, c.g, c.b, c.a);
        }
        const painttest::Pixels cleared = readRender(brush->getDualBrushRender());
        // Two opposite corners and the start of the stroke: the clear has to cover the whole 96 x
        // 64 render, not just the area the stroke touched.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 10}, std::pair{95, 63}}) {
            const eng::Color4B got = cleared.at(x, y);
            EXPECT_NEAR(got.r, c.expected.r, 1);
            EXPECT_NEAR(got.g, c.expected.g, 1);
            EXPECT_NEAR(got.b, c.expected.b, 1);
            EXPECT_NEAR(got.a, c.expected.a, 1);
        }
        // The canvas's own render must end with the same alpha, so one clear call keeps both
        // renders in step.
        EXPECT_EQ(readRender(canvas->getRender()).at(10, 10).a, cleared.at(10, 10).a);
    }
}

TEST_F(DualBrushTest, BlendModesPassBetweenPensAsTheBrushesSetThem) {
    canvas->setPen(TestDualBrush::create("tip4.png", "dual4.png", TZCanvas::kCanvasBlendNormal));
    EXPECT_EQ(canvas->getCanvasBlendMode(), TZCanvas::kCanvasBlendNormal);
    TestDualBrush* second =
        TestDualBrush::create("tip4.png", "dual4.png", TZCanvas::kCanvasBlendSubtract);
    // Replacing one dual brush with another must leave the newcomer's mode in force, so dropping
    // the old brush must not reset the canvas after the new one has set it up.
    canvas->setPen(second);
    EXPECT_EQ(canvas->getCanvasBlendMode(), TZCanvas::kCanvasBlendSubtract);
    EXPECT_NE(canvas->getCanvasSprite()->getShaderProgram(), nullptr);
    // A plain pen sets no blend mode of its own, so the canvas has to fall back to none instead of
    // keeping the last brush's texture.
    canvas->setPen(TZPen::create("tip4.png"));
    EXPECT_EQ(canvas->getCanvasBlendMode(), TZCanvas::kCanvasBlendNone);
    EXPECT_FALSE(canvas->isCanvasBlendedTexture());
}

TEST_F(DualBrushTest, SettingsForwardToTheSecondPenAndCloneIsNull) {
    TestDualBrush* brush = TestDualBrush::create("tip4.png", "dual4.png", 1);
    TZPen* second = brush->getDualBrushPen();
    // The sizes differ on purpose. Saving and scaling reach both pens, each from its own saved
    // size: 4 x 0.5 = 2 for the brush and 2 x 0.5 = 1 for the second pen. Had setPenSize been
    // forwarded, the second would end at 2.
    second->setPenSize(2);
    brush->setPenSize(4);
    brush->saveCurrentProperties();
    brush->setPenPercent(0.5f);
    EXPECT_FLOAT_EQ(brush->getPenSize(), 2);
    EXPECT_FLOAT_EQ(second->getPenSize(), 1);
    brush->setPenColor(eng::Color3B{10, 20, 30});
    EXPECT_EQ(second->getPenColor(), (eng::Color3B{10, 20, 30}));
    brush->setContinuousLineStartPoint(eng::Point(3, 4));
    EXPECT_EQ(second->getContinuousLineStartPoint(), eng::Point(3, 4));
    // Opacity is the second pen's own.
    brush->setPenOpacity(50);
    EXPECT_EQ(second->getPenOpacity(), 255);
    // A dual brush gives null from clone, so callers must check the result before using it.
    EXPECT_EQ(brush->clone(), nullptr);
    EXPECT_TRUE(brush->isDualBrush());
}

// With isDualBrush false, creation succeeds but skips the second pen, so getDualBrushPen may be
// null on a valid brush. A missing main tip is different: init fails and create returns null.
TEST_F(DualBrushTest, ABrushThatIsNoDualBrushMakesNoSecondPen) {
    TestDualBrush* brush = TestDualBrush::create("tip4.png", "dual4.png", 1, false);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getDualBrushPen(), nullptr);
    EXPECT_EQ(TestDualBrush::create("missing.png", "dual4.png", 1), nullptr);
}

TEST_F(DualBrushTest, BezierAndShapePreviewsOfADualBrushUseThePen) {
    TestDualBrush* brush = TestDualBrush::create("tip4.png", "dual4.png", 1);
    canvas->setPen(brush);
    canvas->setTouchDrawEnabled(true, false, true, false);
    canvas->setTouchDrawBezier(true, true);
    TZCanvasCCTouch* touch = TZCanvasCCTouch::create();
    // Moves the one shared touch object. The first point has its y mirrored about 1024, while the
    // other two carry the position as the test states it.
    auto at = [&](float x, float y) {
        touch->setTouchInfo(1, eng::Point(x, 1024 - y), eng::Point(x, y), eng::Point(x, y), 0);
    };
    // A press and release sets the start of the path; the second press is then dragged and kept
    // down, so the next reading sees a preview and not a finished curve.
    at(10, 10);
    ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
    canvas->ccTouchEnded(touch, nullptr);
    at(60, 40);
    ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
    at(70, 50);
    canvas->ccTouchMoved(touch, nullptr);
    // Mid-drag, the dual render already holds stamps along the whole segment.
    const painttest::Pixels dual = readRender(brush->getDualBrushRender());
    EXPECT_GT(dual.at(40, 30).a, 0);
    EXPECT_GT(dual.at(11, 11).a, 0);
    canvas->ccTouchEnded(touch, nullptr);

    // The horizontal line runs from (5, 50) to (45, 50), so (25, 50) is its middle. The point (40,
    // 30) lies 20 pixels off it, and paint there could come from nothing but the earlier curve.
    canvas->setTouchDrawStraightLine(true);
    at(5, 50);
    ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
    at(45, 50);
    canvas->ccTouchMoved(touch, nullptr);
    const painttest::Pixels line = readRender(brush->getDualBrushRender());
    EXPECT_GT(line.at(25, 50).a, 0);
    // The shape cleared the earlier path from both renders.
    EXPECT_EQ(line.at(40, 30).a, 0);
    canvas->ccTouchEnded(touch, nullptr);
}

TEST_F(DualBrushTest, ADoublePenDrawsTheSameStampsIntoBothRenders) {
    // Both pens get the same tip image, so a difference between the two renders can come from
    // stamp placement or settings alone.
    TZPenDouble* pen = TZPenDouble::create("bar.png", 200, "bar.png");
    ASSERT_NE(pen, nullptr);
    TZPen* top = pen->getTopPen();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getParent(), pen);
    EXPECT_EQ(top->getZOrder(), 1);
    EXPECT_EQ(pen->getPenOpacity(), 200);
    EXPECT_TRUE(pen->isDoublePen());
    // Creation gave the base pen an opacity of 200. Raising it to 255 removes that difference
    // before the renders are compared pixel by pixel.
    pen->setPenOpacity(255);
    pen->setDrawStep(7);
    pen->setRandomPenRotate(true, 180);
    EXPECT_EQ(top->getDrawStep(), 7);
    EXPECT_TRUE(top->isRandomPenRotate());
    // Size range and scatter are set on each pen by hand, so both hold equal ranges. The step and
    // the random rotation above were set on the base pen and read back from the top one.
    for (TZPen* each : {static_cast<TZPen*>(pen), top}) {
        each->setPenSizeRandom(0.5f, 1.5f);
        each->setRandomRadius(6, 2, false);
    }
    canvas->setPen(pen);

    enum Kind { kLine, kPolyline, kBezier, kBezierPoints, kQuadratic };
    for (Kind kind : {kLine, kPolyline, kBezier, kBezierPoints, kQuadratic}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // A fixed seed for each kind, 11 to 15, makes a failing case repeat with the same sizes,
        // angles and offsets.
        seedRandom(11 + static_cast<uint32_t>(kind));
        // Starting the line is what gives the canvas its two pen renders and points the pens at
        // them, so the pointers can be checked only from here on.
        canvas->beginContinuousLine(eng::Point(10, 10), true);
        ASSERT_NE(canvas->getPenRender1(), nullptr);
        EXPECT_EQ(canvas->getPenRender1()->getZOrder(), 98);
        EXPECT_EQ(canvas->getPenRender2()->getZOrder(), 99);
        EXPECT_EQ(pen->getPenRender(), canvas->getPenRender1());
        EXPECT_EQ(top->getPenRender(), canvas->getPenRender2());
        canvas->beginDraw();
        EXPECT_TRUE(canvas->getPenRender1()->isVisible());
        const eng::Point a(10, 20), b(30, 50), c(60, 10), d(85, 40);
        const eng::Point points[] = {a, b, c, d};
        TZBezierPoint records[3];
        // Three records cover four points: control2 reads points[i + 1], so the last pass, i = 2,
        // ends on d.
        for (int i = 0; i < 3; ++i) {
            records[i].point = points[i];
            records[i].control1 = points[i];
            records[i].control2 = points[i + 1];
            records[i].weight = -1;
        }
        switch (kind) {
        case kLine:
            canvas->drawLine(a, d);
            break;
        case kPolyline:
            canvas->drawLine(points, 4);
            break;
        case kBezier:
            canvas->drawBezier(a, b, c, d, -1, -1);
            break;
        case kBezierPoints:
            canvas->drawBezier(records, 3);
            break;
        case kQuadratic:
            // The quadratic is asked of the pen directly, yet still between the canvas's beginDraw
            // and endDraw, which handle the showing and merging of the pen renders.
            pen->drawQuadraticBezier(a, b, d);
            break;
        }
        canvas->endDraw();
        EXPECT_FALSE(canvas->getPenRender1()->isVisible());
        EXPECT_FALSE(canvas->getPenRender2()->isVisible());
        const painttest::Pixels base = readRender(canvas->getPenRender1());
        const painttest::Pixels topPixels = readRender(canvas->getPenRender2());
        EXPECT_GT(paintedCount(base), 100);
        // Size, angle and scatter are all random here. If each pen drew its own random values the
        // stamps would part, so equal pixels show that both renders got the same ones.
        EXPECT_TRUE(base == topPixels);
        // The pass merged both into the temporary render, and the line's end into the canvas.
        const int merged = paintedCount(readRender(canvas->getTempRender()));
        // Two identical shapes laid over each other cover no more than one does; stamps that had
        // drifted apart would make the merged count larger.
        EXPECT_EQ(merged, paintedCount(base));
        canvas->endContinuousLine(true);
        EXPECT_FALSE(canvas->getTempRender()->isVisible());
        EXPECT_EQ(paintedCount(readRender(canvas->getRender())), merged);
        // Ending the line takes the render away from both pens, so each new line must go through
        // beginContinuousLine first.
        EXPECT_EQ(pen->getPenRender(), nullptr);
        EXPECT_EQ(top->getPenRender(), nullptr);
        // The count above takes in the whole canvas, so paint left by one kind would spoil the
        // comparison for the next.
        canvas->clear(0, 0, 0, 0);
    }
}

TEST_F(DualBrushTest, ADoublePenClonesBothTips) {
    // The top pen is not optional: if its tip cannot be loaded, no double pen is made, even with a
    // good base tip.
    EXPECT_EQ(TZPenDouble::create("bar.png", 255, "missing.png"), nullptr);
    TZPenDouble* pen = TZPenDouble::create("bar.png", 90, "tip4.png");
    // The colour is set on the top pen alone, so the copy must take it from there and not from the
    // base pen. Size and rotation are set on the base and must arrive in both copied pens.
    pen->getTopPen()->setPenColor(eng::Color3B{1, 2, 3});
    pen->setPenSize(2);
    pen->setPenRotate(30);
    auto* copy = dynamic_cast<TZPenDouble*>(pen->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPenImageFileName(), "bar.png");
    EXPECT_EQ(copy->getTopPen()->getPenImageFileName(), "tip4.png");
    EXPECT_EQ(copy->getPenOpacity(), 90);
    EXPECT_FLOAT_EQ(copy->getPenSize(), 2);
    EXPECT_FLOAT_EQ(copy->getTopPen()->getPenSize(), 2);
    EXPECT_FLOAT_EQ(copy->getTopPen()->getPenRotate(), 30);
    EXPECT_EQ(copy->getTopPen()->getPenColor(), (eng::Color3B{1, 2, 3}));
}

} // namespace
