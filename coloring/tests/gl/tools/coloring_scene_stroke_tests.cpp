// One stroke from its first touch to its final pixels: the composite on every read-back path,
// the undo entry it leaves, the fallback without a snapshot, the refusals, the dirty
// rectangle, and the stroke painted under a finger on the running scene.

#include "coloring/tests/gl/stroke_fixture.h"

#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/array.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

namespace {

using coloringtest::Bytes;
using coloringtest::StrokeGLTest;

constexpr int kStrokeOpacity = 128;
const eng::Color3B kPenColour{200, 40, 60};

// A loop that crosses itself near (200, 200).
const std::vector<eng::Point> kCrossingStroke = {
    {120, 120}, {160, 160}, {200, 200}, {240, 240}, {280, 280}, {280, 240}, {280, 200},
    {280, 160}, {280, 120}, {240, 160}, {200, 200}, {160, 240}, {120, 280}};

class OneStroke : public StrokeGLTest {
protected:
    struct Path {
        const char* name;
        bool fbo, pbo, fboRect, puRect;
    };

    // The scene on that path, its default layer striped, the pen coloured and half opaque.
    ColoringScene* openOnPath(const Path& path) {
        ColoringScene* scene = openPen();
        if (path.fbo && !scene->undoFbo) {
            scene->initFBO();
        }
        scene->useFBO = path.fbo;
        if (path.pbo && !scene->undoPbo) {
            scene->initPBO();
        }
        scene->usePBO = path.pbo && scene->undoPbo != 0;
        scene->partialFboRestore = path.fboRect;
        scene->partialUndoRect = path.puRect;
        scene->selectedColor = kPenColour;
        scene->strokeCanvas->getCanvasSprite()->setOpacity(kStrokeOpacity);
        fillWithStripes(scene, scene->defaultCanvas);
        // Lines drawn as the finger moves, so the stroke canvas read before the touch ends
        // holds the whole stroke.
        scene->strokeCanvas->setTouchDrawEnabled(true, false, false, false);
        return scene;
    }

    // The stroke canvas as it is before the end of the touch clears it.
    Bytes drawCrossingStroke(ColoringScene* scene) {
        strokeBegin(scene, kCrossingStroke.front());
        stepFrame();
        for (size_t i = 1; i < kCrossingStroke.size(); ++i) {
            strokeMove(scene, kCrossingStroke[i]);
            stepFrame();
        }
        const Bytes stroke = readCanvas(scene->strokeCanvas);
        strokeEnd(scene, kCrossingStroke.back());
        return stroke;
    }
};

TEST_F(OneStroke, EveryPathGivesTheSameLayerTheModelAndAnExactUndo) {
    // Frame buffers with and without the pixel pack buffer (ES 3 only) by "fboRect" and
    // "puRect", and no frame buffers at all.
    std::vector<Path> paths = {{"no frame buffers", false, false, true, true}};
    for (bool pbo : {false, true}) {
        if (pbo && glesVersion() < 3) {
            continue;
        }
        for (bool fboRect : {true, false}) {
            for (bool puRect : {true, false}) {
                paths.push_back(
                    {pbo ? "pixel pack buffer" : "frame buffers", true, pbo, fboRect, puRect});
            }
        }
    }
    Bytes first;
    for (const Path& path : paths) {
        SCOPED_TRACE(std::string(path.name) + (path.fboRect ? ", fboRect" : "") +
                     (path.puRect ? ", puRect" : ""));
        ColoringScene* scene = openOnPath(path);
        const int w = width(scene);
        const int h = height(scene);
        const Bytes before = readCanvas(scene->defaultCanvas);
        const unsigned entries = scene->undoArray->count();
        eng::DrawFeedbackCheck::setEnabled(true);
        const Bytes stroke = drawCrossingStroke(scene);
        EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
        eng::DrawFeedbackCheck::setEnabled(false);
        const Bytes after = readCanvas(scene->defaultCanvas);

        // Drawn once over the pre-stroke layer, however many frames composited it.
        EXPECT_TRUE(near(after, modelComposite(before, stroke, w, h, kStrokeOpacity), w, 1));
        if (first.empty()) {
            first = after;
        } else {
            EXPECT_TRUE(near(after, first, w, 0));
        }
        EXPECT_EQ(scene->paintTimes, 1);
        EXPECT_TRUE(scene->layers[0].dirtyForSave);

        // One entry, the layer's own, covering every changed pixel with its old value.
        ASSERT_EQ(scene->undoArray->count(), entries + 1);
        TZCanvasBuffer* entry = scene->defaultCanvas->getUndoLastImage();
        ASSERT_TRUE(entry);
        const std::vector<int> box = changedBox(before, after, w);
        ASSERT_GE(box[0], 0);
        if (!path.puRect || !path.fbo) {
            EXPECT_EQ(entry->rectWidth, w);
            EXPECT_EQ(entry->rectHeight, h);
        } else {
            EXPECT_LT(entry->rectWidth, w);
        }
        EXPECT_LE(entry->rectX, box[0]);
        EXPECT_LE(entry->rectY, box[1]);
        EXPECT_GE(entry->rectX + entry->rectWidth, box[2]);
        EXPECT_GE(entry->rectY + entry->rectHeight, box[3]);
        for (int y = 0; y < entry->rectHeight; y += 7) {
            for (int x = 0; x < entry->rectWidth; x += 5) {
                const size_t at =
                    (static_cast<size_t>(entry->rectY + y) * w + entry->rectX + x) * 4;
                const size_t in = (static_cast<size_t>(y) * entry->rectWidth + x) * 4;
                ASSERT_EQ(entry->pixels[in + 1], before[at + 1]) << x << ", " << y;
                ASSERT_EQ(entry->pixels[in + 2], before[at + 2]) << x << ", " << y;
            }
        }

        ASSERT_TRUE(scene->defaultCanvas->undo(true, false, nullptr, nullptr, true, true));
        EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), before, w, 0));
        ASSERT_TRUE(scene->defaultCanvas->redo());
        EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), after, w, 0));
    }
}

// Without frame buffers and with the history refusing snapshots, each frame's restore would
// write back an older entry of the layer; the stroke goes in once at its end instead.
TEST_F(OneStroke, WithoutASnapshotAStrokeKeepsTheWorkDoneSinceTheLastEntry) {
    ColoringScene* scene = openOnPath({"no frame buffers", false, false, true, true});
    const int w = width(scene);
    const int h = height(scene);
    // An older entry of the layer, then a "fill" the history never saw.
    ASSERT_TRUE(scene->defaultCanvas->pushUndo(nullptr, true));
    scene->defaultCanvas->clearByDraw(0, 0.5f, 0, 1);
    scene->defaultCanvasImageStale = true;
    const Bytes filled = readCanvas(scene->defaultCanvas);
    TZCanvas::s_globalPausedPushUndo = true;
    const Bytes stroke = drawCrossingStroke(scene);
    TZCanvas::s_globalPausedPushUndo = false;
    EXPECT_TRUE(near(readCanvas(scene->defaultCanvas),
                     modelComposite(filled, stroke, w, h, kStrokeOpacity), w, 1));
}

// The stroke canvas never takes a snapshot of its own into the picture's history.
TEST_F(OneStroke, TheStrokeCanvasHasNoHistory) {
    ColoringScene* scene = openOnPath({"frame buffers", true, false, true, true});
    EXPECT_EQ(scene->strokeCanvas->getUndoArray(), nullptr);
    drawCrossingStroke(scene);
    for (unsigned i = 0; i < scene->undoArray->count(); ++i) {
        auto* buffer = static_cast<TZCanvasBuffer*>(scene->undoArray->objectAtIndex(i));
        EXPECT_EQ(buffer->owner, static_cast<TZCanvasHistory*>(scene->defaultCanvas));
    }
}

class Refusals : public StrokeGLTest {};

TEST_F(Refusals, ALockedLayerAndTheNonStrokeToolsStartNothing) {
    struct Case {
        const char* name;
        int tool;
        bool locked;
    } cases[] = {{"locked layer", 1, true}, {"fill tool", 2, false}, {"sticker tool", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPen();
        scene->toolMode = c.tool;
        scene->layers[static_cast<size_t>(scene->currentLayerIndex)].locked = c.locked;
        const unsigned entries = scene->undoArray->count();
        const size_t records = recorded(scene).size();
        strokeBegin(scene, {100, 100});
        EXPECT_FALSE(scene->strokeCanvas->isTouchDrawing());
        EXPECT_FALSE(scene->snapshotPending);
        EXPECT_EQ(scene->undoArray->count(), entries);
        EXPECT_EQ(recorded(scene).size(), records);
    }
}

TEST_F(Refusals, TheLayerBucketTipsBySourceLayer) {
    struct Case {
        const char* name;
        int source, sampleMode;
        bool starts;
        std::string tip;
    } cases[] = {
        {"source is current", 0, 1, false, "Current layer is source layer"},
        {"no source, sampling it", -1, 2, false, "No source layer specified"},
        {"no source, sampling the layer", -1, 1, true, ""},
        {"source below", 0, 2, true, "Current layer is above the source layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPen();
        scene->enterPenMode(ColoringScene::kLayerBucketPenId);
        ASSERT_EQ(scene->strokePenId(), ColoringScene::kLayerBucketPenId);
        scene->currentLayerIndex = c.source == 0 && c.starts ? 1 : 0;
        for (CanvasLayerInfo& layer : scene->layers) {
            layer.bucketSource = false;
        }
        if (c.source >= 0) {
            scene->layers[static_cast<size_t>(c.source)].bucketSource = true;
        }
        scene->bucketSampleMode = static_cast<uint8_t>(c.sampleMode);
        const int tipTag = ColoringScene::kTipTagBase + 1;
        scene->removeChildByTag(tipTag);
        EXPECT_EQ(
            scene->onCanvasDrawingTouchDrawAble(scene->strokeCanvas, canvasTouch({50, 50}), 0),
            c.starts);
        eng::Node* tip = scene->getChildByTag(tipTag);
        if (c.tip.empty()) {
            EXPECT_EQ(tip, nullptr);
        } else {
            ASSERT_NE(tip, nullptr);
            auto* label = dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), c.tip);
        }
    }
}

// Zooming goes off once the stroke has gone 30 points from its start and on at its end.
TEST_F(Refusals, ZoomingIsOffAfterThirtyPointsOfTravel) {
    ColoringScene* scene = openPen();
    const eng::Point start = scene->coloringLayer->convertToWorldSpace({200, 300});
    touchBegin(0, start.x, start.y);
    stepFrame();
    ASSERT_TRUE(scene->strokeCanvas->isTouchDrawing());
    touchMove(0, start.x + 20, start.y);
    stepFrame();
    EXPECT_TRUE(scene->coloringLayer->zoomAble);
    touchMove(0, start.x + 31, start.y);
    stepFrame();
    EXPECT_FALSE(scene->coloringLayer->zoomAble);
    touchEnd(0, start.x + 31, start.y);
    stepFrame();
    EXPECT_TRUE(scene->coloringLayer->zoomAble);
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawing());
}

class DirtyRect : public StrokeGLTest {};

TEST_F(DirtyRect, AMarginOfFourAboveTwoThousandAndFortyEightClippedToTheCanvas) {
    ColoringScene* scene = openPen();
    struct Case {
        float width, height;
        eng::Rect drawn, want;
    } cases[] = {
        {2050, 1538, {100.5f, 200.25f, 30, 40}, {96, 196, 39, 49}},
        {2050, 1538, {-3, -3, 10, 10}, {0, 0, 11, 11}},
        {2050, 1538, {2040, 1530, 8, 8}, {2036, 1526, 14, 12}},
        {2048, 1536, {100.5f, 200.25f, 30, 40}, {100, 200, 31, 41}},
        {2048, 1536, {2040, 1530, 20, 20}, {2040, 1530, 8, 6}},
        {2048, 1536, {3000, 10, 5, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        scene->canvasSize = eng::Size(c.width, c.height);
        const eng::Rect got = scene->strokeDirtyRect(c.drawn);
        EXPECT_EQ(got.origin.x, c.want.origin.x) << c.width;
        EXPECT_EQ(got.origin.y, c.want.origin.y) << c.width;
        EXPECT_EQ(got.size.width, c.want.size.width) << c.width;
        EXPECT_EQ(got.size.height, c.want.size.height) << c.width;
    }
}

class EndToEnd : public StrokeGLTest {};

// A finger through the dispatcher paints the default layer under it: on screen and in the
// layer's texture at the matching canvas point.
TEST_F(EndToEnd, AFingerPaintsTheDefaultLayerUnderIt) {
    const eng::Size frames[] = {{768, 1024}, {1080, 1920}};
    for (const eng::Size& frame : frames) {
        SCOPED_TRACE(frame.width);
        useFrame(frame.width, frame.height);
        ColoringScene* scene = openPen();
        scene->selectedColor = kPenColour;
        // In the upper quarter, so a picture shown upside down fails.
        const eng::Point mid = scene->coloringLayer->convertToWorldSpace(
            {scene->canvasSize.width / 2, scene->canvasSize.height * 3 / 4});
        touchBegin(0, mid.x - 60, mid.y);
        stepFrame();
        for (int step = -50; step <= 60; step += 10) {
            touchMove(0, mid.x + static_cast<float>(step), mid.y);
            stepFrame();
        }
        touchEnd(0, mid.x + 60, mid.y);
        stepFrames(2);
        const eng::Color4B screen = pixelAt(mid);
        EXPECT_GT(screen.r, 150);
        EXPECT_LT(screen.g, 100);
        const eng::Point canvasPoint = scene->coloringLayer->convertToNodeSpace(mid);
        unsigned char texel[4] = {};
        ASSERT_TRUE(scene->defaultCanvas->readCanvasImage(texel, false, false,
                                                          static_cast<int>(canvasPoint.x),
                                                          static_cast<int>(canvasPoint.y), 1, 1));
        EXPECT_GT(texel[3], 200);
        EXPECT_GT(texel[0], 150);
        EXPECT_EQ(scene->paintTimes, 1);
    }
}

} // namespace
