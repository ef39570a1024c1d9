// Pen size and opacity on the running scene: the stored settings per pen key (read back from
// the user-default file by plistlib) and their fallbacks, the sliders' labels, ranges and
// values per pen, releases and double clicks with the no-storing rule of a layer transform,
// the preview plate read back, and a replay that gives the recorded size and opacity back.

#include "coloring/tests/gl/replay_fixture.h"

#include "layers/coloring_canvas_layer_editing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/ref.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;

// Checks the size and opacity settings along their whole way: slider to pen and canvas sprite,
// from there to the store under the current pen's key, and back again on the next selection or in
// a replay. Expected values are derived from the pen's own saved size and preset opacity wherever
// they can be, so few of them are fixed numbers. Tests that seed the store do so before selecting
// the pen, since the selection is what reads it.
class PenSizeOpacity : public coloringtest::ReplayGLTest {
protected:
    // Ask for the pen again after every selection or mode change and do not keep the pointer:
    // selecting a pen puts a new object on the canvas, even for the same number.
    static TZPen* penOf(ColoringScene* scene) { return scene->strokeCanvas->getPen(); }
    // The opacity in force is that of the canvas sprite, on the 0 to 255 scale, while the slider
    // counts in percent.
    static int strokeOpacity(ColoringScene* scene) {
        return scene->strokeCanvas->getCanvasSprite()->getOpacity();
    }
    static bool simulatingPencil(TZPen* pen) {
        return pen->isDoSimulatePencilSize() || pen->isDoSimulatePencilOpacity();
    }
    // Builds a separate pen just to read its default, so the answer does not depend on what the
    // scene's pen was set to. The reference keeps it alive until the function returns.
    static uint8_t presetOpacity(int pen) {
        eng::Ref<PenEx> preset = eng::retained(PenEx::createPen(pen));
        return preset->getDefaultOpacity();
    }

    // The flushed user-default file's values of the keys as Python prints them, one a line
    // ("None" for an absent key).
    static std::string stored(const std::vector<std::string>& keys) {
        // The file path goes first and the keys follow, matching argv[1] and argv[2:] in the
        // script.
        std::vector<std::string> args{eng::FileUtils::getInstance()->getWritablePath() +
                                      eng::UserDefault::kFileName};
        args.insert(args.end(), keys.begin(), keys.end());
        // The values are printed with repr, so the type shows as well: a size of 25 stored as a
        // float reads "25.0", an opacity stored as an integer has no point.
        const hltest::CommandResult read =
            hltest::runPython("import plistlib, sys\n"
                              "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                              "print('\\n'.join(repr(d.get(k)) for k in sys.argv[2:]), end='')\n",
                              args);
        EXPECT_EQ(read.exitCode, 0) << read.output;
        return read.output;
    }
    // Gives the text Python prints for a 32-bit float once it is widened to a double. A size of
    // 0.1 would read 0.10000000149011612 and not 0.1, so the expected text has to take the same
    // way as the stored number.
    static std::string pythonFloat(float value) {
        const hltest::CommandResult shown = hltest::runPython(
            "import struct, sys\n"
            "print(repr(struct.unpack('f', struct.pack('f', float(sys.argv[1])))[0]), end='')\n",
            {std::to_string(value)});
        return shown.output;
    }
};

TEST_F(PenSizeOpacity, FirstUseShowsThePresetAndSize250IsStoredAndRestored) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(5);
    TZPen* pen = penOf(scene);
    const float saved = pen->getSavedPenSize();
    // The later checks multiply this size, and with zero they would hold for any factor.
    ASSERT_GT(saved, 0);
    EXPECT_FLOAT_EQ(pen->getPenSize(), saved);
    EXPECT_EQ(strokeOpacity(scene), presetOpacity(5));
    MySlider* size = scene->getPenSizeSlider();
    MySlider* opacity = scene->getPenOpacitySlider();
    ASSERT_NE(size, nullptr);
    ASSERT_NE(opacity, nullptr);
    EXPECT_TRUE(size->isVisible());
    EXPECT_TRUE(opacity->isVisible());
    // For this pen the slider is a percentage of the saved size, so an untouched pen stands at
    // 100.
    EXPECT_EQ(size->getValue(), 100);
    EXPECT_EQ(size->getMinValue(), 20);
    EXPECT_EQ(size->getMaxValue(), 500);
    EXPECT_EQ(size->getLabelFormat(), "Size %d%%");
    // The preset is shown as a rounded percentage of the saved opacity: a preset of 128 against
    // 255 would give 50.2 and so 50.
    EXPECT_EQ(opacity->getValue(),
              static_cast<int>(std::lround(presetOpacity(5) * 100.0 / pen->getSavedPenOpacity())));

    size->setValue(250, true);
    EXPECT_FLOAT_EQ(pen->getPenSize(), saved * 2.5f);
    // Moving the size slider writes the opacity too, although it was not touched, so both keys are
    // there after one change.
    EXPECT_EQ(stored({"pen5_size", "pen5_opacity"}),
              pythonFloat(saved * 2.5f) + "\n" + std::to_string(presetOpacity(5)));

    scene->selectPenTool(3);
    // Pen 3 has nothing stored and shows its own 100, so the 250 belongs to pen 5 alone.
    EXPECT_EQ(size->getValue(), 100);
    scene->selectPenTool(5);
    // The pen is a new object, so its size can only have come from the stored setting and not from
    // the old pen.
    EXPECT_NE(penOf(scene), pen);
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), saved * 2.5f);
    EXPECT_EQ(size->getValue(), 250);
}

TEST_F(PenSizeOpacity, TheEraserKeepsSettingsOfItsOwnKey) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(2);
    scene->getPenSizeSlider()->setValue(12, true);
    // Pen 2 takes the slider value as the size itself, 12 for 12, unlike pen 5 where it is a
    // percentage of the saved size.
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), 12);
    scene->enterEraseMode();
    // The key is made from the mode and the pen number, which keeps the eraser apart from the pen
    // of the same number.
    EXPECT_EQ(scene->getCurrentPenSavingKey(), "erase2");
    scene->getPenSizeSlider()->setValue(25, true);
    scene->getPenOpacitySlider()->setValue(40, true);
    const int erased = strokeOpacity(scene);
    // The eraser's opacity is stored as the sprite's value and not as the slider's 40. The pen's
    // 12 is still in place beside the eraser's 25.
    EXPECT_EQ(stored({"erase2_size", "pen2_size", "erase2_opacity"}),
              "25.0\n12.0\n" + std::to_string(erased));
    scene->enterPenMode(2);
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), 12);
    scene->enterEraseMode();
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), 25);
    EXPECT_EQ(strokeOpacity(scene), erased);
}

TEST_F(PenSizeOpacity, DoubleClicksRestoreThePresetAndStoreIt) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(6);
    MySlider* opacity = scene->getPenOpacitySlider();
    MySlider* size = scene->getPenSizeSlider();
    opacity->setValue(30, true);
    size->setValue(300, true);
    // The product is cut off, not rounded: with a saved opacity of 255, 30 percent is 76.5 and
    // gives 76.
    EXPECT_EQ(strokeOpacity(scene), static_cast<int>(0.3 * penOf(scene)->getSavedPenOpacity()));

    opacity->onSliderButtonDoubleClick(opacity->getSliderButton(), nullptr);
    EXPECT_EQ(strokeOpacity(scene), presetOpacity(6));
    EXPECT_EQ(stored({"pen6_opacity"}), std::to_string(presetOpacity(6)));
    // The double click goes to the preset opacity, which need not be 100 on the slider, because
    // the percentage is measured against the saved opacity.
    EXPECT_EQ(opacity->getValue(),
              static_cast<int>(
                  std::lround(presetOpacity(6) * 100.0 / penOf(scene)->getSavedPenOpacity())));

    size->onSliderButtonDoubleClick(size->getSliderButton(), nullptr);
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), penOf(scene)->getSavedPenSize());
    EXPECT_EQ(size->getValue(), 100);
    EXPECT_EQ(stored({"pen6_size"}), pythonFloat(penOf(scene)->getSavedPenSize()));
}

TEST_F(PenSizeOpacity, ASizeChangeDuringALayerTransformIsNotStored) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(2);
    // The scene is handed a bare pointer below, so this reference has to hold the editor for as
    // long as the scene points to it.
    eng::Ref<ColoringCanvasLayerEditing> editor =
        eng::retained(ColoringCanvasLayerEditing::create());
    editor->sourceLayerIndex = scene->currentLayerIndex;
    editor->targetLayerIndex = scene->currentLayerIndex;
    scene->layerEditing = editor.get();
    scene->getPenSizeSlider()->setValue(20, true);
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), 20);
    // Flushed by hand, so that "None" means the key was never set and not merely that the file was
    // not yet written.
    store()->flush();
    EXPECT_EQ(stored({"pen2_size"}), "None");
    // With the editor gone the same slider stores again, which shows that the transform alone held
    // the value back. The size moves to 21 so that this is a fresh change.
    scene->layerEditing = nullptr;
    scene->getPenSizeSlider()->setValue(21, true);
    EXPECT_EQ(stored({"pen2_size"}), "21.0");
}

TEST_F(PenSizeOpacity, EachPenHasItsLabelAndRange) {
    ColoringScene* scene = openPen();
    // One row is a pen at a data version with what its sliders must show. The opacity maximum is
    // 100 for every pen that shows the slider, so it is not a column.
    struct Case {
        int pen;
        int dataVersion;
        const char* label;
        int sizeMin, sizeMax, opacityMin;
        bool sizeShown, opacityShown;
    } cases[] = {
        {2, 230, "Size %d%%", 1, 30, 1, true, true},
        {16, 230, "Size %d%%", 1, 30, 1, true, true},
        {16, 215, "Size %d%%", 1, 3, 1, true, true},
        {17, 230, "Blur %d", 1, 100, 1, true, true},
        {18, 230, "Size %d%%", 20, 500, 1, true, false},
        {19, 230, "Tolerance %d", 0, 255, 0, true, true},
        {20, 230, "Size %d%%", 5, 30, 1, true, true},
        {8, 230, nullptr, 0, 0, 1, false, true},
        {5, 230, "Size %d%%", 20, 500, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pen) + " at " + std::to_string(c.dataVersion));
        // Set before the selection, which is when the sliders get their ranges. Pen 16 shows the
        // effect: its size goes up to 30 at 230 but only to 3 at 215.
        scene->dataVersion = c.dataVersion;
        scene->selectPenTool(c.pen);
        MySlider* size = scene->getPenSizeSlider();
        MySlider* opacity = scene->getPenOpacitySlider();
        ASSERT_NE(size, nullptr);
        ASSERT_NE(opacity, nullptr);
        EXPECT_EQ(size->isVisible(), c.sizeShown);
        EXPECT_EQ(opacity->isVisible(), c.opacityShown);
        // Label and range are compared only for a visible slider. Pen 8 hides its size slider, so
        // the null label and the zeros in its row are never read.
        if (c.sizeShown) {
            EXPECT_EQ(size->getLabelFormat(), c.label);
            EXPECT_EQ(size->getMinValue(), c.sizeMin);
            EXPECT_EQ(size->getMaxValue(), c.sizeMax);
        }
        if (c.opacityShown) {
            EXPECT_EQ(opacity->getMinValue(), c.opacityMin);
            EXPECT_EQ(opacity->getMaxValue(), 100);
        }
    }
    // The hollow pen's size stops at 5, the layer bucket's opacity goes down to 0.
    scene->selectPenTool(20);
    // The value 1 lies under the pen's minimum of 5 and is raised to it before it reaches the pen.
    scene->getPenSizeSlider()->setValue(1, true);
    EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), 5);
    scene->selectPenTool(19);
    scene->getPenOpacitySlider()->setValue(0, true);
    EXPECT_EQ(strokeOpacity(scene), 0);
    scene->selectPenTool(3);
    // The same 0 that made the layer bucket fully transparent is held at the minimum of 1 for pen
    // 3, so its stroke keeps some opacity.
    scene->getPenOpacitySlider()->setValue(0, true);
    EXPECT_GT(strokeOpacity(scene), 0);
}

TEST_F(PenSizeOpacity, TheMandalaAndPaintCopySlidersShareTheLeftSide) {
    ColoringScene* scene = openPen();
    // The flags and the count are set before the pen is selected, because the selection lays the
    // sliders out from them.
    scene->isMandala = true;
    scene->isPaintCopy2 = true;
    scene->mandalaCount = 8;
    scene->selectPenTool(3);
    MySlider* mandala = scene->getMandalaSlider();
    MySlider* copy = scene->getPaintCopyOpacitySlider();
    ASSERT_NE(mandala, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(mandala->isVisible());
    EXPECT_EQ(mandala->getValue(), 8);
    EXPECT_EQ(mandala->getMinValue(), 1);
    EXPECT_EQ(mandala->getMaxValue(), 36);
    EXPECT_EQ(mandala->getLabelFormat(), "Rotation %d");
    mandala->setValue(12, true);
    EXPECT_EQ(scene->mandalaCount, 12);
    mandala->onSliderButtonDoubleClick(mandala->getSliderButton(), nullptr);
    // The double click goes to a fixed 5, not back to the 8 the scene started with.
    EXPECT_EQ(scene->mandalaCount, 5);
    EXPECT_EQ(mandala->getValue(), 5);

    copy->setValue(40, true);
    // The release is called directly, as moving the slider by code has no touch to end. 40 percent
    // of 255 is 102, stored under a key that carries the number of the drawing.
    copy->onSliderButtonTouchEnded(copy->getSliderButton(), nullptr);
    EXPECT_EQ(stored({"paintCopyOpacity" + std::to_string(ColoringScene::s_coloringNo)}), "102");

    // The blur tool shows no opacity and no mandala slider; hiding takes all four away.
    mandala->setVisible(false);
    scene->selectPenTool(18);
    EXPECT_FALSE(mandala->isVisible());
    EXPECT_FALSE(scene->getPenOpacitySlider()->isVisible());
    scene->hidePenSizeAndOpacitySliderBar();
    for (MySlider* slider :
         {scene->getPenSizeSlider(), scene->getPenOpacitySlider(), mandala, copy}) {
        EXPECT_FALSE(slider->isVisible());
    }
}

TEST_F(PenSizeOpacity, UnusableStoredSettingsFallBackToThePreset) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(5);
    const float saved = penOf(scene)->getSavedPenSize();
    // Size and opacity are accepted or refused together: a good size beside an opacity of 300 or
    // -5 is dropped too, and both go back to the preset. Refused sizes are zero, negative, not a
    // number, infinite or absurdly large. Only the last row is usable as a pair.
    struct Case {
        float size;
        int opacity;
        bool applied;
    } cases[] = {{-3, 100, false},       {std::numeric_limits<float>::quiet_NaN(), 100, false},
                 {1e30f, 100, false},    {std::numeric_limits<float>::infinity(), 100, false},
                 {0, 100, false},        {saved * 2, 300, false},
                 {saved * 2, -5, false}, {saved * 2, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.opacity));
        store()->setFloatForKey("pen5_size", c.size);
        store()->setIntegerForKey("pen5_opacity", c.opacity);
        // Pen 5 is already selected, so the detour over pen 3 makes it load the values just
        // stored.
        scene->selectPenTool(3);
        scene->selectPenTool(5);
        EXPECT_FLOAT_EQ(penOf(scene)->getPenSize(), c.applied ? saved * 2 : saved);
        // The stored opacity is the sprite's own value, so 100 arrives as 100 and not as a
        // percentage.
        EXPECT_EQ(strokeOpacity(scene), c.applied ? c.opacity : presetOpacity(5));
    }
    // The pencil minimum is clamped to 0 .. 50 percent.
    for (const auto& [percent, scale] : {std::pair{80, 0.5f}, std::pair{-20, 0.0f}}) {
        store()->setIntegerForKey("pen5_pencilMin", percent);
        scene->selectPenTool(3);
        scene->selectPenTool(5);
        EXPECT_FLOAT_EQ(penOf(scene)->getSimulatePencilMinScale(), scale) << percent;
    }
}

TEST_F(PenSizeOpacity, PencilEffectsDefaultOnForPen2Only) {
    ColoringScene* scene = openPen();
    scene->selectPenTool(2);
    TZPen* pen = penOf(scene);
    EXPECT_EQ(pen->isDoSimulatePencilSize(), pen->isSupportSimulatePencilSize());
    EXPECT_EQ(pen->isDoSimulatePencilOpacity(), pen->isSupportSimulatePencilOpacity());
    // The two comparisons above would also hold for a pen that supports neither effect; this makes
    // sure at least one is really on.
    EXPECT_TRUE(simulatingPencil(pen));
    scene->enterEraseMode();
    EXPECT_FALSE(simulatingPencil(penOf(scene)));
    // Written while the eraser is active, so that going back to pen 2 has to read the new values.
    // Both keys are needed, since either effect alone counts as simulating.
    store()->setBoolForKey("pen2_pencil", false);
    store()->setBoolForKey("pen2_pencilOpacity", false);
    scene->enterPenMode(2);
    EXPECT_FALSE(simulatingPencil(penOf(scene)));
}

TEST_F(PenSizeOpacity, ThePreviewDrawsThePenAndHidesAfterASecond) {
    ColoringScene* scene = openPen();
    // Counts the pixels that are not fully transparent: the alpha is the fourth byte of each
    // pixel, so the walk starts at 3 and goes in steps of 4.
    const auto painted = [](const Bytes& pixels) {
        size_t count = 0;
        for (size_t i = 3; i < pixels.size(); i += 4) {
            count += pixels[i] != 0;
        }
        return count;
    };
    scene->selectedColor = {200, 30, 30};
    scene->selectPenTool(2);
    ASSERT_NE(scene->penPreview, nullptr);
    ASSERT_NE(scene->penPreviewCanvas, nullptr);
    EXPECT_TRUE(scene->penPreview->isVisible());
    // The pixel offsets further down are worked out from this width and height and must change
    // with them.
    EXPECT_EQ(scene->penPreviewCanvas->getCanvasWidth(), 342);
    EXPECT_EQ(scene->penPreviewCanvas->getCanvasHeight(), 91);
    const Bytes line = readCanvas(scene->penPreviewCanvas);
    EXPECT_GT(painted(line), 0u);
    // The line runs across the middle: the corners stay empty.
    EXPECT_EQ(line[3], 0);
    // The stroke canvas has its pen back.
    EXPECT_NE(penOf(scene), nullptr);
    EXPECT_EQ(penOf(scene)->getParent(), scene->strokeCanvas);

    // Two steps on either side of the second: still shown at 0.5, gone at 0.5 + 0.6 = 1.1.
    stepSeconds(0.5);
    EXPECT_TRUE(scene->penPreview->isVisible());
    stepSeconds(0.6);
    EXPECT_FALSE(scene->penPreview->isVisible());

    // The eraser draws white on grey; the hollow pen leaves the middle of its line open.
    scene->enterEraseMode();
    const Bytes erased = readCanvas(scene->penPreviewCanvas);
    // Four bytes make a pixel, so size / 4 is the whole plate: the grey ground leaves none of it
    // transparent.
    EXPECT_EQ(painted(erased), erased.size() / 4);
    // Byte offset of the centre pixel: row 45 of 0 to 90 and column 171 of 342, so 15561 pixels in
    // and byte 62244.
    const size_t middle = (45 * 342 + 171) * 4;
    EXPECT_GT(erased[middle], 230);
    // The fourth pixel of the first row lies far from the line and shows the bare ground, within
    // one step of 217.
    EXPECT_NEAR(erased[3 * 4], 217, 1);
    scene->enterPenMode(20);
    const Bytes hollow = readCanvas(scene->penPreviewCanvas);
    EXPECT_EQ(hollow[middle + 3], 0);
    size_t rim = 0;
    // The scan goes down the centre column, ten rows to each side of row 45. Painted pixels there,
    // with the centre itself empty, prove an outline and not a missing line.
    for (int y = 35; y <= 55; ++y) {
        rim += hollow[(static_cast<size_t>(y) * 342 + 171) * 4 + 3] != 0;
    }
    EXPECT_GT(rim, 0u);

    // Pens 17 to 19 show none.
    stepSeconds(1.1);
    scene->selectPenTool(19);
    EXPECT_FALSE(scene->penPreview->isVisible());
}

TEST_F(PenSizeOpacity, AReplayGivesTheRecordedSizeAndOpacity) {
    const int number = 100001;
    ColoringScene* scene = openLive(number);
    scene->selectPenTool(5);
    // Both settings are made before the stroke, so that the recording holds them ahead of it.
    scene->getPenSizeSlider()->setValue(250, true);
    scene->getPenOpacitySlider()->setValue(60, true);
    line(scene, at(scene, 0.1f, 0.2f), at(scene, 0.8f, 0.6f), 16);
    // The live values are the yardstick for the replay, taken before the stored settings are put
    // back.
    const float size = penOf(scene)->getPenSize();
    const int opacity = strokeOpacity(scene);
    ASSERT_TRUE(scene->saveColoringForce(false));
    const std::vector<Bytes> saved = layerPixels(scene);
    // The settings are back to the preset before the replay: it must not read them.
    store()->setFloatForKey("pen5_size", penOf(scene)->getSavedPenSize());
    store()->setIntegerForKey("pen5_opacity", presetOpacity(5));
    store()->flush();
    // Kept to show at the end that the replay, though it changes the pen's size and opacity,
    // writes nothing to the user's settings.
    const std::string before = stored({"pen5_size", "pen5_opacity"});

    // The number is static and has to name the saved drawing before the replay starts.
    ColoringScene::s_coloringNo = number;
    ColoringScene* replay = startReplay("", {1.0f, true});
    ASSERT_TRUE(playToEnd(replay));
    EXPECT_EQ(replay->penId, 5);
    EXPECT_FLOAT_EQ(penOf(replay)->getPenSize(), size);
    EXPECT_EQ(strokeOpacity(replay), opacity);
    const std::vector<Bytes> replayed = layerPixels(replay);
    // Asserted before the loop, which uses the saved count to index the replayed layers.
    ASSERT_EQ(replayed.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_TRUE(near(replayed[i], saved[i], width(replay), 0)) << "layer " << i;
    }
    EXPECT_EQ(stored({"pen5_size", "pen5_opacity"}), before);
}

} // namespace
