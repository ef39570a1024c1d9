// The main menu: opening by the menu button and the back key with their guard, the temporary
// save and the items' states, the items by touches on the panel, their questions and the
// information message; the answers arrive through the bridge as the Java side sends them.

#include "coloring/coloring_filter.h"
#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "coloring/saving/saved_picture_files.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "paint/tz_graphics.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/input/keypad_dispatcher.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;
using coloringtest::ColoringSceneGLTest;
using coloringtest::kSaveCommitted;

// Drives the main menu through real taps, keypad messages and queued dialog answers, then checks
// what reached the recorded platform requests, the call log, the saved files and the scene's own
// state. A test normally opens a scene, opens the menu and waits for its temporary save, because
// the items ignore touches until that save has run. The logs and requests gather from the scene's
// opening onwards, so tests clear them just before the click whose effects they count. Item clicks
// need more than a second between them, since a guard drops a second click that comes sooner. The
// picture number is a static that must be set before the scene opens and that also names the saved
// files.
class MainMenu : public ColoringSceneGLTest {
protected:
    // Checks readiness with EXPECT because a gtest ASSERT returns without a value and so cannot
    // stand in a function that returns the scene. Readiness matters here: the menu button does
    // nothing while uiReady is false.
    ColoringScene* openReady() {
        ColoringScene* scene = open();
        EXPECT_TRUE(scene->uiReady);
        return scene;
    }

    // Converts the middle of the node's own box to world space, so the tap follows the node
    // wherever its parents or a slide have moved it. The toolbar test relies on this when the menu
    // button is away from its usual place.
    static eng::Point worldCentre(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }

    // Does not check that a menu opened, since several tests use it to show that the click is
    // refused. The frame after the tap gives the scene a step to act on it.
    void clickMenuButton(ColoringScene* scene) {
        const eng::Point at = worldCentre(scene->menuButton);
        tap(at.x, at.y);
        stepFrame();
    }

    // The menu's panel once open, its items the menu's sub-sprites.
    static TZLayerPList* menuOf(ColoringScene* scene) {
        // Null stands both for no dialog and for a dialog whose content is not a plist layer, so
        // callers have one check to make.
        RQModalDialog* dialog = scene->getMenuDialog();
        return dialog ? dynamic_cast<TZLayerPList*>(dialog->getContentNode()) : nullptr;
    }
    // Gives null for a closed menu as well as for an item the menu does not hold. A test that
    // needs an item after closing the menu must fetch it beforehand.
    static TZSprite* itemOf(ColoringScene* scene, const char* name) {
        TZLayerPList* menu = menuOf(scene);
        return menu ? menu->getSubSpriteByKey(name) : nullptr;
    }
    // Opens the menu and lets its temporary save run.
    void openMenu(ColoringScene* scene) {
        // The assertion below leaves just this helper, not the calling test. The wait then carries
        // the clock past the tenth of a second after which the save runs and enables the items.
        clickMenuButton(scene);
        ASSERT_NE(menuOf(scene), nullptr);
        stepSeconds(0.15);
    }
    void clickItem(ColoringScene* scene, const char* name) {
        // Looks the item up by name at each click and taps its centre, so the touch goes through
        // the normal touch handling. A disabled item is tapped too, which is how tests show that
        // it stays silent.
        TZSprite* item = itemOf(scene, name);
        ASSERT_NE(item, nullptr) << name;
        const eng::Point at = worldCentre(item);
        tap(at.x, at.y);
        stepFrame();
    }
    // Needs the scene's dialog, that dialog's visibility and the dialog class's own report that
    // something is showing. Without a dialog the first test ends the expression before the pointer
    // is used.
    static bool menuShowing(ColoringScene* scene) {
        RQModalDialog* dialog = scene->getMenuDialog();
        return dialog && dialog->isVisible() && RQModalDialog::hasDialogShowing();
    }

    // The texts of the requests of one code, in order.
    std::vector<std::string> texts(RequestKind kind, int code) const {
        // Keeps the order and the duplicates, so comparing the result with a literal vector checks
        // the number of requests, their order and their texts at once. No request gives an empty
        // vector.
        std::vector<std::string> found;
        for (const PlatformRequest& request : keys.of(kind, code)) {
            found.push_back(request.parameter);
        }
        return found;
    }
    std::vector<std::string> messages() const {
        return texts(RequestKind::Reply, TZUtils::kActionMessage);
    }

    // Counts the entries with this name logged since the log was last cleared.
    static size_t count(const char* call) { return calls({call}).size(); }

    // Uses the picture number at the time of the call. The prefix "temp_" names the menu's
    // temporary save, an empty prefix the picture's kept files.
    std::string savedFile(const char* prefix, const char* suffix) const {
        return SavedPictureFiles::savedPath(prefix, ColoringScene::s_coloringNo, suffix);
    }
};

TEST_F(MainMenu, TheMenuOfEachPictureKindWithItsVariantsAndLayout) {
    // Each kind is checked for the item it must have and for the one that belongs to the other
    // kind, so showing both items would fail as well.
    struct Case {
        int number;
        const char* inKind;
        const char* notInKind;
    } cases[] = {{1, "inspired", "coloring"}, {100000, "coloring", "inspired"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Must be set before the scene is opened, as the picture's kind decides which items the
        // menu gets.
        ColoringScene::s_coloringNo = c.number;
        ColoringScene* scene = openReady();
        clickMenuButton(scene);
        RQModalDialog* dialog = scene->getMenuDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getParent(), scene->uiRenderLayer);
        EXPECT_EQ(dialog->getZOrder(), ColoringScene::kMenuDialogZ);
        EXPECT_FLOAT_EQ(dialog->getMaskShowTime(), 0.07f);
        TZLayerPList* menu = menuOf(scene);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getPosition(), (eng::Point{384, 512}));
        EXPECT_NE(menu->getSubSpriteByKey(c.inKind), nullptr);
        EXPECT_EQ(menu->getSubSpriteByKey(c.notInKind), nullptr);
        EXPECT_EQ(itemOf(scene, "replay")->getSpriteFileName(),
                  "imgs/coloring/menu/replay_android.png");
        // Rotation is off by default.
        EXPECT_EQ(itemOf(scene, "rotate")->getSpriteFileName(),
                  "imgs/coloring/menu/rotate_lock.png");
        TZSprite* share = itemOf(scene, "share");
        EXPECT_EQ(share->touchPriority, ColoringScene::kMenuItemPriority);
        EXPECT_TRUE(share->swallowTouches);
        EXPECT_FALSE(share->pressedByColor);
        EXPECT_EQ(share->pressedOpacity, 50);
        const eng::Size size = share->getContentSize();
        // The touch area is twice the item's height, with half a height added below and above. An
        // item 40 high takes touches from -20 to 60 in its own coordinates, while its width stays
        // as it is.
        EXPECT_EQ(share->getCustomizeTouchRect(),
                  (eng::Rect{0, -size.height / 2, size.width, size.height * 2}));
        // Lets this menu's save run and more than a second pass before the next picture's scene is
        // opened.
        stepSeconds(1.2);
    }
}

TEST_F(MainMenu, TheTemporarySaveRunsATenthOfASecondAfterOpeningThenTheItemsTakeClicks) {
    ColoringScene* scene = openReady();
    // Clearing after the scene is ready leaves just what opening the menu causes.
    AppCallLog::clear();
    keys.clearRequests();
    clickMenuButton(scene);
    TZLayerPList* menu = menuOf(scene);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    // The panel itself is enabled from the start while its items are not: that is the state
    // between opening and the save.
    EXPECT_FALSE(itemOf(scene, "share")->isEnabled());
    stepSeconds(0.05);
    EXPECT_TRUE(calls({kSaveCommitted}).empty());
    EXPECT_TRUE(keys.fires(TZUtils::kActionShowWaiting).empty());
    // A click before the save reaches nothing.
    clickItem(scene, "share");
    EXPECT_EQ(count("share"), 0u);

    // Together with the 0.05 s above this makes 0.12 s plus the click's frames, just past the
    // tenth of a second, so the save must have happened by now and exactly once.
    stepSeconds(0.07);
    EXPECT_EQ(calls({kSaveCommitted}).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(savedFile("temp_", ".plist")));
    EXPECT_EQ(texts(RequestKind::Fire, TZUtils::kActionShowWaiting),
              (std::vector<std::string>{"|Saving...|0.5"}));
    EXPECT_EQ(keys.fires(TZUtils::kActionHideWaiting).size(), 1u);
    EXPECT_TRUE(itemOf(scene, "share")->isEnabled());
    // The picture has its replay: the item stays usable.
    EXPECT_TRUE(itemOf(scene, "replay")->isEnabled());
    EXPECT_EQ(itemOf(scene, "replay")->getOpacity(), 255);
    // The tip comes a little after the save: it is still empty here and present after another 0.1
    // s.
    EXPECT_EQ(tipText(scene, 0), "");
    stepSeconds(0.1);
    EXPECT_EQ(tipText(scene, 0), "Temporarily Saved");
    EXPECT_EQ(scene->getChildByTag(ColoringScene::kTipTagBase)->getZOrder(), 99);

    // The earlier tap on the disabled item must not have started the item guard, or this click
    // soon after it would be dropped.
    clickItem(scene, "share");
    EXPECT_EQ(count("share"), 1u);
    EXPECT_EQ(texts(RequestKind::Fire, TZUtils::kActionAnalyticsEvent),
              (std::vector<std::string>{"ShareClick,Img"}));
}

TEST_F(MainMenu, AMenuClosedBeforeItsSaveKeepsItsItemsDisabled) {
    ColoringScene* scene = openReady();
    AppCallLog::clear();
    clickMenuButton(scene);
    // Fetched while the menu is open, because the lookup goes through the open dialog.
    TZSprite* share = itemOf(scene, "share");
    ASSERT_NE(share, nullptr);
    // A tap outside the panel closes it.
    tap(20, 20);
    stepSeconds(0.15);
    EXPECT_FALSE(menuShowing(scene));
    // Closing the menu does not cancel the save, which still runs once. What is left out is the
    // step that enables the items.
    EXPECT_EQ(calls({kSaveCommitted}).size(), 1u);
    EXPECT_FALSE(share->isEnabled());
}

TEST_F(MainMenu, WithoutReplayFilesTheReplayItemIsDisabledAtHalfOpacity) {
    ColoringScene* scene = openReady();
    // Nothing recorded since the last save and no replay file on disk: the temporary save
    // writes none.
    scene->clearRecordReplayCmd();
    std::filesystem::remove(savedFile("", "_replay.data"));
    std::filesystem::remove(savedFile("temp_", "_replay.data"));
    openMenu(scene);
    EXPECT_FALSE(std::filesystem::exists(savedFile("temp_", "_replay.data")));
    TZSprite* replay = itemOf(scene, "replay");
    EXPECT_FALSE(replay->isEnabled());
    EXPECT_EQ(replay->getOpacity(), ColoringScene::kMenuItemDisabledOpacity);
    EXPECT_TRUE(itemOf(scene, "share")->isEnabled());
    // Set to a known value so that 0 after the click shows that no scene change was requested.
    Loading::s_nextSceneNo = 0;
    clickItem(scene, "replay");
    EXPECT_FALSE(ColoringScene::s_isReplaying);
    EXPECT_EQ(Loading::s_nextSceneNo, 0);
}

TEST_F(MainMenu, TwoItemClicksWithinOneSecondActOnce) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    AppCallLog::clear();
    clickItem(scene, "share");
    // Times from the first click: the second comes at about 0.5 s and is dropped, the third at
    // about 1.1 s and acts. The third is just 0.6 s after the second, so a dropped click does not
    // start the guard again.
    stepSeconds(0.5);
    clickItem(scene, "share");
    EXPECT_EQ(count("share"), 1u);
    stepSeconds(0.6);
    clickItem(scene, "share");
    EXPECT_EQ(count("share"), 2u);
}

TEST_F(MainMenu, TheMenuButtonAndTheBackKeyShareTheirOwnGuard) {
    ColoringScene* scene = openReady();
    eng::KeypadDispatcher* keypad = director()->getKeypadDispatcher();
    // Not before the interface is ready, and such a click uses up no guard.
    scene->uiReady = false;
    // The click that follows directly after uiReady is set again must open the menu, which it
    // could not do if this one had started the guard.
    clickMenuButton(scene);
    EXPECT_EQ(scene->getMenuDialog(), nullptr);
    scene->uiReady = true;
    clickMenuButton(scene);
    EXPECT_TRUE(menuShowing(scene));
    // The items have a guard of their own.
    stepSeconds(0.15);
    AppCallLog::clear();
    // This comes about 0.15 s after the menu button, so a guard shared with the button would drop
    // it.
    clickItem(scene, "share");
    EXPECT_EQ(count("share"), 1u);
    // The back key closes the open menu (the dialog takes it, not the guard).
    stepSeconds(0.1);
    keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    // The waits since the menu button add up to 0.15 + 0.1 + 0.5 = 0.75 s plus some frames, still
    // inside its one second. The next 0.3 s carries the clock past it.
    stepSeconds(0.5);
    EXPECT_FALSE(menuShowing(scene));
    // 0.8 s after the menu button: the back key is refused, later it opens the menu.
    keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    stepFrame();
    EXPECT_EQ(scene->getMenuDialog(), nullptr);
    stepSeconds(0.3);
    keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    stepFrame();
    EXPECT_TRUE(menuShowing(scene));
    // Just 0.3 s after the back key opened the menu the same key closes it, as closing does not
    // ask the guard. With the 0.5 s below, the menu button is then tried 0.8 s after that opening.
    stepSeconds(0.3);
    keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    stepSeconds(0.5);
    EXPECT_FALSE(menuShowing(scene));
    // And 0.8 s after the back key the menu button is refused.
    clickMenuButton(scene);
    EXPECT_EQ(scene->getMenuDialog(), nullptr);
}

TEST_F(MainMenu, WithTheBottomToolbarSlidOutTheMenuButtonBringsItBack) {
    ColoringScene* scene = openReady();
    scene->showOrHideBottomToolbar(false, true);
    stepSeconds(1);
    // Makes sure the slide really moved the button. Otherwise the click would test the ordinary
    // opening of the menu.
    ASSERT_NE(scene->menuButton->getPosition(), scene->menuButtonPosition);
    clickMenuButton(scene);
    EXPECT_TRUE(scene->bottomToolbarShown);
    EXPECT_EQ(scene->getMenuDialog(), nullptr);
    // The shown flag is already set right after the click, but the button needs time to slide home
    // before its position can be compared.
    stepSeconds(1);
    EXPECT_EQ(scene->menuButton->getPosition(), scene->menuButtonPosition);
}

TEST_F(MainMenu, ExitWithoutSavingAsksKeepingTheMenuAndNoDoesNothing) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    // Leaves out the requests made by opening the menu and by its save, so the question is counted
    // alone.
    keys.clearRequests();
    clickItem(scene, "exitwithoutsaving");
    const std::vector<PlatformRequest> asked = keys.replies(TZUtils::kActionMessageYesNo);
    ASSERT_EQ(asked.size(), 1u);
    // The tag links the question to its answer: the replies queued below carry the same number.
    EXPECT_EQ(asked[0].tag, 3103);
    EXPECT_EQ(asked[0].parameter,
              "Exit without Saving|Are you sure you want to exit without saving?");
    stepSeconds(0.5);
    EXPECT_TRUE(menuShowing(scene));

    apptest::ScriptedPlatformHost::queueReply(3103, "N", TZUtils::kActionMessageYesNo);
    stepSeconds(0.5);
    EXPECT_TRUE(menuShowing(scene));
    EXPECT_EQ(Loading::s_nextSceneNo, 0);
    EXPECT_TRUE(std::filesystem::exists(savedFile("temp_", ".plist")));

    // The same tag is answered a second time without another click, so a "No" leaves the
    // question's receiver in place. "Yes" removes the temporary save, keeps the picture's own list
    // and asks for scene 2.
    apptest::ScriptedPlatformHost::queueReply(3103, "Y", TZUtils::kActionMessageYesNo);
    stepFrame();
    EXPECT_EQ(Loading::s_nextSceneNo, 2);
    EXPECT_FALSE(std::filesystem::exists(savedFile("temp_", ".plist")));
    EXPECT_TRUE(std::filesystem::exists(savedFile("", ".plist")));
}

TEST_F(MainMenu, ClearAsksAndClosesTheMenu) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    keys.clearRequests();
    clickItem(scene, "clear");
    EXPECT_EQ(texts(RequestKind::Reply, TZUtils::kActionMessageYesNo),
              (std::vector<std::string>{
                  "Clear|Are you sure you want to clear the canvas? all changes will be lost."}));
    // The menu has closed by itself before the answer is sent, so the answer must work without an
    // open menu.
    stepSeconds(0.6);
    EXPECT_FALSE(menuShowing(scene));
    AppCallLog::clear();
    // An empty node under the curve toolbar's tag serves as a marker: it disappears if the
    // clearing ran to its end.
    scene->uiRenderLayer->addChild(eng::Node::create(), 0, ColoringScene::kCurveToolbarTag);
    apptest::ScriptedPlatformHost::queueReply(121, "Y", TZUtils::kActionMessageYesNo);
    stepFrame();
    // clearAll ends by hiding the shape toolbars.
    EXPECT_EQ(scene->uiRenderLayer->getChildByTag(ColoringScene::kCurveToolbarTag), nullptr);
}

TEST_F(MainMenu, TheFileTypeListAndItsAnswers) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    keys.clearRequests();
    std::vector<int> saved;
    // Replaces the real saving with a recorder, so the test sees which types get through without
    // writing to an album.
    ColoringMenuSeams::cameraAndSaveToAlbum.install(
        [&](ColoringScene&, int type) { saved.push_back(type); });
    clickItem(scene, "camera");
    const std::vector<PlatformRequest> asked = keys.replies(TZUtils::kActionMessageButtonItems);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tag, ColoringScene::kFileTypeListTag);
    EXPECT_EQ(asked[0].parameter, "File Type|JPG|PNG|PNG-Transparent");
    // Valid answers are 1 to 3. "0" and "4" lie outside the range, "" and "1x" are not whole
    // numbers, and none of them may save. The valid "2" at the end shows that the bad answers
    // before it did not stop the receiver.
    for (const char* reply : {"3", "0", "4", "", "1x", "2"}) {
        apptest::ScriptedPlatformHost::queueReply(ColoringScene::kFileTypeListTag, reply,
                                                  TZUtils::kActionMessageButtonItems);
        stepFrame();
    }
    EXPECT_EQ(saved, (std::vector<int>{3, 2}));
    // One event for each accepted answer: the click on the item and the refused answers send none.
    EXPECT_EQ(texts(RequestKind::Fire, TZUtils::kActionAnalyticsEvent),
              (std::vector<std::string>{"SaveToAlbum,Img", "SaveToAlbum,Img"}));
}

TEST_F(MainMenu, SaveAndExitLeavesOnlyAfterASuccessfulSave) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    // Opening the menu has already saved once, so the log is cleared to count the save made by the
    // item itself.
    AppCallLog::clear();
    clickItem(scene, "saveandexit");
    EXPECT_EQ(calls({kSaveCommitted}).size(), 1u);
    EXPECT_EQ(Loading::s_nextSceneNo, 2);
}

TEST_F(MainMenu, ReplaySavesThenReopensTheSceneAsItsReplay) {
    // Values left from some other replay. They are not empty so that the checks below can prove
    // that the item resets them.
    ColoringScene::s_replayingDataFile = "other.data";
    ColoringScene::s_replayingUserName = "Mia";
    ColoringScene* scene = openReady();
    openMenu(scene);
    AppCallLog::clear();
    clickItem(scene, "replay");
    EXPECT_EQ(calls({kSaveCommitted}).size(), 1u);
    EXPECT_TRUE(ColoringScene::s_isReplaying);
    EXPECT_EQ(ColoringScene::s_replayingDataFile, "");
    EXPECT_EQ(ColoringScene::s_replayingUserName, "");
    EXPECT_EQ(Loading::s_nextSceneNo, 3);
}

TEST_F(MainMenu, RotateFlipsThePermissionStoresItAndSwapsTheImage) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    // Held across both clicks, as the item keeps its sprite and changes just the image on it.
    TZSprite* rotate = itemOf(scene, "rotate");
    clickItem(scene, "rotate");
    EXPECT_TRUE(scene->coloringLayer->rotateAble);
    EXPECT_EQ(rotate->getSpriteFileName(), "imgs/coloring/menu/rotate.png");
    EXPECT_EQ(tipText(scene, 0), "Can rotate the canvas");
    EXPECT_EQ(scene->getChildByTag(ColoringScene::kTipTagBase)->getZOrder(), 1000);
    // Reloads the settings so that the check reads what was stored, not a value still held in
    // memory. The defaults here and below are the opposite of the expected value, so a missing key
    // fails the test.
    eng::UserDefault::getInstance()->reload();
    EXPECT_TRUE(store()->getBoolForKey("canRotate", false));

    // Turns the canvas so that locking the rotation has something to undo.
    scene->coloringLayer->setRotation(30);
    stepSeconds(1.1);
    clickItem(scene, "rotate");
    EXPECT_FALSE(scene->coloringLayer->rotateAble);
    EXPECT_EQ(rotate->getSpriteFileName(), "imgs/coloring/menu/rotate_lock.png");
    EXPECT_EQ(tipText(scene, 0), "Can't rotate the canvas");
    // Gives the canvas time to turn back from 30 degrees to 0.
    stepSeconds(0.6);
    // Back to the fitting zoom, its base rotation 0.
    EXPECT_FLOAT_EQ(scene->coloringLayer->getRotation(), 0);
    eng::UserDefault::getInstance()->reload();
    EXPECT_FALSE(store()->getBoolForKey("canRotate", true));
}

TEST_F(MainMenu, ItemsThatCloseTheMenuAndCallTheirConcern) {
    using Opened = bool (*)(ColoringScene*);
    // A case fills either call or opened and leaves the other null, and the loop picks its check
    // by that. The closes field tells whether the menu must be gone afterwards.
    struct Case {
        const char* item;
        // The concern's seam the item calls, or the dialog it opens.
        const char* call;
        Opened opened;
        bool closes;
    } cases[] = {
        {"gallery", "beginPublish", nullptr, false},
        {"resize", nullptr, [](ColoringScene* s) { return s->getResizePadPanel() != nullptr; },
         true},
        {"refphoto", nullptr, [](ColoringScene* s) { return s->getRefPhotoDialog() != nullptr; },
         true},
        {"itext", "text filter", nullptr, true},
        {"help", "getColoringHelpUrl", nullptr, false},
    };
    // The text tool asks the filter factory for the text filter.
    ColoringFilter::setFactory([](uint8_t number, TZCanvas*) -> ColoringFilter* {
        if (number == ColoringScene::kTextFilterNo) {
            AppCallLog::note("text filter");
        }
        return nullptr;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ColoringScene* scene = openReady();
        openMenu(scene);
        AppCallLog::clear();
        clickItem(scene, c.item);
        if (c.call) {
            EXPECT_EQ(count(c.call), 1u);
        } else {
            EXPECT_TRUE(c.opened(scene));
        }
        // The 0.6 s lets a closing menu finish before it is looked at. With the 0.5 s below, more
        // than a second passes before the next case clicks an item.
        stepSeconds(0.6);
        EXPECT_EQ(menuShowing(scene), !c.closes);
        stepSeconds(0.5);
    }
    // The factory is set on the class, not on a scene, so it would otherwise stay in force for
    // later tests.
    ColoringFilter::setFactory(nullptr);
}

TEST_F(MainMenu, HelpOpensItsPageInTheWebViewWhenThereIsOne) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    clickItem(scene, "help");
    // Without an address for the help page no web view may open. The item can be clicked again
    // afterwards because the menu stays open.
    EXPECT_TRUE(keys.fires(TZUtils::kActionInnerWebView).empty());
    ColoringMenuSeams::getColoringHelpUrl.install([] { return std::string("http://h/help"); });
    stepSeconds(1.1);
    clickItem(scene, "help");
    EXPECT_EQ(texts(RequestKind::Fire, TZUtils::kActionInnerWebView),
              (std::vector<std::string>{"http://h/help|0|0"}));
}

TEST_F(MainMenu, InspiredAsksForTheTermsThenOpensTheGalleryOfThisLineArt) {
    std::vector<int> lines;
    // Records the line art number it is asked for, so the test can tell both whether and for which
    // picture the address was requested.
    ColoringMenuSeams::getGalleryUrl.install([&](int line) {
        lines.push_back(line);
        return std::string("http://g/gallery?lineNo=") + std::to_string(line);
    });
    ColoringScene* scene = openReady();
    openMenu(scene);
    keys.clearRequests();
    clickItem(scene, "inspired");
    // The terms come first; nothing opens before they are accepted.
    EXPECT_FALSE(keys.replies(TZUtils::kActionMessage3Buttons).empty());
    EXPECT_TRUE(lines.empty());
    apptest::ScriptedPlatformHost::queueReply(1870, "1", TZUtils::kActionMessage3Buttons);
    // The page opens after a delay, not in the frame that brings the answer.
    stepSeconds(0.7);
    EXPECT_EQ(lines, (std::vector<int>{1}));
    EXPECT_EQ(texts(RequestKind::Fire, TZUtils::kActionInnerWebView),
              (std::vector<std::string>{"http://g/gallery?lineNo=1|0|0"}));
    const std::vector<PlatformRequest> registered =
        keys.replies(ColoringScene::kGalleryWebViewAction);
    // A receiver is registered along with the page, so that what the page sends back can reach the
    // scene.
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].tag, ColoringScene::kGalleryWebViewTag);
    stepSeconds(0.5);
    EXPECT_FALSE(menuShowing(scene));

    // The gallery page asks to replay one of its pictures.
    ColoringMenuSeams::parseGalleryOrLibraryWebViwCallback.install(
        [](int tag, const std::string& reply) {
            return tag == 1002 && reply == "replay,123,hd" ? 1 : 99;
        });
    apptest::ScriptedPlatformHost::queueReply(1002, "webClosed", 1002);
    stepFrame();
    EXPECT_FALSE(scene->leavingFromWebView);
    apptest::ScriptedPlatformHost::queueReply(1002, "replay,123,hd", 1002);
    stepFrame();
    EXPECT_TRUE(scene->leavingFromWebView);
}

TEST_F(MainMenu, TermsAcceptedAfterTheSceneHasGoneOpenNothing) {
    int asked = 0;
    ColoringMenuSeams::getGalleryUrl.install([&](int) {
        ++asked;
        return std::string("http://g/p");
    });
    ColoringScene* scene = openReady();
    openMenu(scene);
    clickItem(scene, "inspired");
    director()->replaceScene(eng::Scene::create());
    // Two frames let the old scene go before the answer comes.
    stepFrames(2);
    apptest::ScriptedPlatformHost::queueReply(1870, "1", TZUtils::kActionMessage3Buttons);
    // As long as the wait in the accepted case above, so a page opened late would be noticed here
    // too.
    stepSeconds(0.7);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(keys.fires(TZUtils::kActionInnerWebView).empty());
}

TEST_F(MainMenu, InspiredWithTheTermsAcceptedOpensAtOnceAndWithoutAServerNothing) {
    // Stored before the click, so the question about the terms is skipped.
    store()->setBoolForKey("agreeuts", true);
    ColoringScene* scene = openReady();
    openMenu(scene);
    clickItem(scene, "inspired");
    // No gallery server is configured: no page and no receiver for it.
    EXPECT_TRUE(keys.fires(TZUtils::kActionInnerWebView).empty());
    EXPECT_TRUE(keys.replies(ColoringScene::kGalleryWebViewAction).empty());
    // From here on there is an address, and a new scene repeats the same click. The stored consent
    // still holds, so again no question may appear.
    ColoringMenuSeams::getGalleryUrl.install([](int) { return std::string("http://g/p"); });
    stepSeconds(1.1);
    scene = openReady();
    openMenu(scene);
    clickItem(scene, "inspired");
    EXPECT_TRUE(keys.replies(TZUtils::kActionMessage3Buttons).empty());
    EXPECT_EQ(texts(RequestKind::Fire, TZUtils::kActionInnerWebView),
              (std::vector<std::string>{"http://g/p|0|0"}));
}

TEST_F(MainMenu, ColoringFromAPaintingNeedsEnoughStrokes) {
    ColoringScene::s_coloringNo = 100000;
    ColoringScene* scene = openReady();
    // The minimum arrives as text from the platform's values. With "3", two strokes are refused
    // and three are enough, so the limit itself counts as enough.
    keys.values["paintToColorMin"] = "3";
    scene->paintTimes = 2;
    openMenu(scene);
    AppCallLog::clear();
    clickItem(scene, "coloring");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Info|Please draw more and try again."}));
    EXPECT_EQ(count("paintingToColoringPage"), 0u);
    // A refusal leaves the menu open, so the item can be tried again. The 0.6 s and the 0.5 s
    // below add up to more than the guard's one second.
    stepSeconds(0.6);
    EXPECT_TRUE(menuShowing(scene));
    scene->paintTimes = 3;
    stepSeconds(0.5);
    clickItem(scene, "coloring");
    // The order matters here: the picture is saved first and then turned into a coloring page.
    EXPECT_EQ(calls({kSaveCommitted, "paintingToColoringPage"}),
              (std::vector<std::string>{kSaveCommitted, "paintingToColoringPage"}));
    stepSeconds(0.6);
    EXPECT_FALSE(menuShowing(scene));
}

TEST_F(MainMenu, TheInformationMessageCountsTheLineArtLayerForLineArtAndImportsOnly) {
    eng::Image* blank = TZGraphics::createNewImage(768, 1024, 0);
    // Both imports need an image file on disk before a scene can open them.
    for (int number : {200000, 200001}) {
        const std::string import = Common::getImportFileName(number);
        std::filesystem::create_directories(std::filesystem::path(import).parent_path());
        ASSERT_TRUE(blank->saveToFile(import));
    }
    // The test owns the image it created and gives up its reference once both files are written.
    blank->release();
    // Marks the second import as a photo to paint on. The isPhotoPaint check in the loop confirms
    // that the scene took it so.
    store()->setIntegerForKey("importType200001", 1);
    struct Case {
        int number;
        bool photoPaint;
        int layers;
        bool lineArtPlace;
    } cases[] = {
        {1, false, 2, true},
        {100000, false, 1, false},
        {200000, false, 2, true},
        {200001, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.photoPaint ? " photo-paint" : ""));
        // Removes what the previous case saved, so each picture starts without stored layers.
        std::filesystem::remove_all(m_dir.file("saved"));
        ColoringScene::s_coloringNo = c.number;
        ColoringScene* scene = openReady();
        ASSERT_EQ(scene->isPhotoPaint, c.photoPaint);
        // 3725 s is 3600 + 120 + 5, shown as "1h 2m 5s". The touches are the strokes and the fills
        // together, 3 + 4 = 7.
        scene->spentSeconds = 3725;
        scene->paintTimes = 3;
        scene->fillCount = 4;
        openMenu(scene);
        keys.clearRequests();
        clickItem(scene, "info");
        // The limit is the custom layers plus one, and one more where there is a line art layer.
        // If maxCustomLayers were 5, line art would show 7 and a painting 6.
        const int limit = scene->maxCustomLayers + 1 + (c.lineArtPlace ? 1 : 0);
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        const std::string text = shown[0];
        EXPECT_NE(text.find("\nCanvas size: " +
                            std::to_string(static_cast<int>(scene->canvasSize.width)) + " x " +
                            std::to_string(static_cast<int>(scene->canvasSize.height)) + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\nTotal layers: " + std::to_string(c.layers) + " / " +
                            std::to_string(limit) + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\nTotal time: 1h 2m 5s\nTotal touches: 7"), std::string::npos) << text;
        // Searching backwards from position 0 can match just at the start, so this tests the
        // beginning of the text.
        EXPECT_EQ(text.rfind("Info|Created on: ", 0), 0u) << text;
        stepSeconds(1.1);
    }
}

TEST_F(MainMenu, TheCreatedDateComesFromTheSavedListAndCannotAddDialogFields) {
    ColoringScene* scene = openReady();
    // Written after the scene has opened, so the date must be read from the file when the item is
    // clicked. The temporary save does not overwrite it, as that goes to the "temp_" files.
    hltest::writeFile(savedFile("", ".plist"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>created</key><string>2026-01-02 03:04:05|Y|{1}</string></dict>"
                      "</plist>\n");
    openMenu(scene);
    keys.clearRequests();
    clickItem(scene, "info");
    ASSERT_EQ(messages().size(), 1u);
    // The dialog's text uses "|" between its fields, so each one inside the date is shown as "¦".
    // "2026-01-02 03:04:05|Y|{1}" therefore stays one field and cannot add a button, and "{1}" is
    // passed on as it is.
    EXPECT_EQ(messages()[0].rfind("Info|Created on: 2026-01-02 03:04:05¦Y¦{1}\nCanvas size: "
                                  "768 x 1024\n",
                                  0),
              0u)
        << messages()[0];
    // Without the list the date is empty.
    std::filesystem::remove(savedFile("", ".plist"));
    stepSeconds(1.1);
    // Drops the first message so that the count of one below refers to the second click.
    keys.clearRequests();
    clickItem(scene, "info");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Info|Created on: \nCanvas size:", 0), 0u) << messages()[0];
}

TEST_F(MainMenu, AScreenshotOfTheOpenMenu) {
    ColoringScene* scene = openReady();
    openMenu(scene);
    // Lets the opening effects end before the frame is read.
    stepSeconds(1.0);
    const std::string path = saveArtefact(readFrame(), "menu");
    // The panel's white background at its centre line, between the items.
    const eng::Color4B edge = pixelAt({384 - 150, 512});
    EXPECT_GT(edge.r, 200) << path;
    // The mask darkens the canvas around the panel.
    const eng::Color4B outside = pixelAt({30, 512});
    EXPECT_LT(outside.r, 200);
}

} // namespace
