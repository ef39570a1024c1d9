// The drawing modes switched from the scene: each shape mode's enter and leave with its record,
// tip, marks and side toolbar; the pen switch before a mode; restarts; the curve toolbar's
// buttons, its curvature slider and the curve point offset; the shape button's solid switch;
// the two colouring aids; and nothing shown or recorded while replaying.

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/base/app_globals.h"
#include "coloring/saving/replay_commands.h"
#include "paint/brushes/pen_ex.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using Commands = std::vector<int>;

class DrawingModes : public coloringtest::StrokeGLTest {
protected:
    ~DrawingModes() override {
        s_isChina = false;
        s_isJap = false;
    }

    ColoringScene* openModes() {
        ColoringScene* scene = openPen();
        scene->enterPenMode(2);
        mark(scene);
        return scene;
    }

    // The records after the last mark.
    void mark(ColoringScene* scene) { m_mark = recorded(scene).size(); }
    Commands since(ColoringScene* scene) {
        const Commands all = recorded(scene);
        return Commands(all.begin() + static_cast<long>(std::min(m_mark, all.size())), all.end());
    }
    // The bytes of the last record.
    static Bytes lastRecord(ColoringScene* scene, int size) {
        ReplayOne* last = nullptr;
        for (ReplayOne* one = scene->recordReplayData->first(); one; one = one->next) {
            last = one;
        }
        return last ? Bytes(last->cmd, last->cmd + size) : Bytes();
    }

    static void clearTips(ColoringScene* scene) {
        for (int row : {1, 2}) {
            if (eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + row)) {
                tip->removeFromParent();
            }
        }
    }

    static TZLayerPList* curveToolbar(ColoringScene* scene) {
        return dynamic_cast<TZLayerPList*>(
            scene->uiRenderLayer->getChildByTag(ColoringScene::kCurveToolbarTag));
    }
    static TZSprite* shapeButton(ColoringScene* scene) {
        return dynamic_cast<TZSprite*>(
            scene->uiRenderLayer->getChildByTag(ColoringScene::kRectCircleToolbarTag));
    }
    static TZSprite* curveButton(ColoringScene* scene, const char* key) {
        TZLayerPList* toolbar = curveToolbar(scene);
        return toolbar ? toolbar->getSubSpriteByKey(key) : nullptr;
    }

    // A tap through the dispatcher on the centre of a node.
    void tap(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        const eng::Point at = node->convertToWorldSpace({size.width / 2, size.height / 2});
        touchBegin(1, at.x, at.y);
        stepFrame();
        touchEnd(1, at.x, at.y);
        stepFrame();
    }

    // A pen strip item shows its selected image.
    static bool marked(ColoringScene* scene, int item) {
        const std::string& file = scene->getSubToolbarItem(item)->getSpriteFileName();
        return file.find("_selected.") != std::string::npos &&
               file.find("_selected_selected") == std::string::npos;
    }

    size_t m_mark = 0;
};

// Each shape mode's enter and leave: the canvas, the record, the tip and the side toolbar.
TEST_F(DrawingModes, EachShapeModeEntersAndLeavesWithItsRecordTipAndToolbar) {
    ColoringScene* scene = openModes();
    struct Case {
        const char* mode;
        void (ColoringScene::*enter)(bool);
        void (ColoringScene::*leave)(bool);
        int on, off;
        const char* tip;
        bool curveToolbar, shapeButton;
    } cases[] = {
        {"curve", &ColoringScene::enterCanvasBezierMode, &ColoringScene::exitCanvasBezierMode, 34,
         35, "Curve", true, false},
        {"polygon", &ColoringScene::enterCanvasPolygonMode, &ColoringScene::exitCanvasPolygonMode,
         38, 39, "Polygon", true, false},
        {"rect", &ColoringScene::enterCanvasRectMode, &ColoringScene::exitCanvasRectMode, 46, 47,
         "Rectangle", false, true},
        {"circle", &ColoringScene::enterCanvasCircleMode, &ColoringScene::exitCanvasCircleMode, 48,
         49, "Circle", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        clearTips(scene);
        mark(scene);
        (scene->*c.enter)(true);
        EXPECT_EQ(shapeModeOf(scene), c.mode);
        EXPECT_EQ(tipText(scene, 1), c.tip);
        EXPECT_EQ(curveToolbar(scene) != nullptr, c.curveToolbar);
        EXPECT_EQ(shapeButton(scene) != nullptr, c.shapeButton);
        // A second enter does nothing.
        (scene->*c.enter)(true);
        EXPECT_EQ(since(scene), (Commands{c.on}));
        clearTips(scene);
        (scene->*c.leave)(true);
        EXPECT_EQ(shapeModeOf(scene), "");
        EXPECT_EQ(tipText(scene, 1), "Free mode");
        EXPECT_EQ(curveToolbar(scene), nullptr);
        EXPECT_EQ(shapeButton(scene), nullptr);
        (scene->*c.leave)(true);
        EXPECT_EQ(since(scene), (Commands{c.on, c.off}));
    }
    mark(scene);
    scene->enterCanvasStraightLineMode();
    EXPECT_EQ(shapeModeOf(scene), "straight");
    scene->exitCanvasStraightLineMode();
    EXPECT_EQ(since(scene), (Commands{32, 33}));

    // The curve and polygon go without their tip when asked.
    clearTips(scene);
    scene->enterCanvasBezierMode(false);
    scene->exitCanvasBezierMode(false);
    EXPECT_EQ(tipText(scene, 1), "");
}

TEST_F(DrawingModes, AnotherModeReplacesTheOneThatIsOnAndRecordsOnlyItsOwnEnter) {
    ColoringScene* scene = openModes();
    scene->enterCanvasBezierMode(true);
    mark(scene);
    scene->enterCanvasRectMode(true);
    EXPECT_EQ(shapeModeOf(scene), "rect");
    EXPECT_EQ(curveToolbar(scene), nullptr);
    EXPECT_NE(shapeButton(scene), nullptr);
    // Curve is no longer on: leaving it does nothing.
    scene->exitCanvasBezierMode(true);
    EXPECT_EQ(shapeModeOf(scene), "rect");
    EXPECT_EQ(since(scene), (Commands{46}));
}

// Whichever mode is on, leaving all of them records its leave alone.
TEST_F(DrawingModes, LeavingAllModesLeavesTheOneThatIsOn) {
    ColoringScene* scene = openModes();
    struct Case {
        void (ColoringScene::*enter)(bool);
        int off;
    } cases[] = {{&ColoringScene::enterCanvasBezierMode, 35},
                 {&ColoringScene::enterCanvasPolygonMode, 39},
                 {&ColoringScene::enterCanvasRectMode, 47},
                 {&ColoringScene::enterCanvasCircleMode, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        (scene->*c.enter)(true);
        mark(scene);
        scene->exitCanvasAllSpecialMode();
        EXPECT_EQ(shapeModeOf(scene), "");
        EXPECT_EQ(since(scene), (Commands{c.off}));
    }
    scene->enterCanvasStraightLineMode();
    mark(scene);
    scene->exitCanvasAllSpecialMode();
    EXPECT_EQ(since(scene), (Commands{33}));
    mark(scene);
    scene->exitCanvasAllSpecialMode();
    EXPECT_TRUE(since(scene).empty());
}

// Pens 8 and 17 to 19 give way to pen 2 before any shape mode; the others stay.
TEST_F(DrawingModes, TheGlowSalixBlurAndBucketPensGiveWayToPenTwo) {
    ColoringScene* scene = openModes();
    for (int pen : {8, 17, 18, 19, 1, 5}) {
        SCOPED_TRACE(pen);
        scene->enterPenMode(pen);
        scene->enterCanvasCircleMode(true);
        const bool givesWay = pen == 8 || pen >= 17;
        EXPECT_EQ(scene->penId, givesWay ? 2 : pen);
        EXPECT_EQ(scene->strokePenEx()->getBrushId(), givesWay ? 2 : pen);
        scene->exitCanvasCircleMode(true);
    }
}

// "ok" finishes the open curve by leaving and entering again, also with no point placed; the
// polygon likewise; a free canvas is left alone.
TEST_F(DrawingModes, RestartingRecordsTheLeaveThenTheEnter) {
    ColoringScene* scene = openModes();
    scene->enterCanvasBezierMode(true);
    ASSERT_NE(curveButton(scene, "ok"), nullptr);
    mark(scene);
    clearTips(scene);
    tap(curveButton(scene, "ok"));
    EXPECT_EQ(since(scene), (Commands{35, 34}));
    EXPECT_EQ(shapeModeOf(scene), "curve");
    EXPECT_EQ(tipText(scene, 1), "Curve");
    // The toolbar was rebuilt by the restart's leave and enter.
    EXPECT_NE(curveToolbar(scene), nullptr);

    scene->enterCanvasPolygonMode(true);
    mark(scene);
    scene->restartCanvasBezierModeIfOn();
    EXPECT_EQ(since(scene), (Commands{39, 38}));
    EXPECT_EQ(shapeModeOf(scene), "polygon");

    scene->exitCanvasAllSpecialMode();
    mark(scene);
    scene->restartCanvasBezierModeIfOn();
    EXPECT_TRUE(since(scene).empty());
}

TEST_F(DrawingModes, TheCurveToolbarIsRebuiltForTheOtherKindAndKeptForTheSame) {
    ColoringScene* scene = openModes();
    scene->enterCanvasBezierMode(true);
    TZLayerPList* curve = curveToolbar(scene);
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve->getSubSpriteByKey("curvature"), nullptr);
    scene->showCanvasBezierToolbar(true, true);
    EXPECT_EQ(curveToolbar(scene), curve);
    scene->enterCanvasPolygonMode(true);
    ASSERT_NE(curveToolbar(scene), nullptr);
    EXPECT_NE(curveToolbar(scene), curve);
    // Straight segments have no bend.
    EXPECT_EQ(curveToolbar(scene)->getSubSpriteByKey("curvature"), nullptr);
    EXPECT_NE(curveToolbar(scene)->getSubSpriteByKey("close"), nullptr);
    tap(curveToolbar(scene)->getSubSpriteByKey("close"));
    EXPECT_EQ(shapeModeOf(scene), "");
    EXPECT_EQ(curveToolbar(scene), nullptr);
}

// "ok" is marked while the curve has a point placed.
TEST_F(DrawingModes, OkIsMarkedOnceACurvePointIsPlaced) {
    ColoringScene* scene = openModes();
    scene->enterCanvasBezierMode(true);
    ASSERT_NE(curveButton(scene, "ok"), nullptr);
    EXPECT_FALSE(curveButton(scene, "ok")->getIsSelected());
    drawStroke(scene, {{300, 300}, {300, 300}});
    stepFrame();
    ASSERT_TRUE(scene->strokeCanvas->isTouchDrawBezierBegan());
    EXPECT_TRUE(curveButton(scene, "ok")->getIsSelected());
}

// The control points: 50 on, 51 off, the mark, and the tip in Chinese alone; the offset's tip
// likewise.
TEST_F(DrawingModes, ControlPointsAndOffsetTipsShowInChineseOnly) {
    struct Language {
        bool china, japan;
        bool tip;
    } languages[] = {{false, false, false}, {false, true, false}, {true, false, true}};
    for (const Language& language : languages) {
        SCOPED_TRACE(language.china ? "zh" : language.japan ? "ja" : "en");
        ColoringScene* scene = openModes();
        s_isChina = language.china;
        s_isJap = language.japan;
        scene->enterCanvasBezierMode(true);
        TZSprite* points = curveButton(scene, "controlpoint");
        ASSERT_NE(points, nullptr);
        clearTips(scene);
        mark(scene);
        tap(points);
        EXPECT_TRUE(scene->strokeCanvas->isTouchDrawBezierShowPointEnabled());
        EXPECT_TRUE(points->getIsSelected());
        EXPECT_EQ(tipText(scene, 1).empty(), !language.tip);
        tap(points);
        EXPECT_FALSE(scene->strokeCanvas->isTouchDrawBezierShowPointEnabled());
        EXPECT_FALSE(points->getIsSelected());
        EXPECT_EQ(since(scene), (Commands{50, 51}));

        clearTips(scene);
        TZSprite* offset = curveButton(scene, "offset");
        ASSERT_NE(offset, nullptr);
        tap(offset);
        EXPECT_TRUE(offset->getIsSelected());
        EXPECT_NE(scene->strokeCanvas->getTouchDrawBezierPointOffset(), eng::Point(0, 0));
        EXPECT_EQ(tipText(scene, 1).empty(), !language.tip);
        tap(offset);
        EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierPointOffset(), eng::Point(0, 0));
        s_isChina = false;
        s_isJap = false;
    }
}

// The curvature slider: made on the first click with the canvas's curvature, hidden and shown
// by the next; a release sets the curvature, a double click 3.
TEST_F(DrawingModes, TheCurvatureSliderSetsTheBendAndItsDoubleClickGivesThree) {
    ColoringScene* scene = openModes();
    scene->enterCanvasBezierMode(true);
    scene->strokeCanvas->setTouchDrawBezierCurvature(7);
    TZSprite* button = curveButton(scene, "curvature");
    ASSERT_NE(button, nullptr);
    tap(button);
    auto* slider = dynamic_cast<MySlider*>(
        curveToolbar(scene)->getChildByTag(ColoringScene::kCurvatureSliderTag));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getValue(), 7);
    EXPECT_EQ(slider->getMinValue(), 0);
    EXPECT_EQ(slider->getMaxValue(), 10);
    EXPECT_FLOAT_EQ(slider->getRotation(), -90);
    EXPECT_EQ(slider->getSliderButton()->touchPriority, -111);
    slider->onSliderButtonDoubleClick(slider->getSliderButton(), nullptr);
    EXPECT_EQ(slider->getValue(), 3);
    EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierCurvature(), 3);
    slider->setValue(9, false);
    TZMoveEvent release;
    slider->onSliderButtonTouchEnded(slider->getSliderButton(), &release);
    EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierCurvature(), 9);
    const bool shown = slider->isVisible();
    tap(button);
    EXPECT_NE(slider->isVisible(), shown);
}

// The point lands up and to the left of the finger by trunc(d c), d 10 small or 30, c the
// canvas scale; by canvas scale the small one is taken once 5 / c is below the zoom.
TEST_F(DrawingModes, TheCurvePointOffsetFollowsTheCanvasScaleAndTheZoom) {
    ColoringScene* scene = openModes();
    struct Case {
        float canvasScale;
        bool small;
        eng::Point offset;
    } cases[] = {{1.0f, true, {-10, 10}},   {1.0f, false, {-30, 30}}, {1.55f, true, {-15, 15}},
                 {1.55f, false, {-46, 46}}, {0.7f, true, {-7, 7}},    {0.7f, false, {-21, 21}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvasScale);
        scene->canvasScale = c.canvasScale;
        scene->setCanvasDrawingTouchDrawBezierOffset(true, c.small);
        EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierPointOffset(), c.offset);
        EXPECT_EQ(scene->bezierOffsetSmall, c.small);
    }
    scene->setCanvasDrawingTouchDrawBezierOffset(false, true);
    EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierPointOffset(), eng::Point(0, 0));

    scene->canvasScale = 2;
    struct Zoom {
        float layerScale;
        eng::Point offset;
    } zooms[] = {{3.0f, {-20, 20}}, {2.6f, {-20, 20}}, {2.5f, {-60, 60}}, {1.0f, {-60, 60}}};
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.layerScale);
        scene->coloringLayer->setScale(z.layerScale);
        scene->setCanvasDrawingTouchDrawBezierOffsetByCanvasScale(true);
        EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierPointOffset(), z.offset);
    }
    // The end of a zoom chooses again while the offset is on, and leaves it off otherwise.
    scene->coloringLayer->setScale(3);
    scene->onCanvasZoomEnded();
    EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierPointOffset(), eng::Point(-20, 20));
    scene->setCanvasDrawingTouchDrawBezierOffset(false, false);
    scene->onCanvasZoomEnded();
    EXPECT_EQ(scene->strokeCanvas->getTouchDrawBezierPointOffset(), eng::Point(0, 0));
}

// The shape button toggles solid shapes with record 82; a dual-brush pen is refused with
// "Disabled", and showing the button with one turns solid off.
TEST_F(DrawingModes, TheShapeButtonTogglesSolidShapesExceptForDualBrushPens) {
    ColoringScene* scene = openModes();
    scene->enterCanvasRectMode(true);
    TZSprite* button = shapeButton(scene);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->getIsSelected());
    tap(button);
    EXPECT_TRUE(scene->strokeCanvas->getDrawRectCircleAsSolid());
    EXPECT_TRUE(button->getIsSelected());
    EXPECT_EQ(lastRecord(scene, 2), (Bytes{82, 1}));
    tap(button);
    EXPECT_FALSE(scene->strokeCanvas->getDrawRectCircleAsSolid());
    EXPECT_EQ(lastRecord(scene, 2), (Bytes{82, 0}));
    tap(button);
    ASSERT_TRUE(scene->strokeCanvas->getDrawRectCircleAsSolid());

    // The hollow pen is a dual brush.
    scene->exitCanvasRectMode(true);
    scene->enterPenMode(20);
    ASSERT_TRUE(scene->strokeCanvas->getPen()->isDualBrush());
    mark(scene);
    scene->enterCanvasCircleMode(true);
    EXPECT_FALSE(scene->strokeCanvas->getDrawRectCircleAsSolid());
    EXPECT_EQ(since(scene), (Commands{82, 48}));
    EXPECT_EQ(lastRecord(scene, 1), (Bytes{48}));
    clearTips(scene);
    mark(scene);
    tap(shapeButton(scene));
    EXPECT_FALSE(scene->strokeCanvas->getDrawRectCircleAsSolid());
    EXPECT_TRUE(since(scene).empty());
    EXPECT_EQ(tipText(scene, 1), "Disabled");
}

// While replaying the modes change the canvas and show and record nothing.
TEST_F(DrawingModes, WhileReplayingModesChangeButNothingIsShownOrRecorded) {
    ColoringScene* scene = openModes();
    scene->enterPenMode(18);
    clearTips(scene);
    scene->isReplaying = true;
    for (int command : {34, 35, 38, 32, 46, 48, 49}) {
        const unsigned char record[2] = {static_cast<unsigned char>(command), 0};
        scene->playDrawingModeRecord(record);
    }
    EXPECT_EQ(scene->penId, 2);
    const unsigned char solid[2] = {ReplayCmdDrawingRectCircleSolid, 1};
    scene->playDrawingModeRecord(solid);
    const unsigned char points[1] = {ReplayCmdShowControlPoints};
    scene->playDrawingModeRecord(points);
    scene->enterCloseDrawingMode();
    EXPECT_TRUE(scene->closeDrawingMode);
    scene->isReplaying = false;
    EXPECT_EQ(shapeModeOf(scene), "");
    EXPECT_TRUE(scene->strokeCanvas->getDrawRectCircleAsSolid());
    EXPECT_TRUE(scene->strokeCanvas->isTouchDrawBezierShowPointEnabled());
    EXPECT_TRUE(since(scene).empty());
    EXPECT_EQ(tipText(scene, 1), "");
    EXPECT_EQ(tipText(scene, 2), "");
    EXPECT_EQ(curveToolbar(scene), nullptr);
    EXPECT_EQ(shapeButton(scene), nullptr);
}

// The pen strip's mode items are marked from the canvas's mode, and the colouring aids' items
// from their flags.
TEST_F(DrawingModes, ThePenStripMarksTheModeThatIsOn) {
    ColoringScene* scene = openModes();
    scene->onBottomToolsClick("pen");
    stepSeconds(0.9);
    const int base = scene->historyColorCount;
    ASSERT_NE(scene->getSubToolbarItem(base + 24), nullptr);
    struct Case {
        void (ColoringScene::*enter)(bool);
        int item;
    } cases[] = {{&ColoringScene::enterCanvasRectMode, base + 25},
                 {&ColoringScene::enterCanvasCircleMode, base + 26},
                 {&ColoringScene::enterCanvasBezierMode, base + 27},
                 {&ColoringScene::enterCanvasPolygonMode, base + 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        (scene->*c.enter)(true);
        for (int item = base + 24; item <= base + 28; ++item) {
            EXPECT_EQ(marked(scene, item), item == c.item) << item;
        }
    }
    scene->enterCanvasStraightLineMode();
    EXPECT_TRUE(marked(scene, base + 24));
    EXPECT_FALSE(marked(scene, base + 28));
    scene->exitCanvasAllSpecialMode();
    EXPECT_FALSE(marked(scene, base + 24));

    scene->enterCloseDrawingMode();
    EXPECT_TRUE(marked(scene, base + 1));
    scene->exitCloseDrawingMode();
    EXPECT_FALSE(marked(scene, base + 1));
}

class ColouringAids : public DrawingModes {
protected:
    // A line art with one opaque vertical line down the middle, on the line-art layer too.
    ColoringScene* openWithMiddleLine() {
        ColoringScene* scene = openModes();
        const int w = width(scene);
        const int h = height(scene);
        unsigned char* lines = useBlankLineArt(scene)->getData();
        for (int y = 0; y < h; ++y) {
            for (int x = w / 2 - 2; x < w / 2 + 2; ++x) {
                lines[(static_cast<size_t>(y) * w + x) * 4 + 3] = 255;
            }
        }
        scene->selectedColor = eng::Color3B{250, 0, 0};
        scene->enterPenMode(1);
        return scene;
    }
    static int alphaAt(const Bytes& pixels, int w, int x, int y) {
        return pixels[(static_cast<size_t>(y) * w + x) * 4 + 3];
    }
    // A stroke across the middle line at canvas row 500.
    void acrossTheLine(ColoringScene* scene) {
        const float w = scene->canvasSize.width;
        drawStroke(scene, {{w / 2 - 80, 500},
                           {w / 2 - 40, 500},
                           {w / 2, 500},
                           {w / 2 + 40, 500},
                           {w / 2 + 80, 500}});
        stepFrame();
    }
};

TEST_F(ColouringAids, InsideTheLinesAStrokeStopsAtTheLineAndWithoutTheModeItCrosses) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside the lines" : "free");
        ColoringScene* scene = openWithMiddleLine();
        if (inside) {
            clearTips(scene);
            scene->enterCloseDrawingMode();
            EXPECT_TRUE(scene->closeDrawingMode);
            EXPECT_EQ(tipText(scene, 1), "Color-inside-the-lines mode");
        }
        acrossTheLine(scene);
        const Bytes after = readCanvas(scene->defaultCanvas);
        const int iw = width(scene);
        EXPECT_GT(alphaAt(after, iw, iw / 2 - 40, 500), 200);
        EXPECT_EQ(alphaAt(after, iw, iw / 2 + 40, 500) > 200, !inside);
    }
}

// Entering sweeps the light bar across the screen; it goes in 1 s.
TEST_F(ColouringAids, TheLightBarSweepsAndRemovesItself) {
    ColoringScene* scene = openModes();
    const auto bars = [scene] {
        int count = 0;
        for (unsigned i = 0; i < scene->getChildrenCount(); ++i) {
            auto* sprite = dynamic_cast<eng::Sprite*>(scene->getChildren()->objectAtIndex(i));
            if (sprite && sprite->getOpacity() == 100 && sprite->getZOrder() == 1) {
                ++count;
            }
        }
        return count;
    };
    const int before = bars();
    scene->enterCloseDrawingMode();
    EXPECT_EQ(bars(), before + 1);
    stepSeconds(1.1);
    EXPECT_EQ(bars(), before);
    scene->exitCloseDrawingMode();
    EXPECT_FALSE(scene->closeDrawingMode);
    EXPECT_EQ(bars(), before + 1);
}

// Colouring the lines: drawing moves to the line-art layer, pen 19 gives way to pen 1 and the
// pen's opacity becomes 255; leaving with `back` returns to the default layer.
TEST_F(ColouringAids, ColouringTheLinesDrawsOnTheLineArtLayerAndBackReturns) {
    ColoringScene* scene = openWithMiddleLine();
    scene->lineArtLayerCanvas->replaceWithImage(scene->lineArtImage->getData(), width(scene),
                                                height(scene));
    scene->enterCanvasRectMode(true);
    scene->enterPenMode(19);
    scene->strokeCanvas->getCanvasSprite()->setOpacity(100);
    clearTips(scene);
    scene->enterLineColorDrawingMode();
    EXPECT_TRUE(scene->lineColorDrawingMode);
    EXPECT_EQ(shapeModeOf(scene), "");
    EXPECT_EQ(scene->penId, 1);
    // Pen 1 at full opacity, stored under its key with its size.
    const std::string key = scene->getCurrentPenSavingKey();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey((key + "_opacity").c_str(), -1), 255);
    EXPECT_FLOAT_EQ(store->getFloatForKey((key + "_size").c_str(), -1),
                    scene->strokeCanvas->getPen()->getPenSize());
    EXPECT_EQ(scene->strokeCanvas->getCanvasSprite()->getOpacity(), 255);
    const int line = scene->getCanvasLayerInfoIndexByType(CanvasLayerTypeLine);
    EXPECT_EQ(scene->currentLayerIndex, line);
    EXPECT_EQ(scene->targetCanvas, scene->lineArtLayerCanvas);

    const Bytes defaultBefore = readCanvas(scene->defaultCanvas);
    acrossTheLine(scene);
    const int iw = width(scene);
    // The stroke recolours the lines and keeps their alpha.
    const Bytes lines = readCanvas(scene->lineArtLayerCanvas);
    const unsigned char* onLine = &lines[(static_cast<size_t>(500) * iw + iw / 2) * 4];
    EXPECT_GT(onLine[0], 200);
    EXPECT_EQ(onLine[3], 255);
    EXPECT_EQ(alphaAt(lines, iw, iw / 2 + 40, 500), 0);
    EXPECT_EQ(readCanvas(scene->defaultCanvas), defaultBefore);

    scene->exitLineColorDrawingMode(true);
    EXPECT_FALSE(scene->lineColorDrawingMode);
    EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
    EXPECT_EQ(scene->layers[static_cast<size_t>(scene->currentLayerIndex)].type,
              CanvasLayerTypeDefault);
}

} // namespace

namespace {

// A layout's sub-sprite made a button: tint, priority, pressed opacity, swallowing, the touch
// rectangle scaled only when asked, and the click to the handler; an absent key gives null.
TEST_F(DrawingModes, ALayoutsSubSpriteBecomesAButton) {
    ColoringScene* scene = openModes();
    TZLayerPList* layout = TZLayerPList::create();
    TZSprite* plain = TZSprite::create("imgs/coloring/bezier/ok.png");
    TZSprite* wide = TZSprite::create("imgs/coloring/bezier/close.png");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(wide, nullptr);
    layout->addSubNode("plain", plain);
    layout->addSubNode("wide", wide);
    int clicks = 0;
    const auto click = [&clicks](eng::Node*, eng::Touch*) { ++clicks; };
    EXPECT_EQ(scene->attachPlistButtonClickEvent(layout, "plain", click, -120, 100, 1,
                                                 eng::Color3B{10, 20, 30}),
              plain);
    EXPECT_EQ(scene->attachPlistButtonClickEvent(layout, "wide", click, -7, 50, 2,
                                                 eng::Color3B{255, 255, 255}),
              wide);
    EXPECT_EQ(scene->attachPlistButtonClickEvent(layout, "none", click, -120, 100, 1,
                                                 eng::Color3B{255, 255, 255}),
              nullptr);
    EXPECT_EQ(plain->getColor(), (eng::Color3B{10, 20, 30}));
    EXPECT_EQ(plain->touchPriority, -120);
    EXPECT_EQ(plain->pressedOpacity, 100);
    EXPECT_TRUE(plain->swallowTouches);
    EXPECT_TRUE(plain->clickAble);
    EXPECT_FALSE(plain->customizeTouchRectOn);
    EXPECT_EQ(wide->touchPriority, -7);
    EXPECT_TRUE(wide->customizeTouchRectOn);
    EXPECT_FLOAT_EQ(wide->getCustomizeTouchRect().size.width, wide->getContentSize().width * 2);
    plain->doEventClick(plain, nullptr);
    wide->doEventClick(wide, nullptr);
    EXPECT_EQ(clicks, 2);
}

} // namespace
