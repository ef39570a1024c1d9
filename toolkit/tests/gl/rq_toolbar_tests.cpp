// RQToolbar on the headless GL context: the music switch as a sprite item and as an engine
// menu item (mute flags and read-back image), the handlers, the back item with and without
// dialogs, and the item lookup.

#include "toolkit/bars/rq_toolbar.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "engine/input/keypad_dispatcher.h"
#include "engine/io/user_default.h"
#include "engine/render/menu.h"
#include "engine/render/menu_item.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;
using tktest::kYellow;

// Both handler forms write into one list of strings, so a test can check which form was called,
// for which tag, and how often, with a single comparison.
class ClickRecorder : public eng::Object {
public:
    void onMenu(eng::Object* sender) {
        events.push_back("menu:" + std::to_string(static_cast<eng::Node*>(sender)->getTag()));
    }
    // The suffix tells a null data pointer from a set one, as in "node:3102:null".
    void onNode(eng::Node* node, void* data) {
        events.push_back("node:" + std::to_string(node->getTag()) + (data ? ":data" : ":null"));
    }
    std::vector<std::string> events;
};

class ToolbarTest : public tktest::ToolkitGLTest {
protected:
    ToolbarTest() {
        // The writable path has to point into the test's own folder before the reload, so that the
        // stored mute flags come from there and not from an earlier test.
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
        eng::UserDefault::getInstance()->reload();
        TZUtils::resetSoundForTests();
        RQModalDialog::clearModalDialogArray();
        RQModalDialog::s_keyBackClickedTime = 0;
        TZBase::globalMovingTouchId = -1;
        // Each colour names one image in the read-back: green and red are the default on and off
        // looks, yellow and blue the replacements set through setMusicButtonFile.
        writeImage(RQToolbar::kMusicOnFile, kGreen, 40, 40);
        writeImage(RQToolbar::kMusicOffFile, kRed, 40, 40);
        writeImage("back.png", kBlue, 40, 40);
        writeImage("my_on.png", kYellow, 40, 40);
        writeImage("my_off.png", kBlue, 40, 40);
    }
    ~ToolbarTest() override {
        RQModalDialog::clearModalDialogArray();
        TZUtils::resetSoundForTests();
        eng::UserDefault::getInstance()->reload();
    }

    RQToolbar* nodeToolbar() {
        return RQToolbar::create(&m_recorder, tzhandler_selector(ClickRecorder::onNode));
    }

    // The music switch at (100, 100) as a toolkit sprite or as an engine menu item.
    static eng::Node* addMusicItem(RQToolbar* toolbar, bool sprite) {
        if (sprite) {
            // Both branches start from the on image whatever the mute state is; a toolbar that
            // enters the scene muted is expected to change it. The last two arguments are the
            // z-order and the touch priority.
            return toolbar->addSpriteMenuItem(RQToolbar::kMusicOnFile, 100, 100,
                                              RQToolbar::kMusicItemTag, 1, nullptr, nullptr, 0,
                                              -130);
        }
        return toolbar->addMenuItem(RQToolbar::kMusicOnFile, "", 100, 100, RQToolbar::kMusicItemTag,
                                    1, "", 0);
    }

    // The flags must agree in TZUtils and in the stored defaults. The fallback of -1 matches
    // neither 0 nor 1, so a key that was not written fails the check for both values of mute.
    static bool muteFlagsAre(bool mute) {
        eng::UserDefault* defaults = eng::UserDefault::getInstance();
        const int stored = mute ? 1 : 0;
        return TZUtils::getIsBGMusicMute() == mute && TZUtils::getIsEffectMute() == mute &&
               defaults->getIntegerForKey("mute", -1) == stored &&
               defaults->getIntegerForKey("muteEffect", -1) == stored;
    }

    // Goes through the director's keypad dispatcher, so toolbars and dialogs get the press in the
    // way they are registered there.
    void back() {
        director()->getKeypadDispatcher()->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    }

    ClickRecorder m_recorder;
};

TEST_F(ToolbarTest, TheMusicItemFlipsBothMutesAndSwapsItsImage) {
    for (bool sprite : {true, false}) {
        SCOPED_TRACE(sprite ? "sprite item" : "menu item");
        // Both rounds start unmuted, whatever the previous round left behind.
        TZUtils::setIsBGMusicMute(false);
        TZUtils::setIsEffectMute(false);
        m_recorder.events.clear();
        RQToolbar* toolbar = nodeToolbar();
        ASSERT_NE(addMusicItem(toolbar, sprite), nullptr);
        scene()->addChild(toolbar);
        stepFrame();
        EXPECT_EQ(pixel(100, 100), kGreen);

        tap(100, 100);
        EXPECT_TRUE(muteFlagsAre(true));
        stepFrame();
        EXPECT_EQ(pixel(100, 100), kRed);

        tap(100, 100);
        EXPECT_TRUE(muteFlagsAre(false));
        stepFrame();
        EXPECT_EQ(pixel(100, 100), kGreen);
        // Two taps give two reports, and an engine menu item reaches the node handler in the same
        // form as a sprite item. The switch flips the mutes itself; the recorder does nothing but
        // note the call.
        EXPECT_EQ(m_recorder.events,
                  (std::vector<std::string>{"node:3102:null", "node:3102:null"}));
        // The next round puts its switch at the same point, so the old toolbar must not be there
        // to take the taps too.
        toolbar->removeFromParent();
    }
}

TEST_F(ToolbarTest, EnteringMutedShowsTheOffImageOrTheFilesSet) {
    // Setting the background music flag is enough here; the effect flag is not touched by this
    // test before the first check.
    TZUtils::setIsBGMusicMute(true);
    RQToolbar* plain = nodeToolbar();
    auto* item = static_cast<TZSprite*>(addMusicItem(plain, true));
    scene()->addChild(plain);
    // No frame has been stepped yet, so the image changed while the toolbar entered the scene, not
    // during an update.
    EXPECT_EQ(item->getSpriteFileName(), RQToolbar::kMusicOffFile);
    plain->removeFromParent();

    for (bool sprite : {true, false}) {
        SCOPED_TRACE(sprite ? "sprite item" : "menu item");
        RQToolbar* toolbar = nodeToolbar();
        addMusicItem(toolbar, sprite);
        {
            // These strings are destroyed at the end of the block, before the toolbar enters the
            // scene and needs the names. The toolbar therefore cannot rely on the caller's
            // pointers staying valid.
            auto on = std::make_unique<std::string>("my_on.png");
            auto off = std::make_unique<std::string>("my_off.png");
            toolbar->setMusicButtonFile(on->c_str(), off->c_str());
        }
        scene()->addChild(toolbar);
        stepFrame();
        // Entering muted shows the replacement off image, blue; the tap unmutes and brings the on
        // image, yellow.
        EXPECT_EQ(pixel(100, 100), kBlue);
        tap(100, 100);
        stepFrame();
        EXPECT_EQ(pixel(100, 100), kYellow);
        // The tap above unmuted the music, and the next round expects to enter muted again.
        TZUtils::setIsBGMusicMute(true);
        toolbar->removeFromParent();
    }
}

TEST_F(ToolbarTest, TheMenuHandlerFormAndANullTarget) {
    RQToolbar* menuForm = RQToolbar::toolbar(&m_recorder, menu_selector(ClickRecorder::onMenu));
    menuForm->addMenuItem("back.png", "", 300, 300, 7, 1, "", 0);
    scene()->addChild(menuForm);
    tap(300, 300);
    // In this form the handler receives the sender alone, so the recorder reads the tag from it.
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"menu:7"});

    // The cast picks the overload for node handlers, since a bare nullptr would not say which
    // handler type is meant.
    RQToolbar* silent = RQToolbar::create(nullptr, static_cast<SEL_TZHandler>(nullptr));
    addMusicItem(silent, true);
    scene()->addChild(silent);
    tap(100, 100);
    // Without a target the switch still does its own work. The event count stays at 1 because the
    // other toolbar's item is at (300, 300), out of reach of this tap.
    EXPECT_TRUE(muteFlagsAre(true));
    EXPECT_EQ(m_recorder.events.size(), 1u);
}

TEST_F(ToolbarTest, TheBackKeyPressesTheBackItemOnlyWithoutDialogs) {
    // The outcome must not depend on which of the two registered for keys first. A dialog that
    // closes on a press must not leave that same press to a toolbar that is asked after it.
    for (bool toolbarFirst : {true, false}) {
        SCOPED_TRACE(toolbarFirst ? "toolbar registered first" : "dialog registered first");
        m_recorder.events.clear();
        RQToolbar* toolbar = nodeToolbar();
        toolbar->addSpriteMenuItem("back.png", 50, 50, RQToolbar::kBackItemTag, 1, nullptr, nullptr,
                                   0, -130);
        TZLayer* content = TZLayer::create();
        content->setContentSize(eng::Size(100, 100));
        RQModalDialog* dialog = RQModalDialog::create(content);
        dialog->setOnClickOutsideAutoClose(true, false);
        if (toolbarFirst) {
            scene()->addChild(toolbar);
            scene()->addChild(dialog);
        } else {
            scene()->addChild(dialog);
            scene()->addChild(toolbar);
        }

        // Every press in this test follows a clock advance of at least 300 ms, so no two presses
        // share a time.
        m_clock.advanceMs(1000);
        back();
        // The dialog is in the scene but not shown, and that does not hold the key back from the
        // toolbar.
        EXPECT_EQ(m_recorder.events, std::vector<std::string>{"node:3103:null"});

        dialog->show(11);
        m_clock.advanceMs(300);
        back();
        EXPECT_FALSE(RQModalDialog::hasDialogShowing()) << "the press closed the dialog";
        EXPECT_EQ(m_recorder.events.size(), 1u) << "and pressed nothing else";
        stepFrame();

        dialog->show(11);
        // With this callback returning true the press leaves the dialog open, and the toolbar
        // still stays quiet because a dialog is showing.
        dialog->setOnAndroidBackKeyClick([] { return true; });
        m_clock.advanceMs(300);
        back();
        EXPECT_TRUE(RQModalDialog::hasDialogShowing());
        EXPECT_EQ(m_recorder.events.size(), 1u) << "a dialog is open";

        dialog->close(false);
        m_clock.advanceMs(300);
        back();
        // Once the dialog is closed the key reaches the back item again, which makes two events in
        // the round.
        EXPECT_EQ(m_recorder.events.size(), 2u);
        // Both nodes leave before the other order is tried, otherwise the old toolbar would answer
        // the back key as well.
        toolbar->removeFromParent();
        dialog->removeFromParent();
        stepFrame();
    }

    RQToolbar* noBackItem = nodeToolbar();
    scene()->addChild(noBackItem);
    m_clock.advanceMs(300);
    back();
    // The count is still the 2 from the last round: a toolbar without a back item ignores the key.
    EXPECT_EQ(m_recorder.events.size(), 2u);
}

TEST_F(ToolbarTest, ItemsAreFoundByTagInTheMenuAndOnTheBar) {
    RQToolbar* toolbar = nodeToolbar();
    eng::MenuItemImage* menuItem = toolbar->addMenuItem("back.png", "", 10, 20, 5, 2, "", 3);
    // The arguments after the file are position, tag, scale, selected separator and suffix,
    // z-order and touch priority, as the checks below confirm one by one.
    TZSprite* spriteItem =
        toolbar->addSpriteMenuItem("back.png", 30, 40, 6, 0.5f, "_", "sel", 4, -140);
    ASSERT_NE(menuItem, nullptr);
    ASSERT_NE(spriteItem, nullptr);
    // One lookup covers two homes, the engine menu for menu items and the bar itself for sprite
    // items. An unknown tag gives null.
    EXPECT_EQ(toolbar->getItemByTag(5), menuItem);
    EXPECT_EQ(toolbar->getItemByTag(6), spriteItem);
    EXPECT_EQ(toolbar->getItemByTag(99), nullptr);
    EXPECT_EQ(menuItem->getPosition(), eng::Point(10, 20));
    EXPECT_FLOAT_EQ(menuItem->getScale(), 2);
    EXPECT_EQ(menuItem->getZOrder(), 3);
    EXPECT_EQ(spriteItem->getZOrder(), 4);
    EXPECT_EQ(spriteItem->touchPriority, -140);
    EXPECT_TRUE(spriteItem->swallowTouches);
    EXPECT_EQ(spriteItem->selectedSuffix, std::optional<std::string>("_"));
    EXPECT_EQ(spriteItem->selectedFileName, "sel");

    eng::Menu* menu = toolbar->getMenu();
    EXPECT_EQ(toolbar->getChildByTag(RQToolbar::kMenuTag), menu);
    EXPECT_EQ(menu->getZOrder(), 1);
    // With the menu at the origin, a menu item's position reads in the toolbar's own coordinates,
    // like a sprite item's.
    EXPECT_EQ(menu->getPosition(), eng::Point(0, 0));
    // The bar itself takes neither clicks nor moves; its items do. One failed flag is enough to
    // fail this check.
    EXPECT_FALSE(toolbar->clickAble || toolbar->moveAble);
    // An image that cannot be found gives null from both ways of adding, so callers that may lack
    // the file must check the result.
    EXPECT_EQ(toolbar->addMenuItem("missing.png", "", 0, 0, 8, 1, "", 0), nullptr);
    EXPECT_EQ(toolbar->addSpriteMenuItem("missing.png", 0, 0, 8, 1, nullptr, nullptr, 0, 0),
              nullptr);
}

} // namespace
