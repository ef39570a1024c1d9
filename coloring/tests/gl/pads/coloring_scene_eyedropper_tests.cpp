// The scene's side of the eyedropper: opened once at z 1000 between the pick notifications
// (a colour pad registered with itself as object hides and shows), the report selecting the
// colour, a new pick refused until 0.1 s after it, and a long press on a painted patch of a
// frame whose visible origin is not (0, 0).

#include "coloring/tests/gl/stroke_fixture.h"

#include "coloring/pads/my_pick_color.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/io/notification_center.h"
#include "engine/scene/node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using coloringtest::Bytes;
using coloringtest::StrokeGLTest;

constexpr eng::Color3B kPatch{40, 170, 90};

using Eyedropper = StrokeGLTest;

TEST_F(Eyedropper, APickHidesTheRegisteredPadAndReportsTheColourOnce) {
    ColoringScene* scene = openPen();
    stepSeconds(1.5);
    paintCanvas(scene, kPatch);
    eng::Node* pad = eng::Node::create();
    scene->addChild(pad);
    eng::NotificationCenter* center = eng::NotificationCenter::getInstance();
    center->addObserver(
        scene, [scene](eng::Object* object) { scene->onColorPadNotifiPickColorStart(object); },
        MyPickColor::kNotifiPickColorStart, pad);
    center->addObserver(
        scene, [scene](eng::Object* object) { scene->onColorPadNotifiPickColorEnd(object); },
        MyPickColor::kNotifiPickColorEnd, pad);

    scene->startPickColor();
    ASSERT_TRUE(scene->eyedropper);
    EXPECT_TRUE(scene->pickingColor);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(scene->eyedropper->getParent(), scene);
    EXPECT_EQ(scene->eyedropper->getZOrder(), ColoringScene::kEyedropperZ);
    // A second start while one is open does nothing.
    MyPickColor* first = scene->eyedropper;
    scene->startPickColor();
    EXPECT_EQ(scene->eyedropper, first);

    // The overlay swallows the touch; the colour 70 points left of and above it is reported.
    const eng::Point at =
        scene->coloringLayer->convertToWorldSpace({width(scene) / 2.0f, height(scene) / 2.0f});
    touchBegin(3, at.x, at.y);
    stepFrame();
    touchMove(3, at.x + 2, at.y);
    stepFrame();
    touchEnd(3, at.x + 2, at.y);
    EXPECT_EQ(scene->selectedColor, kPatch);
    EXPECT_FALSE(scene->eyedropper);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(scene->paintTimes, 0);

    // Refused until 0.1 s after the report.
    EXPECT_TRUE(scene->pickingColor);
    scene->startPickColor();
    EXPECT_FALSE(scene->eyedropper);
    stepSeconds(0.12);
    EXPECT_FALSE(scene->pickingColor);
    scene->startPickColor();
    EXPECT_TRUE(scene->eyedropper);
    center->removeAllObservers(scene);
}

// On 1080 x 1920 the visible origin is (96, 0): the long press's scene point reaches the overlay
// in its own space, so the pick lands on the patch under the finger's offset.
TEST_F(Eyedropper, ALongPressOnAWideOriginFramePicksThePatchUnderTheOffset) {
    useFrame(1080, 1920);
    ColoringScene* scene = openPen();
    stepSeconds(1.5);
    paintCanvas(scene, kPatch);
    // The picture is another colour where the pick would land without the conversion.
    const int w = width(scene);
    const int h = height(scene);
    Bytes pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    const eng::Point finger = scene->coloringLayer->convertToWorldSpace({w / 2.0f, h / 2.0f});
    const eng::Point sample = scene->coloringLayer->convertToNodeSpace(
        finger + eng::Point(MyPickColor::kMagnifierOffsetX, MyPickColor::kMagnifierOffsetY));
    // The canvas's rows, bottom first as its texture holds them.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool patch = std::abs(x - sample.x) < 30 && std::abs(y - sample.y) < 30;
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = patch ? kPatch.r : 250;
            p[1] = patch ? kPatch.g : 20;
            p[2] = patch ? kPatch.b : 20;
        }
    }
    scene->defaultCanvas->replaceWithImage(pixels.data(), w, h);
    scene->layersRenderSprite->setCanvasLayersCacheIsDirty(true);
    touchBegin(0, finger.x, finger.y);
    stepSeconds(1.1);
    ASSERT_TRUE(scene->eyedropper);
    stepFrame();
    touchEnd(0, finger.x, finger.y);
    stepFrame();
    EXPECT_EQ(scene->selectedColor, kPatch);
    EXPECT_FALSE(scene->eyedropper);
}

} // namespace
