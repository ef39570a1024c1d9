#pragma once
// Strokes on the running colouring scene: the pen tool on the packaged picture, synthetic
// canvas touches fed to the stroke canvas (as the replay player feeds them) or engine touches
// through the dispatcher, layer read-backs in the canvas's row order (row 0 at the bottom) and
// the numpy model of one composite of the stroke canvas over a layer.

#include "app/utils/tz_utils.h"
#include "coloring/tests/gl/coloring_scene_gl_fixture.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/pen/tz_pen.h"
#include "paint/tz_graphics.h"
#include "tests/harness/harness.h"

#include "engine/core/ref.h"
#include "engine/gl/draw_feedback_check.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace coloringtest {

using Bytes = std::vector<unsigned char>;

class StrokeGLTest : public ColoringSceneGLTest {
protected:
    ~StrokeGLTest() override { eng::DrawFeedbackCheck::setEnabled(false); }

    // The scene with the pen tool (pen 1) at data version 230, the canvas held where start-up
    // left it (its zoom to fit stopped, its zoom tip gone), so touches land where the test
    // computes them and the screen shows the canvas.
    ColoringScene* openPen() {
        ColoringScene* scene = open();
        scene->coloringLayer->stopAllActions();
        if (eng::Node* tip = scene->getChildByTag(ColoringScene::kTipZoomTag)) {
            tip->stopAllActions();
            tip->setVisible(false);
        }
        scene->dataVersion = 230;
        scene->enterPenMode(1);
        // Pen 1's preset strokes at opacity 26; the probes here look for opaque strokes, so its
        // settings are stored opaque (later selections of it read them back).
        if (TZPen* pen = scene->strokeCanvas->getPen()) {
            scene->setPenNewPenSizeAndOpacity(pen->getPenSize(), 255, true, false);
        }
        return scene;
    }

    static int width(ColoringScene* scene) { return static_cast<int>(scene->canvasSize.width); }
    static int height(ColoringScene* scene) { return static_cast<int>(scene->canvasSize.height); }

    // The whole canvas, rows bottom first.
    static Bytes readCanvas(TZCanvas* canvas) {
        Bytes pixels(static_cast<size_t>(canvas->getCanvasWidth()) *
                     static_cast<size_t>(canvas->getCanvasHeight()) * 4);
        canvas->readCanvasImage(pixels.data(), false, false);
        return pixels;
    }

    // Opaque stripes, so every restore and undo has something to get wrong.
    static void fillWithStripes(ColoringScene* scene, TZCanvas* canvas) {
        const int w = width(scene);
        const int h = height(scene);
        Bytes pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                const bool band = (x / 16 + y / 16) % 2 == 0;
                p[0] = band ? 20 : 240;
                p[1] = static_cast<unsigned char>(y % 256);
                p[2] = static_cast<unsigned char>(x % 256);
                p[3] = 255;
            }
        }
        canvas->replaceWithImage(pixels.data(), w, h);
        scene->defaultCanvasImageStale = true;
    }

    // A canvas touch of the stroke canvas at a canvas point, its time stamp from the clock.
    TZCanvasCCTouch* canvasTouch(const eng::Point& point) {
        if (!m_touch) {
            m_touch = eng::retained(TZCanvasCCTouch::create());
        }
        const int64_t now = TZUtils::millisecond();
        m_touch->setTouchInfo(7, point, point, point, now);
        return m_touch.get();
    }
    void strokeBegin(ColoringScene* scene, const eng::Point& point) {
        TZCanvasCCTouch* touch = canvasTouch(point);
        if (scene->strokeCanvas->ccTouchBegan(touch, nullptr)) {
            m_accepted = true;
        }
    }
    void strokeMove(ColoringScene* scene, const eng::Point& point) {
        scene->strokeCanvas->ccTouchMoved(canvasTouch(point), nullptr);
    }
    void strokeEnd(ColoringScene* scene, const eng::Point& point) {
        scene->strokeCanvas->ccTouchEnded(canvasTouch(point), nullptr);
    }
    // Begin, each point with a frame after it (the per-frame composite), and the end at the
    // last point.
    void drawStroke(ColoringScene* scene, const std::vector<eng::Point>& points) {
        strokeBegin(scene, points.front());
        stepFrame();
        for (size_t i = 1; i < points.size(); ++i) {
            strokeMove(scene, points[i]);
            stepFrame();
        }
        strokeEnd(scene, points.back());
    }

    // numpy: the premultiplied stroke drawn once, at `opacity`, over the layer with (ONE,
    // ONE_MINUS_SRC_ALPHA); both in canvas row order, which the stroke canvas shares with the
    // layers.
    Bytes modelComposite(const Bytes& layer, const Bytes& stroke, int w, int h, int opacity) {
        const std::string layerPath = m_dir.file("layer.raw");
        const std::string strokePath = m_dir.file("stroke.raw");
        const std::string outPath = m_dir.file("model.raw");
        hltest::writeFile(layerPath, std::string(layer.begin(), layer.end()));
        hltest::writeFile(strokePath, std::string(stroke.begin(), stroke.end()));
        const char* script = R"(import sys
import numpy as np
layer, stroke, out, w, h, opacity = sys.argv[1:7]
w, h, k = int(w), int(h), int(opacity) / 255.0
d = np.fromfile(layer, dtype=np.uint8).reshape(h, w, 4).astype(np.float64) / 255.0
s = np.fromfile(stroke, dtype=np.uint8).reshape(h, w, 4).astype(np.float64) / 255.0
s = s * k
r = s + d * (1.0 - s[:, :, 3:4])
np.clip(np.rint(r * 255.0), 0, 255).astype(np.uint8).tofile(out)
)";
        const hltest::CommandResult result =
            hltest::runPython(script, {layerPath, strokePath, outPath, std::to_string(w),
                                       std::to_string(h), std::to_string(opacity)});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string bytes = hltest::readFile(outPath);
        return Bytes(bytes.begin(), bytes.end());
    }

    // Every channel within `tolerance`; the first pixel that is not, by canvas position.
    static ::testing::AssertionResult near(const Bytes& got, const Bytes& want, int w,
                                           int tolerance) {
        if (got.size() != want.size()) {
            return ::testing::AssertionFailure() << got.size() << " bytes against " << want.size();
        }
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::abs(got[i] - want[i]) > tolerance) {
                const size_t pixel = i / 4;
                return ::testing::AssertionFailure()
                       << "pixel (" << pixel % static_cast<size_t>(w) << ", "
                       << pixel / static_cast<size_t>(w) << ") channel " << i % 4 << ": "
                       << int(got[i]) << " against " << int(want[i]);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The bounding box of the pixels that differ, (x0, y0, x1, y1) exclusive; x0 = -1 when
    // none do.
    static std::vector<int> changedBox(const Bytes& a, const Bytes& b, int w) {
        std::vector<int> box{-1, -1, -1, -1};
        for (size_t i = 0; i < a.size(); i += 4) {
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2] &&
                a[i + 3] == b[i + 3]) {
                continue;
            }
            const int x = static_cast<int>((i / 4) % static_cast<size_t>(w));
            const int y = static_cast<int>((i / 4) / static_cast<size_t>(w));
            if (box[0] < 0) {
                box = {x, y, x + 1, y + 1};
            } else {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                       std::max(box[3], y + 1)};
            }
        }
        return box;
    }

    // A blank line art of the canvas size for the test to draw (image pixels, rows from the
    // top), with no region outside the picture, over a cleared default layer whose CPU copy
    // counts stale.
    static eng::Image* useBlankLineArt(ColoringScene* scene) {
        const int w = width(scene);
        const int h = height(scene);
        scene->lineArtImage = eng::adopted(TZGraphics::createNewImage(w, h, 0));
        std::memset(scene->outsideRegionImage->getData(), 0,
                    scene->outsideRegionImage->getDataLen());
        scene->outsideRegionRect = eng::Rect();
        scene->defaultCanvas->clear(0, 0, 0, 0);
        scene->defaultCanvasImageStale = true;
        return scene->lineArtImage.get();
    }

    // The commands recorded after the head, in order.
    static std::vector<int> recorded(ColoringScene* scene) {
        std::vector<int> commands;
        if (!scene->recordReplayData) {
            return commands;
        }
        for (ReplayOne* one = scene->recordReplayData->first(); one; one = one->next) {
            if (one != scene->recordReplayData->first() || !scene->recordReplayData->haveHead()) {
                commands.push_back(ReplayData::parseCommandNo(one));
            }
        }
        return commands;
    }

    eng::Ref<TZCanvasCCTouch> m_touch;
    bool m_accepted = false;
};

} // namespace coloringtest
