// Every brush drawn through the touch pipeline onto a layer that holds content, composited as
// the colouring scene does it (the blur tool uploading its blurred copy straight into the
// layer): no brush, at its preset size or at the size slider's maximum, changes a pixel outside
// the dirty rectangle it reports, which is all the undo entry of a stroke holds; a blur stroke
// undone from that rectangle gives the layer back byte for byte; and a tap of every brush that
// draws for a tap leaves paint, the big watercolour brush a faint grainy dab.

#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blur_tool.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/tests/gl/pen_ex_fixture.h"
#include "paint/tests/gl/stroke_composite_fixture.h"

#include "engine/gl/draw_feedback_check.h"
#include "engine/image/image.h"
#include "toolkit/base/tz_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using painttest::Pixels;

// Every id of the factory.
constexpr int kAllIds[] = {1,  2,  3,  4,  5,  6,  7,  8,   9,    10,   11,   12,  13,
                           14, 15, 16, 17, 18, 19, 20, 254, 1001, 1002, 1003, 1004};
// The drag shapes, the blank brush and the closed shape draw nothing for a tap by design.
bool drawsForATap(int id) {
    return id != 8 && id != 254 && id != 19 && id != 17;
}

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr eng::Color3B kPenColor{40, 90, 200};

// Seeded premultiplied RGBA noise, rows bottom-up.
std::vector<unsigned char> noise(int width, int height, uint32_t seed) {
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 4);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<unsigned char>(state >> 24);
    };
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned char alpha = next();
        for (int k = 0; k < 3; ++k) {
            bytes[i + k] = static_cast<unsigned char>(next() % (alpha + 1));
        }
        bytes[i + 3] = alpha;
    }
    return bytes;
}

struct Change {
    int inside = 0;
    int outside = 0;
};

Change changedPixels(const Pixels& before, const Pixels& after, const eng::Rect& rect) {
    Change change;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * before.width + x) * 4;
            if (std::equal(&before.bytes[at], &before.bytes[at] + 4, &after.bytes[at])) {
                continue;
            }
            const bool in = x >= rect.origin.x && y >= rect.origin.y &&
                            x < rect.origin.x + rect.size.width &&
                            y < rect.origin.y + rect.size.height;
            ++(in ? change.inside : change.outside);
        }
    }
    return change;
}

class LayerStrokeTest : public painttest::StrokeCompositeTest {
protected:
    // A layer of noise and an empty stroke canvas of the same size, at the retina scale r.
    void makeCanvases(float r) {
        useScale(r);
        const int w = static_cast<int>(kWidth * r);
        const int h = static_cast<int>(kHeight * r);
        layer = makeCanvas(w, h);
        ASSERT_TRUE(layer->replaceWithImage(noise(w, h, 5).data(), w, h));
        stroke = makeCanvas(w, h);
    }

    // The brush of the id at percent of its preset size, on the stroke canvas; the blur tool
    // is given the layer's pixels, as the scene does at stroke start.
    PenEx* usePen(int id, float percent) {
        PenEx* pen = PenEx::createPen(id);
        if (!pen) {
            ADD_FAILURE() << "no brush " << id;
            return nullptr;
        }
        keep(pen);
        pen->setPenColor(kPenColor);
        pen->setPenPercent(percent);
        stroke->setPen(pen);
        if (auto* blur = dynamic_cast<PenExBlurTool*>(pen)) {
            eng::Image* image = layer->getCanvasImageNew(false, false);
            blur->setBlurImage(image);
            image->release();
        }
        return pen;
    }

    // A wave through the middle of the canvas at scale r.
    static std::vector<eng::Point> wave(float r) {
        std::vector<eng::Point> points;
        for (int i = 0; i <= 12; ++i) {
            const float t = static_cast<float>(i) / 12;
            points.emplace_back(std::round((110 + 100 * t) * r),
                                std::round((100 + 20 * std::sin(t * 6.2832f)) * r));
        }
        return points;
    }

    // The stroke into the layer for good: the blur tool's upload, else the composite.
    void compositeIntoLayer(PenEx* pen) {
        if (auto* blur = dynamic_cast<PenExBlurTool*>(pen)) {
            blur->updateImgaeToTexture(layer, false);
            return;
        }
        painttest::StrokeCompositor{layer, visitor, painter}.composite(stroke, pen, true);
    }

    TZCanvas* layer = nullptr;
    TZCanvas* stroke = nullptr;
};

struct SizeCase {
    float r;
    float percent;
};

class EveryBrushOnALayerTest : public LayerStrokeTest,
                               public ::testing::WithParamInterface<SizeCase> {};

TEST_P(EveryBrushOnALayerTest, ChangesNoPixelOutsideItsDirtyRectangle) {
    const SizeCase size = GetParam();
    seedRandom(17);
    for (int id : kAllIds) {
        SCOPED_TRACE("id " + std::to_string(id));
        makeCanvases(size.r);
        PenEx* pen = usePen(id, size.percent);
        ASSERT_NE(pen, nullptr);
        const Pixels before = readRender(layer->getRender());
        touchStroke(stroke, wave(size.r));
        eng::Rect rect;
        const bool dirty = pen->getDrawedRect(&rect);
        compositeIntoLayer(pen);
        EXPECT_TRUE(noGLError());
        const Change change = changedPixels(before, readRender(layer->getRender()), rect);
        if (id == 19) {
            EXPECT_FALSE(dirty);
            EXPECT_EQ(change.inside + change.outside, 0);
        } else {
            EXPECT_TRUE(dirty);
            // The drag shapes keep only their last shape, a small one along the wave.
            EXPECT_GT(change.inside, 100);
            EXPECT_EQ(change.outside, 0) << "rect " << rect.origin.x << "," << rect.origin.y << " "
                                         << rect.size.width << "x" << rect.size.height;
        }
        stroke->setPen(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EveryBrushOnALayerTest,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{1, 5}, SizeCase{2, 1},
                                           SizeCase{2, 5}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.r == 1 ? "Normal" : "HD") +
                                    (info.param.percent == 1 ? "PresetSize" : "LargestSize");
                         });

class BlurUndoTest : public LayerStrokeTest, public ::testing::WithParamInterface<float> {};

TEST_P(BlurUndoTest, AStrokeUndoneFromItsDirtyRectangleGivesTheLayerBackByteForByte) {
    const float r = GetParam();
    makeCanvases(r);
    ASSERT_TRUE(layer->enableUndo(true, 5, nullptr, nullptr, nullptr));
    auto* pen = static_cast<PenExBlurTool*>(usePen(18, 1));
    ASSERT_NE(pen, nullptr);
    pen->setPenSize(3.0f);
    const Pixels before = readRender(layer->getRender());
    touchStroke(stroke, wave(r));
    eng::Rect rect;
    ASSERT_TRUE(pen->getDrawedRect(&rect));
    // The entry holds the layer's pixels of the rectangle, clipped to the canvas, taken while
    // the layer is still untouched; then the stroke goes in.
    const int x0 = std::max(0, static_cast<int>(rect.origin.x));
    const int y0 = std::max(0, static_cast<int>(rect.origin.y));
    const int x1 = std::min(layer->getCanvasWidth(), static_cast<int>(rect.getMaxX()));
    const int y1 = std::min(layer->getCanvasHeight(), static_cast<int>(rect.getMaxY()));
    TZCanvasBuffer* entry = layer->pushUndoWaitWrite(true);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(layer->readCanvasImage(entry, false, false, x0, y0, x1 - x0, y1 - y0));
    ASSERT_TRUE(pen->updateImgaeToTexture(layer, false));
    const Pixels after = readRender(layer->getRender());
    ASSERT_GT(changedPixels(before, after, rect).inside, 1000);

    ASSERT_TRUE(layer->undo(true, false, nullptr, nullptr, true, true));
    EXPECT_TRUE(readRender(layer->getRender()) == before);
    ASSERT_TRUE(layer->redo());
    EXPECT_TRUE(readRender(layer->getRender()) == after);
    EXPECT_TRUE(noGLError());
    stroke->setPen(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, BlurUndoTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1 ? std::string("Normal") : std::string("HD");
                         });

TEST_F(LayerStrokeTest, TheBlurToolReportsItsDiscAndKernelReach) {
    // A stamp changes pixels up to D / 2 from its truncated centre and reads one further.
    for (float r : {1.0f, 2.0f}) {
        useScale(r);
        PenExBlurTool* pen = PenExBlurTool::create();
        ASSERT_NE(pen, nullptr);
        for (float size : {0.2f, 3.0f, 5.0f}) {
            pen->setPenSize(size);
            const int reach = pen->getBlurDiameter() / 2 + 1;
            // getDrawedRect pads the stamp centres' box by (size + 6) / 2 on each side.
            EXPECT_GE((pen->getPenDrawingSize() + 6) / 2, reach + 1) << "size " << size;
        }
    }
}

class TapTest : public LayerStrokeTest, public ::testing::WithParamInterface<float> {};

TEST_P(TapTest, EveryBrushThatDrawsForATapLeavesPaint) {
    const float r = GetParam();
    seedRandom(23);
    for (int id : kAllIds) {
        SCOPED_TRACE("id " + std::to_string(id));
        makeCanvases(r);
        PenEx* pen = usePen(id, 1);
        ASSERT_NE(pen, nullptr);
        const Pixels before = readRender(layer->getRender());
        touchStroke(stroke, {eng::Point(std::round(160 * r), std::round(100 * r))});
        eng::Rect rect;
        pen->getDrawedRect(&rect);
        compositeIntoLayer(pen);
        const Change change = changedPixels(before, readRender(layer->getRender()), rect);
        if (drawsForATap(id)) {
            EXPECT_GT(change.inside, 0);
        } else {
            EXPECT_EQ(change.inside + change.outside, 0);
        }
        EXPECT_EQ(change.outside, 0);
        stroke->setPen(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, TapTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1 ? std::string("Normal") : std::string("HD");
                         });

TEST_F(LayerStrokeTest, ATapOfTheBigWatercolourIsAFaintGrainyDab) {
    makeCanvases(1);
    layer->clear(0, 0, 0, 0);
    seedRandom(29);
    PenEx* pen = usePen(13, 1);
    ASSERT_NE(pen, nullptr);
    touchStroke(stroke, {eng::Point(160, 100)});
    compositeIntoLayer(pen);
    const Pixels got = readRender(layer->getRender());
    std::vector<int> alphas;
    int minX = got.width, minY = got.height, maxX = -1, maxY = -1;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const int alpha = got.at(x, y).a;
            if (alpha == 0) {
                continue;
            }
            alphas.push_back(alpha);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    const int painted = static_cast<int>(alphas.size());
    ASSERT_GT(painted, 100);
    // Faint: the stamps of opacity 50 less the paper; mostly below an eighth, nowhere a third.
    std::sort(alphas.begin(), alphas.end());
    EXPECT_LT(alphas[alphas.size() / 2], 255 / 8);
    EXPECT_LE(alphas.back(), 255 / 3);
    // Grainy: the paper's ridges keep gaps inside the dab.
    const int box = (maxX - minX + 1) * (maxY - minY + 1);
    EXPECT_LT(painted, box * 9 / 10);
    EXPECT_GT(painted, box / 10);
}

} // namespace
