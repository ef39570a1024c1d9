// Undo and redo across the layers of the running scene: the canvases asked in their fixed
// order, with pen strokes through the stroke life cycle and with strokes stood in for by their
// snapshot and a change of the layer's pixels; the marks, tips and records (decoded by the
// Python reader) of a step and of a refusal; the compositor's caches after an undo inside a
// cached run; and the curve forms that take back and put back single points.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"
#include "coloring/tests/gl/stroke_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "layers/canvas_layer_render_group.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/render/render_texture.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using coloringtest::StrokeGLTest;

using Commands = std::vector<int>;

class UndoTest : public StrokeGLTest {
protected:
    // A running version that keeps to the newer undo logic.
    UndoTest() { keys.setAnswer(TZUtils::kActionAppVersionName, "2.3"); }

    void openPicture(int number) {
        ColoringScene::s_coloringNo = number;
        scene = open();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->defaultCanvas, nullptr);
        // The start-up's own tips are gone.
        stepSeconds(3);
    }

    // A new custom layer's canvas, on top.
    TZCanvas* addCustomLayer() {
        CanvasLayerInfo* info = nullptr;
        const int index = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &info);
        EXPECT_GE(index, 0);
        return info ? dynamic_cast<TZCanvas*>(info->canvas) : nullptr;
    }

    CanvasLayerInfo* layerOf(TZCanvas* canvas) {
        for (CanvasLayerInfo& layer : scene->layers) {
            if (layer.canvas == canvas) {
                return &layer;
            }
        }
        return nullptr;
    }

    static Bytes pixelsOf(TZCanvas* canvas) {
        Bytes bytes(static_cast<size_t>(canvas->getCanvasWidth()) * canvas->getCanvasHeight() * 4);
        EXPECT_TRUE(canvas->readCanvasImage(bytes.data(), false, false, 0, 0, 0, 0));
        return bytes;
    }

    // What a stroke leaves: the layer's snapshot in the shared history (the redo history
    // cleared), then a block of its pixels changed.
    static void strokeOn(TZCanvas* canvas, eng::Color4B colour) {
        ASSERT_TRUE(canvas->pushUndo(nullptr, true));
        constexpr int kSide = 40;
        Bytes block;
        for (int i = 0; i < kSide * kSide; ++i) {
            block.insert(block.end(), {colour.r, colour.g, colour.b, colour.a});
        }
        ASSERT_TRUE(canvas->updateWithImageData(block.data(), 100, 120, kSide, kSide, 1, false, 0,
                                                false, false));
    }

    std::string tipText(int row = 1) const {
        eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + row);
        if (!tip || !tip->getChildren() || tip->getChildren()->count() == 0) {
            return "";
        }
        auto* label = dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0));
        return label ? label->getString() : "";
    }

    void clearMarks() {
        for (CanvasLayerInfo& layer : scene->layers) {
            layer.dirtyForSave = false;
            layer.dirtyForTempSave = false;
        }
        scene->defaultCanvasImageStale = false;
        AppCallLog::clear();
        scene->clearRecordReplayCmd();
    }

    // The commands recorded since the marks were cleared, head left out.
    Commands recordedSinceMarks() const {
        Commands found = replaytest::commands(*scene->recordReplayData);
        found.erase(found.begin());
        return found;
    }

    // The Python reader finds the head and exactly these commands in the recording, each
    // record of its command's size.
    void expectDecoded(const Commands& wanted) {
        std::string json = "[{\"cmd\": 0}";
        for (int command : wanted) {
            json += ", {\"cmd\": " + std::to_string(command) + "}";
        }
        json += "]";
        const std::string file = m_dir.file("recorded" + std::to_string(m_written++) + ".data");
        ASSERT_TRUE(scene->recordReplayData->writeToFile(file, false));
        const hltest::CommandResult result = replaytest::runFormat({"expect", file, json});
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }

    // A custom layer, a stroke on it and then one on the default layer, each layer read
    // before and after.
    struct TwoLayers {
        TZCanvas* custom = nullptr;
        TZCanvas* base = nullptr;
        Bytes customBefore, customAfter, baseBefore, baseAfter;
    };
    template <class Stroke> TwoLayers strokeCustomThenDefault(Stroke stroke) {
        TwoLayers two;
        two.custom = addCustomLayer();
        two.base = scene->defaultCanvas;
        if (!two.custom) {
            ADD_FAILURE() << "no custom layer";
            return two;
        }
        two.customBefore = pixelsOf(two.custom);
        two.baseBefore = pixelsOf(two.base);
        stroke(two.custom);
        two.customAfter = pixelsOf(two.custom);
        stroke(two.base);
        two.baseAfter = pixelsOf(two.base);
        EXPECT_NE(two.customAfter, two.customBefore);
        EXPECT_NE(two.baseAfter, two.baseBefore);
        return two;
    }

    ColoringScene* scene = nullptr;
    int m_written = 0;
};

TEST_F(UndoTest, TheLayerThatOwnsTheNewestEntryStepsAlthoughTheDefaultIsAskedFirst) {
    openPicture(1);
    const auto [custom, base, customBefore, customAfter, baseBefore, baseAfter] =
        strokeCustomThenDefault([&](TZCanvas* canvas) {
            strokeOn(canvas, {0, 0, 200, 255});
        });

    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(pixelsOf(base), baseBefore);
    EXPECT_EQ(pixelsOf(custom), customAfter);
    EXPECT_TRUE(layerOf(base)->dirtyForSave);
    EXPECT_TRUE(scene->defaultCanvasImageStale);
    EXPECT_FALSE(layerOf(custom)->dirtyForSave);
    expectDecoded({9});

    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(pixelsOf(custom), customBefore);
    EXPECT_TRUE(layerOf(custom)->dirtyForSave);
    EXPECT_TRUE(layerOf(custom)->dirtyForTempSave);
    EXPECT_FALSE(layerOf(base)->dirtyForSave);

    // Forward in the same order of asking: the custom layer's step is the newest redo.
    clearMarks();
    ASSERT_TRUE(scene->doRedoCanvas());
    EXPECT_EQ(pixelsOf(custom), customAfter);
    EXPECT_EQ(pixelsOf(base), baseBefore);
    EXPECT_TRUE(layerOf(custom)->dirtyForSave);
    expectDecoded({10});
    ASSERT_TRUE(scene->doRedoCanvas());
    EXPECT_EQ(pixelsOf(base), baseAfter);

    // Nothing left to redo: the tip, nothing recorded, nothing changed.
    clearMarks();
    EXPECT_FALSE(scene->doRedoCanvas());
    EXPECT_EQ(tipText(), "Can't redo");
    EXPECT_TRUE(recordedSinceMarks().empty());
    EXPECT_EQ(pixelsOf(base), baseAfter);
    EXPECT_EQ(pixelsOf(custom), customAfter);
}

TEST_F(UndoTest, PenStrokesOnACustomLayerAndThenTheDefaultLayerGoBackInReverseOrder) {
    openPicture(1);
    scene->dataVersion = 230;
    scene->enterPenMode(1);
    float y = 300;
    const auto [custom, base, customBefore, customAfter, baseBefore, baseAfter] =
        strokeCustomThenDefault([&](TZCanvas* canvas) {
            scene->targetCanvas = canvas;
            scene->currentLayerIndex = static_cast<int>(layerOf(canvas) - scene->layers.data());
            drawStroke(scene, {{100, y}, {200, y + 40}, {300, y}, {400, y + 40}});
            stepFrame();
            y += 200;
        });

    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(pixelsOf(base), baseBefore);
    EXPECT_EQ(pixelsOf(custom), customAfter);
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(pixelsOf(custom), customBefore);
    ASSERT_TRUE(scene->doRedoCanvas());
    EXPECT_EQ(pixelsOf(custom), customAfter);
    EXPECT_EQ(pixelsOf(base), baseBefore);
    ASSERT_TRUE(scene->doRedoCanvas());
    EXPECT_EQ(pixelsOf(base), baseAfter);
    expectDecoded({9, 9, 10, 10});
}

TEST_F(UndoTest, ABlurStrokeUndoneGivesTheLayerBackByteForByte) {
    openPicture(1);
    scene->dataVersion = 230;
    scene->enterPenMode(18);
    scene->strokeCanvas->getPen()->setPenSize(3.0f);
    fillWithStripes(scene, scene->defaultCanvas);
    const Bytes before = pixelsOf(scene->defaultCanvas);
    drawStroke(scene, {{200, 300}, {300, 360}, {400, 300}, {500, 360}});
    stepFrame();
    const Bytes after = pixelsOf(scene->defaultCanvas);
    ASSERT_NE(after, before);
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(pixelsOf(scene->defaultCanvas), before);
    ASSERT_TRUE(scene->doRedoCanvas());
    EXPECT_EQ(pixelsOf(scene->defaultCanvas), after);
}

TEST_F(UndoTest, RedoRightAfterANewStrokeDoesNothing) {
    openPicture(1);
    TZCanvas* base = scene->defaultCanvas;
    strokeOn(base, {0, 200, 0, 255});
    ASSERT_TRUE(scene->doUndoCanvas());
    strokeOn(base, {0, 0, 200, 255});
    const Bytes after = pixelsOf(base);
    clearMarks();
    EXPECT_FALSE(scene->doRedoCanvas());
    EXPECT_EQ(pixelsOf(base), after);
    EXPECT_TRUE(recordedSinceMarks().empty());
    EXPECT_FALSE(layerOf(base)->dirtyForSave);
}

TEST_F(UndoTest, TheLineArtLayerIsAskedLast) {
    openPicture(1);
    ASSERT_NE(scene->lineArtLayerCanvas, nullptr);
    TZCanvas* custom = addCustomLayer();
    TZCanvas* line = scene->lineArtLayerCanvas;
    const Bytes before = pixelsOf(line);
    strokeOn(line, {10, 10, 10, 255});
    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(pixelsOf(line), before);
    EXPECT_TRUE(layerOf(line)->dirtyForSave);
    EXPECT_FALSE(layerOf(custom)->dirtyForSave);
    EXPECT_FALSE(layerOf(scene->defaultCanvas)->dirtyForSave);
}

struct Refusal {
    const char* language;
    bool undo;
    const char* tip;
};

TEST_F(UndoTest, WithNothingToTakeBackTheTipShowsInTheLanguageAndNothingIsRecorded) {
    // A painting has no line-art layer: that step is skipped.
    openPicture(100001);
    ASSERT_EQ(scene->lineArtLayerCanvas, nullptr);
    addCustomLayer();
    const Refusal refusals[] = {
        {"en", true, "Can't undo"}, {"en", false, "Can't redo"},    {"zh", true, "无法撤销"},
        {"zh", false, "无法恢复"},  {"ja", true, "取り消せません"}, {"ja", false, "復元できません"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.language) + (r.undo ? " undo" : " redo"));
        s_isChina = std::string(r.language) == "zh";
        s_isJap = std::string(r.language) == "ja";
        clearMarks();
        EXPECT_FALSE(r.undo ? scene->doUndoCanvas() : scene->doRedoCanvas());
        EXPECT_EQ(tipText(), r.tip);
        EXPECT_TRUE(recordedSinceMarks().empty());
        for (const CanvasLayerInfo& layer : scene->layers) {
            EXPECT_FALSE(layer.dirtyForSave);
        }
    }
    s_isChina = false;
    s_isJap = false;
}

TEST_F(UndoTest, WhileReplayingAStepRecordsNothingAndKeepsThePreserveEdge) {
    openPicture(1);
    strokeOn(scene->defaultCanvas, {0, 200, 0, 255});
    clearMarks();
    scene->isReplaying = true;
    ASSERT_TRUE(scene->doUndoCanvas());
    ASSERT_TRUE(scene->doRedoCanvas());
    EXPECT_TRUE(recordedSinceMarks().empty());
    EXPECT_TRUE(layerOf(scene->defaultCanvas)->dirtyForSave);
}

TEST_F(UndoTest, AnUndoInsideACachedRunShowsTheSameCompositeAsALiveOne) {
    openPicture(100001);
    TZCanvas* low = addCustomLayer();
    addCustomLayer();
    addCustomLayer();
    TZCanvas* top = addCustomLayer();
    ASSERT_NE(top, nullptr);
    scene->currentLayerIndex = static_cast<int>(layerOf(top) - scene->layers.data());
    strokeOn(low, {220, 30, 30, 255});
    scene->setAllCanvasRenderCacheDirty(true);
    // Frames build the caches around the top layer, holding the stroke.
    stepFrame();
    stepFrame();
    ColoringCanvasLayersRenderSprite* compositor = scene->layersRenderSprite;
    ASSERT_NE(compositor, nullptr);
    bool cached = false;
    for (const CanvasLayerRenderGroup* group : compositor->getGroups()) {
        cached = cached || group->drawFromCache;
    }
    ASSERT_TRUE(cached);

    ASSERT_TRUE(scene->doUndoCanvas());
    stepFrame();
    const auto render = [&] {
        eng::RenderTexture* target = eng::RenderTexture::create(
            static_cast<int>(scene->canvasSize.width), static_cast<int>(scene->canvasSize.height));
        target->beginWithClear(0, 0, 0, 0);
        compositor->visitToRender();
        target->end();
        eng::Image* image = target->newImage(false);
        return Bytes(image->getData(), image->getData() + image->getDataLen());
    };
    const Bytes shown = render();
    // Dirty caches are dropped and every group drawn live.
    compositor->setCanvasLayersCacheIsDirty(false);
    const Bytes live = render();
    EXPECT_EQ(shown, live);
    // The block the stroke changed is transparent again in both.
    const size_t at =
        (static_cast<size_t>(130) * static_cast<size_t>(scene->canvasSize.width) + 110) * 4;
    EXPECT_NE(live[at], 220);
}

// Curve strokes: the pen in curve mode (the stroke canvas's mode set directly), three taps
// through the stroke life cycle, whose first takes the shape's snapshot.
class CurveUndoTest : public UndoTest {
protected:
    void openCurve(int version) {
        openPicture(1);
        scene->dataVersion = version;
        scene->enterPenMode(1);
        scene->strokeCanvas->setTouchDrawBezier(true, true);
        before = pixelsOf(scene->defaultCanvas);
        for (const eng::Point& p :
             {eng::Point(200, 300), eng::Point(400, 500), eng::Point(600, 300)}) {
            strokeBegin(scene, p);
            stepFrame();
            strokeEnd(scene, p);
            stepFrame();
        }
        ASSERT_EQ(scene->strokeCanvas->getBezierPoints().size(), 3u);
        ASSERT_NE(scene->defaultCanvas->getUndoLastImage(), nullptr);
        shapes.push_back(pixelsOf(scene->defaultCanvas));
        ASSERT_NE(shapes.back(), before);
    }

    // A press that re-composites the shape leaves the layer unlike every earlier state.
    void expectRecomposited() {
        const Bytes now = pixelsOf(scene->defaultCanvas);
        for (const Bytes& earlier : shapes) {
            EXPECT_NE(now, earlier);
        }
        EXPECT_NE(now, before);
        shapes.push_back(now);
    }

    Bytes before;
    std::vector<Bytes> shapes;
};

TEST_F(CurveUndoTest, AboveVersion215TheLastPressAlsoUndoesTheShapesSnapshotAndTheModeStays) {
    openCurve(230);
    for (size_t left : {2u, 1u}) {
        clearMarks();
        ASSERT_TRUE(scene->doUndoCanvasBezier());
        EXPECT_EQ(scene->strokeCanvas->getBezierPoints().size(), left);
        expectRecomposited();
        EXPECT_EQ(recordedSinceMarks(), (Commands{57, 36}));
        EXPECT_TRUE(layerOf(scene->defaultCanvas)->dirtyForSave);
        // The shape's snapshot stays while points remain.
        EXPECT_NE(scene->defaultCanvas->getUndoLastImage(), nullptr);
    }
    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvasBezier());
    EXPECT_TRUE(scene->strokeCanvas->getBezierPoints().empty());
    EXPECT_TRUE(scene->strokeCanvas->getBezierRedoPoints().empty());
    EXPECT_EQ(scene->defaultCanvas->getUndoLastImage(), nullptr);
    EXPECT_FALSE(scene->defaultCanvas->isRedoAble());
    EXPECT_TRUE(scene->strokeCanvas->isTouchDrawBezier(true));
    EXPECT_EQ(pixelsOf(scene->defaultCanvas), before);
    expectDecoded({9, 57, 36});
    // No point is left to take back.
    clearMarks();
    EXPECT_FALSE(scene->doUndoCanvasBezier());
    EXPECT_TRUE(recordedSinceMarks().empty());
}

TEST_F(CurveUndoTest, AtVersion215TheLastPressUndoesTheShapeAndLeavesBothModes) {
    openCurve(215);
    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvasBezier());
    ASSERT_TRUE(scene->doUndoCanvasBezier());
    EXPECT_EQ(recordedSinceMarks(), (Commands{57, 36, 57, 36}));
    EXPECT_NE(scene->defaultCanvas->getUndoLastImage(), nullptr);
    clearMarks();
    ASSERT_TRUE(scene->doUndoCanvasBezier());
    EXPECT_EQ(scene->defaultCanvas->getUndoLastImage(), nullptr);
    EXPECT_FALSE(scene->defaultCanvas->isRedoAble());
    EXPECT_EQ(pixelsOf(scene->defaultCanvas), before);
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawBezier());
    // The undo's own record and curve mode's leave, no curve point record.
    EXPECT_EQ(recordedSinceMarks(), (Commands{9, 35}));
}

TEST_F(CurveUndoTest, RedoPutsBackTheLastPointTakenBack) {
    openCurve(230);
    ASSERT_TRUE(scene->doUndoCanvasBezier());
    clearMarks();
    ASSERT_TRUE(scene->doRedoCanvasBezier());
    EXPECT_EQ(scene->strokeCanvas->getBezierPoints().size(), 3u);
    EXPECT_TRUE(layerOf(scene->defaultCanvas)->dirtyForSave);
    // The three-point shape again.
    EXPECT_EQ(pixelsOf(scene->defaultCanvas), shapes.front());
    expectDecoded({57, 37});
    clearMarks();
    EXPECT_FALSE(scene->doRedoCanvasBezier());
    EXPECT_TRUE(recordedSinceMarks().empty());
}

TEST_F(UndoTest, TheCurveFormsAnswerFalseWithoutACurveMode) {
    openPicture(1);
    strokeOn(scene->defaultCanvas, {0, 200, 0, 255});
    clearMarks();
    EXPECT_FALSE(scene->doUndoCanvasBezier());
    EXPECT_FALSE(scene->doRedoCanvasBezier());
    EXPECT_TRUE(recordedSinceMarks().empty());
    EXPECT_NE(scene->defaultCanvas->getUndoLastImage(), nullptr);
}

} // namespace
