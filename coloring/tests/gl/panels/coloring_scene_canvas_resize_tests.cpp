// The canvas-size dialog by taps on its controls and the scripted Java side's answers: the
// read-only pictures, the ratio lock, the ratio and preset buttons, "ok" with its question, the
// layer count; and a confirmed resize: the picture cleared and entered again at the new size
// from its temporary save (record 54 read by the replay module), a failed temporary save that
// reopens the old picture, a replay of what was painted afterwards, and a paint copy whose
// reference is rendered again across the HD boundary (Pillow, ImageMagick, cmp).

#include "coloring/tests/gl/replay_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/loading.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/tests/replay_test_support.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using apptest::PlatformRequest;
using coloringtest::Bytes;
using coloringtest::ReplayGLTest;
using coloringtest::Speed;

// The same number is spelled out inside literal strings below, in store keys such as
// "serverImageId150000" and in file names such as "temp_150000_replay.data". Changing it here
// means changing those too, or the tests look at keys and files of another picture.
constexpr int kPainting = 150000;
const Speed kFastest{1.0f, true};

// The helpers take the scene as a parameter and look the dialog up afresh on each call, because a
// resize replaces the scene and closing the dialog removes its panel. A pointer kept from before
// either step must not be used afterwards; values needed later, such as the canvas size or the
// layer count, are copied out first.
class CanvasResize : public ReplayGLTest {
protected:
    // Set in the constructor so that it already holds when a test body first calls open();
    // openNewPainting relies on finding the dialog still there.
    CanvasResize() { keepCanvasSizeDialog = true; }

    // Null means that no dialog is open, or that the panel has another type, so the tests compare
    // this with nullptr to tell open from closed.
    static TZLayerPList* panelOf(ColoringScene* scene) {
        return dynamic_cast<TZLayerPList*>(scene->getResizePadPanel());
    }
    static MySlider* sliderOf(ColoringScene* scene, int tag) {
        TZLayer* panel = scene->getResizePadPanel();
        return panel ? dynamic_cast<MySlider*>(panel->getChildByTag(tag)) : nullptr;
    }
    // A missing panel or label gives an empty string, so a comparison with a real text fails as an
    // ordinary expectation instead of crashing the run.
    static std::string labelOf(ColoringScene* scene, int tag) {
        TZLayer* panel = scene->getResizePadPanel();
        auto* label = panel ? dynamic_cast<eng::LabelTTF*>(panel->getChildByTag(tag)) : nullptr;
        return label ? label->getString() : "";
    }
    // "w x h" of the two sliders.
    static std::string sliders(ColoringScene* scene) {
        // The label text is not consulted here: the numbers come from the sliders themselves,
        // which is why tests that care about the "px" labels check those separately.
        MySlider* w = sliderOf(scene, ColoringScene::kResizeWidthSliderTag);
        MySlider* h = sliderOf(scene, ColoringScene::kResizeHeightSliderTag);
        return w && h ? std::to_string(w->getValue()) + "x" + std::to_string(h->getValue()) : "";
    }

    // Sliders, ratio buttons and labels are children found by numeric tag, while "ok", "cancel"
    // and "keyboard" are sprites found by key in the panel. Either way the dialog must be open,
    // since the panel is used directly.
    void tapChild(ColoringScene* scene, int tag) { tapNode(panelOf(scene)->getChildByTag(tag)); }
    void tapButton(ColoringScene* scene, const char* name) {
        tapNode(panelOf(scene)->getSubSpriteByKey(name));
    }

    // A new own painting: its dialog opens by itself.
    ColoringScene* openNewPainting() {
        ColoringScene::s_coloringNo = kPainting;
        ColoringScene* scene = open();
        stepSeconds(0.5);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_NE(panelOf(scene), nullptr);
        return scene;
    }

    // The colouring scene the switcher runs once its switch is over.
    ColoringScene* afterSwitch() {
        stepSeconds(3.0, 0.05f);
        eng::Scene* running = director()->getRunningScene();
        // The colouring scene is the first child of the running engine scene, not the running
        // scene itself. Anything else in that place gives null, so callers assert on the result
        // before using it.
        auto* scene = running && running->getChildren()->count() > 0
                          ? dynamic_cast<ColoringScene*>(running->getChildren()->objectAtIndex(0))
                          : nullptr;
        if (scene) {
            // The reopened scene is a new object, so the hold put on the earlier one has to be
            // applied again.
            holdStill(scene);
        }
        return scene;
    }

    // Collects the questions in the order they were asked. Requests pile up until clearRequests,
    // so a test that expects an exact list clears them before the tap it is checking.
    std::vector<std::string> questions(int tag) const {
        std::vector<std::string> found;
        for (const PlatformRequest& request : keys.replies(TZUtils::kActionMessageYesNo)) {
            if (request.tag == tag) {
                found.push_back(request.parameter);
            }
        }
        return found;
    }

    // Strokes on the default layer and on a custom layer, none of them symmetric.
    void paintAsymmetric(ColoringScene* scene) {
        // Positions are fractions of the canvas, so the same helper works at each size. The two
        // slanted lines have no mirror partner, so a flipped or shifted restoration would not
        // match the original pixels.
        line(scene, at(scene, 0.15f, 0.2f), at(scene, 0.6f, 0.3f), 8);
        const int custom = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        // A fatal failure here leaves only this helper; the calling test carries on, without the
        // second stroke.
        ASSERT_GT(custom, 0);
        // The new layer has to be entered before the next line, or the stroke would land on the
        // default layer and the custom one would stay empty.
        scene->selectAndEnterCanvasLayerByIndex(custom);
        line(scene, at(scene, 0.3f, 0.8f), at(scene, 0.35f, 0.55f), 8);
    }

    // The lines of the replay module's listing of the file that hold command 54.
    static std::vector<std::string> sizeRecords(const std::string& path) {
        const hltest::CommandResult result = replaytest::runFormat({"dump", path});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        std::vector<std::string> found;
        std::istringstream in(result.output);
        for (std::string text; std::getline(in, text);) {
            std::istringstream fields(text);
            std::string offset;
            std::string command;
            fields >> offset >> command;
            if (command == "54") {
                // Drops the offset, a space, the two digits of the command and another space,
                // hence plus 4. For "120 54 width=1082" the offset has 3 characters, so the text
                // from position 7 is kept: "width=1082". This depends on single spaces and no
                // leading blanks in the listing.
                found.push_back(text.substr(offset.size() + 4));
            }
        }
        return found;
    }
    std::string tempReplay() const { return m_dir.file("saved/temp_150000_replay.data"); }
};

TEST_F(CanvasResize, PicturesThatAreNotOwnPaintingsOpenItReadOnly) {
    // A null key means that the picture number alone makes the case, and a null text means that
    // the labels show the real canvas size.
    struct Case {
        const char* name;
        int number;
        const char* key;
        const char* shown;
    } cases[] = {
        {"gallery picture", kPainting, "serverImageId150000", nullptr},
        {"avatar frame", kPainting, "isAvatarFrame150000", "128px 150px"},
        {"line art", 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store()->reload();
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It picks the value's type: the server image key holds an integer, the avatar frame
        // key a boolean.
        if (c.key && std::string(c.key).rfind("server", 0) == 0) {
            store()->setIntegerForKey(c.key, 42);
        } else if (c.key) {
            store()->setBoolForKey(c.key, true);
        }
        ColoringScene::s_coloringNo = c.number;
        ColoringScene* scene = open();
        stepSeconds(0.5);
        ASSERT_EQ(panelOf(scene), nullptr) << "only a new own painting opens it by itself";
        scene->showResizePadDialog(true);
        TZLayerPList* panel = panelOf(scene);
        ASSERT_NE(panel, nullptr);
        for (int tag :
             {ColoringScene::kResizeWidthSliderTag, ColoringScene::kResizeHeightSliderTag}) {
            ASSERT_NE(sliderOf(scene, tag), nullptr);
            EXPECT_FALSE(sliderOf(scene, tag)->isEnabled());
        }
        // Each slider's label carries the slider's tag plus one. The avatar frame shows a fixed
        // 128 by 150 instead of its canvas size, so its text is spelled out, while the other cases
        // derive the width from the scene.
        if (c.shown) {
            EXPECT_EQ(labelOf(scene, ColoringScene::kResizeWidthSliderTag + 1) + " " +
                          labelOf(scene, ColoringScene::kResizeHeightSliderTag + 1),
                      c.shown);
        } else {
            EXPECT_EQ(labelOf(scene, ColoringScene::kResizeWidthSliderTag + 1),
                      std::to_string(static_cast<int>(scene->canvasSize.width)) + "px");
        }
        EXPECT_FALSE(panel->getSubSpriteByKey("ok")->isVisible());
        EXPECT_FALSE(panel->getSubSpriteByKey("keyboard")->isVisible());
        TZSprite* cancel = panel->getSubSpriteByKey("cancel");
        EXPECT_TRUE(cancel->isVisible());
        // With its two neighbours hidden, "cancel" moves to the midpoint between them: neighbours
        // at 100 and 300 would put it at 200. The hidden buttons stay in the panel, so their
        // positions can still be read.
        EXPECT_FLOAT_EQ(cancel->getPositionX(),
                        (panel->getSubSpriteByKey("ok")->getPositionX() +
                         panel->getSubSpriteByKey("keyboard")->getPositionX()) /
                            2);
        auto* lock =
            dynamic_cast<TZSprite*>(panel->getChildByTag(ColoringScene::kResizeRatioLockTag));
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->getColor(), (eng::Color3B{166, 166, 166}));
        // The grey colour alone would not prove that the lock is inactive, so it is tapped as well
        // and must stay unselected.
        tapNode(lock);
        EXPECT_FALSE(lock->getIsSelected());
        for (int tag : {ColoringScene::kResizeFullscreenTag, ColoringScene::kResize11Tag,
                        ColoringScene::kResizePresetTag}) {
            auto* button = dynamic_cast<TZButton*>(panel->getChildByTag(tag));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->getTitleControl()->getColor(), (eng::Color3B{166, 166, 166}));
        }
        // Emptied first so that the check below speaks only about this tap: a greyed preset button
        // must not ask for the list.
        keys.clearRequests();
        tapChild(scene, ColoringScene::kResizePresetTag);
        EXPECT_TRUE(keys.replies(TZUtils::kActionMessageButtonItems).empty());
        tapNode(cancel);
        // Closing takes a moment, so the panel is expected to be gone only after these steps.
        stepSeconds(0.6);
        EXPECT_EQ(panelOf(scene), nullptr);
    }
}

TEST_F(CanvasResize, TheRatioLockMovesTheOtherSliderWithinTheLimitsOnly) {
    ColoringScene* scene = openNewPainting();
    MySlider* width = sliderOf(scene, ColoringScene::kResizeWidthSliderTag);
    MySlider* height = sliderOf(scene, ColoringScene::kResizeHeightSliderTag);
    ASSERT_TRUE(width && height);
    EXPECT_TRUE(width->isEnabled());
    // The size is set before the lock is tapped because the lock takes its ratio from the sliders
    // at that moment: 1080 / 1440 = 0.75.
    scene->setResizeDialogCanvasSize(1080, 1440);
    tapChild(scene, ColoringScene::kResizeRatioLockTag);
    auto* lock =
        dynamic_cast<TZSprite*>(panelOf(scene)->getChildByTag(ColoringScene::kResizeRatioLockTag));
    ASSERT_TRUE(lock->getIsSelected());
    // The lock keeps the ratio in its user tag, as width divided by height.
    EXPECT_FLOAT_EQ(lock->getUserTag(), 0.75f);
    EXPECT_EQ(lock->getSpriteFileName(), "imgs/coloring/color/ratio_selected.png");

    width->setValue(1200, true);
    // The height follows as 1200 / 0.75 = 1600.
    EXPECT_EQ(sliders(scene), "1200x1600");
    EXPECT_EQ(labelOf(scene, ColoringScene::kResizeHeightSliderTag + 1), "1600px");
    // The widest width whose height still fits, then one beyond it: the height stays.
    const int edge = static_cast<int>(0.75f * static_cast<float>(height->getMaxValue()));
    width->setValue(static_cast<float>(edge), true);
    const int top = height->getValue();
    // Computed back from the width instead of taken as the maximum, because both steps cut off
    // fractions. A maximum of 2050 would give a width of 1537 and then a height of 2049, one short
    // of the maximum.
    EXPECT_EQ(top, static_cast<int>(static_cast<float>(edge) / 0.75f));
    // Forty more pixels of width would need about 53 more of height, which is beyond the slider's
    // end. The width still moves and the height keeps its last value, so the pair is no longer
    // 3:4.
    width->setValue(static_cast<float>(edge + 40), true);
    EXPECT_EQ(width->getValue(), edge + 40);
    EXPECT_EQ(height->getValue(), top);
    EXPECT_EQ(labelOf(scene, ColoringScene::kResizeWidthSliderTag + 1),
              std::to_string(edge + 40) + "px");

    // Moving the height moves the width back by 3:4.
    height->setValue(1600, true);
    // 1600 * 0.75 = 1200. The pair had just lost its ratio, so this also shows that the stored
    // ratio is used and not one worked out again from the sliders.
    EXPECT_EQ(sliders(scene), "1200x1600");

    // Swap unlocks and exchanges both, the labels following.
    TZSprite* swap = nullptr;
    // The swap sprite is looked up by its image, so renaming that picture means changing this
    // test. Children that are not sprites give null from the cast and are passed over.
    eng::Array* children = panelOf(scene)->getChildren();
    for (unsigned i = 0; i < children->count(); ++i) {
        auto* sprite = dynamic_cast<TZSprite*>(children->objectAtIndex(i));
        if (sprite && sprite->getSpriteFileName() == "imgs/coloring/color/swap.png") {
            swap = sprite;
        }
    }
    tapNode(swap);
    // The stored 0.75 would contradict the exchanged sizes, whose ratio is 1600 / 1200, so the
    // lock has to open.
    EXPECT_FALSE(lock->getIsSelected());
    EXPECT_EQ(sliders(scene), "1600x1200");
    EXPECT_EQ(labelOf(scene, ColoringScene::kResizeWidthSliderTag + 1), "1600px");
    // A size from the dialog's answers unlocks too.
    tapChild(scene, ColoringScene::kResizeRatioLockTag);
    // Makes sure the lock is closed again, otherwise the unlocked state checked below would prove
    // nothing.
    ASSERT_TRUE(lock->getIsSelected());
    scene->setResizeDialogCanvasSize(900, 1600);
    EXPECT_FALSE(lock->getIsSelected());
    EXPECT_EQ(sliders(scene), "900x1600");
}

TEST_F(CanvasResize, TheRatioButtonsKeepTheWidth) {
    // Answered before the scene opens, so the fullscreen button works with a known 1080 by 2400
    // screen.
    keys.setAnswer(TZUtils::kActionScreenFullSize, "{1080,2400}");
    ColoringScene* scene = openNewPainting();
    MySlider* width = sliderOf(scene, ColoringScene::kResizeWidthSliderTag);
    // The width slider's limits serve for both sides in the rule called below.
    const int minSide = width->getMinValue();
    const int maxSide = width->getMaxValue();
    struct Case {
        int tag;
        // Height divided by width, the inverse of what the ratio lock stores.
        float ratio;
    } cases[] = {
        {ColoringScene::kResizeFullscreenTag, 2400.0f / 1080.0f},
        {ColoringScene::kResize916Tag, 16.0f / 9.0f},
        {ColoringScene::kResize23Tag, 1.5f},
        {ColoringScene::kResize34Tag, 4.0f / 3.0f},
        {ColoringScene::kResize11Tag, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Each case starts from the same square, so an earlier button's result cannot carry over.
        scene->setResizeDialogCanvasSize(800, 800);
        tapChild(scene, c.tag);
        int w = 800;
        int h = 0;
        // The rule changes both numbers in place: the width goes in as 800 and may come back
        // adjusted, the height is pure output. The dialog must show exactly this pair.
        Common::fixPadSizeInMinMaxByWidth(w, h, c.ratio, minSide, maxSide);
        // The width stays, but for the one pixel the rule's rounding back may take.
        EXPECT_LE(std::abs(w - 800), 1);
        EXPECT_EQ(sliders(scene), std::to_string(w) + "x" + std::to_string(h));
        // Checks the rule itself and not just that the dialog agrees with it. At a width of 800,
        // the tolerance of 0.01 allows the height to be about 8 pixels off.
        EXPECT_NEAR(static_cast<float>(h) / static_cast<float>(w), c.ratio, 0.01f);
        EXPECT_EQ(labelOf(scene, ColoringScene::kResizeHeightSliderTag + 1),
                  std::to_string(h) + "px");
    }
}

TEST_F(CanvasResize, PresetsOkAndTheKeyboard) {
    // A screen that gives the new painting a canvas inside the sliders' limits.
    keys.setAnswer(TZUtils::kActionScreenFullSize, "{1080,1440}");
    ColoringScene* scene = openNewPainting();
    // The dialog as the user sees it, left under test-artefacts.
    stepSeconds(1);
    eng::Ref<eng::Image> frame = eng::retained(readFrame());
    saveArtefact(frame.get(), "canvas_resize_dialog");
    keys.clearRequests();
    tapChild(scene, ColoringScene::kResizePresetTag);
    const std::vector<PlatformRequest> lists = keys.replies(TZUtils::kActionMessageButtonItems);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].tag, ColoringScene::kResizePresetListTag);
    EXPECT_EQ(lists[0].parameter,
              "Canvas size|3:4  1080x1440|3:4  1536x2048|9:16 1080x1920|9:16 1536x2730|1:1  "
              "1080x1080|1:1  1536x1536|16:9 1080x608 |16:9 1536x864 |4:3  1080x810 |4:3  "
              "1536x1152");
    // The answer counts the title as item 0, so "7" is the seventh size, 1080x608, and not the
    // 1536x864 after it.
    apptest::ScriptedPlatformHost::queueReply(ColoringScene::kResizePresetListTag, "7",
                                              TZUtils::kActionMessageButtonItems);
    // The queued answer takes effect only when a frame is stepped.
    stepFrame();
    EXPECT_EQ(sliders(scene), "1080x608");

    tapButton(scene, "ok");
    EXPECT_EQ(questions(ColoringScene::kResizeConfirmTag),
              (std::vector<std::string>{"Resize|Change the canvas size to 1080x608?"}));
    EXPECT_NE(panelOf(scene), nullptr) << "open until the answer";

    keys.clearRequests();
    // Odd sides are raised to the next even number for the question: 1081 becomes 1082 and 1441
    // becomes 1442. An even size such as 1080x608 passes unchanged.
    scene->setResizeDialogCanvasSize(1081, 1441);
    tapButton(scene, "ok");
    EXPECT_EQ(questions(ColoringScene::kResizeConfirmTag),
              (std::vector<std::string>{"Resize|Change the canvas size to 1082x1442?"}));
    // The rounded size waits in the scene until the answer comes.
    EXPECT_EQ(scene->pendingCanvasWidth, 1082);
    EXPECT_EQ(scene->pendingCanvasHeight, 1442);
    // "N" keeps the dialog and the picture.
    apptest::ScriptedPlatformHost::queueReply(ColoringScene::kResizeConfirmTag, "N",
                                              TZUtils::kActionMessageYesNo);
    stepFrame();
    EXPECT_NE(panelOf(scene), nullptr);

    keys.clearRequests();
    tapButton(scene, "keyboard");
    const std::vector<PlatformRequest> inputs = keys.replies(TZUtils::kActionInputDialog);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].tag, ColoringScene::kResizeWidthInputTag);
    // The last field is the width shown on the slider, still 1081: asking the question rounded the
    // pending size only, not the sliders.
    EXPECT_EQ(inputs[0].parameter, "Width|1|0|0|1081");
    EXPECT_NE(panelOf(scene), nullptr);

    keys.clearRequests();
    // Choosing the size the canvas already has leaves nothing to confirm, so "ok" closes the
    // dialog without a question.
    scene->setResizeDialogCanvasSize(static_cast<int>(scene->canvasSize.width),
                                     static_cast<int>(scene->canvasSize.height));
    tapButton(scene, "ok");
    EXPECT_EQ(questions(ColoringScene::kResizeConfirmTag), std::vector<std::string>{});
    stepSeconds(0.6);
    EXPECT_EQ(panelOf(scene), nullptr);
}

TEST_F(CanvasResize, TheLayerCountAndThePreviewFollowTheSize) {
    // The scene's own calculation gives the limit of custom layers, and "extra" adds the layers
    // the label counts on top: 2 for line art, 1 for an own painting. The undo depth is also
    // returned but not needed here.
    const auto count = [](ColoringScene* scene, int w, int h, int extra) {
        int undo = 0;
        int layers = 0;
        scene->calcCanvasMaxUndoMaxCustomLayers(w, h, &undo, &layers);
        return std::to_string(layers + extra);
    };
    // A line-art picture counts its line-art layer too.
    ColoringScene::s_coloringNo = 1;
    ColoringScene* lineArt = open();
    lineArt->showResizePadDialog(true);
    ASSERT_EQ(lineArt->canvasSize, (eng::Size{768 * s_retinaScale, 1024 * s_retinaScale}));
    EXPECT_FALSE(lineArt->isCustomizePadSize());
    EXPECT_EQ(labelOf(lineArt, ColoringScene::kResizeLayerCountTag),
              count(lineArt, static_cast<int>(lineArt->canvasSize.width),
                    static_cast<int>(lineArt->canvasSize.height), 2));

    ColoringScene* scene = openNewPainting();
    for (auto [w, h] : {std::pair{1080, 1440}, std::pair{2000, 2000}, std::pair{600, 900}}) {
        scene->setResizeDialogCanvasSize(w, h);
        EXPECT_EQ(labelOf(scene, ColoringScene::kResizeLayerCountTag), count(scene, w, h, 1));
        eng::Node* preview = panelOf(scene)->getChildByTag(ColoringScene::kResizePreviewTag);
        // The preview is the largest one of the same shape within 400 by 100. For 1080x1440 the
        // factors are about 0.370 and 0.069, so the height decides and the preview is 75 by 100.
        // The width would decide only for pictures wider than 4:1.
        const float factor =
            std::min(400.0f / static_cast<float>(w), 100.0f / static_cast<float>(h));
        EXPECT_FLOAT_EQ(preview->getContentSize().width, static_cast<float>(w) * factor);
        EXPECT_FLOAT_EQ(preview->getContentSize().height, static_cast<float>(h) * factor);
    }
}

TEST_F(CanvasResize, ConfirmingClearsThePictureRecordsTheSizeAndReopensAtIt) {
    ColoringScene* scene = openNewPainting();
    tapButton(scene, "cancel");
    stepSeconds(0.6);
    holdStill(scene);
    scene->enterPenMode(1);
    // Counted before painting, since the cleared picture must come back to exactly this number of
    // layers.
    const size_t base = scene->layers.size();
    paintAsymmetric(scene);
    ASSERT_EQ(scene->layers.size(), base + 1);
    scene->showResizePadDialog(true);
    stepFrame();
    scene->setResizeDialogCanvasSize(1081, 1441);
    tapButton(scene, "ok");
    // Reset so that the 3 expected after the answer can only come from this resize and not from an
    // earlier scene change.
    Loading::s_nextSceneNo = 0;
    apptest::ScriptedPlatformHost::queueReply(ColoringScene::kResizeConfirmTag, "Y",
                                              TZUtils::kActionMessageYesNo);
    stepFrame();
    EXPECT_EQ(Loading::s_nextSceneNo, 3);
    int undo = 0;
    int layers = 0;
    // The limits are worked out for the rounded size, because the record must hold what the
    // reopened picture will really use.
    scene->calcCanvasMaxUndoMaxCustomLayers(1082, 1442, &undo, &layers);
    // Comparing the whole list also proves that the temporary replay holds exactly one size
    // record. It is read before the switch, while the temporary file is still the one just
    // written.
    EXPECT_EQ(sizeRecords(tempReplay()),
              (std::vector<std::string>{"width=1082 max_custom_layers=" + std::to_string(layers) +
                                        " undo_depth=" + std::to_string(undo) + " height=1442"}));

    ColoringScene* reopened = afterSwitch();
    ASSERT_NE(reopened, nullptr);
    // A new scene may sit at the old one's address: the canvas size tells them apart.
    EXPECT_EQ(reopened->canvasSize, (eng::Size{1082, 1442}));
    EXPECT_TRUE(reopened->isCustomizePadSize());
    EXPECT_EQ(reopened->maxUndo, undo);
    EXPECT_EQ(reopened->maxCustomLayers, layers);
    EXPECT_EQ(reopened->undoArray->count(), 0u);
    // Cleared: the custom layer is gone and every layer is empty at the new size.
    EXPECT_EQ(reopened->layers.size(), base);
    for (const CanvasLayerInfo& layer : reopened->layers) {
        // Entries whose canvas is of another type have no pixels to read here and are skipped.
        auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
        if (!canvas) {
            continue;
        }
        EXPECT_EQ(canvas->getCanvasWidth(), 1082);
        EXPECT_EQ(canvas->getCanvasHeight(), 1442);
        const Bytes pixels = readCanvas(canvas);
        // Empty means that each byte is zero, colour and alpha alike, so the number of zero bytes
        // must equal the size of the buffer.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0),
                  static_cast<std::ptrdiff_t>(pixels.size()));
    }
}

TEST_F(CanvasResize, AFailedTemporarySaveShowsTheMessageAndReopensTheOldPicture) {
    ColoringScene* scene = openNewPainting();
    tapButton(scene, "cancel");
    stepSeconds(0.6);
    holdStill(scene);
    scene->enterPenMode(1);
    paintAsymmetric(scene);
    // The full save has to succeed first: it is the picture that must come back, and the one the
    // restored layers are compared with.
    ASSERT_TRUE(scene->saveColoringForce(false));
    const eng::Size size = scene->canvasSize;
    const size_t layerCount = scene->layers.size();
    keys.clearRequests();
    // A folder where the temporary list is staged: that write fails.
    const std::string blocked = m_dir.file("saved/temp_150000.saving.plist");
    // The inner folder keeps the blocking one from being empty, so neither writing a file at that
    // path nor renaming one onto it can succeed.
    std::filesystem::create_directories(blocked + "/inside");
    // Called directly, without the dialog and its question. The temporary save runs inside this
    // call, which is why the blocking folder can be removed straight afterwards.
    scene->doResizePadSize(1082, 1442);
    std::filesystem::remove_all(blocked);
    std::vector<std::string> messages;
    for (const PlatformRequest& request : keys.replies(TZUtils::kActionMessage)) {
        messages.push_back(request.parameter);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Save failed, Please try again."}));

    ColoringScene* reopened = afterSwitch();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->canvasSize, size);
    ASSERT_EQ(reopened->layers.size(), layerCount);
    const std::vector<Bytes> restored = layerPixels(reopened);
    // Read now, because the open() below replaces this scene and the pointer must not be used
    // after that.
    const int restoredWidth = width(reopened);
    // The same layers as the full save opened the ordinary way (which replaces `reopened`).
    const std::vector<Bytes> saved = layerPixels(open());
    ASSERT_EQ(restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_TRUE(near(restored[i], saved[i], restoredWidth, 0)) << "layer " << i;
    }
    // A layer counts as painted as soon as one byte differs from zero.
    const auto painted = [](const Bytes& pixels) {
        return std::count(pixels.begin(), pixels.end(), 0) !=
               static_cast<std::ptrdiff_t>(pixels.size());
    };
    // Without this check, two empty pictures would also compare as equal and the test would pass
    // with the strokes lost.
    EXPECT_TRUE(painted(restored[0]));
}

TEST_F(CanvasResize, WhatIsPaintedAfterAResizeReplaysAtTheNewSize) {
    ColoringScene* scene = openNewPainting();
    scene->doResizePadSize(1082, 1442);
    ColoringScene* resized = afterSwitch();
    ASSERT_NE(resized, nullptr);
    ASSERT_EQ(resized->canvasSize, (eng::Size{1082, 1442}));
    // The resized picture may come up with its size dialog open, as a new painting does. It is
    // closed if present, so that it does not stand in the way of the strokes.
    if (RQModalDialog* open = dynamic_cast<RQModalDialog*>(
            resized->uiRenderLayer->getChildByTag(ColoringScene::kResizeDialogTag))) {
        open->close(true);
        stepSeconds(0.6);
    }
    resized->enterPenMode(1);
    paintAsymmetric(resized);
    ASSERT_TRUE(resized->saveColoringForce(false));
    // Taken before the replay starts, since that opens another scene in place of this one.
    const std::vector<Bytes> live = layerPixels(resized);
    // The size record made by the resize must have moved on into the full save's replay, and only
    // once; the replay below gets its canvas size from it.
    EXPECT_EQ(sizeRecords(m_dir.file("saved/150000_replay.data")).size(), 1u);

    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* replay = startReplay("", kFastest);
    ASSERT_TRUE(playToEnd(replay));
    // The replay must reach the new size by itself, since nothing in this test sets it again after
    // the save.
    EXPECT_EQ(replay->canvasSize, (eng::Size{1082, 1442}));
    const std::vector<Bytes> replayed = layerPixels(replay);
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(near(replayed[i], live[i], 1082, 0)) << "layer " << i;
    }
}

TEST_F(CanvasResize, APaintCopyCrossingTheHdBoundaryRendersItsReferenceAgain) {
    // An asymmetric 768 x 1024 reference: red top half, a blue bottom-left quarter.
    const std::string import = m_dir.file("import/150000.png");
    std::filesystem::create_directories(m_dir.file("import"));
    const hltest::CommandResult made = hltest::runPython(
        "import sys\nfrom PIL import Image\nim = Image.new('RGB', (768, 1024), (0, 160, 0))\n"
        "im.paste((255, 0, 0), (0, 0, 768, 512))\nim.paste((0, 0, 255), (0, 512, 384, 1024))\n"
        "im.save(sys.argv[1])\n",
        {import});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // A copy made before the scene touches the import, since the resize replaces that file and the
    // kept backup needs something to be compared with.
    std::filesystem::copy_file(import, m_dir.file("original.png"));
    store()->setBoolForKey("isPaintCopy2150000", true);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = open();
    ASSERT_TRUE(scene->isPaintCopy2);
    ASSERT_NE(scene->paintCopySprite, nullptr);
    // The picture must start below the HD boundary, otherwise the resize would not cross it and
    // the reference would have no reason to be rendered again.
    ASSERT_FALSE(s_isRetinaCanvas);
    scene->doResizePadSize(1082, 1442);

    const std::string kept = m_dir.file("import/temp_del_150000.png");
    // The exit code of cmp is 0 only when the two files match byte for byte, so the backup must be
    // the untouched original and not a picture saved anew.
    EXPECT_EQ(hltest::runCommand("cmp " + hltest::shellQuote(kept) + " " +
                                 hltest::shellQuote(m_dir.file("original.png")))
                  .exitCode,
              0);
    const hltest::CommandResult identified =
        hltest::runCommand("identify -format '%w %h' " + hltest::shellQuote(import));
    // Twice the original 768 by 1024. The format string has no line end, so the output is compared
    // without one.
    EXPECT_EQ(identified.output, "1536 2048");
    // The rendering keeps the picture the right way up.
    const hltest::CommandResult pixels = hltest::runPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
        "print(im.getpixel((700, 300)), im.getpixel((300, 1800)), im.getpixel((1300, 1800)))\n",
        {import});
    // Halved, the three points lie at (350, 150) in the red top, (150, 900) in the blue quarter
    // and (650, 900) on the green ground. An upside-down picture would lose the red at the first
    // point, and a mirrored one would exchange blue and green.
    EXPECT_EQ(pixels.output, "(255, 0, 0) (0, 0, 255) (0, 160, 0)\n");
}

} // namespace
