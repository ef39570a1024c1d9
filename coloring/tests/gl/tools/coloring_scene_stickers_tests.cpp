// Stickers on the headless GL context: what createTopper makes and where, that a sticker
// takes touches in the sticker tool alone (a pen or fill touch reaches the canvas under it),
// its gestures through the real dispatcher on the stepped clock with the records they write,
// the removal of a sticker pushed off the canvas, the limit of 256, the strip's drag handlers
// and a crafted replay record.

#include "coloring/tests/gl/canvas_setup_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "coloring/saving/replay_commands.h"
#include "coloring/saving/replay_fields.h"
#include "engine/input/touch.h"
#include "engine/text/label_ttf.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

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

    // The picture with the sticker tool and recording on, nothing recorded yet.
    ColoringScene* openStickerTool() {
        const std::string plate = m_root + ColoringScene::kTipPlateFile;
        std::filesystem::create_directories(std::filesystem::path(plate).parent_path());
        std::filesystem::copy_file(
            HUELINE_PACKAGED_RES "/" + std::string(ColoringScene::kTipPlateFile), plate);
        ColoringScene* scene = openPicture();
        scene->initRecordReplayData();
        scene->toolMode = 5;
        scene->topperNo = 2;
        scene->clearRecordReplayCmd();
        return scene;
    }

    // A sticker placed at the point by a tap of the sticker tool.
    TZSprite* place(ColoringScene* scene, float x, float y) {
        touchBegin(1, x, y);
        touchEnd(1, x, y);
        stepFrame();
        return dynamic_cast<TZSprite*>(scene->stickers.back());
    }

    // A press of `ms` milliseconds without movement on the stepped clock.
    void press(float x, float y, int64_t ms) {
        touchBegin(1, x, y);
        m_clock.advanceMs(ms);
        touchEnd(1, x, y);
    }

    // The command and list position of every sticker record.
    static std::vector<std::pair<int, int>> stickerRecords(ColoringScene* scene) {
        std::vector<std::pair<int, int>> found;
        for (ReplayOne* node = scene->recordReplayData->first(); node; node = node->next) {
            const int command = node->cmd[0];
            if (command >= ReplayCmdStickerAdd && command <= ReplayCmdStickerRemove) {
                found.push_back({command, node->cmd[1]});
            }
        }
        return found;
    }

    std::string tipText(ColoringScene* scene) {
        eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + 1);
        auto* label =
            tip ? dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0)) : nullptr;
        return label ? label->getString() : "";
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

// A sticker dragged wholly off the canvas records its change, shrinks away in 0.15 s and is
// then recorded as removed.
TEST_F(Stickers, AStickerDraggedOffTheCanvasShrinksAwayAndIsRecordedRemoved) {
    ColoringScene* scene = openStickerTool();
    place(scene, 200, 300);
    touchBegin(1, 200, 300);
    touchMove(1, 0, 300);
    stepFrame();
    touchMove(1, -200, 300);
    stepFrame();
    touchEnd(1, -200, 300);
    using Records = std::vector<std::pair<int, int>>;
    EXPECT_EQ(stickerRecords(scene), (Records{{14, 0}, {15, 0}, {15, 0}}));
    ASSERT_EQ(scene->stickers.size(), 1u);
    stepSeconds(0.1);
    EXPECT_EQ(scene->stickers.size(), 1u);
    EXPECT_LT(scene->stickers[0]->getScale(), 1);
    stepSeconds(0.1);
    EXPECT_TRUE(scene->stickers.empty());
    EXPECT_EQ(stickerRecords(scene), (Records{{14, 0}, {15, 0}, {15, 0}, {16, 0}}));
}

// The corners of the bounding box are tested edges inclusive: one corner on the canvas's
// edge keeps the sticker, a box just beyond any edge does not.
TEST_F(Stickers, OneCornerOnTheCanvasKeepsTheSticker) {
    ColoringScene* scene = openPicture();
    const eng::Size canvas = scene->coloringLayer->getContentSize();
    // The 128 x 128 image at scale 1: the box reaches 64 from the centre.
    const struct Case {
        float x, y;
        bool removed;
    } cases[] = {{-64, -64, false},
                 {-64.5f, -64, true},
                 {canvas.width + 64, canvas.height + 64, false},
                 {canvas.width + 64, canvas.height + 64.5f, true},
                 {-64, canvas.height + 64, false},
                 {canvas.width / 2, -65, true},
                 {canvas.width / 2, canvas.height / 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Held, so that it can be asked once it is gone.
        const eng::Ref<TZSprite> sticker = eng::retained(scene->createTopper(kSticker, nullptr));
        sticker->setPosition(c.x, c.y);
        EXPECT_EQ(scene->removeTopperIfOutside(sticker.get()), c.removed);
        stepSeconds(0.2);
        EXPECT_EQ(sticker->getParent() == nullptr, c.removed);
        scene->removeTopper(sticker.get());
    }
}

// A tap under 200 ms flips, a longer press without movement does not; both record 15.
TEST_F(Stickers, AQuickTapFlipsAndALongerPressDoesNot) {
    ColoringScene* scene = openStickerTool();
    TZSprite* sticker = place(scene, 300, 400);
    EXPECT_FALSE(sticker->isFlipX());
    m_clock.advanceMs(1000);
    press(300, 400, 150);
    EXPECT_TRUE(sticker->isFlipX());
    m_clock.advanceMs(1000);
    press(300, 400, 250);
    EXPECT_TRUE(sticker->isFlipX());
    m_clock.advanceMs(1000);
    press(300, 400, 50);
    EXPECT_FALSE(sticker->isFlipX());
    const std::vector<std::pair<int, int>> records = stickerRecords(scene);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records.back(), (std::pair<int, int>{15, 0}));
    // The last record holds the flip state.
    ReplayOne* last = scene->recordReplayData->last();
    EXPECT_EQ(last->cmd[16], 0);
}

// A double tap records 16 and removes the sticker; the later ones move up a position, and
// their records say so.
TEST_F(Stickers, ADoubleTapRemovesAndTheLaterPositionsShift) {
    ColoringScene* scene = openStickerTool();
    TZSprite* first = place(scene, 150, 200);
    const eng::Ref<TZSprite> second = eng::retained(place(scene, 400, 200));
    TZSprite* third = place(scene, 600, 600);
    m_clock.advanceMs(1000);
    press(400, 200, 50);
    m_clock.advanceMs(100);
    press(400, 200, 50);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(scene->stickers, (std::vector<eng::Node*>{first, third}));
    m_clock.advanceMs(1000);
    press(600, 600, 300);
    using Records = std::vector<std::pair<int, int>>;
    EXPECT_EQ(
        stickerRecords(scene),
        (Records{{14, 0}, {15, 0}, {14, 1}, {15, 1}, {14, 2}, {15, 2}, {15, 1}, {16, 1}, {15, 1}}));
}

// The 257th sticker is refused with its tip and records nothing; so is any sticker while the
// decorations layer is hidden.
TEST_F(Stickers, The257thStickerAndAHiddenLayerAreRefusedWithATip) {
    ColoringScene* scene = openStickerTool();
    for (int i = 0; i < ColoringScene::kMaxStickers; ++i) {
        scene->createTopper(kSticker, nullptr)->setPosition(-1000, -1000);
    }
    scene->clearRecordReplayCmd();
    touchBegin(1, 300, 300);
    touchEnd(1, 300, 300);
    EXPECT_EQ(scene->stickers.size(), 256u);
    EXPECT_TRUE(stickerRecords(scene).empty());
    EXPECT_EQ(tipText(scene), "Too many stickers");

    scene->removeTopper(scene->stickers.back());
    scene->decorationLayer->setVisible(false);
    touchBegin(1, 300, 300);
    touchEnd(1, 300, 300);
    EXPECT_EQ(scene->stickers.size(), 255u);
    EXPECT_EQ(tipText(scene), "Selected layer invisible.");
    scene->decorationLayer->setVisible(true);
    touchBegin(1, 300, 300);
    touchEnd(1, 300, 300);
    EXPECT_EQ(scene->stickers.size(), 256u);
}

// The sticker strip: a drag up out of an item places that item's sticker at the finger
// (14 with its number) and pauses the list; the sticker then follows the finger; the lift
// resumes the list and records 15. A sideways drag places nothing, and another strip's items
// are left alone.
TEST_F(Stickers, ADragUpOutOfTheStripPlacesTheItemsSticker) {
    ColoringScene* scene = openStickerTool();
    TZHScrollLayer* list = TZHScrollLayer::create();
    TZSprite* item = TZSprite::create();
    item->setSpriteFileName("imgs/coloring/topper/small/002.png");
    item->setTag(1);
    list->addChild(item);
    scene->addChild(list);
    eng::Touch* touch = eng::create<eng::Touch>();

    const auto move = [&](TZSprite* on, float x, float y, float dx, float dy) {
        touch->setTouchInfo(1, x, 1024 - y);
        TZMoveEvent event;
        event.worldDx = dx;
        event.worldDy = dy;
        event.maxAbsWorldDx = std::fabs(dx);
        event.touch = touch;
        return scene->onBottomSubToolbarWillMoveTo(on, &event);
    };
    EXPECT_FALSE(move(item, 300, 100, 40, 3));
    EXPECT_TRUE(scene->stickers.empty());

    TZSprite* other = TZSprite::create();
    other->setSpriteFileName("imgs/coloring/pen/small/002.png");
    list->addChild(other);
    EXPECT_FALSE(move(other, 300, 100, 0, 40));
    EXPECT_TRUE(scene->stickers.empty());

    EXPECT_FALSE(move(item, 300, 100, 0, 40));
    ASSERT_EQ(scene->stickers.size(), 1u);
    EXPECT_TRUE(list->isScrollPaused());
    eng::Sprite* sticker = scene->activeSticker;
    ASSERT_EQ(sticker, scene->stickers[0]);
    EXPECT_EQ(sticker->getPosition(), eng::Point(300, 100));
    ReplayOne* added = scene->recordReplayData->last();
    EXPECT_EQ(added->cmd[0], ReplayCmdStickerAdd);
    EXPECT_EQ(added->cmd[2], 2);
    EXPECT_FALSE(move(item, 320, 400, 20, 300));
    EXPECT_EQ(sticker->getPosition(), eng::Point(320, 400));
    EXPECT_EQ(scene->stickers.size(), 1u);

    TZMoveEvent end;
    end.touch = touch;
    scene->onBottomSubToolbarTouchEnded(item, &end);
    EXPECT_EQ(scene->activeSticker, nullptr);
    EXPECT_EQ(scene->recordReplayData->last()->cmd[0], ReplayCmdStickerChange);
    stepSeconds(0.2);
    EXPECT_FALSE(list->isScrollPaused());
    EXPECT_EQ(sticker->getParent(), scene->decorationLayer);
}

// A crafted record with a scale or rotation that is not a finite number is skipped; the good
// one after it plays.
TEST_F(Stickers, ARecordWithANaNScaleIsSkipped) {
    ColoringScene* scene = openPicture();
    scene->createTopper(kSticker, nullptr)->setPosition(100, 100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        float scale, rotation;
        bool plays;
    } cases[] = {
        {nan, 0, false}, {1, std::numeric_limits<float>::infinity(), false}, {2, 30, true}};
    for (const Case& c : cases) {
        unsigned char record[20] = {ReplayCmdStickerChange};
        setBytesInt16Value(record + 4, 300);
        setBytesInt16Value(record + 6, 200);
        setBytesFloatValue(record + 8, c.scale);
        setBytesFloatValue(record + 12, c.rotation);
        ReplayOne node{record, nullptr, nullptr, 0};
        hltest::LogCapture log;
        scene->playReplayRecord(&node, true);
        EXPECT_EQ(log.containsFragment("command 15 holds scale"), !c.plays);
        const eng::Point at = scene->stickers[0]->getPosition();
        EXPECT_EQ(at, c.plays ? eng::Point(300, 200) : eng::Point(100, 100));
    }
    EXPECT_FLOAT_EQ(scene->stickers[0]->getScale(), 2);
    EXPECT_FLOAT_EQ(scene->stickers[0]->getRotation(), 30);
}

// Three stickers placed by taps show on the picture, each over the canvas at its place.
TEST_F(Stickers, PlacedStickersShowOnThePicture) {
    ColoringScene* scene = openStickerTool();
    const eng::Point at[] = {{200, 300}, {450, 600}, {600, 250}};
    const int numbers[] = {10, 33, 2};
    for (int i = 0; i < 3; ++i) {
        char file[64];
        std::snprintf(file, sizeof(file), "imgs/coloring/topper/big/%03d.png", numbers[i]);
        if (!std::filesystem::exists(m_root + file)) {
            std::filesystem::copy_file(HUELINE_PACKAGED_RES "/" + std::string(file), m_root + file);
        }
        scene->topperNo = numbers[i];
        place(scene, at[i].x, at[i].y);
    }
    stepFrame();
    const eng::Ref<eng::Image> frame = eng::retained(readFrame());
    saveArtefact(frame.get(), "three-stickers");
    ASSERT_EQ(scene->stickers.size(), 3u);
    // Sticker 10 is a filled shape at its centre; the canvas around is blank.
    const eng::Color4B centre = pixelAt(at[0]);
    const eng::Color4B away = pixelAt({700, 900});
    EXPECT_NE(centre, away);
}

// Sticker gestures recorded live (placing, dragging, a flip, a double-tap removal and one
// pushed off the canvas), played back by the player's rows on the emptied layer, give the same
// stickers and the same frame.
TEST_F(Stickers, RecordedGesturesReplayToTheSameDecorations) {
    ColoringScene* scene = openStickerTool();
    place(scene, 200, 300);
    place(scene, 500, 500);
    place(scene, 600, 800);
    m_clock.advanceMs(1000);
    touchBegin(1, 200, 300);
    touchMove(1, 260, 340);
    stepFrame();
    touchEnd(1, 260, 340);
    m_clock.advanceMs(1000);
    press(600, 800, 50);
    m_clock.advanceMs(1000);
    press(500, 500, 50);
    m_clock.advanceMs(100);
    press(500, 500, 50);
    m_clock.advanceMs(1000);
    touchBegin(1, 600, 800);
    touchMove(1, 900, 800);
    stepFrame();
    touchMove(1, 1000, 800);
    stepFrame();
    touchEnd(1, 1000, 800);
    stepSeconds(0.3);
    ASSERT_EQ(scene->stickers.size(), 1u);
    const eng::Ref<eng::Image> live = eng::retained(readFrame());
    std::vector<std::vector<unsigned char>> records;
    for (ReplayOne* one = scene->recordReplayData->first(); one; one = one->next) {
        if (one->cmd[0] >= ReplayCmdStickerAdd && one->cmd[0] <= ReplayCmdStickerRemove) {
            records.emplace_back(one->cmd, one->cmd + replayCmdSize(one->cmd[0]));
        }
    }

    while (!scene->stickers.empty()) {
        scene->removeTopper(scene->stickers.back());
    }
    const auto sameAsLive = [&live](eng::Image* frame) {
        return frame->getDataLen() == live->getDataLen() &&
               std::memcmp(frame->getData(), live->getData(), live->getDataLen()) == 0;
    };
    stepFrame();
    ASSERT_FALSE(sameAsLive(readFrame()));
    scene->isReplaying = true;
    for (std::vector<unsigned char>& record : records) {
        ReplayOne node{record.data(), nullptr, nullptr, 0};
        scene->playReplayRecord(&node, true);
    }
    stepFrame();
    ASSERT_EQ(scene->stickers.size(), 1u);
    EXPECT_TRUE(sameAsLive(readFrame()));
    scene->isReplaying = false;
}

} // namespace
