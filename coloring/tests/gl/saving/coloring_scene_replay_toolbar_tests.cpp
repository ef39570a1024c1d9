// The replay toolbar and its controls on the stepped director: the layout, the progress, the
// speeds, pausing and the wait for a filter's resources, the hand, screen recording through the
// scripted Java side, the more menu, reset and back, and saving the replayed state as a new
// picture through a test double of the library's clone (the copy read back by the replay
// module, plistlib and Pillow).

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"
#include "coloring/tests/gl/stroke_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "app/shell/app_hooks.h"
#include "coloring/saving/saved_picture_files.h"
#include "layers/coloring_canvas_drawing.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/atomic_file.h"
#include "engine/io/user_default.h"
#include "engine/scene/action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

using coloringtest::ColoringSceneGLTest;
using Files = SavedPictureFiles;

// Number the cloned picture is filed under. The tests also spell it out in literal names such as
// 5000_replay.data, so a change here has to be made there too.
constexpr int kCopyNumber = 5000;

// Fixture that drives a replaying scene frame by frame. A test normally opens it with play(),
// freezes the player with holdPlayer(), then taps items and feeds platform answers, and reads the
// result from the scene's fields, the recorded platform requests or the files in the saved folder.
// The recording and saving fixtures below build on it.
class ReplayToolbar : public ColoringSceneGLTest {
protected:
    // The write failure is armed through a free function and so outlives the fixture. Disarming it
    // here keeps a test that ends early from making the writes of later tests fail.
    ~ReplayToolbar() override { eng::setAtomicWriteFailure(0); }

    // The picture's own replay of `records` ("CMD" texts of the replay module) after a head of
    // data version 216.
    void writeOwnReplay(const std::vector<std::string>& records) {
        // play() calls this before the scene is opened, so the folder is made here for the writer
        // to find.
        std::filesystem::create_directories(m_dir.file("saved"));
        std::vector<std::string> args = {"write-records", ownReplay(), "216"};
        args.insert(args.end(), records.begin(), records.end());
        // A fatal assertion leaves only the function it stands in: when the writer fails, this
        // helper returns and the calling test goes on.
        ASSERT_EQ(replaytest::runFormat(args).exitCode, 0);
    }
    std::string ownReplay() const { return m_dir.file("saved/001_replay.data"); }

    // The scene opened to play `file` (empty: the picture's own replay), its interface ready and
    // its toolbar slid in, the player not yet started.
    ColoringScene* play(const std::string& file = "") {
        // The four default records are written only when no replay is there yet. A test that needs
        // other records calls writeOwnReplay() first, and a second play() in the same test reuses
        // the file.
        if (file.empty() && !std::filesystem::exists(ownReplay())) {
            writeOwnReplay({"59", "59", "59", "59"});
        }
        // open() is given neither the mode nor the file. Both travel through statics, so they must
        // be set before the call.
        ColoringScene::s_isReplaying = true;
        ColoringScene::s_replayingDataFile = file;
        ColoringScene* scene = open();
        // Half a second readies the interface and kSlide brings the toolbar in. The sum of 0.95 s
        // stays just below the one second after which the player starts by itself, so on return
        // that start is still pending and can be cancelled.
        stepSeconds(0.5);
        EXPECT_TRUE(scene->uiReady);
        stepSeconds(kSlide);
        return scene;
    }
    // The delayed start cancelled, so nothing plays unless the test says so; the head played of
    // the records read.
    static void holdPlayer(ColoringScene* scene) {
        // Stopping the action prevents a start still to come, clearing the flag halts a player
        // already going. Tests that set the counts or the cursor by hand need both, or played
        // records would move them.
        scene->stopActionByTag(ColoringScene::kReplayRunningActionTag);
        scene->replayRunning = false;
        headPlayed(scene);
    }
    static void headPlayed(ColoringScene* scene) {
        scene->replayTotalCount = scene->replayingData.getCmdCount();
        // The head counts as the first record. A played count of 1 therefore means that nothing
        // but the head is done.
        scene->replayPlayedCount = 1;
        scene->updateReplayingProgress();
    }

    // Gives null when the tag is missing or belongs to a node of another type. Most callers use
    // the result unchecked, so the tag has to be one the toolbar has built.
    static TZSprite* item(ColoringScene* scene, int tag) {
        return dynamic_cast<TZSprite*>(scene->replayToolbar->getChildByTag(tag));
    }
    // A tap on the middle of a node, as a finger would.
    void tapNode(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        // The middle is taken in the node's own coordinates and then converted, so position, scale
        // and anchor are accounted for. The left items with anchor 0 and the right ones with
        // anchor 1 are hit alike.
        const eng::Point centre = node->convertToWorldSpace({size.width / 2, size.height / 2});
        tap(centre.x, centre.y);
        stepFrame();
    }

    // Parameters of the plain message requests in the order they were made, each as title and text
    // joined by a bar, such as "Save|Successful!".
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const apptest::PlatformRequest& request : keys.requests()) {
            if (request.code == TZUtils::kActionMessage) {
                found.push_back(request.parameter);
            }
        }
        return found;
    }
    // The platform's answer to the last request it was asked.
    void answer(int tag, const std::string& value, int action) {
        // A reply is only queued here and reaches the scene during the next frame. The tag says
        // which question is answered: 2570 is the more menu, 515 the question about saving.
        apptest::ScriptedPlatformHost::queueReply(tag, value, action);
        stepFrame();
    }
    // An item of the more menu chosen.
    void chooseMore(ColoringScene* scene, const std::string& chosen) {
        // The choice is a position in the menu text split at its bars, where 0 is the title. So
        // "1" is the hand icon and "2" is saving as a new archive.
        tapNode(item(scene, 2570));
        answer(2570, chosen, TZUtils::kActionMessageButtonItems);
    }

    // The files of the saved folder that belong to the number.
    std::vector<std::string> filesOf(int number) const {
        std::vector<std::string> found;
        // Iterating over a folder that does not exist would throw, so a missing folder counts as
        // one without files.
        if (!std::filesystem::exists(m_dir.file("saved"))) {
            return found;
        }
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("saved"))) {
            const std::string name = entry.path().filename().string();
            if (Files::parseFileName(name, nullptr, nullptr) == number) {
                found.push_back(name);
            }
        }
        // The order of a directory listing is unspecified. Sorting lets two results be compared as
        // whole vectors.
        std::sort(found.begin(), found.end());
        return found;
    }
    // The library's clone as a test double: the saved set copied under kCopyNumber.
    void installCopyingClone() {
        AppHooks::clonePicture.install([this](int number) {
            // filesOf() collects all names before the first copy is made, so the new files cannot
            // turn up in the iteration. Each name keeps its prefix and suffix and changes only its
            // number: 001_replay.data becomes 5000_replay.data. copy_file throws when the target
            // exists, so an earlier copy must be gone first.
            for (const std::string& name : filesOf(number)) {
                std::string prefix;
                std::string suffix;
                Files::parseFileName(name, &prefix, &suffix);
                std::filesystem::copy_file(
                    m_dir.file("saved/" + name),
                    m_dir.file("saved/" + Files::fileName(prefix, kCopyNumber, suffix)));
            }
            return kCopyNumber;
        });
    }
    // The replay module's listing of a replay file, one line per record.
    static std::vector<std::string> dump(const std::string& path) {
        const hltest::CommandResult result = replaytest::runFormat({"dump", path});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        std::vector<std::string> lines;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Seconds to step for the toolbar's slide to be over, in or out.
    static constexpr double kSlide = 0.45;
};

TEST_F(ReplayToolbar, IsBuiltHiddenAndDisabledThenSlidesInWithItsItems55PointsApart) {
    writeOwnReplay({"59", "59"});
    ColoringScene::s_isReplaying = true;
    // Opened directly and not through play(), which would already have stepped past the hidden
    // state checked first.
    ColoringScene* scene = open();
    TZLayer* toolbar = scene->replayToolbar;
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->getTag(), 2566);
    EXPECT_EQ(toolbar->getParent(), scene->uiRenderLayer);
    EXPECT_EQ(toolbar->getZOrder(), 101);
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FALSE(scene->isReplayingToolbarEnabled());
    // The toolbar waits 100 points below its place. The saved position holds the place it slides
    // to.
    EXPECT_FLOAT_EQ(toolbar->getPositionY(), -100);
    EXPECT_FLOAT_EQ(toolbar->getSavedPosition().y, 0);
    eng::Node* bar = toolbar->getChildByTag(2569);
    ASSERT_NE(bar, nullptr);

    const float y = bar->getContentSize().height / 2 - 3;
    const eng::Rect& visible = scene->visibleRect;
    // Left items have anchor 0 and are measured from the left edge, right items have anchor 1 and
    // are measured from the right edge. Both sides use offsets 10, 65 and 120, which makes the 55
    // points between neighbours.
    struct Expected {
        int tag;
        float x;
        float anchorX;
        const char* file;
    } expected[] = {
        {3103, visible.getMinX() + 10, 0, "imgs/home/back-hd.png"},
        {106, visible.getMinX() + 65, 0, "imgs/common/reset.png"},
        {2567, visible.getMinX() + 120, 0, "imgs/common/record.png"},
        {2570, visible.getMaxX() - 10, 1, "imgs/common/more.png"},
        {2565, visible.getMaxX() - 65, 1, "imgs/common/pause.png"},
        {2564, visible.getMaxX() - 120, 1, "imgs/common/speed2.png"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.tag);
        TZSprite* sprite = item(scene, e.tag);
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->getPositionX(), e.x);
        EXPECT_FLOAT_EQ(sprite->getPositionY(), y);
        EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, e.anchorX);
        EXPECT_EQ(sprite->touchPriority, -128);
        EXPECT_TRUE(sprite->swallowTouches);
        EXPECT_EQ(sprite->getSpriteFileName(), e.file);
        EXPECT_FALSE(sprite->isEnabled());
    }
    // The user tag carries the state of an item. On the speed item it is the current speed, 2 at
    // the start. On the recording item, -1 means idle, 2 means the platform has been asked and 1
    // means recording.
    EXPECT_EQ(item(scene, 2564)->getUserTag(), 2);
    EXPECT_EQ(item(scene, 2567)->getUserTag(), -1);

    stepSeconds(0.5 + kSlide);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_FLOAT_EQ(toolbar->getPositionY(), 0);
    EXPECT_TRUE(scene->isReplayingToolbarEnabled());
    for (int tag : {3103, 106, 2570, 2565, 2564}) {
        EXPECT_TRUE(item(scene, tag)->isEnabled()) << tag;
    }
    // The desktop host cannot record the screen.
    EXPECT_FALSE(item(scene, 2567)->isEnabled());
    EXPECT_EQ(item(scene, 2567)->getOpacity(), 20);
}

TEST_F(ReplayToolbar, TheRecordingItemIsFadedForADownloadedReplay) {
    writeReplayHead(m_dir.file("download.data"), 216);
    // A file name that is not empty makes this a downloaded replay. It cannot be saved to a new
    // archive, which is also why its more menu lacks that entry.
    ColoringScene* scene = play(m_dir.file("download.data"));
    EXPECT_FALSE(item(scene, 2567)->isEnabled());
    EXPECT_EQ(item(scene, 2567)->getOpacity(), 20);
    EXPECT_FALSE(scene->canSaveReplayingToNewArchive());
}

// The slider sits between the recording and the speed items at half scale, narrowed where that
// would leave less than 10 points; its knob takes no touch.
TEST_F(ReplayToolbar, TheProgressSliderKeepsTenPointsFromItsNeighbours) {
    for (eng::Size frame : {eng::Size(768, 1024), eng::Size(1080, 1920), eng::Size(1536, 2048)}) {
        SCOPED_TRACE(frame.width);
        // The frame size has to be set before the scene is opened, since the toolbar is laid out
        // from it.
        useFrame(frame.width, frame.height);
        ColoringScene* scene = play();
        MySlider* slider = scene->replayProgressSlider;
        ASSERT_NE(slider, nullptr);
        const float from = item(scene, 2567)->boundingBox().getMaxX();
        const float to = item(scene, 2564)->boundingBox().getMinX();
        const eng::Rect box = slider->boundingBox();
        EXPECT_LE(slider->getScale(), 0.5f);
        // Equal gaps on both sides mean the slider is centred between its neighbours.
        EXPECT_NEAR(box.getMinX() - from, to - box.getMaxX(), 0.01f);
        EXPECT_GE(box.getMinX() - from, 10 - 0.01f);
        // A scale below one half shows that the slider was narrowed, and then the gap must be
        // exactly the minimum. For example, a slider 400 wide between neighbours 200 apart would
        // leave no gap at half scale; at 0.45 it is 180 wide and leaves 10 on each side.
        if (slider->getScale() < 0.5f) {
            EXPECT_NEAR(box.getMinX() - from, 10, 0.01f);
        }
        EXPECT_EQ(slider->getLabelFormat(), "%d%%");
        EXPECT_EQ(slider->getMinValue(), 0);
        EXPECT_EQ(slider->getMaxValue(), 100);
        EXPECT_FALSE(slider->getSliderButton()->isEnabled());
    }
}

TEST_F(ReplayToolbar, TheProgressFollowsThePlayedRecordsEveryHalfSecond) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    // The counts are set by hand while the player is held, so the percentage is known in advance:
    // 2 of 8 is 25 and 6 of 8 is 75.
    scene->replayTotalCount = 8;
    scene->replayPlayedCount = 2;
    // A step of 0.55 s is longer than the update period and so contains at least one update,
    // whatever the phase. The 0.2 s and 0.35 s below add up to the same span, and the first of
    // them shows that the slider does not follow the count at once.
    stepSeconds(0.55);
    EXPECT_EQ(scene->replayProgressSlider->getValue(), 25);
    scene->replayPlayedCount = 6;
    stepSeconds(0.2);
    EXPECT_EQ(scene->replayProgressSlider->getValue(), 25);
    stepSeconds(0.35);
    EXPECT_EQ(scene->replayProgressSlider->getValue(), 75);
    for (int tag : {2565, 2564, 2567}) {
        EXPECT_TRUE(item(scene, tag)->isVisible()) << tag;
    }
    // With everything played there is nothing left to pause, speed up or record, so those three
    // items go. Back, reset and more stay usable.
    scene->replayPlayedCount = 8;
    stepSeconds(0.55);
    EXPECT_EQ(scene->replayProgressSlider->getValue(), 100);
    for (int tag : {2565, 2564, 2567}) {
        EXPECT_FALSE(item(scene, tag)->isVisible()) << tag;
    }
    for (int tag : {3103, 106, 2570}) {
        EXPECT_TRUE(item(scene, tag)->isVisible()) << tag;
    }
}

TEST_F(ReplayToolbar, TheSpeedItemCyclesThroughTheFiveSpeeds) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    TZSprite* speed = item(scene, 2564);
    // Seconds per record are 0.05 divided by the speed: 0.0125 at 4, 0.00625 at 8. Speed 100 is a
    // case of its own with a whole second. The table begins at 4 because the item starts at 2, and
    // its sixth tap shows that the cycle closes.
    struct Step {
        int speed;
        float seconds;
        bool drawOnce;
    } steps[] = {{4, 0.0125f, true}, {8, 0.00625f, true}, {100, 1.0f, true},
                 {1, 0.05f, false},  {2, 0.025f, false},  {4, 0.0125f, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.speed);
        tapNode(speed);
        EXPECT_EQ(speed->getUserTag(), step.speed);
        EXPECT_FLOAT_EQ(scene->replaySpeed, step.seconds);
        // Outside a stroke the interval is the plain speed. Only while a stroke is replayed do the
        // two differ.
        EXPECT_FLOAT_EQ(scene->replayInterval, step.seconds);
        EXPECT_EQ(scene->strokeCanvas->getOneTouchDrawOnce(), step.drawOnce);
        EXPECT_EQ(speed->getSpriteFileName(),
                  "imgs/common/speed" + std::to_string(step.speed) + ".png");
    }
}

TEST_F(ReplayToolbar, EightToAHundredDuringAStrokeKeepsTheSixthOfTheSpeed) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    TZSprite* speed = item(scene, 2564);
    // Two taps take the speed from 2 through 4 to 8.
    tapNode(speed);
    tapNode(speed);
    ASSERT_EQ(speed->getUserTag(), 8);
    // A replayed stroke is being drawn: records come six times as fast.
    scene->replayInterval = scene->replaySpeed / 6;
    tapNode(speed);
    EXPECT_FLOAT_EQ(scene->replaySpeed, 1.0f);
    // The tap has to carry the ratio over to the new speed and not reset the interval: 0.00625 / 6
    // before it, 1 / 6 after it.
    EXPECT_FLOAT_EQ(scene->replayInterval, 1.0f / 6);
}

TEST_F(ReplayToolbar, APauseTapInTheFirstSecondCancelsTheStartAndASecondTapStarts) {
    ColoringScene* scene = play();
    // Only the counts are prepared here. holdPlayer() would remove the pending start, which is
    // what the first tap has to cancel.
    headPlayed(scene);
    TZSprite* pause = item(scene, 2565);
    ASSERT_NE(scene->getActionByTag(ColoringScene::kReplayRunningActionTag), nullptr);
    tapNode(pause);
    EXPECT_EQ(scene->getActionByTag(ColoringScene::kReplayRunningActionTag), nullptr);
    EXPECT_EQ(pause->getSpriteFileName(), "imgs/common/play.png");
    // Steps well past the moment of the automatic start, to show that it was cancelled and not
    // just put off.
    stepSeconds(1.5);
    EXPECT_FALSE(scene->replayRunning);
    tapNode(pause);
    // The default replay has only four records and may be through by the time the tap's frame
    // ends. A null cursor then stands for a player that did start and has finished.
    EXPECT_TRUE(scene->replayRunning || scene->replayCursor == nullptr);
    EXPECT_FALSE(scene->replayPaused);
    EXPECT_EQ(pause->getSpriteFileName(), "imgs/common/pause.png");
    tapNode(pause);
    EXPECT_FALSE(scene->replayRunning);
    EXPECT_TRUE(scene->replayPaused);
    EXPECT_EQ(pause->getSpriteFileName(), "imgs/common/play.png");
}

TEST_F(ReplayToolbar, WaitingForAResourceShowsTheSpinnerAndLeavesOnlyBackAndReset) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    // Set by hand, because holdPlayer() cleared it. The wait needs a running player to stop, so
    // that the release below has one to resume.
    scene->replayRunning = true;
    scene->pauseReplayingWaitResource(true);
    EXPECT_FALSE(scene->replayRunning);
    EXPECT_TRUE(scene->replayWaitingResource);
    eng::Node* spinner = scene->getChildByTag(65875);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->getZOrder(), 1000);
    EXPECT_FLOAT_EQ(spinner->getScale(), 0.5f);
    EXPECT_EQ(spinner->getPosition(),
              eng::Point(scene->winSize.width / 2, scene->winSize.height / 2));
    const float turned = spinner->getRotation();
    stepSeconds(0.5);
    // Half a turn per second gives 90 degrees in half a second. Adding 360 before the remainder
    // keeps the difference positive when the angle wraps: from 350 to 80 it is -270 + 360 = 90.
    // The tolerance of 3 covers the frame steps.
    EXPECT_NEAR(std::fmod(spinner->getRotation() - turned + 360, 360), 90, 3);
    std::map<int, bool> enabled = {{3103, true},  {106, true},   {2567, false},
                                   {2570, false}, {2565, false}, {2564, false}};
    for (const auto& [tag, on] : enabled) {
        EXPECT_EQ(item(scene, tag)->isEnabled(), on) << tag;
    }
    // Nothing resumes the player while the resource is awaited.
    scene->onReplayingActionCallback(515, "N");
    // Answering "N" to the save question normally lets the replay go on, as the saving tests show.
    // During the wait it must not.
    EXPECT_FALSE(scene->replayRunning);

    scene->pauseReplayingWaitResource(false);
    EXPECT_TRUE(scene->replayRunning);
    EXPECT_FALSE(scene->replayWaitingResource);
    EXPECT_FALSE(spinner->isVisible());
    // The recording item is missing from this line on purpose: the desktop host cannot record, so
    // the end of the wait does not enable it.
    enabled[2570] = enabled[2565] = enabled[2564] = true;
    for (const auto& [tag, on] : enabled) {
        EXPECT_EQ(item(scene, tag)->isEnabled(), on) << tag;
    }
    const float stopped = spinner->getRotation();
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(spinner->getRotation(), stopped);
}

TEST_F(ReplayToolbar, ATapOnTheCanvasTogglesTheToolbarWhileItIsEnabled) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    TZLayer* toolbar = scene->replayToolbar;
    const eng::Point middle(scene->winSize.width / 2, scene->winSize.height / 2);
    tap(middle.x, middle.y);
    // The toolbar stays visible while it slides out and is hidden at the end, so the whole slide
    // is stepped before looking. When it comes back it is visible from the first frame, and only
    // its position takes time.
    stepSeconds(kSlide);
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FLOAT_EQ(toolbar->getPositionY(), -150);
    tap(middle.x, middle.y);
    stepFrame();
    EXPECT_TRUE(toolbar->isVisible());
    stepSeconds(kSlide);
    EXPECT_FLOAT_EQ(toolbar->getPositionY(), 0);

    // A disabled toolbar ignores taps on the canvas and stays where it is.
    scene->setReplayingToolbarEnabled(false);
    tap(middle.x, middle.y);
    stepSeconds(kSlide);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_FLOAT_EQ(toolbar->getPositionY(), 0);
}

TEST_F(ReplayToolbar, TheMoreMenuOffersSavingOnlyForTheOwnReplayAtItsScale) {
    struct Case {
        bool downloaded;
        bool hand;
        std::string menu;
    } cases[] = {
        {false, false, "Other Features|Show hand icon|Save as a new archive"},
        {false, true, "Other Features|Show hand icon (✓)|Save as a new archive"},
        {true, false, "Other Features|Show hand icon"},
    };
    writeReplayHead(m_dir.file("download.data"), 216);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        // Stored before the scene opens. The tick in the menu text follows this setting.
        store()->setBoolForKey("replayHand", c.hand);
        ColoringScene* scene = play(c.downloaded ? m_dir.file("download.data") : "");
        holdPlayer(scene);
        // Drops the requests made while opening, so the one menu counted below is the one this tap
        // asked for.
        keys.clearRequests();
        tapNode(item(scene, 2570));
        const std::vector<apptest::PlatformRequest> menus =
            keys.replies(TZUtils::kActionMessageButtonItems);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].tag, 2570);
        EXPECT_EQ(menus[0].parameter, c.menu);
    }
}

TEST_F(ReplayToolbar, ShowHandIconTogglesTheSettingAndTheHand) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    EXPECT_EQ(scene->replayHand, nullptr);
    chooseMore(scene, "1");
    // The default passed is the opposite of the expected value, here and after the second choice,
    // so a setting that was never written fails the check.
    EXPECT_TRUE(store()->getBoolForKey("replayHand", false));
    ASSERT_NE(scene->replayHand, nullptr);
    // Held here, to see it leave the canvas.
    const eng::Ref<eng::Node> hand = eng::retained(scene->replayHand);
    EXPECT_EQ(hand->getParent(), scene->coloringLayer);
    EXPECT_EQ(hand->getZOrder(), 999);
    EXPECT_EQ(hand->getAnchorPoint(), eng::Point(0, 1));
    EXPECT_FLOAT_EQ(hand->getScale(), scene->canvasScale / 2);
    EXPECT_EQ(hand->getPosition(),
              eng::Point(scene->canvasSize.width / 2, scene->canvasSize.height / 2));
    chooseMore(scene, "1");
    EXPECT_FALSE(store()->getBoolForKey("replayHand", true));
    EXPECT_EQ(scene->replayHand, nullptr);
    EXPECT_EQ(hand->getParent(), nullptr);
}

TEST_F(ReplayToolbar, ResetReplaysFromTheStartAndBackLeaves) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    tapNode(item(scene, 106));
    EXPECT_TRUE(ColoringScene::s_isReplaying);
    // The statics survive the change of scene. Reset leaves the file name as it was, empty for the
    // own replay and the path for a downloaded one, so the scene opened next plays the same replay
    // again.
    EXPECT_EQ(ColoringScene::s_replayingDataFile, "");
    EXPECT_EQ(Loading::s_nextSceneNo, 3);
    // Lets the requested change of scene run before play() opens another one.
    stepSeconds(1);

    writeReplayHead(m_dir.file("download.data"), 216);
    scene = play(m_dir.file("download.data"));
    holdPlayer(scene);
    tapNode(item(scene, 106));
    EXPECT_EQ(ColoringScene::s_replayingDataFile, m_dir.file("download.data"));
    EXPECT_EQ(Loading::s_nextSceneNo, 3);
    stepSeconds(1);

    scene = play();
    holdPlayer(scene);
    tapNode(item(scene, 3103));
    // Back asks for scene 2, where reset asks for scene 3.
    EXPECT_EQ(Loading::s_nextSceneNo, 2);
    stepSeconds(1);
}

// Recording goes through the platform: the request is sent at the tap and its answer arrives a
// frame later, so tests can look at the scene in between. The item's user tag goes from -1 to 2 at
// the request, then to 1 when recording has started or back to -1 when it has not.
class ReplayRecording : public ReplayToolbar {
protected:
    // The recording item tapped; the platform answers `reply` on the next frame.
    ColoringScene* startRecording(const std::string& reply) {
        // The answer has to be scripted before the handler sends its request: "1" reports a
        // started recording, "0" one that did not start.
        keys.setReplyAnswer(TZUtils::kActionStartScreenRecord, reply);
        ColoringScene* scene = play();
        TZSprite* record = item(scene, 2567);
        // The desktop host cannot record, so the item is disabled: its handler is called as the
        // platform that can would let the tap through.
        scene->onReplayingControlButtonClick(record, nullptr);
        return scene;
    }
    std::vector<std::string> events() const {
        std::vector<std::string> found;
        for (const apptest::PlatformRequest& request : keys.fires(TZUtils::kActionAnalyticsEvent)) {
            found.push_back(request.parameter);
        }
        return found;
    }
};

TEST_F(ReplayRecording, AStartedRecordingHidesTheToolbarFitsTheCanvasAndResumes) {
    ColoringScene* scene = startRecording("1");
    TZSprite* record = item(scene, 2567);
    // The automatic start is cancelled as well, since the replay should begin only once the
    // platform has answered.
    EXPECT_EQ(scene->getActionByTag(ColoringScene::kReplayRunningActionTag), nullptr);
    EXPECT_EQ(record->getUserTag(), 2);
    EXPECT_FALSE(record->isEnabled());
    EXPECT_FALSE(scene->replayRunning);
    EXPECT_FALSE(scene->replayToolbar->isVisible());
    EXPECT_EQ(scene->coloringLayer->getPosition(),
              eng::Point(scene->winSize.width / 2, scene->winSize.height / 2));
    // The smaller ratio shows the whole canvas. A canvas of 1536 by 1024 in a visible area of 768
    // by 1024 gives 0.5 and 1, so the scale is 0.5.
    EXPECT_FLOAT_EQ(scene->coloringLayer->getScale(),
                    std::min(scene->visibleRect.size.width / scene->canvasSize.width,
                             scene->visibleRect.size.height / scene->canvasSize.height));
    ASSERT_EQ(keys.replies(TZUtils::kActionStartScreenRecord).size(), 1u);
    EXPECT_EQ(keys.replies(TZUtils::kActionStartScreenRecord)[0].tag, 2567);
    EXPECT_EQ(keys.fires(TZUtils::kActionHideAds).size(), 1u);
    // A second tap while the platform has not answered changes nothing.
    scene->onReplayingControlButtonClick(record, nullptr);
    // Still one request: the handler ignores taps while the user tag is 2.
    EXPECT_EQ(keys.replies(TZUtils::kActionStartScreenRecord).size(), 1u);

    // This frame delivers the scripted answer, after which the replay starts.
    stepFrame();
    EXPECT_EQ(events(), std::vector<std::string>{"RecordScreen,Started"});
    EXPECT_EQ(record->getUserTag(), 1);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(record->getSpriteFileName(), "imgs/common/recording.png");
    EXPECT_TRUE(scene->replayRunning || scene->replayCursor == nullptr);
    EXPECT_FALSE(scene->replayPaused);

    // Stopped by the user: kept (flag 0), the player paused, the toolbar back.
    holdPlayer(scene);
    // Puts the scene back into a playing state, because the short replay may already be over and
    // holdPlayer() stopped it. Without this the pause made by the stop could not be seen.
    scene->replayPaused = false;
    scene->replayRunning = true;
    scene->onReplayingControlButtonClick(record, nullptr);
    ASSERT_EQ(keys.fires(TZUtils::kActionStopScreenRecord).size(), 1u);
    EXPECT_EQ(keys.fires(TZUtils::kActionStopScreenRecord)[0].parameter, "0");
    EXPECT_EQ(record->getUserTag(), -1);
    EXPECT_EQ(record->getSpriteFileName(), "imgs/common/record.png");
    EXPECT_FALSE(scene->replayRunning);
    EXPECT_TRUE(scene->replayToolbar->isVisible());
    stepSeconds(kSlide);
    EXPECT_FLOAT_EQ(scene->replayToolbar->getPositionY(), 0);
}

TEST_F(ReplayRecording, ARecordingThatDoesNotStartIsStoppedAndTheReplayResumes) {
    ColoringScene* scene = startRecording("0");
    stepFrame();
    TZSprite* record = item(scene, 2567);
    EXPECT_EQ(events(), std::vector<std::string>{"RecordScreen,Failed"});
    ASSERT_EQ(keys.fires(TZUtils::kActionStopScreenRecord).size(), 1u);
    // Flag 1, unlike the 0 sent when the user stops a recording that is to be kept.
    EXPECT_EQ(keys.fires(TZUtils::kActionStopScreenRecord)[0].parameter, "1");
    EXPECT_EQ(record->getUserTag(), -1);
    EXPECT_EQ(record->getSpriteFileName(), "imgs/common/record.png");
    EXPECT_TRUE(scene->replayToolbar->isVisible());
    EXPECT_FALSE(scene->replayPaused);
}

TEST_F(ReplayRecording, LeavingOrCompletingStopsARunningRecording) {
    ColoringScene* scene = startRecording("1");
    stepFrame();
    // Clears the requests of the start, so only what leaving sends is counted.
    keys.clearRequests();
    scene->gotoBackScene();
    ASSERT_EQ(keys.fires(TZUtils::kActionStopScreenRecord).size(), 1u);
    EXPECT_EQ(keys.fires(TZUtils::kActionStopScreenRecord)[0].parameter, "1");
    stepSeconds(1);

    scene = startRecording("1");
    stepFrame();
    keys.clearRequests();
    scene->showReplayingHand(true);
    scene->onDoReplayingCompleted();
    EXPECT_EQ(scene->replayHand, nullptr);
    ASSERT_EQ(keys.fires(TZUtils::kActionStopScreenRecord).size(), 1u);
    // A completed replay ends its recording with flag 0, as the user's own stop does, while
    // leaving the scene sends 1.
    EXPECT_EQ(keys.fires(TZUtils::kActionStopScreenRecord)[0].parameter, "0");
    EXPECT_TRUE(scene->replayToolbar->isVisible());
}

TEST_F(ReplayToolbar, CompletionRemovesTheHandAndShowsTheToolbar) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    scene->showReplayingHand(true);
    // Hidden first, so that finding it visible afterwards is the work of the completion.
    scene->showReplayingToolbar(false, false);
    scene->onDoReplayingCompleted();
    EXPECT_EQ(scene->replayHand, nullptr);
    EXPECT_TRUE(scene->replayToolbar->isVisible());
    stepSeconds(kSlide);
    EXPECT_FLOAT_EQ(scene->replayToolbar->getPositionY(), 0);
    // Without a running recording, completion must not send a stop to the platform.
    EXPECT_TRUE(keys.fires(TZUtils::kActionStopScreenRecord).empty());
}

class ReplaySaving : public ReplayToolbar {
protected:
    ColoringScene* playTen() {
        writeOwnReplay({"59", "68", "59", "68", "59", "68", "59", "68", "59", "68"});
        ColoringScene* scene = play();
        holdPlayer(scene);
        return scene;
    }
    // The more menu's "Save as a new archive" with `played` records played, the cursor after
    // them.
    void chooseSave(ColoringScene* scene, int played) {
        // Nothing is really played: count and cursor are set as if it had been. The head has index
        // 0, so with 6 played the indices 0 to 5 are done and the cursor stands on index 6, the
        // first record not played.
        scene->replayPlayedCount = played;
        scene->replayCursor = scene->replayingData.getCmdByIndex(played);
        keys.clearRequests();
        chooseMore(scene, "2");
        // The save question does not have to follow the menu's answer at once, so a little more
        // time is stepped before tests look for it.
        stepSeconds(0.15);
    }
};

TEST_F(ReplaySaving, TheQuestionIsAskedOnlyAfterTwoRecordsPlayed) {
    ColoringScene* scene = playTen();
    // A count of 1 is the head alone, so there is nothing to save: no question comes and the
    // replay is not paused. With 2 the first real record is included.
    chooseSave(scene, 1);
    EXPECT_TRUE(keys.replies(TZUtils::kActionMessageYesNo).empty());
    EXPECT_FALSE(scene->replayPaused);
    chooseSave(scene, 2);
    const std::vector<apptest::PlatformRequest> questions =
        keys.replies(TZUtils::kActionMessageYesNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].tag, 515);
    EXPECT_EQ(questions[0].parameter, "Save|Save the current status as a new archive?");
    EXPECT_TRUE(scene->replayPaused);
    EXPECT_FALSE(scene->replayRunning);
    EXPECT_TRUE(filesOf(kCopyNumber).empty());
    // Declining makes no copy, shows no message and lets the replay go on.
    answer(515, "N", TZUtils::kActionMessageYesNo);
    EXPECT_TRUE(filesOf(kCopyNumber).empty());
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(scene->replayPaused);
}

TEST_F(ReplaySaving, YesSavesTheRecordsUpToTheCursorAsAFullSaveOfACopy) {
    installCopyingClone();
    ColoringScene* scene = playTen();
    chooseSave(scene, 6);
    answer(515, "Y", TZUtils::kActionMessageYesNo);
    EXPECT_EQ(messages(), std::vector<std::string>{"Save|Successful!"});
    EXPECT_FALSE(scene->replayPaused);

    const std::vector<std::string> all = dump(ownReplay());
    // The head and ten records.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(dump(m_dir.file("saved/5000_replay.data")),
              std::vector<std::string>(all.begin(), all.begin() + 6));
    // The picture's own files are as they were.
    EXPECT_EQ(dump(ownReplay()), all);
    const std::vector<std::string> copy = filesOf(kCopyNumber);
    // Looked up one by one, because the copy holds other files too, its replay among them.
    for (const char* name : {"5000.plist", "5000_thumb.png", "5000.png", "5000_line.png"}) {
        EXPECT_NE(std::find(copy.begin(), copy.end(), name), copy.end()) << name;
    }
    // Read back by independent readers. A plist that does not parse, a layer without a type or an
    // image that does not open ends the script with an error, which the exit code shows.
    const hltest::CommandResult read = hltest::runCommand(
        hltest::shellQuote(HUELINE_PYTHON) + " -c " +
        hltest::shellQuote("import plistlib, sys\n"
                           "from PIL import Image\n"
                           "d = plistlib.load(open(sys.argv[1] + '/5000.plist', 'rb'))\n"
                           "print(sorted(l['type'] for l in d['layer']))\n"
                           "print(Image.open(sys.argv[1] + '/5000_thumb.png').size[0] > 0)\n") +
        " " + hltest::shellQuote(m_dir.file("saved")));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_NE(read.output.find("True"), std::string::npos) << read.output;
}

// An area selection still open at the cursor is left out from the record that began it.
TEST_F(ReplaySaving, AnOpenSelectionSessionIsCutAtItsBeginning) {
    installCopyingClone();
    writeOwnReplay({"59", "68", "59", "41", "59", "68", "59", "68"});
    ColoringScene* scene = play();
    holdPlayer(scene);
    // Begun by a direct call, as the held player does not play the record that would begin it.
    scene->beginEditCanvasLayerSelectArea(0);
    ASSERT_TRUE(scene->isLayerEditing());
    // By the cursor alone, indices 0 to 5 would be saved. The session began with record "41" at
    // index 4, so the cut moves there and the head and three records remain.
    scene->replayCursor = scene->replayingData.getCmdByIndex(6);
    ASSERT_TRUE(scene->saveReplayingStatusToNewFile());
    const std::vector<std::string> all = dump(ownReplay());
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(dump(m_dir.file("saved/5000_replay.data")),
              std::vector<std::string>(all.begin(), all.begin() + 4));
}

TEST_F(ReplaySaving, AFailedCloneOrSaveReportsTheErrorAndLeavesNoFileOfTheCopy) {
    ColoringScene* scene = playTen();
    // No clone has been installed yet, so this save fails at its first step.
    chooseSave(scene, 4);
    answer(515, "Y", TZUtils::kActionMessageYesNo);
    EXPECT_EQ(messages(), std::vector<std::string>{"Error|Save failed, Please try again."});
    EXPECT_FALSE(scene->replayPaused);
    EXPECT_TRUE(filesOf(kCopyNumber).empty());

    installCopyingClone();
    const std::vector<std::string> before = filesOf(1);
    int n = 1;
    // Each round lets the n-th atomic write of a save fail, so every write gets its turn. The
    // first n whose save succeeds lies beyond the last write, which ends the loop.
    for (; n < 100; ++n) {
        SCOPED_TRACE(n);
        // A round starts without files of the copy, since the clone cannot copy onto existing ones
        // and leftovers would blur the check below.
        for (const std::string& name : filesOf(kCopyNumber)) {
            std::filesystem::remove(m_dir.file("saved/" + name));
        }
        eng::setAtomicWriteFailure(n);
        const bool saved = scene->saveReplayingStatusToNewFile();
        // Disarmed right after the save, so the failure cannot hit a write outside it.
        eng::setAtomicWriteFailure(0);
        if (saved) {
            break;
        }
        EXPECT_TRUE(filesOf(kCopyNumber).empty());
        // The picture's own set of files must come through each failure with the same names.
        EXPECT_EQ(filesOf(1), before);
    }
    // At least two different writes have been made to fail. The bound of 100 ends the loop should
    // no save ever succeed.
    EXPECT_GT(n, 2);
    EXPECT_LT(n, 100);
}

// A picture of the toolbar over a replayed canvas, for a person to look at.
TEST_F(ReplayToolbar, WritesAScreenshotOfTheToolbar) {
    ColoringScene* scene = play();
    holdPlayer(scene);
    scene->replayTotalCount = 10;
    scene->replayPlayedCount = 4;
    scene->showReplayingHand(true);
    // Long enough for one progress update, so the slider shows 40 percent.
    stepSeconds(0.55);
    eng::Image* frame = readFrame();
    const std::string path = saveArtefact(frame, "toolbar");
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Watched as a new user would: a picture painted by touches and saved, then its replay at the
// starting speed 2 with the hand on, a frame kept every 2 s. The kept frames are looked at by a
// person: the picture builds up stroke by stroke, the hand follows, the slider moves on.
class ReplayWatched : public coloringtest::StrokeGLTest {};

TEST_F(ReplayWatched, APaintedPictureBuildsUpStrokeByStrokeWithTheHandAndTheProgress) {
    ColoringScene* scene = openPen();
    const eng::Color3B colours[] = {{220, 60, 60},  {240, 170, 40}, {60, 160, 90},
                                    {50, 110, 210}, {150, 70, 190}, {30, 30, 30}};
    constexpr int kStrokes = 12;
    constexpr int kMoves = 80;
    for (int i = 0; i < kStrokes; ++i) {
        scene->selectedColor = colours[i % 6];
        // Positions are in canvas coordinates and converted for the touches. The strokes start 60
        // apart, from 150 for the first to 810 for the twelfth.
        const float y0 = 150 + 60.0f * static_cast<float>(i);
        const eng::Point start = scene->coloringLayer->convertToWorldSpace({120, y0});
        touchBegin(0, start.x, start.y);
        stepFrame();
        for (int m = 1; m <= kMoves; ++m) {
            const float t = static_cast<float>(m) / kMoves;
            // One full sine wave 40 high, from x 120 to 640. Since 6.28 is nearly a full turn it
            // ends close to y0, where the touch is lifted.
            const eng::Point at = scene->coloringLayer->convertToWorldSpace(
                {120 + 520 * t, y0 + 40 * std::sin(t * 6.28f)});
            touchMove(0, at.x, at.y);
            // Four moves share a frame, so each stroke is painted over 20 frames.
            if (m % 4 == 0) {
                stepFrame();
            }
        }
        const eng::Point last = scene->coloringLayer->convertToWorldSpace({640, y0});
        touchEnd(0, last.x, last.y);
        stepFrame();
    }
    ASSERT_TRUE(scene->saveColoring());
    // An empty scene takes the place of the painting one, so the replay is opened afresh from what
    // was saved.
    director()->replaceScene(eng::Scene::create());
    stepFrame();

    store()->setBoolForKey("replayHand", true);
    ColoringScene::s_isReplaying = true;
    scene = open();
    ASSERT_TRUE(scene->isReplaying);
    int kept = 0;
    // Ends when the cursor has run out, or after 30 s at the latest so that a stuck replay cannot
    // hang the test.
    for (int second = 2; second <= 30 && scene->replayCursor; second += 2) {
        stepSeconds(2);
        eng::Image* frame = readFrame();
        saveArtefact(frame, "at" + std::to_string(second) + "s");
        ++kept;
    }
    // Leaves time for the completion and for one more half-second progress update, which brings
    // the slider to 100.
    stepSeconds(1);
    EXPECT_EQ(scene->replayCursor, nullptr);
    // A second frame is kept only if records were left after the first 2 s, so this shows that the
    // picture did not appear all at once.
    EXPECT_GE(kept, 2);
    EXPECT_EQ(scene->replayProgressSlider->getValue(), 100);
    // The setting is still on, but completion takes the hand away.
    EXPECT_EQ(scene->replayHand, nullptr);
    eng::Image* frame = readFrame();
    saveArtefact(frame, "completed");
}

} // namespace
