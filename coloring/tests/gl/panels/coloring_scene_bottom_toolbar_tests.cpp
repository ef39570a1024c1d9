// The bottom toolbar and its sub-toolbars by touches on the headless GL context: the buttons by
// picture kind, the entrance, undo held for redo, the zoom steps, the tool strips with their
// item tables (the operations of other concerns observed through their seams), the saved
// scroll positions, the slide out and back, and the strip over the bottom safe-area inset.

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/pads/my_color_pad.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/seams/coloring_canvas_seams.h"
#include "coloring/seams/coloring_toolbar_seams.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/image/image.h"
#include "engine/io/user_default.h"
#include "engine/render/layer_color.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using coloringtest::StrokeGLTest;

// Drives the bar mostly by real touches at the places where its buttons are drawn, so hit testing,
// clipping and scrolling take part. Where a table goes through a strip item by item, the click
// handler is called directly, which also reaches items that are hidden or scrolled out of view.
class BottomToolbar : public StrokeGLTest {
protected:
    // The inset is set for the whole process, not for a scene. Resetting it here covers a test
    // that stops early at a failed assertion and would otherwise hand its inset to the next one.
    ~BottomToolbar() override { TZUtils::setSafeAreaInsetForTests(eng::Rect()); }

    // Reads the names in list order, from left to right, by asking the scene which tool each
    // item's sprite belongs to. The result therefore checks both the order and the lookup.
    static std::vector<std::string> toolNames(ColoringScene* scene) {
        std::vector<std::string> names;
        eng::Array* items = scene->bottomToolsList->getItems();
        for (unsigned i = 0; i < items->count(); ++i) {
            auto* button = dynamic_cast<TZSprite*>(
                static_cast<TZScrollItem*>(items->objectAtIndex(i))->getContentNode());
            names.push_back(ColoringScene::getBottomToolNameBySprite(button));
        }
        return names;
    }
    // The colour pads an item opened, by the name of the member that opens each; they are
    // closed again without applying anything.
    static std::vector<std::string> openedPads(ColoringScene* scene) {
        // Reading also closes: a second call right after the first returns an empty list. The big
        // pad is an object that stays and knows whether it is open, while the other three count as
        // open as long as their dialog pointer is set.
        std::vector<std::string> opened;
        if (scene->colorPadBig && scene->colorPadBig->isOpen()) {
            opened.push_back("showColorPadBig");
            scene->colorPadBig->closeColorPad(false);
        }
        if (scene->colorPadGradientDialog) {
            opened.push_back("showColorPadGradient");
            ColoringScene::closeColorPadDialog(scene->colorPadGradientDialog);
            // Both pointers are cleared with the dialog, so the next call does not report the same
            // pad again.
            scene->colorPadGradient = nullptr;
            scene->colorPadGradientDialog = nullptr;
        }
        if (scene->colorPadStarLightDialog) {
            opened.push_back("showColorPadStarLight");
            ColoringScene::closeColorPadDialog(scene->colorPadStarLightDialog);
            scene->colorPadStarLight = nullptr;
            scene->colorPadStarLightDialog = nullptr;
        }
        if (scene->colorPadFillTextureDialog) {
            opened.push_back("showColorPadFillTexture");
            ColoringScene::closeColorPadDialog(scene->colorPadFillTextureDialog);
            scene->colorPadFillTexture = nullptr;
            scene->colorPadFillTextureDialog = nullptr;
        }
        return opened;
    }
    // The centre of a node on the screen, in design points.
    static eng::Point centreOf(eng::Node* node) {
        // Converting through the node's parents takes in scroll offsets and scales, so the point
        // is right for a strip item in a scrolled list too. It has to be taken again once the node
        // has moved.
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    // A frame passes between press and release, so the two are handled apart. The press stays far
    // shorter than the hold that turns undo into redo.
    void tap(eng::Node* node) {
        const eng::Point at = centreOf(node);
        touchBegin(1, at.x, at.y);
        stepFrame();
        touchEnd(1, at.x, at.y);
        stepFrame();
    }
    void tapTool(ColoringScene* scene, const char* name) {
        // A failed assertion leaves just this helper, not the test that called it; the name in the
        // message tells which tool was not found.
        TZSprite* button = scene->getBottomToolSpriteByName(name);
        ASSERT_NE(button, nullptr) << name;
        tap(button);
    }
    // A strip's item of that number in the open sub-toolbar.
    static TZSprite* item(ColoringScene* scene, int number) {
        // The number is the item's own and need not match its place on the strip: in the fill
        // strip item 6 past the recent fills is drawn before item 4.
        return scene->getSubToolbarItem(number);
    }
    static TZHScrollLayer* stripList(ColoringScene* scene) {
        // Gives null both when no strip is open and when the open one has no scrolling list.
        return scene->subToolbar ? dynamic_cast<TZHScrollLayer*>(scene->subToolbar->getChildByTag(
                                       ColoringScene::kSubToolbarListTag))
                                 : nullptr;
    }
};

// Opens the scene for several picture numbers and settings and compares the row of buttons.
// Picture 150000 has no fill button; the two pictures marked by a stored key lose the background
// button as well; and with fixRedoBtn set a redo button stands right after undo.
TEST_F(BottomToolbar, TheButtonsFollowThePictureKind) {
    struct Case {
        int number;
        // A key of the user defaults that is set to 1 before the scene opens, or null for a
        // picture that needs none.
        const char* key;
        bool fixRedo;
        std::vector<std::string> names;
    } cases[] = {
        {1,
         nullptr,
         false,
         {"layer", "fill", "pen", "texture", "undo", "erase", "zoomin", "bg", "topper"}},
        {150000,
         nullptr,
         false,
         {"layer", "pen", "texture", "undo", "erase", "zoomin", "bg", "topper"}},
        {200000,
         "importType200000",
         false,
         {"layer", "pen", "texture", "undo", "erase", "zoomin", "topper"}},
        {150001,
         "isAvatarFrame150001",
         false,
         {"layer", "pen", "texture", "undo", "erase", "zoomin", "topper"}},
        {1,
         nullptr,
         true,
         {"layer", "fill", "pen", "texture", "undo", "redo", "erase", "zoomin", "bg", "topper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.fixRedo ? " fixRedoBtn" : ""));
        store()->reload();
        if (c.key) {
            store()->setIntegerForKey(c.key, 1);
        }
        // Written in both directions, so a row without the setting does not depend on what the row
        // before it stored.
        store()->setIntegerForKey("fixRedoBtn", c.fixRedo ? 1 : 0);
        // A static the scene takes up while it is built, so it is set before open().
        ColoringScene::s_coloringNo = c.number;
        ColoringScene* scene = open();
        ASSERT_NE(scene->bottomToolsList, nullptr);
        EXPECT_EQ(toolNames(scene), c.names);
        // 110 points apart, the redo button mirrored, every button in place after the entrance.
        eng::Array* items = scene->bottomToolsList->getItems();
        for (unsigned i = 0; i < items->count(); ++i) {
            auto* button = dynamic_cast<TZSprite*>(
                static_cast<TZScrollItem*>(items->objectAtIndex(i))->getContentNode());
            // The first centre is half a step in: button 0 stands at 55, button 1 at 165 and
            // button 3 at 385.
            EXPECT_FLOAT_EQ(button->getPositionX(), 55 + 110.0f * static_cast<float>(i));
            EXPECT_EQ(button->isFlipX(), c.names[i] == "redo");
            EXPECT_TRUE(button->isVisible());
        }
        EXPECT_TRUE(scene->uiReady);
        EXPECT_TRUE(scene->bottomToolsList->isEnabled());
        // The list's largest position is its scrolled-to-the-start end, the one that shows the
        // first button.
        EXPECT_FLOAT_EQ(scene->bottomToolsList->getPositionX(),
                        scene->bottomToolsList->getMaxPosition());
    }
}

// Builds and shows the scene by hand instead of through open(), so that the entrance can be
// watched from its first frame. The bar rises first, the buttons follow, and only at the end are
// the list enabled and the interface marked ready.
TEST_F(BottomToolbar, TheEntranceBringsTheBarUpAndCompletesTheInterface) {
    // An empty scene takes the stage first, so the one under test starts from its own first frame.
    director()->replaceScene(eng::Scene::create());
    stepFrame();
    eng::Scene* built = ColoringScene::scene();
    // The coloring layer is the first child of the scene built around it.
    auto* scene = dynamic_cast<ColoringScene*>(built->getChildren()->objectAtIndex(0));
    director()->replaceScene(built);
    stepFrame();
    ASSERT_NE(scene->bottomToolbar, nullptr);
    EXPECT_LT(scene->bottomToolbar->getPositionY(), 0);
    // The first button shows after 0.2 s; the list is disabled until the end.
    TZSprite* layer = scene->getBottomToolSpriteByName("layer");
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(scene->bottomToolsList->isEnabled());
    stepSeconds(0.3);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_FLOAT_EQ(scene->bottomToolbar->getPositionY(), scene->getBottomToolbarSavedY());
    // The bar and its first button have arrived, yet the interface is not ready: the later buttons
    // are still on their way.
    EXPECT_FALSE(scene->uiReady);
    stepSeconds(2);
    EXPECT_TRUE(scene->uiReady);
    EXPECT_TRUE(scene->bottomToolsList->isEnabled());
    EXPECT_FLOAT_EQ(layer->getPositionY(), layer->getSavedPosition().y);
}

// Checks the scales against the button's saved scale, not against 1, because the animation
// multiplies that scale; a button saved at another size must come back to it.
TEST_F(BottomToolbar, APressSquashesTheButtonAndTheReleaseBouncesItBack) {
    ColoringScene* scene = openPen();
    TZSprite* pen = scene->getBottomToolSpriteByName("pen");
    const float s = pen->getSavedScale();
    const eng::Point at = centreOf(pen);
    touchBegin(1, at.x, at.y);
    // Long enough for the squash to finish: wider by a tenth, lower by a fifth.
    stepSeconds(0.15);
    EXPECT_FLOAT_EQ(pen->getScaleX(), 1.1f * s);
    EXPECT_FLOAT_EQ(pen->getScaleY(), 0.8f * s);
    touchEnd(1, at.x, at.y);
    // 1.2 s after 0.07 s, then s, 1.1 s, s, 1.05 s and s: 0.54 s in all.
    stepSeconds(0.07);
    // A tolerance is needed because time advances in whole frames, so the sample may fall a little
    // before or after the peak.
    EXPECT_NEAR(pen->getScaleX(), 1.2f * s, 0.02f);
    // Together 0.67 s have passed since the release, more than the 0.54 s of the bounce, so the
    // saved scale must be reached exactly.
    stepSeconds(0.6);
    EXPECT_FLOAT_EQ(pen->getScaleX(), s);
    EXPECT_FLOAT_EQ(pen->getScaleY(), s);
    EXPECT_EQ(pen->getNumberOfRunningActions(), 0u);
}

// Compares the canvas pixels before and after one stroke: a tap must bring back the blank canvas,
// a long hold the painted one, and a short press after that the blank one again.
TEST_F(BottomToolbar, HoldingUndoTurnsItIntoRedoAndATapUndoes) {
    ColoringScene* scene = openPen();
    const Bytes blank = readCanvas(scene->defaultCanvas);
    drawStroke(scene, {{200, 300}, {260, 330}, {320, 360}});
    stepFrame();
    const Bytes painted = readCanvas(scene->defaultCanvas);
    // If the stroke had left no mark, the later comparisons could not tell undo from redo.
    ASSERT_NE(painted, blank);

    TZSprite* undo = scene->getBottomToolSpriteByName("undo");
    ASSERT_NE(undo, nullptr);
    const float home = undo->getSavedPosition().y;
    tap(undo);
    EXPECT_EQ(readCanvas(scene->defaultCanvas), blank);

    // Taken while the button is at rest. The hold raises the button, but the release is sent to
    // this same point, as a finger that does not move would do.
    const eng::Point at = centreOf(undo);
    touchBegin(1, at.x, at.y);
    stepSeconds(0.3);
    EXPECT_TRUE(undo->isFlipX());
    EXPECT_FLOAT_EQ(undo->getPositionY(), home + ColoringScene::kUndoHoldRaise);
    // The user tag marks the button as standing for redo while it is held.
    EXPECT_EQ(undo->getUserTag(), 1);
    touchEnd(1, at.x, at.y);
    stepFrame();
    // The release carries out the redo at once, while the button needs a further moment to sink
    // and turn back.
    EXPECT_EQ(readCanvas(scene->defaultCanvas), painted);
    stepSeconds(0.2);
    EXPECT_FALSE(undo->isFlipX());
    EXPECT_FLOAT_EQ(undo->getPositionY(), home);

    // A press shorter than the hold stays undo.
    touchBegin(1, at.x, at.y);
    // A tenth of a second ends before the hold takes effect, so the release counts as undo and
    // removes the stroke that was just redone.
    stepSeconds(0.1);
    touchEnd(1, at.x, at.y);
    stepFrame();
    EXPECT_FALSE(undo->isFlipX());
    EXPECT_EQ(readCanvas(scene->defaultCanvas), blank);
}

// The setting is stored before the scene opens, since it decides which buttons are built. The same
// 0.3 s hold that turns undo in the test above leaves it unturned here, and its release undoes.
TEST_F(BottomToolbar, ASeparateRedoButtonRedoesAndUndoIsNeverHeld) {
    store()->setIntegerForKey("fixRedoBtn", 1);
    ColoringScene* scene = openPen();
    const Bytes blank = readCanvas(scene->defaultCanvas);
    drawStroke(scene, {{200, 300}, {320, 360}});
    stepFrame();
    const Bytes painted = readCanvas(scene->defaultCanvas);
    TZSprite* undo = scene->getBottomToolSpriteByName("undo");
    const eng::Point at = centreOf(undo);
    touchBegin(1, at.x, at.y);
    stepSeconds(0.3);
    EXPECT_FALSE(undo->isFlipX());
    touchEnd(1, at.x, at.y);
    stepFrame();
    // The long press ended as a plain undo, which also gives the redo button below something to
    // bring back.
    EXPECT_EQ(readCanvas(scene->defaultCanvas), blank);
    tapTool(scene, "redo");
    EXPECT_EQ(readCanvas(scene->defaultCanvas), painted);
}

// Calls the step function alone, without a scene. With s the saved scale and b the view scale, a
// canvas pixel covers s b device pixels at factor 1, so the factor 1 / (s b) shows it at exactly
// one. The unadjusted factors are 1, 1.5, 3 and 5.
TEST_F(BottomToolbar, TheZoomStepsWithTheOneDevicePixelAdjustment) {
    struct Case {
        // The view scale, the layer's saved scale and the scale that fits the canvas to the
        // screen. For 0.5, 1 and 1, 1 / (s b) is 2: factor 1.5 shows 0.75 of a device pixel and
        // stays, factor 3 would show 1.5 and becomes 2.
        float view, saved, fit;
        float factors[4];
    } cases[] = {
        // No adjustment: one device pixel per canvas pixel at the saved scale and at the fit.
        {1, 1, 1, {1, 1.5f, 3, 5}},
        {2, 1, 0.8f, {1, 1.5f, 3, 5}},
        // At the saved scale the fit shows less than one device pixel: step 0 lands on one.
        {1, 1.25f, 0.5f, {0.8f, 1, 3, 5}},
        {1, 1, 0.5f, {1, 1.5f, 3, 5}},
        // Below one device pixel: the first step that reaches it takes 1 / (s b).
        {1, 0.8f, 0.8f, {1, 1.25f, 3, 5}},
        {0.5f, 1, 1, {1, 1.5f, 2, 5}},
        {1, 0.25f, 0.25f, {1, 1.5f, 3, 4}},
        {1, 0.1f, 0.1f, {1, 1.5f, 3, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.saved));
        for (int step = 0; step < 4; ++step) {
            // In the last row 1 / (s b) is 10, which none of the plain factors reaches, so the
            // last step is raised from 5 to 10.
            EXPECT_NEAR(ColoringScene::zoomStepFactor(step, c.view, c.saved, c.fit),
                        c.factors[step], 1e-5)
                << step;
        }
    }
}

// Runs the same steps through the button and its animation. Each tap goes one step further, and
// after the last one the same place on the bar zooms out again.
TEST_F(BottomToolbar, TheZoomButtonStepsTheSavedScaleThenZoomsOut) {
    struct Case {
        float frameW, frameH;
        std::vector<float> factors;
    } cases[] = {
        {768, 1024, {1, 1.5f, 3, 5}},
        // Half a device pixel per point: the third step lands on one device pixel.
        {384, 512, {1, 1.5f, 2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameW);
        // The frame size is set before the scene opens, because the view scale comes from it: 384
        // pixels across the 768 points give 0.5.
        useFrame(c.frameW, c.frameH);
        ColoringScene* scene = openPen();
        // The entrance fitted the canvas to the screen: the first step is the saved scale.
        ASSERT_EQ(scene->zoomStep, -1);
        const float saved = scene->coloringLayer->getSavedScale();
        ASSERT_FLOAT_EQ(saved, 1);
        for (float factor : c.factors) {
            tapTool(scene, "zoomin");
            // Waits for the zoom to finish; a scale read earlier would be one on the way.
            stepSeconds(0.6);
            EXPECT_NEAR(scene->coloringLayer->getScale(), saved * factor, 1e-4);
            EXPECT_EQ(scene->coloringLayer->getPosition(),
                      scene->coloringLayer->getSavedPosition());
        }
        EXPECT_EQ(scene->zoomStep, 3);
        // After the fourth step the button goes by the name zoomout, so the old name finds
        // nothing. Looking it up anew for each tap is therefore necessary.
        ASSERT_EQ(scene->getBottomToolSpriteByName("zoomin"), nullptr);
        tapTool(scene, "zoomout");
        stepSeconds(0.6);
        float fit = 0;
        eng::Point centre;
        // Fills in both arguments, the smallest scale and the matching position; just the scale is
        // compared here.
        scene->getColoringLayerToMinScale(fit, centre);
        EXPECT_NEAR(scene->coloringLayer->getScale(), fit, 1e-4);
        EXPECT_EQ(scene->zoomStep, -1);
        // Zooming in again starts at step 0: the saved scale itself.
        tapTool(scene, "zoomin");
        stepSeconds(0.6);
        EXPECT_EQ(scene->zoomStep, 0);
        EXPECT_NEAR(scene->coloringLayer->getScale(), saved, 1e-4);
    }
}

// Replaces the recent pens with numbers that do not include the current pen before each second
// click. If the click entered the tool again, the list would change, so an unchanged list proves
// that the strip was merely closed.
TEST_F(BottomToolbar, ASecondClickOnTheOpenToolClosesItsStripWithoutEnteringAgain) {
    ColoringScene* scene = openPen();
    AppCallLog::clear();
    // The pen and the eraser put their pen into the recent pens each time they are entered.
    const std::vector<int> others{13, 14, 15};
    ASSERT_EQ(std::find(others.begin(), others.end(), scene->penId), others.end());
    tapTool(scene, "pen");
    ASSERT_NE(scene->subToolbar, nullptr);
    EXPECT_EQ(scene->subToolbarName, "pen");
    ASSERT_FALSE(scene->penHistory.empty());
    // The absolute value is taken because the list may hold a pen's number with a minus sign.
    EXPECT_EQ(std::abs(scene->penHistory.back()), scene->penId);
    scene->penHistory = others;
    tapTool(scene, "pen");
    EXPECT_EQ(scene->subToolbar, nullptr);
    EXPECT_TRUE(scene->subToolbarName.empty());
    EXPECT_EQ(scene->penHistory, others);

    tapTool(scene, "erase");
    EXPECT_EQ(scene->subToolbar, nullptr);
    // The eraser has no strip, yet its name is kept like that of an open one, so that a second
    // click on it can be told from the first.
    EXPECT_EQ(scene->subToolbarName, "erase");
    EXPECT_EQ(scene->toolMode, 3);
    // The list keeps three pens: entering the eraser appends its pen at the end and drops the
    // oldest, 13.
    EXPECT_EQ(scene->penHistory, (std::vector<int>{14, 15, scene->penId}));
    scene->penHistory = others;
    tapTool(scene, "erase");
    EXPECT_TRUE(scene->subToolbarName.empty());
    EXPECT_EQ(scene->penHistory, others);

    // Another tool replaces the strip; the one sliding away is removed at the end of its slide.
    tapTool(scene, "fill");
    // Held here, so its removal can be seen.
    const eng::Ref<TZLayer> fill = eng::retained(scene->subToolbar);
    tapTool(scene, "texture");
    EXPECT_EQ(scene->closingSubToolbar, fill.get());
    EXPECT_EQ(scene->subToolbarName, "texture");
    EXPECT_EQ(scene->toolMode, 4);
    // The slide lasts less than this, so by now the old strip must be both forgotten by the scene
    // and taken out of the tree.
    stepSeconds(0.3);
    EXPECT_EQ(scene->closingSubToolbar, nullptr);
    EXPECT_EQ(fill->getParent(), nullptr);
    // The strip rests on the bar with an overlap of 5 points.
    EXPECT_FLOAT_EQ(scene->subToolbar->getPositionY(),
                    scene->bottomToolbar->getContentSize().height - 5);
}

// There is a single mark, which moves from button to button by changing its parent. It is kept as
// the user object of the list item's parent node, so it can still be found when it hangs under
// another button.
TEST_F(BottomToolbar, TheSelectionMarkFollowsTheTool) {
    ColoringScene* scene = openPen();
    tapTool(scene, "fill");
    TZSprite* fill = scene->getBottomToolSpriteByName("fill");
    auto* mark = dynamic_cast<TZSprite*>(fill->getParent()->getUserObject());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->getParent(), fill);
    tapTool(scene, "pen");
    EXPECT_EQ(mark->getParent(), scene->getBottomToolSpriteByName("pen"));
    // The place where the mark is kept does not change when the mark moves.
    EXPECT_EQ(fill->getParent()->getUserObject(), mark);
    for (const char* tool : {"erase", "texture", "topper"}) {
        tapTool(scene, tool);
        EXPECT_EQ(mark->getParent(), scene->getBottomToolSpriteByName(tool)) << tool;
    }
    // A name no button has leaves the mark where it is.
    scene->playBottomToolSelctedParticle("bucket");
    EXPECT_EQ(mark->getParent(), scene->getBottomToolSpriteByName("topper"));
}

// The first opening lets the items fade in and overshoot their size; a later one must put them in
// place at once, at the position the strip was left in.
TEST_F(BottomToolbar, FirstOpeningsPopInLaterOnesKeepTheScrollPosition) {
    ColoringScene* scene = openPen();
    tapTool(scene, "topper");
    TZSprite* first = item(scene, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getOpacity(), 0);
    stepSeconds(0.35);
    // Caught during the overshoot, where the item is larger than the full size it settles at.
    EXPECT_GT(first->getScale(), 1.05f);
    stepSeconds(0.5);
    EXPECT_EQ(first->getOpacity(), 255);
    EXPECT_FLOAT_EQ(first->getScale(), 1);

    // Moves the list directly, without a swipe. The closing tap then stores this offset under the
    // tool's name, and the next opening reads it back.
    stripList(scene)->setPositionX(-400);
    tapTool(scene, "topper");
    ASSERT_EQ(scene->subToolbar, nullptr);
    EXPECT_FLOAT_EQ(scene->subToolbarScrollX.at("topper"), -400);
    tapTool(scene, "topper");
    EXPECT_FLOAT_EQ(stripList(scene)->getPositionX(), -400);
    EXPECT_EQ(item(scene, 0)->getOpacity(), 255);
    // Full opacity alone could also be the end of an animation; no running action shows that none
    // was started.
    EXPECT_EQ(item(scene, 0)->getNumberOfRunningActions(), 0u);
}

// A replay file has to exist before the scene opens, and the replay flag is a static read on
// opening, so both are prepared first. The bar is still built; it is just parked at its replay
// position and made invisible.
TEST_F(BottomToolbar, WhileReplayingTheBarStaysOutOfSight) {
    writeReplayHead(ColoringScene::getSavedReplayFileName(false), 229);
    ColoringScene::s_isReplaying = true;
    ColoringScene* scene = open();
    hideCanvas(scene);
    stepSeconds(1);
    ASSERT_NE(scene->bottomToolbar, nullptr);
    EXPECT_FLOAT_EQ(scene->bottomToolbar->getPositionY(), ColoringScene::kBottomToolbarReplayY);
    EXPECT_FALSE(scene->bottomToolbar->isVisible());
}

// Follows the bar through one full round. Hiding closes the open strip but remembers its name, and
// showing the bar again opens that strip and forgets the name.
TEST_F(BottomToolbar, TheHideButtonSlidesTheBarOutAndBackWithTheOpenStrip) {
    ColoringScene* scene = openPen();
    tapTool(scene, "fill");
    // Lets the strip finish its slide, so that the hide button is tapped with everything at rest.
    stepSeconds(0.3);
    const float home = scene->getBottomToolbarSavedY();
    // The saved position serves as home; the button has to come back to exactly this point after
    // its 120 points to the right.
    const eng::Point menu = scene->menuButton->getSavedPosition();
    tap(scene->bottomToolbarHideButton);
    stepSeconds(0.3);
    EXPECT_FALSE(scene->bottomToolbarShown);
    EXPECT_EQ(scene->bottomToolbarHideButton->getSpriteFileName(), "tools-hide_up.png");
    // The bar travels down by its own height from its home position, which takes it out of view
    // whatever that height is.
    EXPECT_FLOAT_EQ(scene->bottomToolbar->getPositionY(),
                    home - scene->bottomToolbar->boundingBox().size.height);
    EXPECT_FLOAT_EQ(scene->menuButton->getPositionX(), menu.x + 120);
    EXPECT_EQ(scene->subToolbar, nullptr);
    // The name moves from subToolbarName to this member, which is what tells a strip closed by
    // hiding from one the user closed.
    EXPECT_EQ(scene->savedSubToolbarName, "fill");
    EXPECT_FALSE(scene->bottomToolsList->isEnabled());

    tap(scene->bottomToolbarHideButton);
    stepSeconds(0.3);
    EXPECT_TRUE(scene->bottomToolbarShown);
    EXPECT_EQ(scene->bottomToolbarHideButton->getSpriteFileName(), "tools-hide.png");
    EXPECT_FLOAT_EQ(scene->bottomToolbar->getPositionY(), home);
    EXPECT_EQ(scene->menuButton->getPosition(), menu);
    ASSERT_NE(scene->subToolbar, nullptr);
    EXPECT_EQ(scene->subToolbarName, "fill");
    EXPECT_TRUE(scene->savedSubToolbarName.empty());
    EXPECT_TRUE(scene->bottomToolsList->isEnabled());
}

// Places one list item first under the fixed part of the strip and then in the open, and taps it
// at its own centre both times. The first tap must go to the fixed item drawn over it, the second
// to the list item.
TEST_F(BottomToolbar, ATouchOnAStripItemUnderTheClippedEdgeIsRefused) {
    ColoringScene* scene = openPen();
    tapTool(scene, "pen");
    // Gives the first opening's pop-in time to end, so that the items are measured at their final
    // size.
    stepSeconds(0.9);
    // The items are counted from the number of recent colours: those take 0 to base - 1, the
    // colour pad is base, and the pens and modes follow.
    const int base = scene->historyColorCount;
    TZHScrollLayer* list = stripList(scene);
    ASSERT_NE(list, nullptr);
    // The recent colours and the colour pad stay on the strip; the list is clipped right of them.
    EXPECT_EQ(item(scene, 0)->getParent(), scene->subToolbar);
    EXPECT_EQ(item(scene, base)->getParent(), scene->subToolbar);
    const float clipLeft = list->getClipArea().getMinX();
    EXPECT_GE(clipLeft, item(scene, base)->boundingBox().getMaxX() + 4);

    TZSprite* straight = item(scene, base + 24);
    ASSERT_NE(straight, nullptr);
    AppCallLog::clear();
    // Scrolled so that the item lies left of the clip area, under the fixed items.
    const float inList = straight->getPositionX() - straight->getContentSize().width / 2;
    // A scroll animation still running would move the list off the position set next.
    list->stopAllActions();
    list->setPositionX(clipLeft - 80 - inList);
    // Confirms that the tap really aims left of the clip edge; otherwise a refused touch would
    // prove nothing.
    ASSERT_LT(centreOf(straight).x, scene->subToolbar->convertToWorldSpace({clipLeft, 0}).x);
    tap(straight);
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawStraightLine());
    // The fixed colour-pad item over it took the touch and opened the big pad.
    EXPECT_EQ(openedPads(scene), std::vector<std::string>{"showColorPadBig"});
    stepSeconds(0.5);
    // Back in view it takes the touch.
    list->stopAllActions();
    list->setPositionX(clipLeft + 220 - inList);
    ASSERT_GT(centreOf(straight).x, scene->subToolbar->convertToWorldSpace({clipLeft, 0}).x);
    tap(straight);
    EXPECT_TRUE(scene->strokeCanvas->isTouchDrawStraightLine());
}

// Clicks the items of the pen strip one after another, once for a line-art picture and once for a
// painting, and notes which operation, pad or drawing mode each sets off. The two kinds differ in
// the items that need line art and in the flip of the whole picture.
TEST_F(BottomToolbar, ThePenStripItemByItem) {
    // The drawing mode or colouring aid that is on, "" for none.
    const auto modeOn = [](ColoringScene* scene) -> std::string {
        // Inside-the-lines is asked for first, then line colour, then the shape modes, so one name
        // comes out even if several were on.
        return scene->closeDrawingMode       ? "inside"
               : scene->lineColorDrawingMode ? "line"
                                             : shapeModeOf(scene);
    };
    for (const bool painting : {false, true}) {
        SCOPED_TRACE(painting ? "painting" : "line art");
        ColoringScene::s_coloringNo = painting ? 150000 : 1;
        ColoringScene* scene = openPen();
        std::vector<int> pens;
        const int base = scene->historyColorCount;
        scene->historyColors.clear();
        for (int i = 0; i < base; ++i) {
            // The green part is the item's number, so the colour picked tells which recent colour
            // was clicked: item 3 must give 10, 3, 30.
            scene->historyColors.push_back({10, static_cast<uint8_t>(i), 30});
        }
        tapTool(scene, "pen");
        // Painting items hide inside-the-lines and line colour.
        EXPECT_EQ(item(scene, base + 1)->isVisible(), !painting);
        EXPECT_EQ(item(scene, base + 2)->isVisible(), !painting);

        struct Case {
            // The item's number, the operation it must reach, or null for none, and the drawing
            // mode it must leave on.
            int item;
            const char* hook;
            const char* mode;
        } cases[] = {{3, nullptr, ""},
                     {base, "showColorPadBig", ""},
                     {base + 1, nullptr, painting ? "" : "inside"},
                     {base + 2, nullptr, painting ? "" : "line"},
                     {base + 3, nullptr, ""},
                     {base + 22, nullptr, ""},
                     {base + 23, nullptr, ""},
                     {base + 24, nullptr, "straight"},
                     {base + 25, nullptr, "rect"},
                     {base + 26, nullptr, "circle"},
                     {base + 27, nullptr, "curve"},
                     {base + 28, nullptr, "polygon"},
                     {base + 29, painting ? "flipAllCanvasLayer" : nullptr, ""},
                     {base + 30, "showColoringLayerAsGray", ""}};
        const std::vector<std::string> hooks{"showColorPadBig", "showColoringLayerAsGray"};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.item);
            AppCallLog::clear();
            // Empties the replay record, so the commands read afterwards come from this click
            // alone.
            scene->clearRecordReplayCmd();
            // Calls the handler without a touch, so the two items a painting hides are clicked as
            // well; they must leave the drawing mode off.
            scene->onBottomSubToolbarClick(item(scene, c.item), nullptr);
            std::vector<std::string> reached = calls(hooks);
            // The flip of the whole picture is seen by its record.
            const std::vector<int> commands = recorded(scene);
            // The flip is not among the logged hooks. Its record is turned into a name here, so
            // that it can be compared with the others in one list.
            if (std::find(commands.begin(), commands.end(), ReplayCmdFlipAllCanvasLayers) !=
                commands.end()) {
                reached.push_back("flipAllCanvasLayer");
            }
            for (const std::string& pad : openedPads(scene)) {
                reached.push_back(pad);
            }
            EXPECT_EQ(reached,
                      c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{});
            EXPECT_EQ(modeOn(scene), c.mode);
            if (c.item == base + 23) {
                // The shake-correction pop-up.
                EXPECT_TRUE(RQModalDialog::hasDialogShowing());
                // The pop-up is taken down before the next item, which would otherwise be clicked
                // with it still showing.
                RQModalDialog::clearModalDialogArray();
            }
            // Each item starts from free drawing.
            scene->exitCloseDrawingMode();
            scene->exitLineColorDrawingMode(true);
            scene->exitCanvasAllSpecialMode();
            if (c.item == base + 3 || c.item == base + 22) {
                // Two pens stand for the whole row of them, its first and its last: item base + 3
                // selects pen 1 and item base + 22 pen 20, so the pen's number is the item's less
                // base + 2.
                pens.push_back(scene->penId);
            }
        }
        EXPECT_EQ(scene->selectedColor, (eng::Color3B{10, 3, 30}));
        EXPECT_EQ(pens, (std::vector<int>{1, 20}));
        // The disabled item tells so outside paintings.
        if (!painting) {
            EXPECT_NE(scene->getChildByTag(ColoringScene::kTipTagBase + 1), nullptr);
        }

        // The magnifier switch: the user default, the selected look and back.
        const bool before = scene->magnifierEnabled;
        // The first click has to turn the switch, store the new value and change the picture
        // together. The second one takes it back, so the next pass starts from the value stored
        // before.
        scene->onBottomSubToolbarClick(item(scene, base + 31), nullptr);
        EXPECT_EQ(scene->magnifierEnabled, !before);
        EXPECT_EQ(store()->getBoolForKey("magnifyingGlass", before), !before);
        EXPECT_EQ(item(scene, base + 31)->getSpriteFileName(),
                  before ? "pen032.png" : "pen032_selected.png");
        scene->onBottomSubToolbarClick(item(scene, base + 31), nullptr);
        EXPECT_EQ(scene->magnifierEnabled, before);
        EXPECT_EQ(item(scene, base + 31)->getSpriteFileName(),
                  before ? "pen032_selected.png" : "pen032.png");
        ColoringToolbarSeams::resetForTests();
    }
}

// Goes through the recent fills and the fixed items of the fill strip. A colour, a texture from
// the recent fills or the transparent fill is entered at once, while the gradient, star-light and
// texture items open a pad first and enter nothing yet.
TEST_F(BottomToolbar, TheFillStripItemByItem) {
    ColoringScene* scene = openPen();
    struct Entered {
        int type;
        float hue;
        bool switchTool;
        // Needed for comparing the vectors of entries; the hue is compared exactly, as it is
        // passed through unchanged.
        bool operator==(const Entered& o) const {
            return type == o.type && hue == o.hue && switchTool == o.switchTool;
        }
    };
    // Each fill entered ends with the opacity slider shown (hidden before every click); a
    // pattern prepares its image with its hue. Every click starts from the pen tool, so the
    // fill tool shows a switch of tools.
    const auto entered = [&]() {
        std::vector<Entered> found;
        MySlider* slider = scene->getFillOpacitySlider();
        // The slider is hidden before each click, so finding it visible is the sign that a fill
        // was entered. The list holds one entry at most.
        if (slider && slider->isVisible()) {
            // Types up to base + 5 are the fixed kinds and the numbers above them are patterns.
            // The hue counts for patterns alone; for the rest 0 is noted, since the member may
            // still hold the hue of an earlier pattern.
            const bool pattern = scene->fillType > scene->historyColorCount + 5;
            found.push_back(
                {scene->fillType, pattern ? scene->fillTextureImageHue : 0, scene->toolMode == 2});
        }
        return found;
    };
    const eng::Color3B a{200, 10, 20};
    const eng::Color3B b{5, 100, 250};
    // Recent fills 0 .. 3: a colour, a gradient, a star light and a texture.
    const auto setRecentFills = [&](int emptyFrom) {
        scene->fillHistory.clear();
        for (int i = 0; i < scene->historyColorCount; ++i) {
            FillHistoryItem entry;
            // Kinds run from 1 to 4 in turn and 0 marks an empty place: setRecentFills(4) fills
            // the first four, setRecentFills(0) leaves them all empty.
            entry.kind = i < emptyFrom ? i % 4 + 1 : 0;
            entry.first = a;
            entry.second = b;
            // Places differ in their number, so the pattern used can be traced: place 3 holds base
            // + 10, the type its row expects, and place 2 holds base + 9, checked as the
            // star-light number.
            entry.number = scene->historyColorCount + 7 + i;
            entry.hue = 0.33f;
            scene->fillHistory.push_back(entry);
        }
    };
    tapTool(scene, "fill");
    ASSERT_EQ(scene->subToolbarName, "fill");
    const int base = scene->historyColorCount;
    // The rows click recent fills 0 to 3, one of each kind; with fewer places they would hit other
    // items.
    ASSERT_GE(base, 4);
    // The fill textures' item is shown before transparent and auto fill.
    EXPECT_LT(item(scene, base + 6)->getPositionX(), item(scene, base + 4)->getPositionX());
    EXPECT_LT(item(scene, base + 4)->getPositionX(), item(scene, base + 5)->getPositionX());

    struct Case {
        int item;
        // The last member is false throughout: with the tool mode set to 1 before the click,
        // choosing a fill does not turn it to 2.
        std::vector<Entered> entered;
        const char* hook;
    } cases[] = {
        {0, {{base + 1, 0, false}}, nullptr},
        {1, {{base + 2, 0, false}}, nullptr},
        {2, {{base + 3, 0, false}}, nullptr},
        {3, {{base + 10, 0.33f, false}}, nullptr},
        {base, {}, "showColorPadBig"},
        {base + 1, {{base + 1, 0, false}}, nullptr},
        {base + 2, {}, "showColorPadGradient"},
        {base + 3, {}, "showColorPadStarLight"},
        {base + 4, {{base + 4, 0, false}}, nullptr},
        {base + 6, {}, "showColorPadFillTexture"},
    };
    const std::vector<std::string> hooks{"showColorPadBig", "showColorPadGradient",
                                         "showColorPadStarLight", "showColorPadFillTexture"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        AppCallLog::clear();
        // Brings back the same starting point for each row: slider hidden, recent fills renewed,
        // another tool, random filling on, an unlikely colour and a callback in place. Whatever
        // the click changes then shows as a difference.
        scene->hideFillOpacitySliderBar();
        setRecentFills(4);
        scene->toolMode = 1;
        scene->randomColorFill = true;
        scene->selectedColor = {1, 1, 1};
        scene->setColorPadBigColorChangedCallback([](const eng::Color3B&) { return true; });
        scene->onBottomSubToolbarClick(item(scene, c.item), nullptr);
        EXPECT_FALSE(scene->randomColorFill);
        EXPECT_EQ(entered(), c.entered);
        // The fill textures' pad keeps the colour pad's callback; the gradient and star-light
        // pads hook their own colour as they open.
        EXPECT_EQ(!scene->colorPadBigColorChangedCallback,
                  c.item <= base + 4 && c.item != base + 2 && c.item != base + 3);
        std::vector<std::string> reached = calls(hooks);
        for (const std::string& pad : openedPads(scene)) {
            reached.push_back(pad);
        }
        EXPECT_EQ(reached, c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{});
        if (c.item == 0 || c.item == 2) {
            EXPECT_EQ(scene->selectedColor, a);
        } else if (c.item == 1) {
            // For a gradient the two colours change places: the recent fill's first becomes the
            // second colour and its second becomes the selected one.
            EXPECT_EQ(scene->secondColor, a);
            EXPECT_EQ(scene->selectedColor, b);
        }
        if (c.item == 2) {
            EXPECT_EQ(scene->starLightNo, base + 9);
        }
        if (c.item == base + 2 || c.item == base + 3) {
            // These two items set the fill type and carry the selection dot as soon as their pad
            // opens, though the slider stays hidden.
            EXPECT_EQ(scene->fillType, c.item);
            EXPECT_NE(item(scene, c.item)->getChildByTag(ColoringScene::kSelectionDotTag), nullptr);
        }
    }
    // An empty recent fill does nothing.
    setRecentFills(0);
    // Hidden again, since an earlier row may have left it visible and would make the empty recent
    // fill look as if it had been entered.
    scene->hideFillOpacitySliderBar();
    scene->onBottomSubToolbarClick(item(scene, 0), nullptr);
    EXPECT_TRUE(entered().empty());
    // Auto fill asks first.
    AppCallLog::clear();
    // Requests from earlier clicks are dropped, so that exactly one question can be expected.
    keys.clearRequests();
    scene->setColorPadBigColorChangedCallback([](const eng::Color3B&) { return true; });
    scene->onBottomSubToolbarClick(item(scene, base + 5), nullptr);
    const std::vector<apptest::PlatformRequest> asked = keys.replies(TZUtils::kActionMessageYesNo);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tag, ColoringScene::kAutoColoringQuestionTag);
    EXPECT_EQ(asked[0].parameter,
              "AutoColoring|Are you sure clear the canvas and start automatic random coloring?");
    // The click only asks, so the callback that the colour items remove must still be there.
    EXPECT_TRUE(scene->colorPadBigColorChangedCallback);
}

// The strips count their items from 0 but the tools from 1: texture item 4 is texture 5, topper
// item 64 is topper 65 and background item 28 is the picture 029.
TEST_F(BottomToolbar, TheOtherStripsEnterTheirToolsByNumber) {
    ColoringScene* scene = openPen();
    tapTool(scene, "texture");
    scene->onBottomSubToolbarClick(item(scene, 4), nullptr);
    EXPECT_EQ(scene->textureNo, 5);
    tapTool(scene, "topper");
    scene->onBottomSubToolbarClick(item(scene, 64), nullptr);
    EXPECT_EQ(scene->topperNo, 65);
    EXPECT_EQ(scene->toolMode, 5);
    tapTool(scene, "bg");
    // No background and no paper: item 0 is shown selected.
    scene->backgroundSprite->setVisible(false);
    scene->paperTile->setVisible(false);
    tapTool(scene, "bg");
    tapTool(scene, "bg");
    EXPECT_EQ(item(scene, 0)->getSpriteFileName(), "imgs/coloring/bg/small/001_selected.png");
    EXPECT_TRUE(item(scene, 2)->isVisible());
    scene->onBottomSubToolbarClick(item(scene, 28), nullptr);
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "imgs/coloring/bg/big/029.jpg");
}

// Writes a skin picture, opens a scene with a bottom inset and compares the strip's colour, both
// as set on the node and as drawn. Each row stands for one source: a custom skin, one too small to
// hold the pixel, and no custom skin at all.
TEST_F(BottomToolbar, TheInsetStripTakesTheSkinPixelUnpremultiplied) {
    struct Case {
        const char* name;
        // The side of the square skin picture in pixels; 0 writes no file, so the built-in skin is
        // used.
        int skinSide;
        eng::Color3B expected;
    } cases[] = {
        // 200, 100, 50 at alpha 128: stored straight, premultiplied on load (100, 50, 25),
        // un-premultiplied again.
        {"custom", 432, {199, 99, 49}},
        {"too small", 64, ColoringScene::kSafeAreaStripDefaultColour},
        {"built-in", 0, {232, 232, 238}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string custom = Common::getSkinForToolsUsedCustomizeFileName();
        // The file outlives a scene, so the skin of the row before is removed first. The last row
        // writes none, and none is left behind after the loop.
        TZUtils::deleteFile(custom);
        if (c.skinSide > 0) {
            std::vector<unsigned char> pixels(static_cast<size_t>(c.skinSide * c.skinSide) * 4,
                                              255);
            if (c.skinSide >= 114) {
                // The first pixel of row 113: for a side of 432 it starts at byte 113 * 432 * 4 =
                // 195264. A picture needs at least 114 rows to have it, hence the condition above.
                // The other pixels stay opaque white, so reading a wrong place would show.
                unsigned char* p = &pixels[static_cast<size_t>(113 * c.skinSide) * 4];
                p[0] = 200;
                p[1] = 100;
                p[2] = 50;
                p[3] = 128;
            }
            eng::Image image;
            ASSERT_TRUE(image.initWithRawData(pixels.data(), c.skinSide, c.skinSide));
            ASSERT_TRUE(image.saveToFile(custom));
        }
        // The 40 is the rectangle's height and serves as the bottom inset. It is set before the
        // scene opens, because the strip is built along with the bar.
        TZUtils::setSafeAreaInsetForTests(eng::Rect(0, 0, 0, 40));
        ColoringScene* scene = open();
        ASSERT_NE(scene->bottomSafeAreaStrip, nullptr);
        EXPECT_EQ(scene->bottomSafeAreaStrip->getColor(), c.expected);
        // The bar rests on top of the strip, so its home position equals the inset.
        EXPECT_FLOAT_EQ(scene->getBottomToolbarSavedY(), 40);
        hideCanvas(scene);
        stepFrame();
        // A point halfway up the 40-point strip, read from the rendered frame. Besides the node's
        // colour this checks that the strip is visible and not covered.
        const eng::Color4B shown = pixelAt({300, 20});
        EXPECT_EQ((eng::Color3B{shown.r, shown.g, shown.b}), c.expected);
        // Taken back within the loop, so that the scene opened after it has no inset.
        TZUtils::setSafeAreaInsetForTests(eng::Rect());
    }
    // Without an inset there is no strip.
    ColoringScene* scene = open();
    EXPECT_EQ(scene->bottomSafeAreaStrip, nullptr);
}

} // namespace
