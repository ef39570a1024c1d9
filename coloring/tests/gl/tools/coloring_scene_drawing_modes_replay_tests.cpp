// Shapes drawn in the drawing modes replay identically: a live session draws a straight line,
// a curve through placed points, a rectangle and a solid ellipse, is saved in full, and its
// replay at the fastest speed gives every layer's bytes as they were live.

#include "coloring/tests/gl/replay_fixture.h"

#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;

constexpr int kPainting = 100001;
const coloringtest::Speed kFastest{1.0f, true};

class DrawingModesReplay : public coloringtest::ReplayGLTest {
protected:
    // A curve point placed by a tap.
    void place(ColoringScene* scene, eng::Point point) {
        drawStroke(scene, {point, point});
        stepFrame();
    }
};

TEST_F(DrawingModesReplay, ALineACurveARectangleAndAnEllipseReplayIdentically) {
    ColoringScene* scene = openLive(kPainting);
    scene->selectedColor = {30, 120, 200};
    scene->enterPenMode(2);

    scene->enterCanvasStraightLineMode();
    line(scene, at(scene, 0.1f, 0.1f), at(scene, 0.9f, 0.3f), 6);
    scene->exitCanvasStraightLineMode();

    scene->enterCanvasBezierMode(true);
    for (const eng::Point& point : {at(scene, 0.2f, 0.5f), at(scene, 0.4f, 0.8f),
                                    at(scene, 0.6f, 0.4f), at(scene, 0.8f, 0.7f)}) {
        place(scene, point);
    }
    ASSERT_TRUE(scene->strokeCanvas->isTouchDrawBezierBegan());
    scene->restartCanvasBezierModeIfOn();
    scene->exitCanvasBezierMode(true);

    scene->enterCanvasRectMode(true);
    line(scene, at(scene, 0.15f, 0.55f), at(scene, 0.45f, 0.9f), 6);
    scene->setCanvasDrawingRectCircleSolid(true);
    scene->exitCanvasRectMode(true);
    scene->enterCanvasCircleMode(true);
    line(scene, at(scene, 0.55f, 0.1f), at(scene, 0.85f, 0.35f), 6);
    scene->exitCanvasAllSpecialMode();

    ASSERT_TRUE(scene->saveColoringForce(false));
    const std::vector<Bytes> live = layerPixels(scene);
    const int w = width(scene);
    // The shapes are on the default layer: the solid ellipse's centre is painted.
    const int defaultIndex = scene->getCanvasLayerInfoIndexByType(CanvasLayerTypeDefault);
    ASSERT_GE(defaultIndex, 0);
    const eng::Point centre = at(scene, 0.7f, 0.225f);
    const size_t texel = (static_cast<size_t>(centre.y) * w + static_cast<size_t>(centre.x)) * 4;
    EXPECT_GT(live[static_cast<size_t>(defaultIndex)][texel + 3], 200);
    director()->replaceScene(eng::Scene::create());
    stepFrame();

    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* replay = startReplay("", kFastest);
    ASSERT_TRUE(playToEnd(replay));
    EXPECT_EQ(replay->replayPlayedCount, replay->replayTotalCount);
    EXPECT_EQ(shapeModeOf(replay), "");
    EXPECT_TRUE(replay->strokeCanvas->getDrawRectCircleAsSolid());
    const std::vector<Bytes> replayed = layerPixels(replay);
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(near(replayed[i], live[i], w, 0)) << "layer " << i;
    }
}

} // namespace
