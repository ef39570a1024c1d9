// The pen side controls on the running scene, clicked through the touch dispatcher: the layer
// bucket's toolbar with a bucket-source layer and the pads it opens, the hollow pen's preserve
// edge with its record and its refusal in curve mode, the shake-correction pop-up with its mark
// and stored level, and the pen-settings pop-up's pencil minimum, the stored values read back
// from the user-default file by plistlib.

#include "coloring/tests/gl/stroke_fixture.h"

#include "coloring/pads/my_color_pad.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coloringtest::StrokeGLTest;

// Drives the pen side controls of a live scene by synthetic touches and checks each result on
// several sides: the mark on the button, the state in the scene or pen, the tip, and the record
// list or stored value. The helpers look nodes up afresh by tag or in the dialog array, so a test
// can ask again after a tool change and take null as "not shown". Each test selects its pen or
// opens its sub-toolbar first, because the controls exist only after that.
class PenSideControls : public StrokeGLTest {
protected:
    // Half the content size is a point in the node's own space, and the conversion carries it
    // through the parents' transforms, so the touch lands on the node wherever its toolbar sits.
    static eng::Point centreOf(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    // Begin and end share one point and one touch id, with a frame after each, so the touch reads
    // as a click and not as a drag. The assertion leaves only this helper: on a null node the test
    // itself goes on without a tap.
    void tap(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Point at = centreOf(node);
        touchBegin(1, at.x, at.y);
        stepFrame();
        touchEnd(1, at.x, at.y);
        stepFrame();
    }

    // The state is read from the picture's file name, where "_selected." with its dot must stand
    // right before an extension. Null or a node of another class counts as unmarked, so an
    // expected false does not prove that the button exists.
    static bool marked(eng::Node* node) {
        auto* sprite = dynamic_cast<TZSprite*>(node);
        return sprite && sprite->getSpriteFileName().find("_selected.") != std::string::npos;
    }

    // The cast gives null both when no child has the tag and when the child is of another class,
    // so a null check covers presence and type together.
    static TZLayerPList* bucketToolbar(ColoringScene* scene) {
        return dynamic_cast<TZLayerPList*>(
            scene->uiRenderLayer->getChildByTag(ColoringScene::kPenBucketToolbarTag));
    }
    static TZSprite* hollowButton(ColoringScene* scene) {
        return dynamic_cast<TZSprite*>(
            scene->uiRenderLayer->getChildByTag(ColoringScene::kPenHollowButtonTag));
    }

    // The slider of the topmost open pop-up, null when none is open.
    static MySlider* popUpSlider() {
        eng::Array* open = RQModalDialog::s_modalDialogArray;
        if (!open || open->count() == 0) {
            return nullptr;
        }
        // Dialogs are appended as they open, so the last entry is taken as the topmost.
        auto* dialog = dynamic_cast<RQModalDialog*>(open->objectAtIndex(open->count() - 1));
        eng::Node* content = dialog ? dialog->getContentNode()->nodeInstance() : nullptr;
        if (!content || !content->getChildren()) {
            return nullptr;
        }
        // Only direct children of the content node are searched and the first slider wins; one
        // nested deeper would not be found.
        for (size_t i = 0; i < content->getChildren()->count(); ++i) {
            if (auto* slider = dynamic_cast<MySlider*>(content->getChildren()->objectAtIndex(i))) {
                return slider;
            }
        }
        return nullptr;
    }

    // The flushed user-default file's value of the key as Python prints it.
    static std::string storedValue(const std::string& key) {
        // A separate process reads the file, so a value still held only in memory would not show
        // up here. Python prints an integer without quotes and an absent key as None, hence
        // comparisons such as "4".
        const std::string file =
            eng::FileUtils::getInstance()->getWritablePath() + eng::UserDefault::kFileName;
        const hltest::CommandResult read = hltest::runPython(
            "import plistlib, sys\n"
            "print(plistlib.load(open(sys.argv[1], 'rb')).get(sys.argv[2]), end='')\n",
            {file, key});
        // A failed read does not stop the test, but the returned text is then Python's error
        // output, so the caller's comparison fails as well.
        EXPECT_EQ(read.exitCode, 0) << read.output;
        return read.output;
    }

    // Gives the first line layer from the start of the list, or -1 when there is none; callers
    // must check this before they use it as an index.
    static int lineArtIndex(ColoringScene* scene) {
        for (size_t i = 0; i < scene->layers.size(); ++i) {
            if (scene->layers[i].type == CanvasLayerTypeLine) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

TEST_F(PenSideControls, TheBucketToolbarFollowsPen19AndABucketSourceForcesSpecified) {
    ColoringScene* scene = openPen();
    EXPECT_EQ(bucketToolbar(scene), nullptr);
    const int source = lineArtIndex(scene);
    ASSERT_GE(source, 0);
    ASSERT_TRUE(scene->setCanvasLayerAsBucketSource(source, true));
    // The mode starts at "all" so that the forced change to "source" on choosing pen 19 can be
    // seen.
    scene->bucketSampleMode = ColoringScene::kBucketSampleAll;

    scene->selectPenTool(19);
    TZLayerPList* toolbar = bucketToolbar(scene);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(scene->bucketSampleMode, ColoringScene::kBucketSampleSource);
    EXPECT_TRUE(marked(toolbar->getSubSpriteByKey("specified")));
    EXPECT_FALSE(marked(toolbar->getSubSpriteByKey("multilayer")));
    // The fill kind has a mark of its own beside the sampling mark, so two buttons of the toolbar
    // are lit at once.
    EXPECT_TRUE(marked(toolbar->getSubSpriteByKey("color")));
    EXPECT_EQ(hollowButton(scene), nullptr);

    struct Case {
        const char* key;
        uint8_t mode;
        const char* tip;
    } cases[] = {{"layer", ColoringScene::kBucketSampleCurrent, "Current Layer"},
                 {"multilayer", ColoringScene::kBucketSampleAll, "All Layer"},
                 {"specified", ColoringScene::kBucketSampleSource, "Specified layer"}};
    // The toolbar starts on "specified", so the order layer, multilayer, specified makes each tap
    // a real change of mode, the last one back to where it began.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        tap(toolbar->getSubSpriteByKey(c.key));
        EXPECT_EQ(scene->bucketSampleMode, c.mode);
        EXPECT_EQ(tipText(scene, 1), c.tip);
        // The three sampling buttons exclude one another: after a tap on "layer", only "layer" may
        // be marked and the other two must have lost their mark.
        for (const char* other : {"layer", "specified", "multilayer"}) {
            EXPECT_EQ(marked(toolbar->getSubSpriteByKey(other)), std::string(other) == c.key)
                << other;
        }
    }

    // Another pen takes the toolbar away; a later show builds it again.
    scene->selectPenTool(5);
    EXPECT_EQ(bucketToolbar(scene), nullptr);
}

TEST_F(PenSideControls, GradientOpensItsPadAndClosingItKeepsTheFillType) {
    ColoringScene* scene = openPen();
    // Taken before the pad opens, as the value that must be back once the pad is closed.
    const int fillType = scene->fillType;
    scene->selectPenTool(19);
    TZLayerPList* toolbar = bucketToolbar(scene);
    ASSERT_NE(toolbar, nullptr);

    tap(toolbar->getSubSpriteByKey("gradient"));
    EXPECT_TRUE(scene->bucketFillGradient);
    EXPECT_TRUE(marked(toolbar->getSubSpriteByKey("gradient")));
    EXPECT_FALSE(marked(toolbar->getSubSpriteByKey("color")));
    ASSERT_NE(scene->colorPadGradientDialog, nullptr);
    // The outside click is delivered by calling the handler directly. Closing restores the fill
    // type but leaves the bucket's gradient choice on, since the two are separate settings.
    scene->onColorPadGradientOutsideClick(scene->colorPadGradientDialog, nullptr);
    stepFrame();
    EXPECT_EQ(scene->fillType, fillType);
    EXPECT_TRUE(scene->bucketFillGradient);

    tap(toolbar->getSubSpriteByKey("color"));
    EXPECT_FALSE(scene->bucketFillGradient);
    EXPECT_TRUE(marked(toolbar->getSubSpriteByKey("color")));
    EXPECT_FALSE(marked(toolbar->getSubSpriteByKey("gradient")));
    ASSERT_NE(scene->colorPadBig, nullptr);
    EXPECT_TRUE(scene->colorPadBig->isOpen());
}

TEST_F(PenSideControls, PreserveEdgeOnRecords68AndOffRecordsNothing) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(20);
    TZSprite* button = hollowButton(scene);
    ASSERT_NE(button, nullptr);
    // The pointer is kept through the taps below, which is possible because no other pen is
    // selected in this test.
    auto* hollow = dynamic_cast<PenExHollow*>(scene->strokeCanvas->getPen());
    ASSERT_NE(hollow, nullptr);
    EXPECT_FALSE(marked(button));
    // Read after the pen was selected, so anything the selection itself recorded belongs to the
    // baseline.
    const std::vector<int> before = recorded(scene);

    tap(button);
    EXPECT_TRUE(hollow->isPreserveEdgeEnabled());
    EXPECT_TRUE(marked(button));
    EXPECT_EQ(tipText(scene, 1), "Preserve Edge");
    std::vector<int> expected = before;
    expected.push_back(68);
    EXPECT_EQ(recorded(scene), expected);

    // The second tap is compared with the same list as the first: switching off appends nothing,
    // so 68 stays the last and only new entry.
    tap(button);
    EXPECT_FALSE(hollow->isPreserveEdgeEnabled());
    EXPECT_FALSE(marked(button));
    EXPECT_EQ(recorded(scene), expected);

    // In curve (and polygon) mode the button only refuses.
    for (const bool curve : {true, false}) {
        SCOPED_TRACE(curve ? "curve" : "polygon");
        // The second argument picks curve or polygon. The edge is off at this point, so a tap that
        // was not refused would turn it on and append another 68. The mode is left again at the
        // end of the round, so the next one starts clean.
        scene->strokeCanvas->setTouchDrawBezier(true, curve);
        tap(button);
        EXPECT_FALSE(hollow->isPreserveEdgeEnabled());
        EXPECT_EQ(tipText(scene, 1), "Disabled");
        EXPECT_EQ(recorded(scene), expected);
        scene->strokeCanvas->setTouchDrawBezier(false, curve);
    }
}

TEST_F(PenSideControls, PreserveEdgeGoesOffWithAnotherToolAnUndoAndTheLayerDialog) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(20);
    auto* hollow = dynamic_cast<PenExHollow*>(scene->strokeCanvas->getPen());
    ASSERT_NE(hollow, nullptr);
    const std::vector<int> records = recorded(scene);

    hollow->setPreserveEdgeEnabled(true, true);
    // The flag was set on the pen directly, past the button's handler, so the scene has to be told
    // to bring the button's picture in line.
    scene->refreshPenHollowToolbarStatus();
    EXPECT_TRUE(marked(hollowButton(scene)));
    scene->setPenHollowPreserveEdgeOff();
    EXPECT_FALSE(hollow->isPreserveEdgeEnabled());
    EXPECT_FALSE(marked(hollowButton(scene)));
    // Neither the direct switch on the pen nor the scene's switch off adds a record.
    EXPECT_EQ(recorded(scene), records);

    // Each trigger below finds the edge switched on anew; otherwise its check would pass on the
    // result of the trigger before.
    hollow->setPreserveEdgeEnabled(true, true);
    scene->onBottomToolsClick("layer");
    EXPECT_FALSE(hollow->isPreserveEdgeEnabled());

    // An undo of a stroke drawn with it.
    hollow->setPreserveEdgeEnabled(true, true);
    drawStroke(scene, {{40, 40}, {80, 60}, {120, 40}});
    stepFrame();
    // Asserted, because without a step to undo the check after it would say nothing about undoing.
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_FALSE(hollow->isPreserveEdgeEnabled());

    hollow->setPreserveEdgeEnabled(true, true);
    scene->onBottomToolsClick("fill");
    EXPECT_FALSE(hollow->isPreserveEdgeEnabled());
    EXPECT_EQ(hollowButton(scene), nullptr);

    // Another pen than the hollow one is left alone.
    scene->penId = 5;
    hollow->setPreserveEdgeEnabled(true, true);
    scene->setPenHollowPreserveEdgeOff();
    EXPECT_TRUE(hollow->isPreserveEdgeEnabled());
}

TEST_F(PenSideControls, TheShakePopUpStoresLevelPlusOneAndADoubleClickTurnsItOff) {
    ColoringScene* scene = openPen();
    // The pen sub-toolbar has to be open for the item to exist. Its index follows the history
    // colours, so it is computed from their count and not fixed.
    scene->onBottomToolsClick("pen");
    const int item = scene->historyColorCount + ColoringScene::kShakeCorrectionItemOffset;
    ASSERT_NE(scene->getSubToolbarItem(item), nullptr);
    // A starting level of 2 lets the slider prove its offset: it must open at 1, one below the
    // level.
    scene->strokeCanvas->setShakeCorrection(2);

    scene->showShakeCorrectionToolbar();
    MySlider* slider = popUpSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getMinValue(), 0);
    EXPECT_EQ(slider->getMaxValue(), 3);
    EXPECT_EQ(slider->getValue(), 1);
    EXPECT_EQ(tipText(scene, 2), "Correction");

    // The slider runs from 0 to 3 and the level from 1 to 4, so 3 gives level 4, and that level is
    // what gets stored, not the slider's value.
    slider->setValue(3, true);
    EXPECT_EQ(scene->strokeCanvas->getShakeCorrection(), 4);
    EXPECT_TRUE(marked(scene->getSubToolbarItem(item)));
    EXPECT_EQ(storedValue("penShake"), "4");

    // The double click puts the slider to 0, which is level 1. Level 1 counts as no correction, so
    // the mark goes too, yet "1" is stored and the key is not removed.
    slider->onSliderButtonDoubleClick(slider->getSliderButton(), nullptr);
    EXPECT_EQ(slider->getValue(), 0);
    EXPECT_EQ(scene->strokeCanvas->getShakeCorrection(), 1);
    EXPECT_FALSE(scene->strokeCanvas->isShakeCorrection());
    EXPECT_FALSE(marked(scene->getSubToolbarItem(item)));
    EXPECT_EQ(storedValue("penShake"), "1");
}

TEST_F(PenSideControls, ThePencilPopUpAtFiftySetsHalfAndStoresItUnderThePenKey) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(2);
    TZPen* pen = scene->strokeCanvas->getPen();
    // The slider shows the scale in percent, so 0.2 must open it at 20.
    pen->setSimulatePencilMinScale(0.2f);

    scene->showSimulatePencilToolbar({600, 300});
    MySlider* slider = popUpSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getMaxValue(), 50);
    EXPECT_EQ(slider->getValue(), 20);
    EXPECT_EQ(tipText(scene, 2), "Min value of gradient");

    // 50 is the top of the range and stands for half: 50 / 100 = 0.5. The store keeps the whole
    // percent, not the scale.
    slider->setValue(50, true);
    EXPECT_FLOAT_EQ(pen->getSimulatePencilMinScale(), 0.5f);
    EXPECT_EQ(storedValue("pen2_pencilMin"), "50");

    slider->onSliderButtonDoubleClick(slider->getSliderButton(), nullptr);
    EXPECT_FLOAT_EQ(pen->getSimulatePencilMinScale(), 0);
    EXPECT_EQ(storedValue("pen2_pencilMin"), "0");

    // The next selection of the pen reads it back.
    scene->selectPenTool(3);
    store()->setIntegerForKey("pen2_pencilMin", 35);
    scene->selectPenTool(2);
    EXPECT_FLOAT_EQ(scene->strokeCanvas->getPen()->getSimulatePencilMinScale(), 0.35f);
}

} // namespace
