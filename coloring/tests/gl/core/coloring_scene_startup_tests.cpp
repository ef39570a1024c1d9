// Scene start-up: the data version and what it switches, the settings read by init, the
// order of the later concerns' calls, the first questions, the main menu and the banner.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/bars/rq_toolbar.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_fps_label.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/gl/gl.h"
#include "engine/image/image.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using coloringtest::ColoringSceneGLTest;
using coloringtest::kSaveCommitted;
using replaytest::commands;

// Prepares saved files, preferences, platform answers and static values, opens the colouring
// scene, and checks the state that start-up leaves behind. The inputs have to be in place before
// the scene is opened, because opening is what reads them. The tables open a fresh scene for each
// row, so what one row leaves on disk or in statics can reach the next unless it is overwritten or
// cleared. Most checks follow directly on opening; those on the entrance, the banner and the start
// of a replay go on by stepping the clock. ReplayStart builds on the same helpers to open the
// scene as a player.
class StartUp : public ColoringSceneGLTest {
protected:
    // Makes the folder but not the file, and returns the path for the caller to write. The prefix
    // "temp_" gives saved/temp_001_replay.data, the temporary counterpart of
    // saved/001_replay.data.
    std::string savedReplay(const char* prefix = "") {
        std::filesystem::create_directories(m_dir.file("saved"));
        return m_dir.file(std::string("saved/") + prefix + "001_replay.data");
    }
    // A saved picture's property list holding no background and no layers.
    void writeSavedList(const std::string& name) {
        std::filesystem::create_directories(m_dir.file("saved"));
        hltest::writeFile(m_dir.file("saved/" + name),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                          "version=\"1.0\"><dict><key>bg</key><string>nil.png</string></dict>"
                          "</plist>\n");
    }
};

// The rows stand on both sides of each switch: 179 and 180 for the history length, 215 and 216 for
// the brush fixes, 219 and 220 for the ellipse, 220 and 221 for the photo shader. A changed limit
// therefore fails in exactly the row next to it.
TEST_F(StartUp, TheDataVersionOfTheSavedReplayHeadSwitchesTheEngine) {
    struct Case {
        int version;
        int history;
        bool above215, ellipse, newPhotoShader;
    } cases[] = {
        {179, 4, false, false, false},  {180, 10, false, false, false},
        {215, 10, false, false, false}, {216, 10, true, false, false},
        {219, 10, true, false, false},  {220, 10, true, true, false},
        {221, 10, true, true, true},    {229, 10, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The head goes to the same path in each pass and must be written before open(), which
        // takes the version from it.
        writeReplayHead(savedReplay(), c.version);
        ColoringScene* scene = open();
        EXPECT_EQ(scene->dataVersion, c.version);
        EXPECT_EQ(scene->historyColorCount, c.history);
        // The fill types are numbered after the history colours, so they move with the history
        // length. Version 179 has 4 colours and gives 5 and 10; version 180 has 10 and gives 11
        // and 16.
        EXPECT_EQ(scene->fillType, c.history + 1);
        EXPECT_EQ(scene->patternFillType, c.history + 6);
        // This and the next three flags are static and outlive the scene, so each opening has to
        // set them for its own version. All four change together between 215 and 216.
        EXPECT_EQ(TZCanvas::s_globalSimulatePencilFixBug216, c.above215);
        EXPECT_EQ(PenEx::s_replacePen16AsNormalX, c.above215);
        EXPECT_EQ(PenExSalixLeaf::s_antiAliasWhenBlur1, c.above215);
        EXPECT_EQ(PenExNormal::s_useTextureNew, c.above215);
        EXPECT_EQ(PenExGlow::s_drawAsEllipse, c.ellipse);
        EXPECT_EQ(scene->useNewPhotoShader, c.newPhotoShader);
        EXPECT_FALSE(TZCanvas::s_globalPausedPushUndo);
        EXPECT_TRUE(PenExSalixLeaf::s_isSolid);
    }
}

// The sources are tried by rank. With only the temporary head the version is 179; once a saved
// head with 216 lies beside it, 216 wins although the temporary file is still there.
TEST_F(StartUp, TheTemporaryReplayCountsWhenThereIsNoSavedOneAndNoneGivesTheRunningVersion) {
    writeReplayHead(savedReplay("temp_"), 179);
    EXPECT_EQ(open()->dataVersion, 179);
    writeReplayHead(savedReplay(), 216);
    EXPECT_EQ(open()->dataVersion, 216);
    // Removes both heads at once, the saved and the temporary one, which leaves the version of the
    // running app as the answer.
    std::filesystem::remove_all(m_dir.file("saved"));
    EXPECT_EQ(open()->dataVersion, Common::getAppVersionNameAsNumber());
    // A damaged file is no head.
    hltest::writeFile(savedReplay(), "not replay data");
    EXPECT_EQ(open()->dataVersion, Common::getAppVersionNameAsNumber());
}

// Pixel buffers need three things together in this table: version 3.2, "tryUsePBO" and frame
// buffers in use. The third row grants the wish for pixel buffers but turns frame buffers off, and
// gets neither.
TEST_F(StartUp, FrameAndPixelBuffersFromTheGlVersionAndThePlatformKeys) {
    struct Case {
        float glVersion;
        const char* key;
        const char* value;
        bool tryPbo;
        bool fbo, pbo;
    } cases[] = {
        {3.2f, nullptr, nullptr, false, true, false},
        {3.2f, nullptr, nullptr, true, true, true},
        {3.2f, "useFBO", "false", true, false, false},
        // ES 2 reads its own key and never uses pixel buffers.
        {2.0f, "useFBO", "false", true, true, false},
        {2.0f, "useFBO20", "false", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.glVersion) + (c.key ? c.key : ""));
        // Drops the key of the row before, so that a "useFBO" or "useFBO20" set there cannot
        // decide this row.
        keys.values.clear();
        OPENGL_VER = c.glVersion;
        if (c.key) {
            keys.values[c.key] = c.value;
        }
        keys.values["tryUsePBO"] = c.tryPbo ? "true" : "false";
        // The capture has to exist before open(). Since usePBO ends up false in every row, the
        // logged line is what tells the rows apart in which init chose a pixel buffer.
        hltest::LogCapture log;
        ColoringScene* scene = open();
        EXPECT_EQ(scene->useFBO, c.fbo);
        // Init's choice makes the pixel buffer; on the clock that stands still the speed test
        // finds it no faster than a plain read and drops it (its own tests script the clock).
        EXPECT_EQ(log.contains("init glP."), c.pbo);
        EXPECT_FALSE(scene->usePBO);
        EXPECT_FALSE(scene->pboForCanvasReads);
    }
}

TEST_F(StartUp, UserDefaultsReadByInit) {
    // Modes 1, 2 and 3 mean 5, 10 and 15 minutes, in seconds. Everything else tried here, 0 and
    // the unlisted 7 included, falls back to 86400 seconds, a whole day.
    for (int mode : {0, 1, 2, 3, 4, 7}) {
        store()->setIntegerForKey("autoSaveMode", mode);
        const float expected = mode == 1 ? 300 : mode == 2 ? 600 : mode == 3 ? 900 : 86400;
        EXPECT_EQ(open()->autoSaveInterval, expected) << mode;
    }
    // Type 0 depends on the picture: on for number 150000, off for number 1. Type 1 is on for both
    // and type 2 is off for both.
    struct Pixel {
        int number, type;
        bool on;
    } pixels[] = {{150000, 0, true}, {1, 0, false},      {150000, 1, true},
                  {1, 1, true},      {150000, 2, false}, {1, 2, false}};
    for (const Pixel& p : pixels) {
        ColoringScene::s_coloringNo = p.number;
        store()->setIntegerForKey("canvasPixelType", p.type);
        EXPECT_EQ(open()->pixelDisplay, p.on) << p.number << " " << p.type;
    }
    ColoringScene::s_coloringNo = 1;
    // Just the value 1 separates the redo button; 2 counts as off although it is not zero, so the
    // setting must not be read as a plain yes or no.
    for (int value : {0, 1, 2}) {
        store()->setIntegerForKey("fixRedoBtn", value);
        EXPECT_EQ(open()->separateRedoButton, value == 1);
    }
    store()->setBoolForKey("magnifyingGlass", true);
    EXPECT_TRUE(open()->magnifierEnabled);
}

TEST_F(StartUp, TheInterfaceLayersAndTheClearColour) {
    ColoringScene* scene = open();
    ASSERT_NE(scene->uiRenderLayer, nullptr);
    EXPECT_EQ(scene->uiRenderLayer->getParent(), scene);
    EXPECT_EQ(scene->uiRenderLayer->getZOrder(), 101);
    EXPECT_EQ(scene->uiLayer->getParent(), scene->uiRenderLayer);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The tolerance of 0.001 is smaller than one colour step, 1/255 or about 0.0039, so 242 or 244
    // in place of 243 would fail.
    EXPECT_NEAR(clear[0], 243 / 255.0f, 1e-3);
    EXPECT_EQ(clear[3], 1);
    // The rectangle is centred on the 768 by 1024 screen: half the width with a quarter left on
    // each side (192 + 384 + 192), and four tenths of the height with three tenths above and below
    // (307.2 + 409.6 + 307.2).
    EXPECT_EQ(scene->centralRect, (eng::Rect{192, 307.2f, 384, 409.6f}));
    EXPECT_EQ(scene->fpsLabel, nullptr);

    // The label is made while the scene opens, so the setting needs a new scene to show. Its order
    // 102 puts it just above the interface layer at 101.
    store()->setIntegerForKey("fps", 1);
    scene = open();
    ASSERT_NE(scene->fpsLabel, nullptr);
    EXPECT_EQ(scene->fpsLabel->getParent(), scene);
    EXPECT_EQ(scene->fpsLabel->getZOrder(), 102);
}

TEST_F(StartUp, ANewPictureIsStartedInTheOrderOfInit) {
    // What the list holds when the toolbar's entrance begins: the first save wrote it out.
    director()->replaceScene(eng::Scene::create());
    stepFrame();
    // Built here without open(), so that the state after init can be checked before the scene
    // runs: the toolbar is still hidden and the record holds nothing but command 0.
    eng::Scene* built = ColoringScene::scene();
    auto* scene = dynamic_cast<ColoringScene*>(built->getChildren()->objectAtIndex(0));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->bottomToolbar, nullptr);
    EXPECT_FALSE(scene->bottomToolbar->isVisible());
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0}));
    // The fill tool shows its opacity slider once the first save is made.
    bool fillSliderAtSave = false;
    // Set before the scene is run, so that the first save cannot slip past. Only the first rename
    // is noted, and whether the fill slider exists is read at that very moment, because afterwards
    // the order could no longer be told.
    SavedPictureCommit::setRenameObserver([&](int renames) {
        if (renames == 1) {
            AppCallLog::note(kSaveCommitted);
            fillSliderAtSave = scene->getFillOpacitySlider() != nullptr;
        }
    });
    director()->replaceScene(built);
    stepFrame();
    EXPECT_TRUE(scene->bottomToolbar->isVisible());
    EXPECT_FALSE(scene->uiReady);
    // The frame limit ends the loop even if the interface never becomes ready; the checks below
    // then run on whatever state was reached.
    for (int frame = 0; frame < kEntranceFrames && !scene->uiReady; ++frame) {
        stepFrame(kEntranceFrameSeconds);
    }
    EXPECT_EQ(calls({kSaveCommitted}), (std::vector<std::string>{kSaveCommitted}));
    EXPECT_FALSE(fillSliderAtSave);
    ASSERT_NE(scene->getFillOpacitySlider(), nullptr);
    EXPECT_TRUE(scene->getFillOpacitySlider()->isVisible());
    // Start-up's background choice 1 hides paper and picture; nothing restores them.
    EXPECT_FALSE(scene->paperTile->isVisible());
    EXPECT_FALSE(scene->backgroundSprite->isVisible());
    EXPECT_TRUE(lineArtShown(scene));
    ReplayData saved;
    ASSERT_TRUE(saved.readFromFile(ColoringScene::getSavedReplayFileName(false)));
    // The file holds the commands up to the first save. The record in memory then starts again
    // from 0 and holds what came later, which is why 1 and 54 are missing from it.
    EXPECT_EQ(commands(saved), (std::vector<int>{0, 1, 54}));
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0, 57, 59, 83, 6, 52}));
}

TEST_F(StartUp, ARestoredPictureIsNotStartedAgain) {
    writeSavedList("001.plist");
    ColoringScene* scene = open();
    // The restored "nil.png" brings the paper back.
    EXPECT_TRUE(scene->paperTile->isVisible());
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "nil.png");
    EXPECT_TRUE(calls({kSaveCommitted}).empty());
    EXPECT_FALSE(lineArtShown(scene));
    // The same record as a new picture has after its first save, so the later steps of start-up
    // run for both; what a restored picture skips is the save and the showing of the line art.
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0, 57, 59, 83, 6, 52}));
}

TEST_F(StartUp, ReplayingRecordsNothingAndMakesNoSave) {
    // A saved picture that a restore would open.
    writeSavedList("001.plist");
    writeReplayHead(m_dir.file("download.data"), 216, true);
    ColoringScene::s_isReplaying = true;
    ColoringScene::s_replayingDataFile = m_dir.file("download.data");
    ColoringScene* scene = open();
    EXPECT_TRUE(scene->isReplaying);
    // The two statics are a one-time order to the next scene. Opening copies the wish into the
    // scene's own isReplaying and clears both, so a scene opened later is not a replay by
    // accident.
    EXPECT_FALSE(ColoringScene::s_isReplaying);
    EXPECT_TRUE(ColoringScene::s_replayingDataFile.empty());
    EXPECT_EQ(scene->dataVersion, 216);
    EXPECT_EQ(scene->recordReplayData, nullptr);
    EXPECT_TRUE(calls({kSaveCommitted}).empty());
    EXPECT_FALSE(scene->paperTile->isVisible());
    EXPECT_TRUE(lineArtShown(scene));
    // Version 216 has this flag on when a picture is opened for painting, as the version table
    // shows. Replaying is what turns it off here, not the data version.
    EXPECT_FALSE(PenExSalixLeaf::s_isSolid);
}

TEST_F(StartUp, TheFirstToolByKind) {
    struct Case {
        int number;
        const char* key;
        int tool;
    } cases[] = {{1, nullptr, 2},
                 {150000, nullptr, 1},
                 {200000, "importType200000", 1},
                 {200001, nullptr, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        store()->reload();
        if (c.key) {
            store()->setIntegerForKey(c.key, 1);
        }
        ColoringScene::s_coloringNo = c.number;
        // The pen tool puts its pen into the recent pens, the fill tool shows its opacity.
        AppCallLog::clear();
        ColoringScene* scene = open();
        EXPECT_EQ(scene->toolMode, c.tool);
        MySlider* fillSlider = scene->getFillOpacitySlider();
        // A slider that was never made counts as not visible, so tool 1 passes both with no slider
        // and with a hidden one.
        EXPECT_EQ(fillSlider && fillSlider->isVisible(), c.tool == 2);
        if (c.tool == 1) {
            ASSERT_FALSE(scene->penHistory.empty());
            // Entries in the recent pens can carry a sign, so the newest is compared with the
            // current pen by its absolute value.
            EXPECT_EQ(std::abs(scene->penHistory.back()), scene->penId);
        }
        EXPECT_TRUE(scene->uiReady);
    }
}

TEST_F(StartUp, ANewPaintingAsksForItsCanvasSizeAndATemporaryRestoreForTheSave) {
    ColoringScene::s_coloringNo = 150000;
    keepCanvasSizeDialog = true;
    EXPECT_NE(open()->getResizePadPanel(), nullptr);

    store()->setBoolForKey("isPaintCopy2150000", true);
    writeSavedList("temp_150000.plist");
    // Forgets what the first opening asked for, so that the single question counted below belongs
    // to the restore.
    keys.clearRequests();
    EXPECT_EQ(open()->getResizePadPanel(), nullptr);
    const std::vector<apptest::PlatformRequest> asked = keys.replies(TZUtils::kActionMessageYesNo);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tag, ColoringScene::kSaveQuestionTag);
    EXPECT_EQ(asked[0].parameter,
              "Save|It was not saved at the last time. Do you want to save it now?");
}

TEST_F(StartUp, ANewGalleryPaintingOfTheSkinOrHomeBackgroundSizeBecomesThatPicture) {
    // A collaborative painting opens on its shared base, whose size is the canvas's.
    struct Case {
        // Both sides must match exactly: 432 by 432 is taken as the skin and 1258 by 2048 as the
        // home background, while 432 by 430 and 1258 by 2000 share the width alone and are left as
        // they are.
        int width, height;
        int serverId;
        bool skin, homeBg;
    } const cases[] = {
        {432, 432, 77, true, false},
        {1258, 2048, 77, false, true},
        {432, 430, 77, false, false},
        {1258, 2000, 77, false, false},
        // The picture that already is the skin is not taken again.
        {432, 432, Common::getSkinToolsServerPicIdInt(), false, false},
    };
    const int number = 150000;
    const std::string base = Common::getImportFileName(number);
    std::filesystem::create_directories(std::filesystem::path(base).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        eng::Image* image = new eng::Image();
        ASSERT_TRUE(image->initWithSize(c.width, c.height));
        ASSERT_TRUE(image->saveToFile(base));
        image->release();
        // The skin file and the skin number are results of the pass before. Without clearing both,
        // a row that expects no skin would find the one taken by the first row.
        std::filesystem::remove(Common::getSkinForToolsUsedCustomizeFileName());
        // A new picture each time: the last case's first save is gone.
        std::filesystem::remove_all(m_dir.file("saved"));
        Common::setSkinForToolsUsedArchiveNo(0);
        AppCallLog::clear();
        ColoringScene::s_coloringNo = number;
        store()->setIntegerForKey("serverImageId150000", c.serverId);
        ColoringScene* scene = open();
        // Stops the test if the base picture did not set the canvas size, since the checks on the
        // skin and the background would then say nothing about this row.
        ASSERT_EQ(scene->canvasSize.width, c.width);
        ASSERT_EQ(scene->canvasSize.height, c.height);
        EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo() == number, c.skin);
        EXPECT_EQ(std::filesystem::exists(Common::getSkinForToolsUsedCustomizeFileName()), c.skin);
        EXPECT_EQ(calls({"useImportImageAsHomeBg"}).size(), c.homeBg ? 1u : 0u);
    }
}

TEST_F(StartUp, TheAvatarFrameTipInRowZero) {
    ColoringScene::s_coloringNo = 150000;
    store()->setBoolForKey("isAvatarFrame150000", true);
    ColoringScene* scene = open();
    // A tip's tag is the base plus its row, so the base itself is row 0.
    EXPECT_NE(scene->getChildByTag(ColoringScene::kTipTagBase), nullptr);
}

TEST_F(StartUp, TheMenuButtonAndTheHiddenBackItem) {
    ColoringScene* scene = open();
    ASSERT_NE(scene->menuButton, nullptr);
    EXPECT_EQ(scene->menuButton->getParent(), scene->uiLayer);
    EXPECT_EQ(scene->menuButton->getZOrder(), 999);
    EXPECT_EQ(scene->menuButton->getPosition(), (eng::Point{768 - 50, 1024 - 70}));
    EXPECT_EQ(scene->menuButton->touchPriority, ColoringScene::kMenuButtonPriority);
    EXPECT_TRUE(scene->menuButton->swallowTouches);
    ASSERT_NE(scene->backToolbar, nullptr);
    EXPECT_FALSE(scene->backToolbar->isVisible());
    eng::Node* back = scene->backToolbar->getItemByTag(RQToolbar::kBackItemTag);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isVisible());

    writeReplayHead(m_dir.file("own.data"), 216);
    ColoringScene::s_isReplaying = true;
    scene = open();
    ASSERT_NE(scene->menuButton, nullptr);
    // While replaying, the button still exists but stands at 1768, a thousand points beyond the
    // right edge of the 768 wide screen. Code that uses menuButton need not expect null there,
    // unlike backToolbar.
    EXPECT_EQ(scene->menuButton->getPositionX(), 768 + 1000);
    EXPECT_EQ(scene->backToolbar, nullptr);
}

TEST_F(StartUp, TheBackKeyOpensTheMainMenu) {
    Loading::gotoScene(3);
    // The key waits for the interface, which is ready once the toolbar has come up.
    stepSeconds(3.0);
    director()->getKeypadDispatcher()->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    stepSeconds(1.0);
    // gotoScene hands back no scene, so the running one is fetched from the director, and the
    // colouring scene is its first child.
    eng::Scene* running = director()->getRunningScene();
    ASSERT_NE(running, nullptr);
    auto* scene = dynamic_cast<ColoringScene*>(running->getChildren()->objectAtIndex(0));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getMenuDialog(), nullptr);
    EXPECT_TRUE(scene->getMenuDialog()->isVisible());
}

TEST_F(StartUp, TheBannerMovesTheInterfaceDownOnceAndBackWhenItGoes) {
    keys.setAnswer(TZUtils::kActionAdsReallyVisible, "Y");
    keys.setAnswer(TZUtils::kActionAdsSize, "{768,100}");
    ColoringScene* scene = open();
    hideCanvas(scene);
    const float base = scene->uiLayerBaseY;
    const float banner = Common::getAdsSize().height;
    // With a height of zero the position checks would hold even if the interface had never moved.
    ASSERT_GT(banner, 0);
    EXPECT_EQ(scene->uiLayer->getPositionY(), base - banner);
    // Long enough for the banner to be looked at again while it stays visible. A height of 100
    // must still give base - 100 and not base - 200, so the shift may not be added on each look.
    stepSeconds(2.1);
    EXPECT_EQ(scene->uiLayer->getPositionY(), base - banner);
    keys.setAnswer(TZUtils::kActionAdsReallyVisible, "N");
    stepSeconds(1.1);
    EXPECT_EQ(scene->uiLayer->getPositionY(), base);
}

} // namespace

namespace {

class ReplayStart : public StartUp {
protected:
    // The scene opened to play `file` (empty: the picture's own replay), its interface ready.
    ColoringScene* play(const std::string& file) {
        // Both statics are set anew for each scene, because opening uses them up.
        ColoringScene::s_isReplaying = true;
        ColoringScene::s_replayingDataFile = file;
        ColoringScene* scene = open();
        hideCanvas(scene);
        EXPECT_FALSE(scene->uiReady);
        // The interface becomes ready within this half second, and the tests go on counting from
        // its end.
        stepSeconds(0.5);
        EXPECT_TRUE(scene->uiReady);
        return scene;
    }
    static eng::LabelTTF* titleOf(ColoringScene* scene) {
        return scene->replayCanvasSizeButton ? scene->replayCanvasSizeButton->getTitleControl()
                                             : nullptr;
    }
};

TEST_F(ReplayStart, OwnReplayStartsOneSecondAfterTheInterfaceAtItsScale) {
    writeReplayHead(savedReplay(), 216, false);
    ColoringScene* scene = play("");
    EXPECT_EQ(scene->replayScale, 1);
    EXPECT_FLOAT_EQ(scene->replaySpeed, 0.025f);
    // "replayHand" is off by default; the toolbar slides in, enabled.
    EXPECT_EQ(scene->replayHand, nullptr);
    ASSERT_NE(scene->replayToolbar, nullptr);
    EXPECT_TRUE(scene->replayToolbar->isVisible());
    EXPECT_TRUE(scene->isReplayingToolbarEnabled());
    ASSERT_NE(titleOf(scene), nullptr);
    EXPECT_EQ(titleOf(scene)->getString(), "768x1024 (100%)");
    EXPECT_EQ(titleOf(scene)->getColor(), (eng::Color3B{166, 166, 166}));
    EXPECT_FALSE(scene->replayRunning);
    // The two steps enclose the one second delay: nothing runs after 0.98 seconds, and the replay
    // is running after 1.02. Together with the half second in play() that is about 1.5 seconds
    // from opening.
    stepSeconds(0.98);
    EXPECT_FALSE(scene->replayRunning);
    stepSeconds(0.04);
    EXPECT_TRUE(scene->replayRunning);
}

TEST_F(ReplayStart, ADownloadedHdReplayOnANormalCanvasNamesItsAuthorAndOffersItsSizes) {
    writeReplayHead(m_dir.file("download.data"), 216, true);
    ColoringScene::s_replayingUserName = "Mia";
    ColoringScene* scene = play(m_dir.file("download.data"));
    EXPECT_FALSE(s_isRetinaCanvas);
    EXPECT_EQ(scene->replayScale, 0.5f);
    ASSERT_NE(titleOf(scene), nullptr);
    EXPECT_EQ(titleOf(scene)->getString(), "768x1024 (50%)");
    EXPECT_EQ(titleOf(scene)->getColor(), eng::kBlack3B);

    eng::LabelTTF* author = nullptr;
    // The author's label is looked up by its text among the children of the colouring layer.
    for (eng::Object* child : scene->coloringLayer->getChildren()->items()) {
        auto* label = dynamic_cast<eng::LabelTTF*>(child);
        if (label && label->getString() == "Mia") {
            author = label;
        }
    }
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(author->getZOrder(), 998);
    // 153 is 60 percent of 255.
    EXPECT_EQ(author->getOpacity(), 153);
    EXPECT_FLOAT_EQ(author->getFontSize(), scene->canvasScale * 45);

    keys.clearRequests();
    // Calls the click handler directly, with no touch sent through the dispatcher, so this checks
    // the menu it asks for and not whether the button can be reached.
    scene->replayCanvasSizeButton->getOnClick()(scene->replayCanvasSizeButton, nullptr);
    const std::vector<apptest::PlatformRequest> menus =
        keys.replies(TZUtils::kActionMessageButtonItems);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].tag, ColoringScene::kCanvasSizeMenuTag);
    // The title comes first and the choices follow, divided by bars. The tick stands at 50%, in
    // step with the replayScale of 0.5 above.
    EXPECT_EQ(menus[0].parameter, "Canvas size|50% (✓)|100%");
}

} // namespace
