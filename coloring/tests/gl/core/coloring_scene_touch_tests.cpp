// The colouring layer's gestures around a stroke, through the engine's dispatcher: a second
// finger that pauses and resumes or cancels the stroke, the long press that opens the
// eyedropper, the fill tap, and the records each leaves.

#include "coloring/tests/gl/stroke_fixture.h"

#include "coloring/pads/my_pick_color.h"
#include "coloring/saving/replay_commands.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using coloringtest::Bytes;
using coloringtest::StrokeGLTest;

class Gestures : public StrokeGLTest {
protected:
    // A stroke begun under finger 0 at the canvas point and moved 20 points right (zooming
    // stays on), the records before it forgotten.
    eng::Point beginStroke(ColoringScene* scene, const eng::Point& canvasPoint) {
        scene->recordReplayData->clearCmd();
        const eng::Point start = scene->coloringLayer->convertToWorldSpace(canvasPoint);
        touchBegin(0, start.x, start.y);
        stepFrame();
        for (int x = 5; x <= 20; x += 5) {
            touchMove(0, start.x + static_cast<float>(x), start.y);
            stepFrame();
        }
        return start + eng::Point(20, 0);
    }

    static size_t count(const std::vector<int>& commands, int command) {
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
    }
};

TEST_F(Gestures, ASecondFingerThatBarelyMovesLetsTheStrokeGoOn) {
    ColoringScene* scene = openPen();
    const eng::Point at = beginStroke(scene, {200, 300});
    touchBegin(1, at.x + 100, at.y + 100);
    stepFrame();
    EXPECT_TRUE(scene->strokeCanvas->isTouchDrawPaused());
    EXPECT_TRUE(scene->strokePaused);
    touchMove(1, at.x + 104, at.y + 103);
    touchEnd(1, at.x + 104, at.y + 103);
    stepFrame();
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawPaused());
    EXPECT_FALSE(scene->strokePaused);
    touchMove(0, at.x + 20, at.y);
    stepFrame();
    touchEnd(0, at.x + 20, at.y);
    stepFrame();
    const std::vector<int> commands = recorded(scene);
    EXPECT_EQ(count(commands, ReplayCmdPauseDrawing), 1u);
    EXPECT_EQ(count(commands, ReplayCmdResumeDrawing), 1u);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), ReplayCmdTouchEndedNew);
    EXPECT_EQ(scene->paintTimes, 1);
}

TEST_F(Gestures, APinchCancelsTheStrokeAtItsEnd) {
    struct Case {
        int version;
        bool fbo, recordsKept;
    } cases[] = {{230, true, false}, {230, false, false}, {215, true, true}, {215, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.fbo ? " frame buffers" : ""));
        ColoringScene* scene = openPen();
        scene->dataVersion = c.version;
        scene->useFBO = c.fbo;
        fillWithStripes(scene, scene->defaultCanvas);
        const Bytes before = readCanvas(scene->defaultCanvas);
        const unsigned entries = scene->undoArray->count();
        const eng::Point at = beginStroke(scene, {200, 300});
        touchBegin(1, at.x + 100, at.y + 100);
        stepFrame();
        touchMove(1, at.x + 200, at.y + 220);
        stepFrame();
        touchEnd(1, at.x + 200, at.y + 220);
        stepFrame();
        EXPECT_TRUE(scene->strokePaused);
        touchEnd(0, at.x, at.y);
        stepFrame();
        EXPECT_TRUE(near(readCanvas(scene->defaultCanvas), before, width(scene), 0));
        EXPECT_EQ(scene->paintTimes, 0);
        // The stroke's snapshot went with it.
        EXPECT_EQ(scene->undoArray->count(), entries);
        const std::vector<int> commands = recorded(scene);
        if (c.recordsKept) {
            EXPECT_EQ(count(commands, ReplayCmdCurrentStatusNew), 1u);
            EXPECT_EQ(count(commands, ReplayCmdPauseDrawing), 1u);
            EXPECT_EQ(count(commands, ReplayCmdTouchEndedNew), 1u);
        } else {
            EXPECT_EQ(count(commands, ReplayCmdCurrentStatusNew), 0u);
            EXPECT_EQ(count(commands, ReplayCmdTouchBeganNew), 0u);
            EXPECT_EQ(count(commands, ReplayCmdPauseDrawing), 0u);
        }
    }
}

TEST_F(Gestures, ALongPressPausesThePenAndOpensTheEyedropperAtThePoint) {
    ColoringScene* scene = openPen();
    scene->recordReplayData->clearCmd();
    const eng::Point start = scene->coloringLayer->convertToWorldSpace({300, 400});
    touchBegin(0, start.x, start.y);
    touchMove(0, start.x + 4, start.y - 4);
    stepSeconds(0.9);
    EXPECT_FALSE(scene->pickingColor);
    stepSeconds(0.2);
    EXPECT_TRUE(scene->pickingColor);
    ASSERT_TRUE(scene->eyedropper);
    // The pick's magnifier sits off the long press's first point in world space.
    const eng::Point picked =
        scene->eyedropper->convertToWorldSpace(scene->eyedropper->getMagnifier()->getPosition());
    EXPECT_NEAR(picked.x, start.x + MyPickColor::kMagnifierOffsetX, 0.01);
    EXPECT_NEAR(picked.y, start.y + MyPickColor::kMagnifierOffsetY, 0.01);
    EXPECT_TRUE(scene->strokePaused);
    EXPECT_TRUE(scene->strokeCanvas->isTouchDrawPaused());
    EXPECT_EQ(count(recorded(scene), ReplayCmdPauseDrawing), 1u);
    touchEnd(0, start.x + 4, start.y - 4);
    stepFrame();
    // The paused stroke is cancelled when the finger lifts, which ends the pick.
    EXPECT_EQ(scene->paintTimes, 0);
    EXPECT_FALSE(scene->eyedropper);
}

TEST_F(Gestures, AMoveOfSixPointsCancelsTheLongPress) {
    ColoringScene* scene = openPen();
    const eng::Point start = scene->coloringLayer->convertToWorldSpace({300, 400});
    touchBegin(0, start.x, start.y);
    stepSeconds(0.5);
    touchMove(0, start.x + 6, start.y);
    stepSeconds(1);
    EXPECT_FALSE(scene->pickingColor);
    EXPECT_FALSE(scene->strokePaused);
    touchEnd(0, start.x + 6, start.y);
    stepFrame();
    EXPECT_EQ(scene->paintTimes, 1);
}

TEST_F(Gestures, InFillModeATapFillsAndALongPressIsACanvasGesture) {
    ColoringScene* scene = openPen();
    // Transparent fills on line art without lines: every tap fills and none is animated.
    scene->enterFillMode(scene->historyColorCount + 4, 0, true);
    ASSERT_EQ(scene->toolMode, 2);
    scene->lineArtImage = eng::adopted(TZGraphics::createNewImage(
        static_cast<int>(scene->canvasSize.width), static_cast<int>(scene->canvasSize.height), 0));
    const eng::Point at = scene->coloringLayer->convertToWorldSpace({300, 400});
    touchBegin(0, at.x, at.y);
    EXPECT_TRUE(scene->canvasGestureActive);
    stepSeconds(1.1);
    EXPECT_TRUE(scene->canvasGestureActive);
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawing());
    // The hold opened the eyedropper; the release reports its colour and fills nothing.
    EXPECT_TRUE(scene->pickingColor);
    touchEnd(0, at.x, at.y);
    EXPECT_FALSE(scene->canvasGestureActive);
    EXPECT_FALSE(scene->eyedropper);
    EXPECT_EQ(scene->fillCount, 0);
    stepSeconds(0.15);
    EXPECT_FALSE(scene->pickingColor);
    tap(at.x, at.y);
    EXPECT_EQ(scene->fillCount, 1);
    // A second tap within 50 ms fills nothing; a later one fills again.
    stepSeconds(0.03);
    tap(at.x, at.y);
    EXPECT_EQ(scene->fillCount, 1);
    stepSeconds(0.1);
    tap(at.x, at.y);
    EXPECT_EQ(scene->fillCount, 2);
    // A running fill animation is only finished. The compositor keeps the scene's record, so
    // the test plays that one.
    ASSERT_TRUE(scene->fillAniInfo);
    stepSeconds(0.1);
    scene->fillAniInfo->playing = true;
    scene->fillAniInfo->started = true;
    scene->fillAniInfo->value = 0;
    scene->fillAniInfo->endValue = 0.5f;
    scene->fillAniInfo->speed = 1;
    tap(at.x, at.y);
    EXPECT_FALSE(scene->fillAniInfo->playing);
    EXPECT_EQ(scene->fillCount, 2);
}

} // namespace

namespace {

// The sticker tool: a tap makes a sticker at the finger (14), a drag moves it, the lift records
// 15 and keeps it on the canvas; a second finger takes it back (16).
TEST_F(Gestures, AStickerIsPlacedDraggedAndTakenBackByASecondFinger) {
    ColoringScene* scene = openPen();
    scene->toolMode = 5;
    scene->topperNo = 3;
    scene->recordReplayData->clearCmd();
    const eng::Point at = scene->coloringLayer->convertToWorldSpace({200, 300});
    touchBegin(0, at.x, at.y);
    ASSERT_EQ(scene->stickers.size(), 1u);
    auto* made = dynamic_cast<TZSprite*>(scene->stickers.back());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getSpriteFileName(), "imgs/coloring/topper/big/003.png");
    eng::Sprite* sticker = scene->activeSticker;
    EXPECT_EQ(sticker, made);
    touchMove(0, at.x + 30, at.y + 10);
    const eng::Point moved = sticker->getParent()->convertToWorldSpace(sticker->getPosition());
    EXPECT_NEAR(moved.x, at.x + 30, 0.5);
    EXPECT_NEAR(moved.y, at.y + 10, 0.5);
    touchEnd(0, at.x + 30, at.y + 10);
    EXPECT_EQ(scene->activeSticker, nullptr);
    // On the canvas, so it stays.
    EXPECT_EQ(made->getParent(), scene->decorationLayer);
    EXPECT_EQ(made->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(recorded(scene), (std::vector<int>{ReplayCmdStickerAdd, ReplayCmdStickerChange}));
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawing());

    // Away from the first sticker, which would take a touch of the sticker tool itself.
    scene->recordReplayData->clearCmd();
    const eng::Point away = scene->coloringLayer->convertToWorldSpace({500, 700});
    touchBegin(0, away.x, away.y);
    const eng::Ref<eng::Sprite> second = eng::retained(scene->activeSticker);
    ASSERT_TRUE(second);
    touchBegin(1, away.x + 100, away.y + 100);
    EXPECT_EQ(scene->activeSticker, nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(std::count(scene->stickers.begin(), scene->stickers.end(), second.get()), 0);
    EXPECT_EQ(recorded(scene), (std::vector<int>{ReplayCmdStickerAdd, ReplayCmdStickerRemove}));
    touchEnd(1, away.x + 100, away.y + 100);
    touchEnd(0, away.x, away.y);
}

} // namespace
