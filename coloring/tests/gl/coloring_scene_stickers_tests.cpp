// The sticker sprite on the headless GL context: what createTopper makes and where, and that a
// sticker takes touches in the sticker tool alone, so that a pen or fill touch reaches the
// canvas under it.

#include "coloring/tests/gl/canvas_setup_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "engine/input/touch.h"
#include "toolkit/tz_base.h"
#include "toolkit/tz_layer.h"
#include "toolkit/tz_sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using canvastest::CanvasSetUpTest;

constexpr const char* kSticker = "imgs/coloring/topper/big/002.png";

class Stickers : public CanvasSetUpTest {
protected:
    // Picture 1 on a 768 x 1024 canvas at scale 1 over the whole frame (world points are
    // canvas points), with the packaged sticker image.
    ColoringScene* openPicture() {
        const std::string sticker = m_root + kSticker;
        std::filesystem::create_directories(std::filesystem::path(sticker).parent_path());
        std::filesystem::copy_file(HUELINE_PACKAGED_RES "/" + std::string(kSticker), sticker);
        writeBlankImage("imgs/coloring/velmara/draw/001.png", 768, 1024);
        ColoringScene* scene = openScene(1);
        // Start-up's zoom to fit stops, so the layer stays where the test puts it.
        scene->coloringLayer->stopAllActions();
        scene->coloringLayer->setScale(1);
        scene->coloringLayer->setPosition(384, 512);
        stepFrame();
        return scene;
    }
};

TEST_F(Stickers, AStickerIsMadeOnTheDecorationsLayer) {
    ColoringScene* scene = openPicture();
    TZSprite* first = scene->createTopper(kSticker, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getParent(), scene->decorationLayer);
    EXPECT_EQ(first->getZOrder(), 100);
    EXPECT_EQ(first->getPosition(), eng::Point(0, 0));
    EXPECT_EQ(first->getContentSize(), eng::Size(128, 128));
    EXPECT_FLOAT_EQ(first->getScale(), scene->canvasScale);
    EXPECT_FLOAT_EQ(first->zoomScaleMin, 0.1f * scene->canvasScale);
    EXPECT_FLOAT_EQ(first->zoomScaleMax, 3 * scene->canvasScale);
    EXPECT_EQ(first->touchPriority, -2);
    EXPECT_TRUE(first->swallowTouches);
    EXPECT_TRUE(first->clickAble);
    EXPECT_TRUE(first->moveAble);
    EXPECT_TRUE(first->zoomAble);
    EXPECT_TRUE(first->rotateAble);

    // With a touch: at the touch, in the decorations layer's space (view y runs down).
    eng::Touch* touch = eng::create<eng::Touch>();
    touch->setTouchInfo(3, 250, 1024 - 300);
    TZSprite* second = scene->createTopper(kSticker, touch);
    EXPECT_EQ(second->getPosition(), eng::Point(250, 300));
    EXPECT_EQ(scene->stickers, (std::vector<eng::Node*>{first, second}));

    // A missing image gives an empty sticker, still listed.
    hltest::LogCapture log;
    TZSprite* empty = scene->createTopper("imgs/coloring/topper/big/999.png", nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(scene->stickers.size(), 3u);
    EXPECT_TRUE(log.containsFragment("999.png could not be loaded"));
}

TEST_F(Stickers, ATapOfTheStickerToolPlacesTheCurrentSticker) {
    ColoringScene* scene = openPicture();
    scene->initRecordReplayData();
    scene->toolMode = 5;
    scene->topperNo = 2;
    touchBegin(1, 200, 300);
    ASSERT_EQ(scene->stickers.size(), 1u);
    auto* sticker = dynamic_cast<TZSprite*>(scene->stickers[0]);
    ASSERT_TRUE(sticker);
    EXPECT_EQ(scene->activeSticker, sticker);
    EXPECT_EQ(sticker->getPosition(), eng::Point(200, 300));
    EXPECT_EQ(sticker->getContentSize(), eng::Size(128, 128));
    EXPECT_EQ(replaytest::commands(*scene->recordReplayData).back(), 14);
    touchEnd(1, 200, 300);
    stepFrame();
}

TEST_F(Stickers, ARestoredStickerTakesTouchesOnlyInTheStickerTool) {
    ColoringScene* scene = openPicture();
    TZSprite* sticker = scene->createTopper(kSticker, nullptr);
    sticker->setPosition(300, 400);
    stepFrame();
    struct Case {
        int toolMode;
        bool taken;
    } cases[] = {{1, false}, {2, false}, {3, false}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolMode);
        scene->toolMode = c.toolMode;
        // A touch the canvas takes drags it; each case starts from the canvas in place.
        scene->coloringLayer->setPosition(384, 512);
        const eng::Point start = sticker->getPosition();
        touchBegin(1, start.x, start.y);
        EXPECT_EQ(sticker->isTouching(), c.taken);
        EXPECT_EQ(scene->coloringLayer->isTouching(), !c.taken);
        touchMove(1, start.x + 30, start.y + 40);
        stepFrame();
        touchEnd(1, start.x + 30, start.y + 40);
        stepFrame();
        const eng::Point moved = sticker->getPosition() - start;
        EXPECT_FLOAT_EQ(moved.x, c.taken ? 30 : 0);
        EXPECT_FLOAT_EQ(moved.y, c.taken ? 40 : 0);
    }
}

} // namespace
