// Strokes with the real presets on a headless canvas: every preset paints, and only inside
// the dirty rectangle it reports, on a normal and an HD canvas (and a contact sheet of all of
// them to look at); the stamp spacing and scatter the table promises, the watercolour canvas
// set-up, the blank brush and the hard brush's maximum blending.

#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_water_color.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/tests/gl/pen_ex_fixture.h"

#include "app/base/app_globals.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Reaches the canvas's blend settings.
class InspectedCanvas : public TZCanvas {
public:
    // Hides the base class's create, so that callers get the derived type and its getters.
    static InspectedCanvas* create() { return eng::create<InspectedCanvas>(); }
    // These getters hand out plain pointers that still belong to the canvas; compare them while it
    // is alive and do not release them.
    eng::Texture2D* blendTex() const { return blendTexture.get(); }
    eng::Texture2D* dualTex() const { return dualBrushTexture.get(); }
    float param1() const { return blendParam1; }
    float param2() const { return blendParam2; }
    eng::Color4F color() const { return blendParamColor; }
};

constexpr int kWidth = 240;
constexpr int kHeight = 120;

// Keeps every canvas a test makes until the fixture is destroyed, so a loop may make one per
// preset without any release of its own.
class PenExStrokeTest : public presettest::PenExTest {
protected:
    ~PenExStrokeTest() override {
        for (TZCanvas* canvas : m_canvases) {
            canvas->release();
        }
    }

    // Retained once for the list, which releases it in the destructor; callers only borrow the
    // pointer. Width and height are those of scale 1 multiplied by r, so stroke() keeps the same
    // proportions on HD.
    InspectedCanvas* makeCanvas(float r) {
        InspectedCanvas* canvas = InspectedCanvas::create();
        canvas->retain();
        m_canvases.push_back(canvas);
        canvas->setCanvasSize(static_cast<int>(kWidth * r), static_cast<int>(kHeight * r));
        canvas->clear(0, 0, 0, 0);
        return canvas;
    }

    // A wave across the canvas, drawn as one continuous line of segments.
    static void stroke(TZCanvas* canvas, float r) {
        // The 41 points run from x 50 to 190 and swing between y 38 and 82 on a canvas of 240 by
        // 120. That leaves 50 pixels at the sides and 38 above and below for wide or scattered
        // stamps. Positions are scaled first and then rounded to whole pixels.
        std::vector<eng::Point> points;
        for (int i = 0; i <= 40; ++i) {
            const float x = 50 + 140.0f * static_cast<float>(i) / 40;
            const float y = 60 + 22 * std::sin(static_cast<float>(i) / 40 * 6.2832f);
            points.emplace_back(std::round(x * r), std::round(y * r));
        }
        // Order matters: the line is opened before the pass and closed after it, so that whatever
        // a pen draws at the end of a line is on the canvas when this returns.
        canvas->beginContinuousLine(points.front(), true);
        canvas->beginDraw();
        canvas->drawLine(points.data(), static_cast<int>(points.size()));
        canvas->endDraw();
        canvas->endContinuousLine(true);
    }

    // Painted pixels inside and outside the rectangle.
    static void countPainted(const painttest::Pixels& pixels, const eng::Rect& rect, int* inside,
                             int* outside) {
        *inside = *outside = 0;
        // Both counts start from 0 on every call, so the same variables can serve the main pen and
        // then its dual brush. The right and upper edges of the rectangle count as outside.
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                if (pixels.at(x, y).a == 0) {
                    continue;
                }
                const bool in = x >= rect.origin.x && y >= rect.origin.y &&
                                x < rect.origin.x + rect.size.width &&
                                y < rect.origin.y + rect.size.height;
                ++(in ? *inside : *outside);
            }
        }
    }

    // Draws on each tip draw: the stamp positions and flips of an unbatched pen.
    struct Recorder {
        std::vector<eng::Point> positions;
        std::vector<bool> flips;
    };
    // The callback takes the place of the one on the sprite, so it has to call onPenBeforeDraw
    // itself, or the pen's own work per stamp would be skipped. Position and flip are read before
    // that call. The recorder is held by plain pointer and has to outlive the drawing.
    static void record(PenEx* pen, Recorder* recorder) {
        pen->getPenSprite()->setOnBeforeDraw([pen, recorder](eng::Node* sprite) {
            recorder->positions.push_back(sprite->getPosition());
            recorder->flips.push_back(static_cast<eng::Sprite*>(sprite)->isFlipX());
            pen->onPenBeforeDraw(sprite);
        });
    }

    std::vector<TZCanvas*> m_canvases;
};

class PenExEveryPresetTest : public PenExStrokeTest, public ::testing::WithParamInterface<float> {};

TEST_P(PenExEveryPresetTest, PaintsSomethingAndNothingOutsideItsDirtyRectangle) {
    const float r = GetParam();
    useScale(r);
    // A fixed seed makes the scatter of random presets, and so the pixel counts, the same on every
    // run.
    seedRandom(11);
    for (int id : presettest::kBuiltIds) {
        SCOPED_TRACE("id " + std::to_string(id));
        InspectedCanvas* canvas = makeCanvas(r);
        PenEx* pen = PenEx::createPen(id);
        ASSERT_NE(pen, nullptr);
        pen->setPenColor(eng::Color3B{40, 90, 200});
        canvas->setPen(pen);
        stroke(canvas, r);
        EXPECT_TRUE(noGLError());
        eng::Rect rect;
        // Read right after the stroke. If nothing was recorded it returns false, and the rectangle
        // passed on to the count stays as it was constructed, which matters for the blank brush
        // below.
        const bool dirty = pen->getDrawedRect(&rect);
        int inside = 0;
        int outside = 0;
        countPainted(readRender(canvas->getRender()), rect, &inside, &outside);
        // The blank brush is the one preset that has to leave no trace: no pixel inside or
        // outside, and no dirty rectangle, even after a curve sent straight to the pen. It
        // therefore skips the checks that demand paint.
        if (id == 19) {
            // Curves of every kind paint and record nothing either.
            pen->drawQuadraticBezier(eng::Point(20 * r, 20 * r), eng::Point(60 * r, 90 * r),
                                     eng::Point(100 * r, 20 * r));
            EXPECT_FALSE(pen->getDrawedRect(&rect));
            EXPECT_FALSE(dirty);
            EXPECT_EQ(inside + outside, 0);
            continue;
        }
        ASSERT_TRUE(dirty);
        EXPECT_GT(inside, 200);
        // A single painted pixel outside fails the preset: whoever redraws or saves only the dirty
        // rectangle would lose it.
        EXPECT_EQ(outside, 0);
        // A dual brush paints into a render of its own and keeps its own dirty rectangle, so both
        // are read from it and checked by the same rule.
        if (TZPen* dual = pen->getDualBrushPen()) {
            ASSERT_TRUE(dual->getDrawedRect(&rect));
            countPainted(readRender(pen->getDualBrushRender()), rect, &inside, &outside);
            EXPECT_GT(inside, 200);
            EXPECT_EQ(outside, 0);
        }
        canvas->setPen(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PenExEveryPresetTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             // Without this the two runs would be named by index, 0 and 1; these
                             // names show the scale in a failure report.
                             return info.param == 1 ? std::string("Normal") : std::string("HD");
                         });

TEST_F(PenExStrokeTest, AContactSheetShowsOneStrokePerPreset) {
    // Row-major, four across, in the order of kBuiltIds, on white.
    constexpr int kColumns = 4;
    const int count = static_cast<int>(std::size(presettest::kBuiltIds));
    // Division rounded up, so that a last row that is not full still gets its space: 17 presets
    // need (17 + 3) / 4 = 5 rows.
    const int rowsCount = (count + kColumns - 1) / kColumns;
    eng::RenderTexture* sheet = eng::RenderTexture::create(kWidth * kColumns, kHeight * rowsCount);
    ASSERT_NE(sheet, nullptr);
    const eng::Color3B colours[] = {{30, 60, 170}, {190, 40, 60}, {30, 140, 70}, {120, 50, 160}};
    seedRandom(3);
    for (int i = 0; i < count; ++i) {
        const int id = presettest::kBuiltIds[i];
        InspectedCanvas* canvas = makeCanvas(1);
        PenEx* pen = PenEx::createPen(id);
        ASSERT_NE(pen, nullptr);
        pen->setPenColor(colours[i % 4]);
        canvas->setPen(pen);
        stroke(canvas, 1);
        canvas->setPen(pen);
        // y grows upwards, so the row is turned over to put the first preset at the top left. With
        // five rows, preset 0 goes to y 480 and the last row to y 0.
        canvas->setPosition(
            eng::Point(static_cast<float>((i % kColumns) * kWidth),
                       static_cast<float>((rowsCount - 1 - i / kColumns) * kHeight)));
        // Only the first pass clears to white; a clear in later passes would wipe the strokes
        // already placed.
        if (i == 0) {
            sheet->beginWithClear(1, 1, 1, 1);
        } else {
            sheet->begin();
        }
        canvas->visit();
        sheet->end();
    }
    eng::Image* image = sheet->newImage(true);
    ASSERT_NE(image, nullptr);
    const std::string path = saveArtefact(image, "contact-sheet");
    // Opens the saved file with an independent reader. The size of 960 by 600 is four columns and
    // five rows, so it holds for 17 to 20 presets and has to change if the list grows past that.
    // More than 50 colours rules out a blank sheet.
    const hltest::CommandResult opened = hltest::runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
        "print(im.size, im.mode)\n"
        "colours = len(set(im.convert('RGB').getdata()))\n"
        "sys.exit(0 if im.size == (960, 600) and colours > 50 else 1)\n",
        {path});
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
}

// A horizontal line of 30 pixels; the stamps counted on the atlas (batched) or on each draw.
TEST_F(PenExStrokeTest, FineBrushesStampEveryPixelOnANormalCanvasAndEverySecondOnHD) {
    for (float r : {1.0f, 2.0f}) {
        useScale(r);
        for (int id : {3, 10, 11, 6}) {
            SCOPED_TRACE("id " + std::to_string(id) + " r " + std::to_string(r));
            eng::RenderTexture* target = eng::RenderTexture::create(80, 40);
            PenEx* pen = PenEx::createPen(id);
            ASSERT_NE(pen, nullptr);
            // The pen works straight on a render without a canvas, so the test makes the batch and
            // line calls itself, in the order they need: batch open, line open, draw, then both
            // closed in reverse.
            pen->setPenRender(target);
            Recorder recorder;
            record(pen, &recorder);
            pen->prepareBatchDrawManual();
            pen->beginDrawContinuousLine(eng::Point(10, 20));
            pen->drawLine(eng::Point(10, 20), eng::Point(40, 20));
            // Taken while the line and the batch are still open, so the count does not rest on
            // what closing them leaves in the atlas.
            const unsigned quads = pen->getBatchAtlas() ? pen->getBatchAtlas()->getTotalQuads() : 0;
            pen->endDrawContinuousLine();
            pen->completeBatchDrawManual();
            const unsigned stamps = pen->isSupportBatchDraw()
                                        ? quads
                                        : static_cast<unsigned>(recorder.positions.size());
            // Both ends are stamped: 30 pixels at a spacing of 1 give 30 + 1 = 31 stamps, and at a
            // spacing of 2 give 15 + 1 = 16. The line's length is the same at both scales.
            EXPECT_EQ(stamps, r == 1 ? 31u : 16u);
        }
    }
}

TEST_F(PenExStrokeTest, GrassScattersTwoStampsPerStepWithinItsRadiusHalfOfThemFlipped) {
    for (float r : {1.0f, 2.0f}) {
        useScale(r);
        seedRandom(19);
        eng::RenderTexture* target = eng::RenderTexture::create(400, 120);
        PenEx* grass = PenEx::createPen(1004);
        ASSERT_NE(grass, nullptr);
        grass->setPenRender(target);
        Recorder recorder;
        record(grass, &recorder);
        // Half the scaled size of 30, cut to whole pixels twice: 15 at scale 1 and 30 at scale 2.
        // The line is 20 such steps long, which makes 21 stops and 42 stamps. At scale 2 it ends
        // at x 620, past the target's width of 400, but stamps are counted as they are drawn and
        // not by pixel.
        const int step = static_cast<int>(static_cast<int>(30 * r) * 0.5f);
        const int length = 20 * step;
        grass->beginDrawContinuousLine(eng::Point(20, 60));
        grass->drawLine(eng::Point(20, 60), eng::Point(static_cast<float>(20 + length), 60));
        grass->endDrawContinuousLine();
        ASSERT_EQ(recorder.positions.size(), 42u) << r;
        int flipped = 0;
        for (size_t i = 0; i < recorder.positions.size(); ++i) {
            // Stamps come in pairs, so i / 2 is the stop they belong to: stamps 6 and 7 belong to
            // stop 3, at x 65 for scale 1. Each may stray up to 22 pixels from it on either axis.
            const float along = 20 + static_cast<float>(step * static_cast<int>(i / 2));
            EXPECT_LE(std::fabs(recorder.positions[i].x - along), 22) << i;
            EXPECT_LE(std::fabs(recorder.positions[i].y - 60), 22) << i;
            flipped += recorder.flips[i] ? 1 : 0;
        }
        // About 21 of the 42 should be flipped. The wide limits only rule out a flip that hardly
        // ever or nearly always happens.
        EXPECT_GT(flipped, 8);
        EXPECT_LT(flipped, 34);
    }
}

TEST_F(PenExStrokeTest, TheWatercolourBrushesSetUpTheCanvasBlendShader) {
    struct Case {
        int id;
        int mode;
        float param1;
        float param2;
    };
    const Case cases[] = {{12, 4, 0.3f, 0.1f}, {13, 3, 0.5f, 1.0f}};
    // One canvas serves both brushes, so the second setPen also has to replace everything that the
    // first one set.
    InspectedCanvas* canvas = makeCanvas(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PenEx* pen = PenEx::createPen(c.id);
        ASSERT_NE(pen, nullptr);
        canvas->setPen(pen);
        auto* water = dynamic_cast<PenExWaterColor*>(pen);
        ASSERT_NE(water, nullptr);
        ASSERT_NE(water->getWaterColorBlendTexture(), nullptr);
        EXPECT_FALSE(water->getWaterColorBlendTexture()->hasMipmaps());
        EXPECT_EQ(canvas->getCanvasBlendMode(), c.mode);
        EXPECT_EQ(canvas->blendTex(), water->getWaterColorBlendTexture());
        ASSERT_NE(pen->getDualBrushRender(), nullptr);
        EXPECT_EQ(canvas->dualTex(), pen->getDualBrushRender()->getTexture());
        EXPECT_FLOAT_EQ(canvas->param1(), c.param1);
        EXPECT_FLOAT_EQ(canvas->param2(), c.param2);
        EXPECT_FLOAT_EQ(canvas->color().r, 1);
        EXPECT_FLOAT_EQ(canvas->color().a, 1);
        // The main tip draws to the canvas's own render and the dual tip to a separate one, which
        // the blend shader then reads as the dual texture checked above.
        EXPECT_EQ(pen->getPenRender(), canvas->getRender());
        EXPECT_EQ(pen->getDualBrushPen()->getPenRender(), pen->getDualBrushRender());
    }
    // A plain brush has to return the canvas to blend mode 0, or its strokes would still go
    // through the watercolour shader.
    canvas->setPen(PenEx::createPen(3));
    EXPECT_EQ(canvas->getCanvasBlendMode(), 0);
}

TEST_F(PenExStrokeTest, TheHardBrushDoesNotBuildUpWithinAStrokeOnGL3) {
    InspectedCanvas* canvas = makeCanvas(1);
    PenEx* hard = PenEx::createPen(2);
    ASSERT_NE(hard, nullptr);
    hard->setPenSize(20);
    hard->setPenOpacity(100);
    canvas->setPen(hard);
    // Spacing 2 with 20-pixel discs: every pixel of the line is under about ten stamps.
    canvas->beginContinuousLine(eng::Point(40, 60), true);
    canvas->beginDraw();
    canvas->drawLine(eng::Point(40, 60), eng::Point(200, 60));
    canvas->endDraw();
    canvas->endContinuousLine(true);
    const eng::Color4B centre = readRender(canvas->getRender()).at(120, 60);
    // With maximum blending, overlapping stamps keep the highest alpha, so the centre stays at the
    // pen's opacity of 100 within rounding. Ordinary blending adds up: ten stamps of 100/255 leave
    // about 0.7 percent uncovered, an alpha near 253, hence the other branch's limit of 200.
    if (OPENGL_VER >= 3.0f) {
        EXPECT_NEAR(centre.a, 100, 1);
    } else {
        EXPECT_GT(centre.a, 200);
    }
}

} // namespace
