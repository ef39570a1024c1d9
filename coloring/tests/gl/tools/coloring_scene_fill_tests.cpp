// The fill tool and the layer bucket on generated line art whose regions are known by
// construction, by pixels read back, against the independent transcription of the fill rules
// (paint/tests/flood_fill_reference.py).

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/tests/replay_test_support.h"
#include "paint/brushes/pen_ex.h"
#include "paint/tz_graphics.h"

#include "engine/core/clock.h"
#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// While it lives, every reading of the clock moves it on by 300 ms, so a fill takes "longer
// than 299 ms" however fast it runs.
class SlowClock : public eng::ClockSource {
public:
    explicit SlowClock(eng::ManualClock& clock) : m_clock(clock) {
        m_previous = eng::Clock::setSource(this);
    }
    ~SlowClock() override { eng::Clock::setSource(m_previous); }
    int64_t wallMs() override {
        m_clock.advanceMs(kStepMs);
        return m_clock.wallMs();
    }
    int64_t monoMs() override {
        m_clock.advanceMs(kStepMs);
        return m_clock.monoMs();
    }

private:
    static constexpr int64_t kStepMs = 300;
    eng::ManualClock& m_clock;
    eng::ClockSource* m_previous = nullptr;
};

using coloringtest::Bytes;
using replaytest::commands;

// Image pixels (rows from the top) of the line art: a closed rectangle with anti-aliased
// edges, a ring, and a pocket closed by the right edge of the canvas.
constexpr int kRectLeft = 100, kRectTop = 100, kRectRight = 300, kRectBottom = 260;
constexpr float kRingX = 500.5f, kRingY = 400.5f, kRingRadius = 60;
constexpr int kPocketLeft = 700, kPocketTop = 600, kPocketBottom = 800;

class Fill : public coloringtest::StrokeGLTest {
protected:
    ColoringScene* openFill() {
        ColoringScene* scene = openPen();
        const int w = width(scene);
        const int h = height(scene);
        scene->toolMode = 2;
        scene->fillType = scene->historyColorCount + 1;
        scene->fillOpacity = 255;
        scene->selectedColor = eng::Color3B{30, 140, 220};
        scene->secondColor = eng::Color3B{250, 240, 20};
        drawLineArt(useBlankLineArt(scene));
        scene->lineArtLayerCanvas->replaceWithImage(blank(scene).data(), w, h);
        scene->clearRecordReplayCmd();
        return scene;
    }

    static void setAlpha(eng::Image* image, int x, int y, int alpha) {
        if (x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight()) {
            return;
        }
        unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
        p[3] = static_cast<unsigned char>(std::max<int>(p[3], alpha));
    }

    // A line two pixels wide and opaque, with a 100-alpha pixel on each side.
    static void hLine(eng::Image* image, int x0, int x1, int y) {
        for (int x = x0 - 1; x <= x1 + 1; ++x) {
            setAlpha(image, x, y - 1, 100);
            setAlpha(image, x, y, 255);
            setAlpha(image, x, y + 1, 255);
            setAlpha(image, x, y + 2, 100);
        }
    }
    static void vLine(eng::Image* image, int x, int y0, int y1) {
        for (int y = y0 - 1; y <= y1 + 1; ++y) {
            setAlpha(image, x - 1, y, 100);
            setAlpha(image, x, y, 255);
            setAlpha(image, x + 1, y, 255);
            setAlpha(image, x + 2, y, 100);
        }
    }

    static void drawLineArt(eng::Image* image) {
        hLine(image, kRectLeft, kRectRight, kRectTop);
        hLine(image, kRectLeft, kRectRight, kRectBottom);
        vLine(image, kRectLeft, kRectTop, kRectBottom);
        vLine(image, kRectRight, kRectTop, kRectBottom);
        for (int y = 0; y < image->getHeight(); ++y) {
            for (int x = 0; x < image->getWidth(); ++x) {
                const float d = std::fabs(std::hypot(x - kRingX, y - kRingY) - kRingRadius);
                const float a = std::clamp((2.6f - d) / 1.4f, 0.0f, 1.0f) * 255.0f;
                if (a > 0) {
                    setAlpha(image, x, y, static_cast<int>(a));
                }
            }
        }
        const int right = image->getWidth() - 1;
        hLine(image, kPocketLeft, right, kPocketTop);
        hLine(image, kPocketLeft, right, kPocketBottom);
        vLine(image, kPocketLeft, kPocketTop, kPocketBottom);
    }

    // The layer as a picture, rows top first like the line art and the reference's images.
    static Bytes readPicture(TZCanvas* canvas) {
        const Bytes rows = readCanvas(canvas);
        const size_t rowBytes = static_cast<size_t>(canvas->getCanvasWidth()) * 4;
        Bytes picture(rows.size());
        for (size_t at = 0; at < rows.size(); at += rowBytes) {
            std::memcpy(picture.data() + at, rows.data() + rows.size() - rowBytes - at, rowBytes);
        }
        return picture;
    }

    // The canvas point of an image pixel.
    static eng::Point canvasPoint(ColoringScene* scene, int x, int y) {
        return eng::Point(static_cast<float>(x), static_cast<float>(height(scene) - 1 - y));
    }

    static void save(const std::string& path, const unsigned char* pixels, int w, int h) {
        std::string bytes(8, '\0');
        const uint32_t size[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        std::memcpy(&bytes[0], size, 8);
        bytes.append(reinterpret_cast<const char*>(pixels), static_cast<size_t>(w) * h * 4);
        hltest::writeFile(path, bytes);
    }

    // Runs one case of the reference on the scene's line art over a transparent canvas (or the
    // given one) and answers the canvas it leaves; `rect` receives its rectangle.
    Bytes reference(ColoringScene* scene, const std::string& line, const Bytes& canvas,
                    int* rect = nullptr, const Bytes* border = nullptr) {
        const int w = width(scene);
        const int h = height(scene);
        save(m_dir.file("art.rgba"), border ? border->data() : scene->lineArtImage->getData(), w,
             h);
        if (!canvas.empty()) {
            save(m_dir.file("canvas.rgba"), canvas.data(), w, h);
        }
        hltest::writeFile(m_dir.file("cases.txt"), line + "\n");
        const hltest::CommandResult run = hltest::runPython(
            hltest::readFile(hltest::sourceDir() + "/paint/tests/flood_fill_reference.py"),
            {"run", m_dir.path()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (rect) {
            std::istringstream in(hltest::readFile(m_dir.file("c.rect")));
            in >> rect[0] >> rect[1] >> rect[2] >> rect[3];
        }
        const std::string out = hltest::readFile(m_dir.file(border ? "c.out" : "c.canvas"));
        Bytes result(out.begin(), out.end());
        // A case that paints nothing would let a fill that does nothing pass.
        EXPECT_NE(result, border ? *border : canvas);
        EXPECT_NE(result, blank(scene));
        return result;
    }

    static Bytes blank(ColoringScene* scene) {
        return Bytes(static_cast<size_t>(width(scene)) * height(scene) * 4, 0);
    }

    static std::string color(const eng::Color3B& c, int a) {
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
               std::to_string(a);
    }

    // The commands recorded after the head.
    static std::vector<int> recorded(ColoringScene* scene) {
        std::vector<int> all = commands(*scene->recordReplayData);
        return std::vector<int>(all.begin() + 1, all.end());
    }

    // The Python reader of the replay format finds exactly these records (JSON, head first).
    void expectRecords(ColoringScene* scene, const std::string& json) {
        replaytest::expectDecodedRecords(*scene->recordReplayData, m_dir.file("recorded.data"),
                                         json);
    }

    static int undoEntries(ColoringScene* scene) {
        return static_cast<int>(scene->undoArray->count());
    }
};

// A solid fill colours exactly the reference's region (the interior and the climbed edge),
// first only in the animation texture, in the layer once the reveal is over; 12, 57 and 13 are
// recorded with the point, and the fill counts.
TEST_F(Fill, ASolidFillColoursItsRegionAfterTheReveal) {
    ColoringScene* scene = openFill();
    const Bytes want =
        reference(scene, "c border art canvas zero 200 180 " + color(scene->selectedColor, 255),
                  blank(scene));
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    ASSERT_TRUE(scene->fillAniInfo->playing);
    EXPECT_EQ(readPicture(scene->defaultCanvas), blank(scene));
    stepSeconds(0.6);
    EXPECT_FALSE(scene->fillAniInfo->playing);
    EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, width(scene), 0));
    EXPECT_EQ(scene->fillCount, 1);
    EXPECT_EQ(recorded(scene), (std::vector<int>{ReplayCmdPushUndo, ReplayCmdCurrentStatusNew,
                                                 ReplayCmdFillCanvas}));
    expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 12}, {\"cmd\": 57, \"tool_mode\": 2, "
                         "\"red\": 30, \"green\": 140, \"blue\": 220, \"red2\": 250, "
                         "\"green2\": 240, \"blue2\": 20, \"fill_type\": " +
                             std::to_string(scene->historyColorCount + 1) +
                             ", \"fill_opacity\": 255}, {\"cmd\": 13, \"x\": 200, \"y\": " +
                             std::to_string(height(scene) - 1 - 180) + "}]");
}

// A fill that took over 299 ms (the clock moved on inside it) lands in the layer at once, with
// the pixels of an animated one: inside the ring, and in the pocket closed by the canvas's
// right edge, whose grown upload rectangle is shifted left.
TEST_F(Fill, AFillTakingOver299MsIsShownAtOnce) {
    for (const eng::Point& seed : {eng::Point(500, 400), eng::Point(740, 700)}) {
        SCOPED_TRACE(seed.x);
        ColoringScene* scene = openFill();
        std::ostringstream line;
        line << "c border art canvas zero " << seed.x << " " << seed.y << " "
             << color(scene->selectedColor, 255);
        const Bytes want = reference(scene, line.str(), blank(scene));
        {
            SlowClock slow(m_clock);
            scene->doFillCanvas(
                canvasPoint(scene, static_cast<int>(seed.x), static_cast<int>(seed.y)));
        }
        EXPECT_FALSE(scene->fillAniInfo->playing);
        EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, width(scene), 0));
    }
}

// A tap on a line fills, snapshots and records nothing.
TEST_F(Fill, ATapOnALineDoesNothing) {
    ColoringScene* scene = openFill();
    const int entries = undoEntries(scene);
    scene->doFillCanvas(canvasPoint(scene, kRectLeft, 150));
    EXPECT_FALSE(scene->fillAniInfo->playing);
    EXPECT_EQ(undoEntries(scene), entries);
    EXPECT_TRUE(recorded(scene).empty());
    EXPECT_EQ(scene->fillCount, 0);
    EXPECT_EQ(readPicture(scene->defaultCanvas), blank(scene));
}

// A tap in the outside region fills the precomputed mask, not what a flood would reach (here
// the whole open canvas around the shapes), and takes its rectangle.
TEST_F(Fill, TheOutsideRegionIsFilledByItsMaskWithoutAFlood) {
    ColoringScene* scene = openFill();
    const int w = width(scene);
    eng::Image* outside = scene->outsideRegionImage.get();
    for (int y = 10; y < 50; ++y) {
        std::memset(outside->getData() + (static_cast<size_t>(y) * w + 10) * 4, 255, 50 * 4);
    }
    scene->outsideRegionRect = eng::Rect(10, 10, 50, 40);
    {
        SlowClock slow(m_clock);
        scene->doFillCanvas(canvasPoint(scene, 20, 20));
    }
    const Bytes got = readPicture(scene->defaultCanvas);
    for (int y = 0; y < height(scene); ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &got[(static_cast<size_t>(y) * w + x) * 4];
            const bool in = x >= 10 && x < 60 && y >= 10 && y < 50;
            ASSERT_EQ(p[2], in ? 220 : 0) << x << "," << y;
            ASSERT_EQ(p[3], in ? 255 : 0) << x << "," << y;
        }
    }
    eng::Rect grown(10, 10, 50, 40);
    scene->changeFilledRectToPOT(grown);
    EXPECT_EQ(scene->filledRect, grown);
}

// With the centre switch off the gradient is centred on the region's rectangle: two taps in
// the same region paint the same pixels, those of the reference with that centre.
TEST_F(Fill, AGradientOffTheTouchIsCentredOnTheRegion) {
    for (const eng::Point& tap : {eng::Point(480, 380), eng::Point(530, 430)}) {
        SCOPED_TRACE(tap.x);
        ColoringScene* scene = openFill();
        scene->fillType = scene->historyColorCount + 2;
        scene->gradientCenterAtTouch = false;
        int rect[4] = {};
        reference(scene, "c border art canvas zero 500 400 255 255 255 255", blank(scene), rect);
        const float cx = rect[0] + rect[2] / 2.0f;
        const float cy = rect[1] + rect[3] / 2.0f;
        const int radius = static_cast<int>(std::hypot(rect[2] / 2.0f, rect[3] / 2.0f));
        std::ostringstream line;
        line << "c gradient art canvas zero " << tap.x << " " << tap.y << " "
             << color(scene->secondColor, 255) << " " << color(scene->selectedColor, 255) << " "
             << cx << " " << cy << " " << radius;
        const Bytes want = reference(scene, line.str(), blank(scene));
        eng::Point centre;
        EXPECT_EQ(ColoringScene::calcGradientFillCenterAndRadius(
                      tap, eng::Rect(rect[0], rect[1], rect[2], rect[3]), false, centre),
                  radius);
        EXPECT_EQ(centre, eng::Point(cx, cy));
        scene->doFillCanvas(canvasPoint(scene, static_cast<int>(tap.x), static_cast<int>(tap.y)));
        stepSeconds(0.6);
        EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, width(scene), 1));
    }
}

// At the touch the radius reaches the farthest corner.
TEST_F(Fill, AGradientAtTheTouchReachesTheFarthestCorner) {
    eng::Point centre;
    EXPECT_EQ(ColoringScene::calcGradientFillCenterAndRadius({10, 10}, eng::Rect(0, 0, 40, 30),
                                                             true, centre),
              static_cast<int>(std::hypot(30, 20)));
    EXPECT_EQ(centre, eng::Point(10, 10));
}

// A transparent fill is never animated: it clears the region at once.
TEST_F(Fill, ATransparentFillIsNeverAnimated) {
    ColoringScene* scene = openFill();
    const int w = width(scene);
    const int h = height(scene);
    Bytes opaque(static_cast<size_t>(w) * h * 4, 255);
    scene->defaultCanvas->replaceWithImage(opaque.data(), w, h);
    scene->defaultCanvasImageStale = true;
    const Bytes want = reference(scene, "c border art canvas zero 200 180 0 0 0 0", opaque);
    scene->fillType = scene->historyColorCount + 4;
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    EXPECT_FALSE(scene->fillAniInfo->playing);
    EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, w, 0));
}

// A pattern fill tiles the prepared image in the region; without one nothing is filled or
// recorded.
TEST_F(Fill, APatternFillTilesThePreparedImage) {
    ColoringScene* scene = openFill();
    scene->fillType = scene->historyColorCount + 7;
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    EXPECT_TRUE(recorded(scene).empty());
    EXPECT_EQ(readPicture(scene->defaultCanvas), blank(scene));

    eng::Ref<eng::Image> tile = eng::adopted(TZGraphics::createNewImage(10, 7, 0));
    for (int i = 0; i < 70; ++i) {
        unsigned char* p = tile->getData() + i * 4;
        p[0] = static_cast<unsigned char>(i * 3);
        p[1] = static_cast<unsigned char>(255 - i * 2);
        p[2] = static_cast<unsigned char>(i % 7 * 30);
        p[3] = 255;
    }
    save(m_dir.file("tile.rgba"), tile->getData(), 10, 7);
    scene->fillTextureImage = tile;
    scene->fillTextureHasAlpha = false;
    const Bytes want =
        reference(scene, "c pattern art canvas zero 200 180 0 0 0 0 tile 255", blank(scene));
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    stepSeconds(0.6);
    EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, width(scene), 0));
}

// The upload rectangle grows by 8 around its centre and stays inside the image by shifting.
TEST_F(Fill, TheUploadRectangleGrowsAndShiftsInside) {
    ColoringScene* scene = openFill();
    const float w = scene->canvasSize.width;
    const float h = scene->canvasSize.height;
    struct Case {
        const char* name;
        eng::Rect in, out;
    } cases[] = {
        {"inside", {10, 20, 30, 40}, {6, 16, 38, 48}},
        {"odd size", {10, 20, 3, 5}, {6, 16, 11, 13}},
        {"right edge shifts left", {w - 8, 100, 8, 10}, {w - 16, 96, 16, 18}},
        {"bottom edge shifts up", {100, h - 5, 10, 5}, {96, h - 13, 18, 13}},
        {"left edge takes the width", {2, 100, 10, 10}, {0, 96, w, 18}},
        {"top edge takes the height", {100, 1, 10, 10}, {96, 0, 18, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Rect rect = c.in;
        scene->changeFilledRectToPOT(rect);
        EXPECT_EQ(rect, c.out);
    }
}

// An undo during the reveal completes the fill first and takes it back: nothing of it is left,
// also after the reveal's time.
TEST_F(Fill, AnUndoDuringTheRevealLeavesNoTrace) {
    ColoringScene* scene = openFill();
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    ASSERT_TRUE(scene->fillAniInfo->playing);
    EXPECT_TRUE(scene->doUndoCanvas());
    EXPECT_FALSE(scene->fillAniInfo->playing);
    stepSeconds(0.6);
    EXPECT_EQ(readPicture(scene->defaultCanvas), blank(scene));
    // The copy follows the layer: the next fill starts from the undone pixels.
    scene->doFillCanvas(canvasPoint(scene, 500, 400));
    stepSeconds(0.6);
    const Bytes want =
        reference(scene, "c border art canvas zero 500 400 " + color(scene->selectedColor, 255),
                  blank(scene));
    EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, width(scene), 0));
}

// A fill that comes while a reveal runs (auto fill, a replay) completes the reveal first, so
// both fills are in the layer; clearing the picture during a reveal leaves no trace of it.
TEST_F(Fill, AFillOrAClearDuringTheRevealCompletesItFirst) {
    ColoringScene* scene = openFill();
    const Bytes first =
        reference(scene, "c border art canvas zero 200 180 " + color(scene->selectedColor, 255),
                  blank(scene));
    const Bytes both = reference(
        scene, "c border art canvas zero 500 400 " + color(scene->selectedColor, 255), first);
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    ASSERT_TRUE(scene->fillAniInfo->playing);
    scene->doFillCanvas(canvasPoint(scene, 500, 400));
    stepSeconds(0.6);
    EXPECT_TRUE(near(readPicture(scene->defaultCanvas), both, width(scene), 0));

    scene->doFillCanvas(canvasPoint(scene, 740, 700));
    ASSERT_TRUE(scene->fillAniInfo->playing);
    scene->clearAll(true, true);
    stepSeconds(0.6);
    EXPECT_FALSE(scene->fillAniInfo->playing);
    EXPECT_EQ(readPicture(scene->defaultCanvas), blank(scene));
}

// Random-colour mode over many seeded draws picks gradients and patterns but never B+20..22.
TEST_F(Fill, RandomColourModeNeverPicksTheThreeLeftOutPatterns) {
    ColoringScene* scene = openFill();
    scene->isReplaying = true;
    scene->randomColorFill = true;
    std::vector<int> picked;
    TZUtils::seedRandomInt(12345);
    const int base = scene->historyColorCount;
    for (int i = 0; i < 600; ++i) {
        scene->fillType = base + 6;
        scene->doFillCanvas(canvasPoint(scene, 500, 400));
        picked.push_back(scene->fillType);
    }
    ASSERT_EQ(picked.size(), 600u);
    int gradients = 0;
    for (int type : picked) {
        if (type == base + 2) {
            ++gradients;
            continue;
        }
        ASSERT_GE(type, base + 6);
        ASSERT_LT(type, base + 6 + 191);
        ASSERT_FALSE(type >= base + 20 && type <= base + 22) << type;
    }
    EXPECT_GT(gradients, 200);
    EXPECT_LT(gradients, 400);
}

// During auto fill a fill takes no undo entry, is not counted and records 57 and 13 only.
TEST_F(Fill, DuringAutoFillOnlyTheToolStateAndTheFillAreRecorded) {
    ColoringScene* scene = openFill();
    const int entries = undoEntries(scene);
    scene->autoFillRunning = true;
    scene->doFillCanvas(canvasPoint(scene, 200, 180));
    scene->autoFillRunning = false;
    EXPECT_FALSE(scene->fillAniInfo->playing);
    EXPECT_EQ(undoEntries(scene), entries);
    EXPECT_EQ(scene->fillCount, 0);
    EXPECT_EQ(recorded(scene), (std::vector<int>{ReplayCmdCurrentStatusNew, ReplayCmdFillCanvas}));
    const Bytes want =
        reference(scene, "c border art canvas zero 200 180 " + color(scene->selectedColor, 255),
                  blank(scene));
    EXPECT_TRUE(near(readPicture(scene->defaultCanvas), want, width(scene), 0));
}

class LayerBucketFill : public Fill {
protected:
    // Pen 19 of the given size on the default layer, whose pixels are opaque blocks of
    // colours that step by 40 per block, so tolerance decides how many join.
    ColoringScene* openBucket(float size) {
        ColoringScene* scene = openFill();
        scene->enterPenMode(ColoringScene::kLayerBucketPenId);
        scene->strokeCanvas->getPen()->setPenSize(size);
        scene->strokeCanvas->getCanvasSprite()->setOpacity(255);
        const int w = width(scene);
        const int h = height(scene);
        layer.assign(static_cast<size_t>(w) * h * 4, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &layer[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<unsigned char>((x / 32) * 40 % 256);
                p[1] = static_cast<unsigned char>((y / 32) * 40 % 256);
                p[2] = 90;
                p[3] = 255;
            }
        }
        scene->defaultCanvas->replaceWithImage(layer.data(), w, h);
        scene->targetCanvas = scene->defaultCanvas;
        return scene;
    }

    Bytes expected(ColoringScene* scene, int x, int y, int tolerance, bool intoSource) {
        std::ostringstream line;
        line << "c tolerance art - " << (intoSource ? "src" : "zero") << " " << x << " " << y << " "
             << color(scene->selectedColor, 255) << " " << tolerance;
        return reference(scene, line.str(), Bytes(), nullptr, &layer);
    }

    Bytes layer;
};

// The current layer as its own source, at tolerance 0 and 128 (the pen size), and a size of
// 300 acting as 255; record 58 carries the point, the mode and the gradient flag.
TEST_F(LayerBucketFill, TheCurrentLayerByTolerance) {
    for (float size : {0.0f, 128.0f}) {
        SCOPED_TRACE(size);
        ColoringScene* scene = openBucket(size);
        const Bytes want = expected(scene, 100, 150, static_cast<int>(size), true);
        eng::Rect rect;
        scene->doLayerBucketFill(100, 150, &rect);
        EXPECT_GT(rect.size.width, 0);
        EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), want, width(scene), 0));
        expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 58, \"x\": 100, \"y\": 150, "
                             "\"source\": 0, \"gradient\": 0}]");
    }
    // At 255 every pixel joins; a size of 300 wrapped to 44 would leave most of them.
    ColoringScene* scene = openBucket(300);
    eng::Rect rect;
    scene->doLayerBucketFill(100, 150, &rect);
    EXPECT_EQ(rect, eng::Rect(0, 0, scene->canvasSize.width, scene->canvasSize.height));
    const Bytes got = readCanvas(scene->defaultCanvas);
    for (size_t i = 0; i < got.size(); i += 4) {
        ASSERT_EQ(got[i + 2], 220) << i / 4;
    }
}

// The bucket source layer (mode 2) and the composite (mode 1) give the borders for a fill of
// an empty custom layer; without a source nothing changes and nothing is recorded.
TEST_F(LayerBucketFill, TheSourceLayerAndTheCompositeGiveTheBorders) {
    for (uint8_t mode : {ColoringScene::kBucketSampleSource, ColoringScene::kBucketSampleAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ColoringScene* scene = openBucket(60);
        CanvasLayerInfo* added = nullptr;
        const int index = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &added);
        ASSERT_GE(index, 0);
        auto* custom = dynamic_cast<TZCanvas*>(added->canvas);
        ASSERT_TRUE(custom);
        scene->targetCanvas = custom;
        scene->currentLayerIndex = index;
        scene->bucketSampleMode = mode;
        int source = 0;
        for (size_t i = 0; i < scene->layers.size(); ++i) {
            if (scene->layers[i].canvas == scene->defaultCanvas) {
                source = static_cast<int>(i);
            }
        }
        scene->layers[static_cast<size_t>(source)].bucketSource = true;
        const Bytes want = expected(scene, 300, 500, 60, false);
        eng::Rect rect;
        scene->doLayerBucketFill(300, 500, &rect);
        scene->layers[static_cast<size_t>(source)].bucketSource = false;
        EXPECT_TRUE(near(readCanvas(custom), want, width(scene), 0));
        EXPECT_EQ(readCanvas(scene->defaultCanvas), layer);
        EXPECT_EQ(scene->recordReplayData->last()->cmd[6], mode);
    }
    ColoringScene* scene = openBucket(60);
    scene->bucketSampleMode = ColoringScene::kBucketSampleSource;
    eng::Rect rect(1, 2, 3, 4);
    scene->doLayerBucketFill(300, 500, &rect);
    EXPECT_EQ(rect, eng::Rect());
    EXPECT_EQ(readCanvas(scene->defaultCanvas), layer);
    EXPECT_TRUE(recorded(scene).empty());
}

// The gradient form paints the region found by the same tolerance with the gradient of its
// rectangle's centre.
TEST_F(LayerBucketFill, TheGradientFormPaintsTheToleranceRegion) {
    ColoringScene* scene = openBucket(0);
    scene->bucketFillGradient = true;
    scene->gradientCenterAtTouch = false;
    const Bytes region = expected(scene, 100, 150, 0, false);
    eng::Rect rect;
    scene->doLayerBucketFill(100, 150, &rect);
    eng::Point centre;
    const int radius =
        ColoringScene::calcGradientFillCenterAndRadius({100, 150}, rect, false, centre);
    const TZGradientMaskFill gradient({255, 255, 255, 255}, {250, 240, 20, 255},
                                      {30, 140, 220, 255}, centre, radius);
    const Bytes got = readCanvas(scene->defaultCanvas);
    const int w = width(scene);
    for (size_t i = 0; i < got.size(); i += 4) {
        const int x = static_cast<int>(i / 4 % w);
        const int y = static_cast<int>(i / 4 / w);
        if (region[i + 3] == 0) {
            ASSERT_EQ(std::memcmp(&got[i], &layer[i], 4), 0) << x << "," << y;
            continue;
        }
        const eng::Color4B c = gradient.colorAt(x, y);
        ASSERT_NEAR(got[i], c.r, 1) << x << "," << y;
        ASSERT_NEAR(got[i + 1], c.g, 1) << x << "," << y;
        ASSERT_NEAR(got[i + 2], c.b, 1) << x << "," << y;
    }
    EXPECT_EQ(scene->recordReplayData->last()->cmd[7], 1);
}

} // namespace
