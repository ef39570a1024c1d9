// The replay overlay's pinch: the canvas takes the pinch within its zoom limits and the
// overlay, which the toolkit scaled, returns to 1.

#include "coloring/tests/gl/canvas_setup_fixture.h"

#include "toolkit/nodes/tz_layer.h"

#include <gtest/gtest.h>

namespace {

using canvastest::CanvasSetUpTest;

class ReplayPinch : public CanvasSetUpTest {};

TEST_F(ReplayPinch, TheReplayOverlaysPinchScalesTheCanvasWithinItsLimits) {
    ColoringScene* scene = newScene(1);
    scene->isReplaying = true;
    bool isNew = false;
    ASSERT_TRUE(scene->initColoring(&isNew));
    TZLayer* overlay = scene->replayOverlayLayer;
    ASSERT_TRUE(overlay);
    TZLayer* layer = scene->coloringLayer;
    struct Case {
        float layerScale, pinch, expected;
    } cases[] = {{1, 2, 2},
                 {2, 0.5f, 1},
                 {20, 2, layer->zoomScaleMax},
                 {layer->zoomScaleMin, 0.5f, layer->zoomScaleMin}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerScale * c.pinch);
        layer->setScale(c.layerScale);
        overlay->setScale(c.pinch);
        overlay->getOnZoomRotation()(overlay, {100, 100}, {300, 300});
        EXPECT_FLOAT_EQ(layer->getScale(), c.expected);
        EXPECT_FLOAT_EQ(overlay->getScale(), 1);
    }
}

} // namespace
