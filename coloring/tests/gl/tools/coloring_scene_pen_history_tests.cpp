// The recent pens and their strip on a scene opened on the headless GL context: the list's
// rules as a table, the stored entries (damaged ones replaced), the strip's buttons with their
// glyph titles, pinning by a 1 s hold on the stepped clock, clicks in the pen and eraser tools,
// the pencil toggles with their stored keys read by plistlib, and the settings button.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/array.h"
#include "engine/io/user_default.h"
#include "engine/render/sprite_batch_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coloringtest::ColoringSceneGLTest;

// Drives a scene on the stepped clock with synthetic touches, then checks the recent-pen list, the
// strip of buttons drawn from it, and the settings store. A list entry is a pen id whose minus
// sign marks a pin, so -17 is pen 17 pinned. Tests put a list straight into the scene and call a
// show or refresh method before reading or tapping buttons, since assigning the list does not
// redraw them. Buttons are found by tag inside the strip's batch node: tags 0 to 2 follow list
// order, and the pencil and settings buttons have named tags.
class PenHistory : public ColoringSceneGLTest {
protected:
    // A running version above 179: ten recent colours.
    PenHistory() { keys.setAnswer(TZUtils::kActionAppVersionName, "2.3"); }

    ColoringScene* openScene() {
        ColoringScene* scene = open();
        stepSeconds(0.5);
        return scene;
    }
    // The buttons are grandchildren of the strip, so a lookup goes through this batch. Null here
    // means the strip has not been created yet.
    static eng::Node* batchOf(ColoringScene* scene) {
        return scene->penHistoryToolbar
                   ? scene->penHistoryToolbar->getChildByTag(ColoringScene::kPenHistoryBatchTag)
                   : nullptr;
    }
    // Null covers three cases: no strip, no child with that tag, or a child that is not a
    // TZButton. Callers that dereference the result without a check rely on the strip having been
    // shown first.
    static TZButton* button(ColoringScene* scene, int tag) {
        eng::Node* batch = batchOf(scene);
        return batch ? dynamic_cast<TZButton*>(batch->getChildByTag(tag)) : nullptr;
    }
    static eng::Point centreOf(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        // The point is half the content size in the node's own space, so the conversion applies
        // the strip's 0.5 scale and the node's anchor. Using getPosition instead would give the
        // anchor, which for the pen buttons is a corner rather than the middle.
        return node->convertToWorldSpace(eng::Point(size.width / 2, size.height / 2));
    }
    void tapNode(eng::Node* node) {
        // A fatal assertion leaves this helper alone; the calling test carries on with its next
        // line. It also needs a void return type, which is why the tap helpers return nothing.
        ASSERT_NE(node, nullptr);
        const eng::Point at = centreOf(node);
        tap(at.x, at.y);
        stepFrame();
    }
    // A finger down on the node for that long, then lifted.
    void hold(eng::Node* node, double seconds) {
        ASSERT_NE(node, nullptr);
        // Taken once before the press, so the finger lifts exactly where it went down even if the
        // button changes scale while held.
        const eng::Point at = centreOf(node);
        touchBegin(0, at.x, at.y);
        stepSeconds(seconds);
        touchEnd(0, at.x, at.y);
        stepFrame();
    }
    // The frames of a button's glyph title, in order.
    static std::vector<std::string> glyphs(TZButton* button) {
        std::vector<std::string> frames;
        for (int i = 0;; ++i) {
            // Glyphs carry consecutive tags from kGlyphTagBase, and the first gap ends the title.
            // A number shown as 17 gives two frames, fontnum_1.png then fontnum_7.png; a digit
            // left over from a longer title would appear as an extra entry.
            auto* glyph =
                dynamic_cast<TZSprite*>(button->getChildByTag(TZButton::kGlyphTagBase + i));
            if (!glyph) {
                return frames;
            }
            frames.push_back(glyph->getSpriteFileName());
        }
    }
    // What plistlib reads of the flushed store for these keys ("-" for a missing one).
    std::string storedKeys(const std::vector<std::string>& keys) {
        // The file path becomes sys.argv[1] and the keys follow it, so the output has one "key
        // value" line per key in the order asked. Nothing is flushed here: the code under test
        // must already have written the file. Python prints a plist boolean as True or False but
        // an integer as 1 or 0, so the comparison also checks the stored type.
        std::vector<std::string> args{m_dir.file(eng::UserDefault::kFileName)};
        args.insert(args.end(), keys.begin(), keys.end());
        const hltest::CommandResult python =
            hltest::runPython("import plistlib, sys\n"
                              "with open(sys.argv[1], 'rb') as f:\n"
                              "    store = plistlib.load(f)\n"
                              "for k in sys.argv[2:]:\n"
                              "    print(k, store.get(k, '-'))\n",
                              args);
        EXPECT_EQ(python.exitCode, 0) << python.output;
        return python.output;
    }
};

TEST_F(PenHistory, TheListsRules) {
    ColoringScene* scene = openScene();
    struct Case {
        std::vector<int> before;
        int pen;
        std::vector<int> after;
    } cases[] = {
        // The oldest unpinned entry goes; a pinned one stays where it is.
        {{1, -17, 2}, 5, {-17, 2, 5}},
        // A recent pen moves to the end with its pin.
        {{1, -17, 2}, 17, {1, 2, -17}},
        {{1, -17, 2}, 1, {-17, 2, 1}},
        {{1, -17, 2}, 2, {1, -17, 2}},
        {{-1, 3, -2}, 4, {-1, -2, 4}},
        // All pinned: no room.
        {{-1, -17, -2}, 5, {-1, -17, -2}},
        {{-1, -17, -2}, 17, {-1, -2, -17}},
    };
    // The scene is shared by all rows, so the list is overwritten before each call. For {1, -17,
    // 2} plus 5, the scan passes over nothing, drops 1 and appends 5; for {-1, 3, -2} plus 4 it
    // has to skip the pinned -1 to drop 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before) + " + " + std::to_string(c.pen));
        scene->penHistory = c.before;
        scene->addPenHistory(c.pen);
        EXPECT_EQ(scene->penHistory, c.after);
    }
    // While replaying the list stays.
    scene->penHistory = {1, 17, 2};
    // Pen 5 is chosen because it would otherwise push out 1 and leave {17, 2, 5}, so an unchanged
    // list proves that replaying blocks the update.
    scene->isReplaying = true;
    scene->addPenHistory(5);
    EXPECT_EQ(scene->penHistory, (std::vector<int>{1, 17, 2}));
}

// Defaults belong to positions: 1, 17 and 2 for entries 0, 1 and 2. A bad entry is replaced alone,
// so {0, 99, 5} becomes {1, 17, 5} with the valid 5 kept. The sign is ignored when the id is
// checked, which lets -3 through and rejects -21.
TEST_F(PenHistory, StoredEntriesLoadAndDamagedOnesTakeTheirDefaults) {
    ColoringScene* scene = openScene();
    struct Case {
        const char* name;
        std::vector<int> stored;
        std::vector<int> loaded;
    } cases[] = {
        {"nothing stored", {}, {1, 17, 2}},
        {"pins kept", {-3, 20, -1}, {-3, 20, -1}},
        {"no pen 0 or 99", {0, 99, 5}, {1, 17, 5}},
        {"no pen -21", {4, 6, -21}, {4, 6, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store()->reload();
        for (size_t i = 0; i < c.stored.size(); ++i) {
            store()->setIntegerForKey("penHis" + std::to_string(i), c.stored[i]);
        }
        // Emptying the list makes the next load read the store again; with entries present the
        // load leaves the list as it is, as the end of this test shows.
        scene->penHistory.clear();
        scene->loadPenHistory();
        EXPECT_EQ(scene->penHistory, c.loaded);
    }
    // Loaded once: the stored entries are not read again.
    store()->setIntegerForKey("penHis0", 9);
    scene->loadPenHistory();
    EXPECT_EQ(scene->penHistory, (std::vector<int>{4, 6, 2}));
}

TEST_F(PenHistory, TheStripShowsThePensWithTheirNumbers) {
    ColoringScene* scene = openScene();
    scene->enterPenMode(2);
    // The label is not always the id: pen 16 shows 0 and pen 18 shows 17, while 5 shows 5. The
    // user tag holds the plain id without the pin's sign, so -18 gives 18, and the pin shows in
    // the button's frame instead.
    scene->penHistory = {16, -18, 5};
    scene->showPenHistoryToolbar(true);
    ASSERT_NE(scene->penHistoryToolbar, nullptr);
    EXPECT_EQ(scene->penHistoryToolbar->getParent(), scene->uiRenderLayer);
    EXPECT_EQ(scene->penHistoryToolbar->getTag(), ColoringScene::kPenHistoryToolbarTag);
    EXPECT_TRUE(scene->penHistoryToolbar->isVisible());
    EXPECT_FLOAT_EQ(scene->penHistoryToolbar->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(scene->penHistoryToolbar->getPositionX(), scene->visibleRect.getMaxX());
    auto* batch = dynamic_cast<eng::SpriteBatchNode*>(batchOf(scene));
    ASSERT_NE(batch, nullptr);

    const struct {
        int tag;
        std::vector<std::string> title;
        const char* look;
        int userTag;
    } pens[] = {{0, {"fontnum_0.png"}, "btnblanklock.png", 16},
                {1, {"fontnum_1.png", "fontnum_7.png"}, "btnblanklock_on.png", 18},
                {2, {"fontnum_5.png"}, "btnblanklock.png", 5}};
    for (const auto& p : pens) {
        SCOPED_TRACE(p.tag);
        TZButton* pen = button(scene, p.tag);
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(glyphs(pen), p.title);
        EXPECT_EQ(pen->getSpriteFileName(), p.look);
        EXPECT_EQ(static_cast<int>(pen->getUserTag()), p.userTag);
        // Rows are 82 units apart in the batch's own space, giving 0, 82 and 164. With the anchor
        // at (1, 0) that is the button's bottom edge, and the buttons line up on their right
        // edges.
        EXPECT_FLOAT_EQ(pen->getPositionY(), 82.0f * static_cast<float>(p.tag));
        EXPECT_EQ(pen->getAnchorPoint(), eng::Point(1, 0));
    }
    // What the user sees beside the canvas, left under test-artefacts.
    stepSeconds(0.5);
    eng::Ref<eng::Image> frame = eng::retained(readFrame());
    saveArtefact(frame.get(), "recent_pens_strip");

    // A pen's number changes with the list.
    scene->penHistory = {16, -18, 12};
    scene->refreshPenHistoryToolbar();
    EXPECT_EQ(glyphs(button(scene, 2)),
              (std::vector<std::string>{"fontnum_1.png", "fontnum_2.png"}));

    // Hidden, it stays; not refreshed while hidden.
    scene->showPenHistoryToolbar(false);
    EXPECT_FALSE(scene->penHistoryToolbar->isVisible());
    // A hidden strip takes no touch.
    tapNode(button(scene, 0));
    // A tap that got through would have selected pen 16 from button 0.
    EXPECT_EQ(scene->penId, 2);
    scene->penHistory = {3, 4, 6};
    scene->refreshPenHistoryToolbar();
    EXPECT_FALSE(scene->penHistoryToolbar->isVisible());
    // Still the label of pen 16, although the list now starts with 3: the hidden strip keeps its
    // buttons and their old titles.
    EXPECT_EQ(glyphs(button(scene, 0)), (std::vector<std::string>{"fontnum_0.png"}));
}

TEST_F(PenHistory, HoldingAPenButtonASecondPinsItWithoutSelectingThePen) {
    ColoringScene* scene = openScene();
    scene->enterPenMode(2);
    scene->penHistory = {7, 9, 2};
    scene->showPenHistoryToolbar(true);
    stepFrame();
    TZButton* seven = button(scene, 0);

    hold(seven, 1.1);
    // The pin flips the sign in place, without moving the entry to the end. Pen 2 staying current
    // shows that lifting the finger after a long hold does not also count as a click.
    EXPECT_EQ(scene->penHistory, (std::vector<int>{-7, 9, 2}));
    EXPECT_EQ(scene->penId, 2);
    EXPECT_EQ(seven->getSpriteFileName(), "btnblanklock_on.png");
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(seven->getScale(), 1);

    // Shorter than a second it is a click: the pen is chosen and the pin is kept.
    hold(seven, 0.5);
    EXPECT_EQ(scene->penId, 7);
    // Choosing pen 7 moves it to the end with its sign, so {-7, 9, 2} becomes {9, 2, -7}. The
    // button objects stay put and take new pens, hence the next hold goes to tag 2 and not to the
    // pointer used so far.
    EXPECT_EQ(scene->penHistory, (std::vector<int>{9, 2, -7}));

    // Held again: unpinned (the button now shows pen 9, the list's first).
    hold(button(scene, 2), 1.1);
    EXPECT_EQ(scene->penHistory, (std::vector<int>{9, 2, 7}));
    EXPECT_EQ(scene->penId, 7);
    EXPECT_EQ(button(scene, 2)->getSpriteFileName(), "btnblanklock.png");
    // The long hold must leave the button accepting clicks, or later taps on it would be lost.
    EXPECT_TRUE(button(scene, 2)->clickAble);
}

TEST_F(PenHistory, ClicksInTheEraserAndInOtherTools) {
    ColoringScene* scene = openScene();
    scene->enterPenMode(2);
    scene->penHistory = {19, 6, 2};
    scene->showPenHistoryToolbar(true);
    stepFrame();
    scene->enterEraseMode();
    ASSERT_EQ(scene->toolMode, ColoringScene::kToolErase);
    // Pen 19 is refused in the eraser with a tip, whereas pen 6 below is accepted and the tool
    // remains the eraser.
    tapNode(button(scene, 0));
    EXPECT_EQ(tipText(scene, 1), "Disabled");
    EXPECT_EQ(scene->penId, 2);
    tapNode(button(scene, 1));
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolErase);
    EXPECT_EQ(scene->penId, 6);

    scene->enterTopperMode(1);
    // Button 1 is given pen 2 while pen 6 is current. Had it still held 6, a tap that wrongly
    // selected a pen would leave the same penId and go unnoticed.
    scene->penHistory = {19, 2, 6};
    scene->refreshPenHistoryToolbar();
    tapNode(button(scene, 1));
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolTopper);
    EXPECT_EQ(scene->penId, 6);
}

TEST_F(PenHistory, ThePencilTogglesStoreUnderThePensKeyAndShowTheirTips) {
    ColoringScene* scene = openScene();
    scene->enterPenMode(3);
    TZPen* pen = scene->strokeCanvas->getPen();
    // Support decides whether a pencil button is shown, and is separate from the on or off state
    // that a tap toggles. It is set before the strip is shown so that the layout takes it into
    // account.
    pen->setSupportSimulatePencilSize(true);
    pen->setSupportSimulatePencilOpacity(true);
    scene->showPenHistoryToolbar(true);
    stepFrame();
    TZButton* size = button(scene, ColoringScene::kPencilSizeButtonTag);
    TZButton* opacity = button(scene, ColoringScene::kPencilOpacityButtonTag);
    ASSERT_TRUE(size && opacity);
    EXPECT_TRUE(size->isVisible());
    EXPECT_TRUE(opacity->isVisible());

    tapNode(size);
    EXPECT_TRUE(pen->isDoSimulatePencilSize());
    EXPECT_EQ(size->getSpriteFileName(), "pencil_selected.png");
    EXPECT_EQ(tipText(scene, 1), "Size Gradient");
    tapNode(opacity);
    EXPECT_TRUE(pen->isDoSimulatePencilOpacity());
    EXPECT_EQ(opacity->getSpriteFileName(), "pencilopacity_selected.png");
    EXPECT_EQ(tipText(scene, 1), "Opacity Gradient");
    EXPECT_EQ(storedKeys({"pen3_pencil", "pen3_pencilOpacity"}),
              "pen3_pencil True\npen3_pencilOpacity True\n");

    tapNode(size);
    EXPECT_FALSE(pen->isDoSimulatePencilSize());
    EXPECT_EQ(size->getSpriteFileName(), "pencil.png");
    // Switching off stores False rather than removing the key, which would print "-". The opacity
    // entry is unaffected, so the two toggles are independent.
    EXPECT_EQ(storedKeys({"pen3_pencil", "pen3_pencilOpacity"}),
              "pen3_pencil False\npen3_pencilOpacity True\n");

    // The eraser stores under its own key.
    scene->enterEraseMode();
    // Fetched again because the tool has changed; the toggle must act on the canvas's current pen,
    // and the key below is likewise asked for after the switch.
    TZPen* eraser = scene->strokeCanvas->getPen();
    eraser->setSupportSimulatePencilSize(true);
    scene->refreshPenHistoryToolbar();
    tapNode(size);
    const std::string key = scene->getCurrentPenSavingKey() + "_pencil";
    EXPECT_EQ(storedKeys({key}), key + " True\n");
}

// The three pens fill rows 0 to 2, so the settings button sits at row 3 plus the number of visible
// pencil buttons: one visible gives 82 * 4 = 328. With neither visible it is still placed at 246
// but hidden, as there is no gradient to set.
TEST_F(PenHistory, TheSettingsButtonMovesDownForEachHiddenPencilButton) {
    ColoringScene* scene = openScene();
    scene->enterPenMode(3);
    TZPen* pen = scene->strokeCanvas->getPen();
    const struct {
        bool size, opacity;
        float y;
        bool shown;
    } cases[] = {{true, true, 82 * 5, true},
                 {true, false, 82 * 4, true},
                 {false, true, 82 * 4, true},
                 {false, false, 82 * 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + std::to_string(c.opacity));
        pen->setSupportSimulatePencilSize(c.size);
        pen->setSupportSimulatePencilOpacity(c.opacity);
        scene->showPenHistoryToolbar(true);
        TZButton* settings = button(scene, ColoringScene::kPenSettingsButtonTag);
        ASSERT_NE(settings, nullptr);
        EXPECT_FLOAT_EQ(settings->getPositionY(), c.y);
        EXPECT_EQ(settings->isVisible(), c.shown);
        EXPECT_EQ(button(scene, ColoringScene::kPencilSizeButtonTag)->isVisible(), c.size);
        EXPECT_EQ(button(scene, ColoringScene::kPencilOpacityButtonTag)->isVisible(), c.opacity);
    }
    // The last row of the table left both kinds unsupported and the settings button hidden.
    // Supporting one again makes it visible, so the tap can reach it.
    pen->setSupportSimulatePencilSize(true);
    scene->showPenHistoryToolbar(true);
    stepFrame();
    TZButton* settings = button(scene, ColoringScene::kPenSettingsButtonTag);
    // The pen settings pop-up opens at the button's world position moved by (-20, 22).
    const eng::Point at = settings->getParent()->convertToWorldSpace(settings->getPosition());
    tapNode(settings);
    eng::Array* open = RQModalDialog::s_modalDialogArray;
    ASSERT_TRUE(open && open->count() > 0);
    // The newest dialog is taken from the end of the shared array, so an earlier one still open
    // would not be picked by mistake.
    auto* dialog = dynamic_cast<RQModalDialog*>(open->objectAtIndex(open->count() - 1));
    ASSERT_NE(dialog, nullptr);
    eng::Node* popUp = dialog->getContentNode()->nodeInstance();
    // The pop-up and the button have different parents, so both positions are converted to world
    // space before they are compared.
    const eng::Point placed = popUp->getParent()->convertToWorldSpace(popUp->getPosition());
    EXPECT_NEAR(placed.x, at.x - 20, 1e-3);
    EXPECT_NEAR(placed.y, at.y + 22, 1e-3);
    EXPECT_EQ(tipText(scene, 2), "Min value of gradient");
}

} // namespace
