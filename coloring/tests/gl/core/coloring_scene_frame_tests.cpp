// The frame update against the calls it makes, the automatic save, the banner-free interface,
// pausing, the background, clearAll, leaving the scene and what exit puts back.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "app/base/app_globals.h"
#include "app/shell/app_shell.h"
#include "app/utils/tz_utils.h"
#include "coloring/coloring_filter.h"
#include "coloring/core/coloring_magnifier.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/gl/gl.h"
#include "engine/io/notification_center.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace {

using coloringtest::ColoringSceneGLTest;
using coloringtest::kSaveCommitted;
using replaytest::commands;

// The only logged call looked for is the committed save, so an unexpected save would appear as an
// extra first entry and fail the comparison with the expected list.
const std::vector<std::string> kFrameSeams = {coloringtest::kSaveCommitted};

// Auto fill running, its next step due (with the scan at the end of the picture, so a step
// shows by stopping it) or held off for good.
void runAutoFill(ColoringScene& scene, bool on, bool stepDue) {
    scene.autoFillRunning = on;
    // Due means the last step lies a full second back. Held off means a stamp far in the future;
    // half of the largest value leaves room for arithmetic on it without overflow.
    scene.autoFillLastStep =
        stepDue ? TZUtils::millisecond() - 1000 : std::numeric_limits<int64_t>::max() / 2;
    scene.autoFillX = 0;
    // One row past the last: with a height of 1024 the rows are 0 to 1023, so a step starting at
    // row 1024 finds nothing left and ends the run.
    scene.autoFillY = static_cast<int>(scene.canvasSize.height);
}

// Where the magnifier waits before the frame, so that a refresh shows by its move.
const eng::Point kMagnifierAway(-1000, -1000);

// Set-up's fill animation record playing or not. The compositor keeps a pointer to that
// record, so it is changed in place, never replaced.
void playFillAnimation(ColoringScene& scene, bool on) {
    if (!scene.fillAniInfo) {
        scene.fillAniInfo = std::make_unique<CanvasFillAniInfo>();
    }
    scene.fillAniInfo->playing = on;
    // Cleared for both settings, so a true value read after a frame can only come from that
    // frame's update.
    scene.fillAniInfo->started = false;
}

// Opens a scene whose stroke canvas the test controls directly, so that drawing, pausing and pen
// stamps can be set without real touches. Each open overwrites the stroke pointer, which therefore
// belongs to the scene opened last; tests that loop over cases open a new scene for each and must
// not use the earlier pointer.
class Frame : public ColoringSceneGLTest {
protected:
    // A scene on its own stroke canvas of the canvas size with a pen, the calls of its
    // start-up forgotten.
    ColoringScene* openWithStrokeCanvas() {
        ColoringScene* scene = open();
        hideCanvas(scene);
        stroke = ColoringCanvasDrawing::create();
        stroke->setCanvasSize(static_cast<int>(scene->canvasSize.width),
                              static_cast<int>(scene->canvasSize.height));
        stroke->setPen(PenEx::createPen(1));
        scene->addChild(stroke);
        scene->strokeCanvas = stroke;
        // Cleared last, after the scene has opened and the canvas and pen are in place, so a test
        // counts only what it causes itself.
        AppCallLog::clear();
        return scene;
    }

    ColoringCanvasDrawing* stroke = nullptr;
};

// Auto fill and the fill animation run in every case, so the save never does. The pen has
// stamped, so a composite of the stroke leaves strokeComposited set.
TEST_F(Frame, TheCallsOfEachFrameSituation) {
    // Each row is one state of the scene just before a single frame. An empty expected list means
    // that the frame reached neither auto fill nor the fill animation, as when a pen draws with
    // the magnifier on.
    struct Case {
        const char* name;
        int tool;
        bool drawing, paused, replaying, magnifier;
        float speed;
        std::vector<std::string> expected;
        bool composites;
        // The magnifier refreshed ('R'), hidden ('H') or left alone ('-').
        char magnifierSeen;
    } cases[] = {
        {"pen drawing", 1, true, false, false, true, 0.05f, {}, true, 'R'},
        {"eraser drawing", 3, true, false, false, true, 0.05f, {}, true, 'R'},
        // Without the magnifier the frame goes on after the composite.
        {"texture drawing, no magnifier",
         4,
         true,
         false,
         false,
         false,
         0.05f,
         {"doUpdateAutoFill", "doUpdateFillAni"},
         true,
         '-'},
        {"drawing paused", 1, true, true, false, true, 0.05f, {}, false, '-'},
        {"replaying at speed 1.0", 1, true, false, true, true, 1.0f, {}, false, '-'},
        {"replaying", 1, true, false, true, true, 0.05f, {}, true, '-'},
        {"fill tool drawing", 2, true, false, false, true, 0.05f, {}, false, '-'},
        {"pen not drawing",
         1,
         false,
         false,
         false,
         true,
         0.05f,
         {"doUpdateAutoFill", "doUpdateFillAni"},
         false,
         'H'},
        {"fill tool not drawing",
         2,
         false,
         false,
         false,
         true,
         0.05f,
         {"doUpdateAutoFill", "doUpdateFillAni"},
         false,
         '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, so that auto fill stopped or an animation started by one row
        // cannot be read as the result of the next.
        ColoringScene* scene = openWithStrokeCanvas();
        runAutoFill(*scene, true, true);
        playFillAnimation(*scene, true);
        scene->toolMode = c.tool;
        scene->isReplaying = c.replaying;
        scene->replayRunning = c.replaying;
        scene->replaySpeed = c.speed;
        scene->replayInterval = c.speed;
        // Elapsed time equals the interval, so a replay step is due in this very frame. With
        // nothing to play, that step ends the replay, which the check of replayRunning below
        // relies on.
        scene->replayElapsed = c.speed;
        scene->magnifierEnabled = c.magnifier;
        // Far beyond the 300 second interval, so a save is overdue in every row and its absence
        // has to come from the running fills or an earlier end of the frame.
        scene->secondsSinceSave = 1e6f;
        stroke->setIsTouchDrawing(c.drawing);
        if (c.paused) {
            stroke->pauseTouchDraw();
        }
        stroke->getPen()->calculateDrawedRect(eng::Point(40, 40));
        // Reset after the stamp, so that only the composite made by the frame can set it again.
        scene->strokeComposited = false;
        // This first refresh makes sure the magnifier exists, also in the row where it is switched
        // off. It has to come before the move away, because a refresh repositions it.
        scene->showAndRefreshMagnifyingGlass();
        ASSERT_TRUE(scene->magnifier);
        scene->magnifier->setPosition(kMagnifierAway);
        scene->update(kFrame);
        // The fill animation's first frame only marks it started.
        std::vector<std::string> observed = calls(kFrameSeams);
        // Auto fill leaves no entry in the log, so its step is read from the scan having ended.
        // The names are appended in a fixed order here: the comparison proves which updates ran,
        // not which of them ran first.
        if (!scene->autoFillRunning) {
            observed.push_back("doUpdateAutoFill");
        }
        if (scene->fillAniInfo->started) {
            observed.push_back("doUpdateFillAni");
        }
        EXPECT_EQ(observed, c.expected);
        EXPECT_FALSE(scene->replayRunning);
        EXPECT_EQ(scene->strokeComposited, c.composites);
        // Hidden is tested first, so a magnifier that was both moved and hidden counts as 'H'. An
        // untouched one is still visible at its far position and gives '-'.
        const char seen = !scene->magnifier->isVisible()                      ? 'H'
                          : scene->magnifier->getPosition() != kMagnifierAway ? 'R'
                                                                              : '-';
        EXPECT_EQ(seen, c.magnifierSeen);
    }
}

TEST_F(Frame, SpentSecondsStandStillWhileAutoFillRunsOrAReplayPlays) {
    ColoringScene* scene = openWithStrokeCanvas();
    const float spent = scene->spentSeconds;
    // Running but never due, so auto fill stays on for the whole second instead of finishing and
    // letting the clock resume.
    runAutoFill(*scene, true, false);
    stepSeconds(1);
    EXPECT_FLOAT_EQ(scene->spentSeconds, spent);
    runAutoFill(*scene, false, false);
    scene->isReplaying = true;
    stepSeconds(1);
    EXPECT_FLOAT_EQ(scene->spentSeconds, spent);
    scene->isReplaying = false;
    stepSeconds(1);
    EXPECT_NEAR(scene->spentSeconds, spent + 1, 0.05);
    // The time since the last save ran on through all three seconds, including the two in which
    // the spent time stood still: 3 × 1 s, less a margin for frame rounding.
    EXPECT_GT(scene->secondsSinceSave, 2.9f);
}

class AutoSave : public Frame {
protected:
    // The setting is stored in the constructor, which runs before the test body, so it is in place
    // when the scene opens.
    AutoSave() { store()->setIntegerForKey("autoSaveMode", 1); }

    int saves() const {
        // Counts committed saves only. An attempt that fails leaves no entry, which is why the
        // failure test counts attempts by another signal.
        const std::vector<std::string> all = calls({kSaveCommitted});
        return static_cast<int>(all.size());
    }
    // The interval counted from the end of the toolbar's entrance.
    ColoringScene* openForInterval() {
        ColoringScene* scene = openWithStrokeCanvas();
        // Opening the scene has already used up some time; without this reset the save would come
        // early and the limits in the tests would not hold.
        scene->secondsSinceSave = 0;
        return scene;
    }
};

TEST_F(AutoSave, OnceALittleAfterTheIntervalWithTheWaitingIndicatorAndTheTip) {
    ColoringScene* scene = openForInterval();
    keys.clearRequests();
    stepSeconds(299, 1);
    // The total is now 299.9 seconds, just short of the interval. The next 0.2 take it to 300.1,
    // and exactly one save must have happened by then.
    stepSeconds(0.9);
    EXPECT_EQ(saves(), 0);
    stepSeconds(0.2);
    EXPECT_EQ(saves(), 1);
    const std::vector<apptest::PlatformRequest> waiting = keys.fires(9);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].parameter, "|Saving...|0.5");
    EXPECT_EQ(keys.fires(10).size(), 1u);
    eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + 4);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getZOrder(), 99);
    // The count restarts at the save, so another 100 seconds bring nothing. If it were not reset,
    // it would stay above the interval and each following frame would save again.
    stepSeconds(100, 1);
    EXPECT_EQ(saves(), 1);
}

TEST_F(AutoSave, AFailedSaveShowsNoTipAndWaitsForTheNextInterval) {
    ColoringScene* scene = openForInterval();
    // Nothing can be written under a file that stands where the saved folder was.
    std::filesystem::remove_all(m_dir.file("saved"));
    hltest::writeFile(m_dir.file("saved"), "not a folder");
    keys.clearRequests();
    // The waiting indicator is requested before the outcome is known, so its requests count failed
    // attempts as well.
    const auto attempts = [&] { return keys.fires(9).size(); };
    stepSeconds(300.5, 0.5);
    EXPECT_EQ(attempts(), 1u);
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(scene->getChildByTag(ColoringScene::kTipTagBase + 4), nullptr);
    // A failed attempt restarts the interval too. At 599.5 seconds in total there is still one
    // attempt, and the second falls in the stretch up to 601, rather than a retry on every frame.
    stepSeconds(299, 1);
    EXPECT_EQ(attempts(), 1u);
    stepSeconds(1.5, 0.5);
    EXPECT_EQ(attempts(), 2u);
    EXPECT_EQ(saves(), 0);
}

TEST_F(AutoSave, ABusySceneWaitsFrameByFrame) {
    struct Busy {
        const char* name;
        std::function<void(ColoringScene&, bool)> set;
    } busy[] = {
        {"auto fill", [](ColoringScene& s, bool on) { runAutoFill(s, on, false); }},
        {"fill animation", [](ColoringScene& s, bool on) { playFillAnimation(s, on); }},
        {"layer edit",
         [](ColoringScene& s, bool on) {
             if (on) {
                 s.beginEditCanvasLayerSelectArea(s.currentLayerIndex);
                 // A failed assertion here leaves only the lambda, not the test, so the loop would
                 // go on with the scene not in layer editing.
                 ASSERT_TRUE(s.isLayerEditing());
             } else {
                 s.exitCanvasLayerEditing();
             }
         }},
    };
    for (const Busy& b : busy) {
        SCOPED_TRACE(b.name);
        ColoringScene* scene = openWithStrokeCanvas();
        b.set(*scene, true);
        stepSeconds(301, 1);
        EXPECT_EQ(saves(), 0);
        b.set(*scene, false);
        // One frame is enough: the interval kept counting while the scene was busy, so the save
        // was merely held back and is overdue as soon as the obstacle goes.
        stepFrame();
        EXPECT_EQ(saves(), 1);
    }
}

TEST_F(Frame, PausingTwiceActsOnce) {
    ColoringScene* scene = openWithStrokeCanvas();
    // Switched on first, so that both the loss of touch drawing and its return can be seen.
    stroke->setTouchDrawEnabled2(true);
    const float home = scene->getBottomToolbarSavedY();
    // The second call must change nothing. With a toolbar 100 high and its home at 0, it has to
    // rest at -100, not -200, and the single resume below must bring it back to 0.
    scene->setColoringPaused(true);
    scene->setColoringPaused(true);
    stepSeconds(0.3);
    EXPECT_FALSE(scene->bottomToolbarShown);
    EXPECT_FLOAT_EQ(scene->bottomToolbar->getPositionY(),
                    home - scene->bottomToolbar->boundingBox().size.height);
    EXPECT_FALSE(stroke->isTouchDrawEnabled());
    scene->setColoringPaused(false);
    stepSeconds(0.3);
    EXPECT_TRUE(stroke->isTouchDrawEnabled());
    EXPECT_TRUE(scene->bottomToolbarShown);
    EXPECT_FLOAT_EQ(scene->bottomToolbar->getPositionY(), home);
}

// A filter that notes how it was ended.
class ProbeFilter : public ColoringFilter {
public:
    // The other overrides do nothing, so a filter ended by being applied would leave no trace in
    // the log and the expected "cancelFilter" would be missing.
    void beginFilter() override {}
    void applyFilterAndRelease() override {}
    // Gives up the reference that the test made with new. The filter may be gone after this, so
    // the caller must not use its pointer again; the test checks that the scene has set it to
    // null.
    void cancelFilterAndCloseDialogAndRelease() override {
        AppCallLog::note("cancelFilter");
        release();
    }
    bool checkFilterResource(const std::function<void(bool)>&) override { return true; }
    RQModalDialog* showFilterDialog(eng::Node*, float) override { return nullptr; }
    void setOnFilterEnded(Callback) override {}
    void setOnFilterSaved(Callback) override {}
    void readParamsFromReplayData(const uint8_t*, eng::Dictionary*, float) override {}
    void saveParamsToReplayData(uint8_t*, int) override {}
};

TEST_F(Frame, TheBackgroundStopsEverythingAndSavesWhileTheForegroundChangesNothing) {
    ColoringScene* scene = openWithStrokeCanvas();
    scene->currentFilter = new ProbeFilter();
    scene->beginEditCanvasLayerSelectArea(scene->currentLayerIndex);
    ASSERT_NE(scene->layerEditing, nullptr);
    // Held off, so a stopped run after the notification is the work of the background handling and
    // not of a scan that reached its end.
    runAutoFill(*scene, true, false);
    AppCallLog::clear();
    eng::NotificationCenter* center = eng::NotificationCenter::getInstance();
    center->postNotification(AppShell::kNotificationDidEnterBackground);
    EXPECT_FALSE(scene->autoFillRunning);
    EXPECT_EQ(scene->layerEditing, nullptr);
    const std::vector<std::string> order = {"cancelFilter", kSaveCommitted};
    // The log keeps the order of the calls, so equality also proves that the filter is cancelled
    // before the picture is written.
    EXPECT_EQ(calls(order), order);
    EXPECT_EQ(scene->currentFilter, nullptr);

    AppCallLog::clear();
    center->postNotification(AppShell::kNotificationDidEnterForeground);
    // The whole log is checked here, not a selection of names, so any logged call on return to the
    // foreground fails the test.
    EXPECT_TRUE(AppCallLog::calls().empty());

    scene->isReplaying = true;
    center->postNotification(AppShell::kNotificationDidEnterBackground);
    // During a replay the same notification must not save.
    EXPECT_TRUE(calls(order).empty());
}

TEST_F(Frame, LeavingADownloadedReplayOpensTheHomeScreenWithItsStartTag) {
    // Only a replay that also has a data file leads to scene 1. A replay without a file and
    // ordinary colouring both lead to scene 2.
    struct Case {
        bool replaying;
        std::string file;
        int scene;
    } cases[] = {{true, "download.data", 1}, {true, "", 2}, {false, "", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ColoringScene* scene = open();
        AppCallLog::clear();
        // The tag is static and outlives the scene, so without this reset the 2354 of the first
        // case would still be there in the later ones.
        s_firstSceneInitTag = 0;
        scene->isReplaying = c.replaying;
        scene->replayingDataFile = c.file;
        scene->gotoBackScene();
        EXPECT_EQ(Loading::s_nextSceneNo, c.scene);
        EXPECT_EQ(s_firstSceneInitTag, c.scene == 1 ? 2354 : 0);
        // No screen recording runs, so none is stopped.
        EXPECT_TRUE(keys.fires(TZUtils::kActionStopScreenRecord).empty());
        stepSeconds(1);
    }
}

TEST_F(Frame, ExitPutsTheEngineBackAndStopsListening) {
    // Added before the scene opens, so that its absence after the exit is a removal and not a path
    // that was never there.
    eng::FileUtils::getInstance()->addSearchPath("hd/", true);
    writeReplayHead(m_dir.file("saved/001_replay.data"), 179);
    ColoringScene* scene = open();
    // Keeps the object alive after the director has let go of it, because the checks below read
    // its members. The release at the end of the test balances this.
    scene->retain();
    scene->penHistory = {4, -5, 6};
    // False while the scene is open, which makes the true expected after the exit a real change.
    ASSERT_FALSE(TZCanvas::s_globalSimulatePencilFixBug216);
    director()->replaceScene(eng::Scene::create());
    // The replacement takes effect with the next frame; before it the old scene has not yet
    // exited.
    stepFrame();
    EXPECT_FALSE(TZCanvas::s_globalForceRecreateTextureWhenUndo);
    EXPECT_FALSE(TZCanvas::s_globalPausedPushUndo);
    EXPECT_TRUE(TZCanvas::s_globalSimulatePencilFixBug216);
    EXPECT_TRUE(PenEx::s_replacePen16AsNormalX);
    EXPECT_TRUE(PenExSalixLeaf::s_antiAliasWhenBlur1);
    EXPECT_FALSE(PenExSalixLeaf::s_isSolid);
    EXPECT_TRUE(PenExNormal::s_useTextureNew);
    EXPECT_TRUE(PenExGlow::s_drawAsEllipse);
    const std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "hd/"), 0);
    // Filled with the opposite of the expected red and alpha, so a query that writes nothing
    // cannot pass.
    GLfloat clear[4] = {1, 1, 1, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0);
    EXPECT_EQ(clear[3], 1);
    // The recent pens are stored, pins included.
    EXPECT_EQ(store()->getIntegerForKey("penHis0"), 4);
    EXPECT_EQ(store()->getIntegerForKey("penHis1"), -5);
    EXPECT_EQ(store()->getIntegerForKey("penHis2"), 6);
    EXPECT_EQ(scene->undoFbo, 0u);
    EXPECT_EQ(scene->undoFboTexture.get(), nullptr);
    EXPECT_EQ(scene->undoPbo, 0u);

    AppCallLog::clear();
    eng::NotificationCenter::getInstance()->postNotification(
        AppShell::kNotificationDidEnterBackground);
    // The scene is still alive through the extra reference, so the silence shows that it stopped
    // listening, not that it was destroyed.
    EXPECT_TRUE(calls({kSaveCommitted}).empty());
    scene->release();
}

// Runs clearAll twice, first with a save and then without. The first run starts from a list in
// which every property is changed, and the rename observer captures the state at the moment of the
// save, since a check after the call could not tell whether a step came before or after it.
TEST_F(Frame, ClearAllInThePartsOrder) {
    ColoringScene* scene = openWithStrokeCanvas();
    // A layer list of two custom layers (without canvases) out of place, the others on the
    // scene's own nodes, so the save after the clear can read them, with properties to reset.
    scene->layers.clear();
    for (CanvasLayerType type : {CanvasLayerTypeCustom, CanvasLayerTypeLine, CanvasLayerTypeDefault,
                                 CanvasLayerTypeCustom, CanvasLayerTypeDecorations}) {
        CanvasLayerInfo layer;
        layer.type = type;
        layer.canvas = type == CanvasLayerTypeDefault
                           ? static_cast<eng::Node*>(scene->defaultCanvas)
                       : type == CanvasLayerTypeLine        ? scene->lineArtLayerCanvas
                       : type == CanvasLayerTypeDecorations ? scene->decorationLayer
                                                            : nullptr;
        scene->layers.push_back(layer);
    }
    for (CanvasLayerInfo& layer : scene->layers) {
        layer.locked = true;
        layer.lockedOpacity = true;
        layer.clippingMask = true;
        layer.blend = CanvasLayerBlendModeScreen;
    }
    // In the list built above, index 2 is the default layer and index 1 the line layer. After the
    // clear the default layer moves to index 0, where its opacity must read 255 again instead of
    // 90.
    scene->setCanvasLayerOpacity(2, 90);
    scene->setCanvasLayerVisible(1, false);
    scene->fillCount = 3;
    scene->paintTimes = 4;
    scene->spentSeconds = 5;
    // What the list holds when the save is made, and whether the temporary set was gone by
    // then (the own set stays).
    scene->addRecordReplayCmdUndo();
    std::filesystem::create_directories(m_dir.file("saved"));
    hltest::writeFile(m_dir.file("saved/temp_001.plist"), "temporary");
    hltest::writeFile(m_dir.file("saved/001.plist"), "own");
    std::vector<std::vector<int>> recordedAt;
    bool temporaryGoneAtSave = false;
    // The fill opacity slider shows again as the fill tool is chosen, before the save.
    scene->hideFillOpacitySliderBar();
    bool fillSliderShownAtSave = false;
    SavedPictureCommit::setRenameObserver([&](int renames) {
        // A save can rename several files, so only the first rename is noted and one save gives
        // one entry.
        if (renames == 1) {
            AppCallLog::note(kSaveCommitted);
            fillSliderShownAtSave =
                scene->getFillOpacitySlider() && scene->getFillOpacitySlider()->isVisible();
            recordedAt.push_back(commands(*scene->recordReplayData));
            temporaryGoneAtSave = !std::filesystem::exists(m_dir.file("saved/temp_001.plist"));
        }
    });
    // Wiped beforehand, so that line art seen after the clear must have been drawn again by it.
    scene->lineArtLayerCanvas->clear(0, 0, 0, 0);
    scene->clearAll(true, false);
    EXPECT_TRUE(std::filesystem::exists(m_dir.file("saved/001.plist")));
    std::vector<CanvasLayerType> types;
    for (const CanvasLayerInfo& layer : scene->layers) {
        types.push_back(layer.type);
    }
    EXPECT_EQ(types, (std::vector<CanvasLayerType>{CanvasLayerTypeDefault, CanvasLayerTypeLine,
                                                   CanvasLayerTypeDecorations}));
    EXPECT_EQ(scene->currentLayerIndex, 0);
    for (const CanvasLayerInfo& layer : scene->layers) {
        EXPECT_TRUE(layer.visible);
        // Every remaining layer has a canvas, so this is safe to follow only because the two
        // custom layers without one have been removed from the list.
        EXPECT_TRUE(layer.canvas->isVisible());
        EXPECT_FALSE(layer.locked || layer.lockedOpacity || layer.clippingMask);
        EXPECT_EQ(layer.blend, CanvasLayerBlendModeNormal);
    }
    EXPECT_EQ(scene->layers[0].opacity, 255);
    EXPECT_EQ(scene->defaultCanvas->getCanvasSprite()->getOpacity(), 255);
    // The fill tool is chosen again, through its toolbar button.
    EXPECT_EQ(scene->toolMode, 2);
    EXPECT_EQ(calls({kSaveCommitted}), (std::vector<std::string>{kSaveCommitted}));
    EXPECT_TRUE(fillSliderShownAtSave);
    EXPECT_TRUE(lineArtShown(scene));
    EXPECT_TRUE(temporaryGoneAtSave);
    // The undo before the clear is gone; the canvas size follows the restart.
    EXPECT_EQ(recordedAt, (std::vector<std::vector<int>>{{0, 1, 57, 59, 83, 54}}));
    EXPECT_EQ(scene->fillCount + scene->paintTimes, 0);
    EXPECT_EQ(scene->spentSeconds, 0);
    EXPECT_TRUE(scene->stickers.empty());
    EXPECT_TRUE(scene->replayHollowEdgeReset);

    AppCallLog::clear();
    scene->clearAll(true, true);
    EXPECT_TRUE(calls({kSaveCommitted}).empty());
    // With the second argument true nothing is saved, and the fresh recording holds the same
    // commands as before except for the final 54.
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0, 1, 57, 59, 83}));
}

TEST_F(Frame, ClearAllPaintsTheDefaultLayerBlankOrGrey) {
    for (bool photo : {false, true}) {
        SCOPED_TRACE(photo);
        ColoringScene* scene = openWithStrokeCanvas();
        TZCanvas* canvas = TZCanvas::create();
        // A small canvas of its own stands in for the default layer, so a single pixel near the
        // middle is enough to judge the result.
        canvas->setCanvasSize(8, 8);
        scene->addChild(canvas);
        scene->defaultCanvas = canvas;
        scene->isPhotoPaint = photo;
        // Opaque red first, so that both outcomes, transparent and grey, differ from what was
        // there before.
        canvas->clearByDraw(1, 0, 0, 1);
        scene->clearAll(false, true);
        eng::Image* image = canvas->getCanvasImageNew(true, false);
        ASSERT_NE(image, nullptr);
        const eng::Color4B pixel = hltest::pixelOf(image, 4, 4);
        if (photo) {
            EXPECT_EQ(pixel, (eng::Color4B{127, 127, 127, 255}));
        } else {
            // Only alpha is compared, as the colour of a fully transparent pixel is never seen.
            EXPECT_EQ(pixel.a, 0);
        }
        // The image comes with a reference that the test has to give up, or each pass would leak
        // it.
        image->release();
    }
}

} // namespace

namespace {

// Under the address sanitizer the leak check sees what a cycle keeps.
TEST_F(Frame, TwentyOpenAndExitCyclesOfEachKind) {
    struct Kind {
        int number;
        const char* key;
    } kinds[] = {{1, nullptr},
                 {150000, nullptr},
                 {150001, "isMandala150001"},
                 {150002, "isAvatarFrame150002"},
                 {200000, "importType200000"}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.number);
        if (kind.key) {
            // Stored before the first open, so the scene finds it when it looks up what kind of
            // picture the number stands for.
            store()->setIntegerForKey(kind.key, 1);
        }
        ColoringScene::s_coloringNo = kind.number;
        for (int cycle = 0; cycle < 20; ++cycle) {
            ColoringScene* scene = open();
            ASSERT_NE(scene, nullptr);
            hideCanvas(scene);
            stepFrame();
        }
        director()->replaceScene(eng::Scene::create());
        stepFrame();
        // The flag is false while a scene is open and set back on exit, so true here shows that
        // the last scene of the kind has really left.
        EXPECT_TRUE(TZCanvas::s_globalSimulatePencilFixBug216);
    }
}

} // namespace

namespace {

TEST_F(Frame, ClearAllPutsTheBackgroundBackOnlyWhenOneShows) {
    ColoringScene* scene = openWithStrokeCanvas();
    ASSERT_NE(scene->backgroundSprite, nullptr);
    ASSERT_NE(scene->paperTile, nullptr);
    // Hidden both, they stay hidden: choice 1 would bring back the remembered paper.
    scene->backgroundSprite->setVisible(false);
    scene->paperTile->setVisible(false);
    // Makes the wrong outcome visible: were choice 1 applied without looking at what shows, the
    // remembered paper would return and the next check would fail.
    scene->rememberedPaperTileVisible = true;
    scene->clearAll(false, true);
    EXPECT_FALSE(scene->paperTile->isVisible());
    EXPECT_FALSE(scene->backgroundSprite->isVisible());
    // A shown paper is hidden by choice 1.
    scene->paperTile->setVisible(true);
    scene->clearAll(false, true);
    EXPECT_FALSE(scene->paperTile->isVisible());
    // Hiding the paper must not lose the memory of it, so a later choice can still bring it back.
    EXPECT_TRUE(scene->rememberedPaperTileVisible);
}

} // namespace
