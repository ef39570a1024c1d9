// The shape tools and line pens on real canvases, read back: the glow's stretch and the filled
// rectangle's replacement on every move, the GL line pen's widths, the anti-aliased line pen's
// core and rim widths, joins, caps, dots and taps, and the factory ids of all four.

#include "paint/brushes/pen_ex_cc_draw.h"
#include "paint/brushes/pen_ex_filled_rect.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_normal_x.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/tests/gl/pen_ex_fixture.h"

#include "engine/gl/texture_atlas.h"
#include "toolkit/base/tz_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using painttest::Pixels;

// Holds the one canvas and one touch of a test, both retained here and let go in the destructor.
// Tests that loop over cases release the earlier canvas themselves before asking for the next,
// since canvasWith only overwrites the pointer.
class ShapeTest : public presettest::PenExTest {
protected:
    // Puts back the two process-wide settings that would otherwise leak into later tests: the id
    // of the moving touch, and the glow's ellipse mode, which the glow test leaves at false after
    // its last case.
    ~ShapeTest() override {
        TZBase::globalMovingTouchId = -1;
        if (m_touch) {
            m_touch->release();
        }
        if (m_canvas) {
            m_canvas->release();
        }
        PenExGlow::s_drawAsEllipse = true;
    }

    // Overwrites m_canvas without releasing it, so a second call in one test needs a release first
    // or the earlier canvas leaks. The clear to transparent comes last and gives the pixel checks
    // their rule: alpha above 0 means the pen painted there.
    TZCanvas* canvasWith(TZPen* pen, int width = 100, int height = 100) {
        m_canvas = TZCanvas::create();
        m_canvas->retain();
        m_canvas->setCanvasSize(width, height);
        m_canvas->setPen(pen);
        m_canvas->clear(0, 0, 0, 0);
        return m_canvas;
    }

    // The synthetic touches of the canvas's own pipeline, without smoothing.
    void touch(const char* phase, float x, float y, int64_t time) {
        // Touch drawing is enabled only when the touch object is made, and only on the canvas of
        // that moment. A test that swaps canvases must therefore release and null m_touch too, or
        // the new canvas would not be enabled here.
        if (!m_touch) {
            m_touch = TZCanvasCCTouch::create();
            m_touch->retain();
            m_canvas->setTouchDrawEnabled(true, false, false, false);
        }
        // The first point has y turned over against a height of 1024, so (50, 50) goes in as (50,
        // 974); the other two carry the canvas position as it is.
        m_touch->setTouchInfo(1, eng::Point(x, 1024 - y), eng::Point(x, y), eng::Point(x, y), time);
        const std::string p = phase;
        if (p == "began") {
            // A failed ASSERT in a helper leaves only the helper: the calling test is marked as
            // failed but goes on with its next touch.
            ASSERT_TRUE(m_canvas->ccTouchBegan(m_touch, nullptr));
        } else if (p == "moved") {
            m_canvas->ccTouchMoved(m_touch, nullptr);
        } else {
            // Whatever is neither "began" nor "moved" ends the touch, so a mistyped phase would
            // end the line early.
            m_canvas->ccTouchEnded(m_touch, nullptr);
        }
    }

    // One pen call inside a canvas pass.
    template <class F> void inPass(F&& draw) {
        m_canvas->beginDraw();
        draw();
        m_canvas->endDraw();
    }

    Pixels pixels() { return readRender(m_canvas->getRender()); }

    TZCanvas* m_canvas = nullptr;
    TZCanvasCCTouch* m_touch = nullptr;
};

// Pixels with alpha above 0 in column x.
int paintedRows(const Pixels& p, int x) {
    // A pixel of alpha 1 counts as much as an opaque one, so this suits lines without soft edges;
    // the anti-aliased pen is measured with coverage instead.
    int rows = 0;
    for (int y = 0; y < p.height; ++y) {
        rows += p.at(x, y).a > 0 ? 1 : 0;
    }
    return rows;
}

// The summed coverage (alpha / 255) of column x: the painted width of a horizontal line.
double coverage(const Pixels& p, int x) {
    // Partly covered rows add their fraction: a core of 8 opaque rows with a rim averaging half
    // coverage on each side sums to about 9.
    double sum = 0;
    for (int y = 0; y < p.height; ++y) {
        sum += p.at(x, y).a / 255.0;
    }
    return sum;
}

// Returns a copy, so the quads of one pass can still be compared after the next pass has refilled
// the atlas. A pen without an atlas yields an empty list, which the thin line case accepts as
// proof that no quads were used.
std::vector<eng::V3F_C4B_T2F_Quad> quadsOf(TZPen* pen) {
    eng::TextureAtlas* atlas = pen->getBatchAtlas();
    if (!atlas) {
        return {};
    }
    return {atlas->getQuads(), atlas->getQuads() + atlas->getTotalQuads()};
}

// Looks for NaN or infinity in x and y, the usual result of normalising a segment of zero length
// such as a tap.
bool allFinite(const std::vector<eng::V3F_C4B_T2F_Quad>& quads) {
    for (const auto& q : quads) {
        for (const eng::V3F_C4B_T2F* v : {&q.bl, &q.tl, &q.br, &q.tr}) {
            if (!std::isfinite(v->vertices.x) || !std::isfinite(v->vertices.y)) {
                return false;
            }
        }
    }
    return true;
}

// The quads of one semicircle cap of radius R (rim on).
int capQuads(float radius) {
    // Mirrors the pen's own count of arc points, at least 3. The k points leave k - 1 gaps: a rim
    // quad for each, and a core quad for every two, rounded up. Radius 4 gives k = 6 and 2 + 5 + 1
    // = 8 quads; radius 1.5 gives k = 2, raised to 3, and 1 + 2 = 3.
    int k = static_cast<int>(3.14159265f * radius / 2);
    if (k <= 3) {
        k = 3;
    }
    return (k - 1) / 2 + (k - 1) + (k % 2 == 0 ? 1 : 0);
}

// Id 16 stands for two classes, chosen by a static switch that has to be set before createPen is
// called. Either way the pen must still report 16 as its brush id.
TEST_F(ShapeTest, TheFactoryBuildsTheShapeToolsAndLinePens) {
    struct Case {
        int id;
        bool replace16;
        bool (*isClass)(PenEx*);
    };
    const Case cases[] = {
        {8, true, [](PenEx* p) { return dynamic_cast<PenExGlow*>(p) != nullptr; }},
        {254, true, [](PenEx* p) { return dynamic_cast<PenExFilledRect*>(p) != nullptr; }},
        {16, true, [](PenEx* p) { return dynamic_cast<PenExNormalX*>(p) != nullptr; }},
        {16, false, [](PenEx* p) { return dynamic_cast<PenExCCDraw*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        PenEx::s_replacePen16AsNormalX = c.replace16;
        PenEx* pen = PenEx::createPen(c.id);
        ASSERT_NE(pen, nullptr) << c.id;
        EXPECT_TRUE(c.isClass(pen)) << c.id << " " << c.replace16;
        EXPECT_EQ(pen->getBrushId(), c.id);
    }
}

TEST_F(ShapeTest, TheGlowStretchesToTheDragOrScalesByItsLength) {
    struct Case {
        float r;
        bool ellipse;
        eng::Point drag;
        float scaleX;
        float scaleY;
    };
    // The expected scale is the drag divided by 256 times the canvas scale, without its sign. An
    // ellipse takes each axis apart, so (-60, 80) at scale 2 gives 60/512 and 80/512; a round glow
    // takes the length for both, here 100/512. A purely horizontal drag flattens the ellipse to a
    // height of 0.
    const Case cases[] = {
        {1, true, {100, 0}, 100.0f / 256, 0},
        {1, false, {100, 0}, 100.0f / 256, 100.0f / 256},
        {2, true, {-60, 80}, 60.0f / 512, 80.0f / 512},
        {2, false, {-60, 80}, 100.0f / 512, 100.0f / 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + (c.ellipse ? " ellipse" : " round"));
        useScale(c.r);
        PenExGlow::s_drawAsEllipse = c.ellipse;
        PenExGlow* glow = PenExGlow::create();
        ASSERT_NE(glow, nullptr);
        if (m_canvas) {
            m_canvas->release();
        }
        canvasWith(glow, 256, 256);
        const eng::Point start(128, 128);
        const eng::Point end(start.x + c.drag.x, start.y + c.drag.y);
        // The line has to be opened at the start point before the drag is drawn, and closed after
        // the pass, as the canvas would do for a real touch.
        m_canvas->beginContinuousLine(start, true);
        inPass([&] { m_canvas->drawLine(start, end); });
        m_canvas->endContinuousLine(true);
        EXPECT_FLOAT_EQ(glow->getPenSprite()->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(glow->getPenSprite()->getScaleY(), c.scaleY);
        EXPECT_EQ(glow->getPenDrawingSize(), 4);

        // Bright at the start unless flattened, nothing beyond the start +- the drag the dirty
        // rectangle holds.
        const eng::Rect dirty = glow->getDrawedRectRaw();
        const Pixels p = pixels();
        // The centre is lit in three of the four cases. The flattened ellipse has scaleY 0 and so
        // covers no pixel at all.
        EXPECT_EQ(p.at(128, 128).a > 0, c.scaleY > 0);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                // The dirty rectangle counts as half open, with its right and upper edges outside.
                // ASSERT stops at the first stray pixel, where EXPECT could report thousands.
                if (p.at(x, y).a > 0) {
                    ASSERT_TRUE(x >= dirty.origin.x && x < dirty.origin.x + dirty.size.width &&
                                y >= dirty.origin.y && y < dirty.origin.y + dirty.size.height)
                        << x << "," << y;
                }
            }
        }
    }
}

// Runs the same drag in both canvas modes. The moves go to opposite sides of the start point, so a
// rectangle left over from an earlier move would show up outside the final one.
TEST_F(ShapeTest, TheFilledRectangleKeepsOnlyTheLastRectangleAndEveryCornerInItsDirtyRect) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once ? "drawn once at the end" : "drawn on every move");
        PenExFilledRect* pen = PenExFilledRect::create();
        ASSERT_NE(pen, nullptr);
        pen->setPenColor(eng::Color3B{200, 40, 10});
        // Half-transparent ink makes a pile-up visible: a second layer over the same pixels would
        // lift their alpha above 128, and the exact colour comparison below would fail.
        pen->setPenOpacity(128);
        pen->setPenSize(30);
        if (m_canvas) {
            m_canvas->release();
            m_canvas = nullptr;
        }
        // The touch has to go along with the canvas, because touch() enables drawing only when it
        // creates a new one.
        if (m_touch) {
            m_touch->release();
            m_touch = nullptr;
        }
        canvasWith(pen);
        // Chosen before the touch begins, so the whole drag runs in one mode.
        m_canvas->setOneTouchDrawOnce(once);
        touch("began", 50, 50, 0);
        touch("moved", 80, 70, 10);
        touch("moved", 20, 30, 20);
        if (once) {
            // In this mode the moves so far must leave the canvas untouched: every byte is still
            // 0, colour and alpha alike.
            const Pixels mid = pixels();
            EXPECT_EQ(std::count(mid.bytes.begin(), mid.bytes.end(), 0),
                      static_cast<long>(mid.bytes.size()));
        }
        touch("moved", 60, 40, 30);
        touch("ended", 60, 40, 40);

        const Pixels p = pixels();
        int wrong = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                // The final drag runs from (50, 50) to (60, 40), so it goes right and down. The
                // painted area is columns 50 to 59 and rows 40 to 49, whichever corner the drag
                // started from.
                const bool inside = x >= 50 && x < 60 && y >= 40 && y < 50;
                const eng::Color4B want = inside ? eng::Color4B{200, 40, 10, 128} : eng::Color4B{};
                wrong += p.at(x, y) != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Drawn on every move, every rectangle grew it; drawn once, only the last was drawn.
        const eng::Rect dirty = pen->getDrawedRectRaw();
        if (once) {
            EXPECT_EQ(dirty.origin, eng::Point(50, 40));
            continue;
        }
        // The bounds come from the outermost moves: (20, 30) sets the lower corner and (80, 70)
        // the upper one. They are inequalities so that a margin added by the pen is allowed.
        // Erasing an earlier rectangle touches its pixels too, so the area has to keep covering
        // it.
        EXPECT_LE(dirty.origin.x, 20);
        EXPECT_LE(dirty.origin.y, 30);
        EXPECT_GE(dirty.origin.x + dirty.size.width, 80);
        EXPECT_GE(dirty.origin.y + dirty.size.height, 70);
        EXPECT_EQ(pen->getPenDrawingSize(), 4);
    }
}

// The pens get neither a canvas nor a render here. Every call must then return without drawing,
// and getDrawedRect must report that nothing was recorded.
TEST_F(ShapeTest, ShapeToolsOutsideACanvasDrawNothing) {
    PenExGlow* glow = PenExGlow::create();
    PenExFilledRect* rect = PenExFilledRect::create();
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(rect, nullptr);
    for (PenEx* pen : {static_cast<PenEx*>(glow), static_cast<PenEx*>(rect)}) {
        pen->beginDrawContinuousLine(eng::Point(10, 10));
        pen->drawLine(eng::Point(10, 10), eng::Point(40, 30));
        eng::Rect rectOut;
        EXPECT_FALSE(pen->getDrawedRect(&rectOut));
    }
    EXPECT_FALSE(glow->drawShape());
    EXPECT_FALSE(rect->drawShape());
}

TEST_F(ShapeTest, TheGLLinePenWidthFollowsSizeAndScale) {
    struct Case {
        float r;
        float size;
        int width;
    };
    // The widths fit a size cut to a whole number, held between 1 and 3, then multiplied by the
    // scale: 2.5 gives 2, and 7 at scale 2 gives 3 * 2 = 6. Even size 0.5 leaves a line one unit
    // wide.
    const Case cases[] = {{1, 0.5f, 1}, {1, 2.5f, 2}, {1, 7, 3}, {2, 0.5f, 2}, {2, 7, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " size " + std::to_string(c.size));
        useScale(c.r);
        PenExCCDraw* pen = PenExCCDraw::create();
        ASSERT_NE(pen, nullptr);
        pen->setPenSize(c.size);
        EXPECT_EQ(pen->getLineWidth(), c.width);
        EXPECT_EQ(pen->getPenDrawingSize(), c.width + 2);
        if (m_canvas) {
            m_canvas->release();
        }
        canvasWith(pen);
        // A line centred on pixel centres when the width is odd, on a pixel edge when even.
        const float y = c.width % 2 == 1 ? 50.5f : 50;
        inPass([&] { m_canvas->drawLine(eng::Point(10, y), eng::Point(90, y)); });
        const Pixels p = pixels();
        // Column 50 is midway along the line, clear of its ends. Width 3 around y 50.5 fills rows
        // 49 to 51 and width 2 around y 50 fills rows 49 and 50, so row 50 is painted for every
        // width and can be checked for full alpha.
        EXPECT_EQ(paintedRows(p, 50), c.width);
        EXPECT_EQ(p.at(50, 50).a, 255);
    }
}

TEST_F(ShapeTest, TheGLLinePenTapsWithAPointAndDrawsCurvesWithTheirControlsInTheDirtyRect) {
    useScale(1);
    PenExCCDraw* pen = PenExCCDraw::create();
    ASSERT_NE(pen, nullptr);
    pen->setPenColor(eng::Color3B{0, 0, 255});
    canvasWith(pen);
    // The half-pixel position puts the point on the centre of pixel (20, 20), so the one expected
    // pixel does not depend on how an edge is rounded.
    inPass([&] { m_canvas->drawPoint(eng::Point(20.5f, 20.5f)); });
    Pixels p = pixels();
    EXPECT_EQ(p.at(20, 20), (eng::Color4B{0, 0, 255, 255}));
    EXPECT_EQ(centroids(p).size(), 1u);

    // The tap has already grown the dirty rectangle down to about y 20. Without this reset, the
    // lower edge expected at 60 below would fail.
    pen->clearDrawedRect();
    inPass([&] {
        m_canvas->drawBezier(eng::Point(10, 60), eng::Point(30, 95), eng::Point(70, 95),
                             eng::Point(90, 60), -1, -1);
    });
    p = pixels();
    EXPECT_GT(paintedRows(p, 50), 0);
    // The upper edge is the control points' y of 95, although the curve itself peaks at 0.25 * 60
    // + 0.75 * 95 = 86.25. The rectangle is built from all four points and not from the drawn
    // curve.
    const eng::Rect dirty = pen->getDrawedRectRaw();
    EXPECT_FLOAT_EQ(dirty.origin.x, 10);
    EXPECT_FLOAT_EQ(dirty.origin.y, 60);
    EXPECT_FLOAT_EQ(dirty.origin.y + dirty.size.height, 95);
}

TEST_F(ShapeTest, TheAntiAliasedPenCoreAndRimFollowSizeAndScale) {
    struct Case {
        float r;
        float size;
        bool thin;
        float core;
        float feather;
    };
    // Total width is the size, capped at 50, times the scale. The rim takes one scaled pixel on
    // each side, or half the width if that is less, and the core gets the rest. Size 10 at scale 2
    // is 20 wide: rims of 2 and a core of 16. Size 1 at scale 2 is 2 wide: rims of 1 and no core.
    // Size 60 counts as 50 and leaves 48.
    const Case cases[] = {{1, 1, true, 0, 0},   {1, 2, false, 0, 1}, {1, 10, false, 8, 1},
                          {2, 1, false, 0, 1},  {2, 2, false, 0, 2}, {2, 10, false, 16, 2},
                          {1, 60, false, 48, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " size " + std::to_string(c.size));
        useScale(c.r);
        PenExNormalX* pen = PenExNormalX::create();
        ASSERT_NE(pen, nullptr);
        pen->setPenSize(c.size);
        // The cap applies before the margin of 4 and the scale: size 60 gives 54, and size 10 at
        // scale 2 gives 28.
        EXPECT_EQ(pen->getPenDrawingSize(), static_cast<int>((std::min(c.size, 50.0f) + 4) * c.r));
        if (m_canvas) {
            m_canvas->release();
        }
        canvasWith(pen, 200, 200);
        const float y = c.thin ? 100.5f : 100;
        inPass([&] { m_canvas->drawLine(eng::Point(20, y), eng::Point(180, y)); });
        const Pixels p = pixels();
        const auto quads = quadsOf(pen);
        // One pixel of width leaves no room for a rim, so this line comes without quads and fills
        // a single opaque row. The half pixel in y keeps it from falling between two rows.
        if (c.thin) {
            EXPECT_TRUE(quads.empty());
            EXPECT_EQ(paintedRows(p, 100), 1);
            EXPECT_EQ(p.at(100, 100).a, 255);
            continue;
        }
        EXPECT_FLOAT_EQ(pen->getStartWidth(), c.core);
        EXPECT_FLOAT_EQ(pen->getEndWidth(), c.core);
        EXPECT_FLOAT_EQ(pen->getFeatherWidth(), c.feather);
        // The pass ends with the core quad and its two rims.
        ASSERT_GE(quads.size(), 3u);
        // Indexed from the back because caps may stand in front of the segment's own three quads.
        const auto& core = quads[quads.size() - 3];
        EXPECT_FLOAT_EQ(core.bl.vertices.y - core.tl.vertices.y, c.core);
        const auto& rim = quads[quads.size() - 2];
        // The rim's bl corner lies on the outer edge and is transparent, while tl lies on the core
        // and is opaque; blending between them makes the soft edge. For size 10 at scale 1 the
        // outer edge is 4 + 1 = 5 from the line.
        EXPECT_FLOAT_EQ(rim.bl.vertices.y - y, c.core / 2 + c.feather);
        EXPECT_EQ(rim.bl.colors.a, 0);
        EXPECT_EQ(rim.tl.colors.a, 255);
        // Painted: the core opaque, each rim adding about half its width.
        EXPECT_NEAR(coverage(p, 100), c.core + c.feather, 0.6);
    }
}

TEST_F(ShapeTest, ASmallTurnJoinsAndARightAngleStartsANewPieceWithACap) {
    useScale(1);
    struct Case {
        float degrees;
        bool joined;
    };
    for (const Case& c : {Case{10, true}, Case{90, false}}) {
        SCOPED_TRACE(c.degrees);
        PenExNormalX* pen = PenExNormalX::create();
        ASSERT_NE(pen, nullptr);
        pen->setPenSize(10);
        if (m_canvas) {
            m_canvas->release();
        }
        canvasWith(pen, 200, 200);
        const eng::Point a(20, 100), b(100, 100);
        const float t = c.degrees * 3.14159265f / 180;
        const eng::Point d(b.x + 60 * std::cos(t), b.y + 60 * std::sin(t));
        // One continuous line spans both passes below, so the pen has to remember the end edge and
        // direction of the first segment to decide on the join.
        m_canvas->beginContinuousLine(a, true);
        inPass([&] { m_canvas->drawLine(a, b); });
        const auto first = quadsOf(pen);
        inPass([&] { m_canvas->drawLine(b, d); });
        const auto second = quadsOf(pen);
        EXPECT_TRUE(pen->isEndCapPending());
        ASSERT_GE(first.size(), 3u);
        ASSERT_GE(second.size(), 3u);
        if (c.joined) {
            // Three quads are the segment alone, a core and two rims: a join adds no cap.
            ASSERT_EQ(second.size(), 3u);
            // The core quad starts on the previous segment's end edge.
            const auto& prev = first[first.size() - 3];
            const auto& next = second[0];
            EXPECT_FLOAT_EQ(next.bl.vertices.x, prev.br.vertices.x);
            EXPECT_FLOAT_EQ(next.bl.vertices.y, prev.br.vertices.y);
            EXPECT_FLOAT_EQ(next.tl.vertices.x, prev.tr.vertices.x);
            EXPECT_FLOAT_EQ(next.tl.vertices.y, prev.tr.vertices.y);
        } else {
            // Cap radius is half the core: size 10 has a core of 8, hence radius 4 and 8 quads, 11
            // in all with the segment.
            EXPECT_EQ(second.size(), 3u + capQuads(4));
        }

        // The owed end cap comes with the end of the line, round beyond the last point.
        const int beyond = static_cast<int>(std::lround(d.x + 3 * std::cos(t)));
        const int beyondY = static_cast<int>(std::lround(d.y + 3 * std::sin(t)));
        // The sample lies 3 pixels past the last point along the second segment, inside the cap's
        // core radius of 4. For the right angle that is (100, 163), with the line ending at (100,
        // 160). It must stay empty while the cap is pending.
        EXPECT_EQ(pixels().at(beyond, beyondY).a, 0);
        m_canvas->endContinuousLine(true);
        EXPECT_FALSE(pen->isEndCapPending());
        // The end cap is drawn in a pass of its own, so the atlas now holds its 8 quads and
        // nothing of the segments.
        EXPECT_EQ(quadsOf(pen).size(), static_cast<size_t>(capQuads(4)));
        EXPECT_GT(pixels().at(beyond, beyondY).a, 200);
    }
}

TEST_F(ShapeTest, PointsOfSizeThreeAreTwoPixelSquaresAndOfFiveARoundDot) {
    useScale(1);
    PenExNormalX* pen = PenExNormalX::create();
    ASSERT_NE(pen, nullptr);
    pen->setPenColor(eng::Color3B{255, 0, 0});
    canvasWith(pen);
    // Size is changed with the pen already on the canvas, and has to take effect at the next
    // point.
    pen->setPenSize(3);
    inPass([&] { m_canvas->drawPoint(eng::Point(30, 30)); });
    EXPECT_EQ(quadsOf(pen).size(), 1u);
    Pixels p = pixels();
    int painted = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const bool inside = x >= 29 && x < 31 && y >= 29 && y < 31;
            if (inside) {
                EXPECT_EQ(p.at(x, y), (eng::Color4B{255, 0, 0, 255})) << x << "," << y;
            }
            // Counts over the whole canvas, so that together with the check of the inner pixels a
            // total of 4 proves nothing was painted around the square.
            painted += p.at(x, y).a > 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(painted, 4);

    m_canvas->clear(0, 0, 0, 0);
    pen->setPenSize(5);
    inPass([&] { m_canvas->drawPoint(eng::Point(60, 60)); });
    // Size 5 has a core of 3 and so caps of radius 1.5 with 3 quads each: 3 + 2 * 3 = 9 quads for
    // a dot made of a tiny segment between two caps.
    EXPECT_EQ(quadsOf(pen).size(), 3u + 2u * capQuads(1.5f));
    p = pixels();
    const auto blobs = centroids(p);
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_NEAR(blobs[0].x, 60, 0.3);
    EXPECT_NEAR(blobs[0].y, 60.05, 0.3);
    // Caps of radius 1.5 are drawn with three arc points, so the dot is a little narrower
    // than its core and rim.
    EXPECT_GT(coverage(p, 60), 2.5);
    EXPECT_LT(coverage(p, 60), 4.5);
}

// A tap begins and ends on the same point, so the straight line has no length and no direction of
// its own. The pen still has to find a usable one for its edges and caps.
TEST_F(ShapeTest, ATapInStraightLineModeIsARoundDotWithFiniteVertices) {
    for (float r : {1.0f, 2.0f}) {
        SCOPED_TRACE(r);
        useScale(r);
        PenExNormalX* pen = PenExNormalX::create();
        ASSERT_NE(pen, nullptr);
        pen->setPenSize(10);
        if (m_canvas) {
            m_canvas->release();
        }
        if (m_touch) {
            m_touch->release();
            m_touch = nullptr;
        }
        canvasWith(pen);
        m_canvas->setTouchDrawStraightLine(true);
        touch("began", 50, 50, 0);
        touch("ended", 50, 50, 10);
        const auto quads = quadsOf(pen);
        // Two caps and the segment between them: at scale 1 the radius is 4 and the count 3 + 2 *
        // 8 = 19, at scale 2 the radius is 8 and the count 3 + 2 * 17 = 37.
        EXPECT_EQ(quads.size(), 3u + 2u * capQuads(4 * r));
        EXPECT_TRUE(allFinite(quads));
        // Round: the same reach along both axes and along the diagonal.
        const Pixels p = pixels();
        // Core radius plus half the rim, 4.5 at scale 1 and 9 at scale 2. The samples lie 1.5
        // pixels to either side of it, at 3 and 6 for scale 1, in steps of about 45 degrees. The
        // gap absorbs the soft edge and the cut to whole pixels.
        const float reach = 4 * r + r / 2;
        for (float angle = 0; angle < 6.28f; angle += 0.785f) {
            const int inX = static_cast<int>(50 + (reach - 1.5f) * std::cos(angle));
            const int inY = static_cast<int>(50 + (reach - 1.5f) * std::sin(angle));
            const int outX = static_cast<int>(50 + (reach + 1.5f) * std::cos(angle));
            const int outY = static_cast<int>(50 + (reach + 1.5f) * std::sin(angle));
            EXPECT_GT(p.at(inX, inY).a, 128) << angle;
            EXPECT_EQ(p.at(outX, outY).a, 0) << angle;
        }
    }
}

} // namespace
