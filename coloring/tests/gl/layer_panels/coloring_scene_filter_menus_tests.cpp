// The layer "more" menu, the blend modes, the filter list and the name input as the scripted
// Java side is asked and answers them; filters started through the factory with a test filter
// registered here, record 69, and its replay.

#include "coloring/coloring_filter.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "coloring/tests/gl/layer_fixture.h"
#include "coloring/tests/gl/replay_fixture.h"

#include "coloring/saving/replay_fields.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/render/layer_color.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using apptest::PlatformRequest;
using coloringtest::Bytes;

// Asks the scene for its layer menus and filters, feeds answer strings back through
// onFilterMenuCallback or a queued platform reply, and checks the requests, layers and records
// that result. Filters come from a static factory; each TestFilter it makes is ended by hand,
// through confirm or a cancel, so a test decides how long it runs. Either way the ended callback
// hands control back to the scene before the filter releases itself. The last test saves a live
// drawing, replays it and compares the pixels layer by layer.
constexpr int kLineArtPicture = 1;
constexpr int kPainting = 100001;
const char* const kNotHere = "Info|Current layer can't use this feature.";

// A filter that clears its layer to one grey, its one parameter, when applied.
class TestFilter : public ColoringFilter {
public:
    // The canvas is kept as a bare pointer, without a retain, so it has to outlive the filter.
    TestFilter(int number, TZCanvas* canvas) : m_number(number), m_canvas(canvas) {}

    // The user confirms: saved, then applied.
    void confirm() {
        // Saving comes first because applyFilterAndRelease drops this object's reference at its
        // end; afterwards the callback could be handed a filter that no longer exists.
        if (m_saved) {
            m_saved(this);
        }
        applyFilterAndRelease();
    }

    void beginFilter() override { ++begun; }
    void applyFilterAndRelease() override {
        m_canvas->clear(grey, grey, grey, 1);
        // Called through a local copy, so the function stays alive while it runs even if the
        // receiver sets a new ended callback on this filter.
        Callback ended = m_ended;
        if (ended) {
            ended(this);
        }
        // Must be the last step, as the object may be destroyed here and no member may be touched
        // afterwards.
        release();
    }
    // Leaves the canvas as it was and never calls the saved callback; only the ended callback
    // tells the scene.
    void cancelFilterAndCloseDialogAndRelease() override {
        if (m_ended) {
            m_ended(this);
        }
        release();
    }
    // Answers true at once and never calls the function it is handed. The tests rely on the filter
    // having begun by the time enterFilter returns.
    bool checkFilterResource(const std::function<void(bool)>&) override { return true; }
    // Makes no dialog: it notes where and how turned one would have been shown, and returns null.
    RQModalDialog* showFilterDialog(eng::Node* parent, float rotation) override {
        dialogParent = parent;
        dialogRotation = rotation;
        return nullptr;
    }
    void setOnFilterEnded(Callback callback) override { m_ended = std::move(callback); }
    void setOnFilterSaved(Callback callback) override { m_saved = std::move(callback); }
    // Reads the grey from the same offset 4 that saveParamsToReplayData writes it to; the two have
    // to change together.
    void readParamsFromReplayData(const uint8_t* record, eng::Dictionary*, float) override {
        grey = getBytesFloatValue(record + 4);
    }
    // Fills only its own part of the record: the grey from byte 4 and the filter number, cut to
    // eight bits, in byte 24. The layer index that a test later finds in byte 1 is not written
    // here.
    void saveParamsToReplayData(uint8_t* record, int) override {
        setBytesFloatValue(record + 4, grey);
        record[24] = static_cast<uint8_t>(m_number);
    }

    // The tests set another value before confirming, so a grey that came through a record can be
    // told from this default.
    float grey = 0.25f;
    int begun = 0;
    eng::Node* dialogParent = nullptr;
    float dialogRotation = -1;

private:
    int m_number;
    TZCanvas* m_canvas;
    Callback m_ended;
    Callback m_saved;
};

// The numbers the factory was asked for, and the last filter it made.
struct Factory {
    std::vector<int> asked;
    // Not owned. The filter releases itself when it ends, so this may dangle after confirm or a
    // cancel; it is good again once the next filter is made.
    TestFilter* last = nullptr;

    void install() {
        // The function captures this object's address, so the factory has to be taken out again
        // before this object goes.
        ColoringFilter::setFactory([this](uint8_t number, TZCanvas* canvas) -> ColoringFilter* {
            asked.push_back(number);
            last = new TestFilter(number, canvas);
            return last;
        });
    }
};

class FilterMenus : public coloringtest::LayerGLTest {
protected:
    // A destructor's body runs before the members are destroyed, so the static factory is cleared
    // while the captured Factory still exists.
    ~FilterMenus() override { ColoringFilter::setFactory(nullptr); }

    // The requests of that platform code and tag since the last clear.
    std::vector<std::string> asked(int code, int tag) const {
        std::vector<std::string> found;
        for (const PlatformRequest& request : keys.replies(code)) {
            // Several menus are sent under the same platform code; the tag is what tells them
            // apart.
            if (request.tag == tag) {
                found.push_back(request.parameter);
            }
        }
        return found;
    }

    // The "more" menu's answer, and the 0.1 s for a following list.
    void answerMore(ColoringScene* scene, const char* item) {
        scene->onFilterMenuCallback(ColoringScene::kLayerMoreMenuId, item);
        stepSeconds(0.2f);
    }

    // Gives -1 when the count is one or less, that is, when nothing follows the opening record.
    static int lastCommand(ColoringScene* scene) {
        return scene->recordReplayData->getCmdCount() > 1
                   ? ReplayData::parseCommandNo(scene->recordReplayData->last())
                   : -1;
    }

    // A custom layer over the default one, current.
    static int currentCustomLayer(ColoringScene* scene) {
        const int index = addPaintedLayer(scene, eng::Color4B{200, 30, 30, 255});
        // Index and target canvas are set by hand, without the scene's own selection, so both have
        // to change together to name the same layer.
        scene->currentLayerIndex = index;
        scene->targetCanvas = canvasAt(scene, index);
        return index;
    }

    Factory factory;
};

TEST_F(FilterMenus, TheMoreMenuMarksTheLayersStates) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    const int index = currentCustomLayer(scene);
    CanvasLayerInfo& layer = scene->layers[static_cast<size_t>(index)];
    layer.locked = true;
    layer.clippingMask = true;
    layer.blend = CanvasLayerBlendModeScreen;
    ASSERT_TRUE(scene->canShowFilterMainMenu(index));
    scene->showFilterMainMenu();
    // The first field is the title, so answers count from the second: "1" is Layer Name, "5" Blend
    // Mode, "8" Merge Down, "9" Filters and "10" the bucket source. The three states set above are
    // the three ticked items.
    EXPECT_EQ(asked(TZUtils::kActionMessageButtonItems, ColoringScene::kLayerMoreMenuId),
              (std::vector<std::string>{
                  "Other Features|Layer Name|Lock Layer (✓)|Lock Opacity|Clipping Mask (✓)|Blend "
                  "Mode... (✓)|Flip Horizontal|Flip Vertical|Merge Down|Filters...|Bucket source "
                  "layer"}));

    keys.clearRequests();
    scene->showBlendModeSubMenu();
    EXPECT_EQ(asked(TZUtils::kActionMessageButtonItems, ColoringScene::kBlendModeMenuId),
              (std::vector<std::string>{"Blend Mode|Normal|Multiply|Screen (✓)|Linear Dodge"}));

    // The decorations layer gets the message; an index outside the list nothing.
    keys.clearRequests();
    const int decorations = scene->getCanvasLayerInfoIndexByType(CanvasLayerTypeDecorations);
    EXPECT_FALSE(scene->canShowFilterMainMenu(decorations));
    EXPECT_FALSE(scene->canShowFilterMainMenu(99));
    // The check itself sends the message, so one message after two refusals shows that index 99
    // was turned down silently.
    EXPECT_EQ(messages(), (std::vector<std::string>{kNotHere}));
}

TEST_F(FilterMenus, TheFilterListStartsEachItemsFilterThroughThePlatformAnswer) {
    factory.install();
    ColoringScene* scene = openPicture(kLineArtPicture);
    currentCustomLayer(scene);
    scene->showFilterSubMenu();
    const std::vector<std::string> lists =
        asked(TZUtils::kActionMessageButtonItems, ColoringScene::kFilterListId);
    ASSERT_EQ(lists.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lists[0].rfind("Filters (24)|Hue/Saturation/Brightness/Contract|Luminance|", 0), 0u);
    EXPECT_EQ(lists[0].substr(lists[0].size() - 6), "Emboss");
    // The reply is queued under the list's id and reaches the scene with the next frame, the way a
    // real answer would. Item 2 stands for filter 21, so a list position is not a filter number.
    apptest::ScriptedPlatformHost::queueReply(ColoringScene::kFilterListId, "2",
                                              TZUtils::kActionMessageButtonItems);
    stepFrame();
    EXPECT_EQ(factory.asked, (std::vector<int>{21}));
    ASSERT_NE(scene->currentFilter, nullptr);
    EXPECT_TRUE(scene->coloringPaused);
    // The ended callback is what clears the current filter and lets drawing go on.
    factory.last->cancelFilterAndCloseDialogAndRelease();
    EXPECT_EQ(scene->currentFilter, nullptr);
    EXPECT_FALSE(scene->coloringPaused);

    // Item 19, then answers outside the list.
    scene->onFilterMenuCallback(ColoringScene::kFilterListId, "19");
    factory.last->cancelFilterAndCloseDialogAndRelease();
    // "25" is one past the last item. "2x" must be refused as a whole: reading just its leading
    // digit would start item 2 and add another 21 to the numbers asked for.
    for (const char* answer : {"25", "0", "-3", "x", "", "2x"}) {
        scene->onFilterMenuCallback(ColoringScene::kFilterListId, answer);
    }
    EXPECT_EQ(factory.asked, (std::vector<int>{21, 24}));
    // Filter numbers in list order, where item n is entry n - 1: item 2 gives 21 and item 19 gives
    // 24, the two started above. Each number from 1 to 24 occurs once.
    const int table[] = {1,  21, 2,  3,  4,  10, 11, 5,  6,  7,  8,  22,
                         14, 9,  16, 12, 13, 15, 24, 23, 17, 18, 19, 20};
    for (int item = 1; item <= 24; ++item) {
        EXPECT_EQ(ColoringScene::filterNoOfListItem(item), table[item - 1]) << item;
    }
}

TEST_F(FilterMenus, AnAppliedFilterRecords69AndShowsItsDialogTurnedWithTheCanvas) {
    factory.install();
    ColoringScene* scene = openPicture(kLineArtPicture);
    const int index = currentCustomLayer(scene);
    // The coloring layer's user tag carries the turn of the canvas: the 90 set here comes back as
    // the dialog's rotation.
    scene->coloringLayer->setUserTag(90);
    scene->enterFilter(7);
    ASSERT_NE(factory.last, nullptr);
    EXPECT_EQ(factory.last->begun, 1);
    EXPECT_EQ(factory.last->dialogParent, scene->uiRenderLayer);
    EXPECT_FLOAT_EQ(factory.last->dialogRotation, 90);
    // A second start while one runs is refused.
    scene->enterFilter(8);
    EXPECT_EQ(factory.asked, (std::vector<int>{7}));
    factory.last->grey = 0.5f;
    factory.last->confirm();
    EXPECT_FALSE(scene->coloringPaused);
    EXPECT_EQ(scene->currentFilter, nullptr);
    ASSERT_EQ(lastCommand(scene), ReplayCmdFilterCanvasLayerNew);
    // Byte 1 comes from the scene; byte 24 and the float at byte 4 come from the test filter,
    // whose 0.5 differs from the default 0.25.
    const unsigned char* record = scene->recordReplayData->last()->cmd;
    EXPECT_EQ(record[1], index);
    EXPECT_EQ(record[24], 7);
    EXPECT_FLOAT_EQ(getBytesFloatValue(record + 4), 0.5f);
}

TEST_F(FilterMenus, WithoutAFilterNothingStartsAndDrawingStaysOn) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    currentCustomLayer(scene);
    const int records = scene->recordReplayData->getCmdCount();
    // No factory is installed in this test, so there is no filter to be had. The attempt must
    // leave no pause, no current filter and no record behind.
    scene->enterFilter(5);
    EXPECT_FALSE(scene->coloringPaused);
    EXPECT_EQ(scene->currentFilter, nullptr);
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), records);
}

TEST_F(FilterMenus, TextIsRefusedOnTheLineArtDecorationsAndPhotoPaintDefaultLayers) {
    factory.install();
    ColoringScene* scene = openPicture(kLineArtPicture);
    for (CanvasLayerType type : {CanvasLayerTypeLine, CanvasLayerTypeDecorations}) {
        scene->currentLayerIndex = scene->getCanvasLayerInfoIndexByType(type);
        scene->enterText();
    }
    scene->currentLayerIndex = scene->getCanvasLayerInfoIndexByType(CanvasLayerTypeDefault);
    scene->isPhotoPaint = true;
    scene->enterText();
    scene->isPhotoPaint = false;
    // Round brackets make three copies of the message, one for each refusal above; not one of them
    // reached the factory.
    EXPECT_EQ(messages(), (std::vector<std::string>(3, kNotHere)));
    EXPECT_TRUE(factory.asked.empty());
    // The default layer is still current. With the photo flag off again the same call goes
    // through, so it was the flag that refused it.
    scene->enterText();
    EXPECT_EQ(factory.asked, (std::vector<int>{ColoringScene::kTextFilterNo}));
}

TEST_F(FilterMenus, TheLayerNameIsForCustomLayersAndKeepsTwentyCharacters) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    // The layer current after opening is not a custom one, so the answer brings a message and no
    // input dialog.
    answerMore(scene, "1");
    EXPECT_EQ(messages(), (std::vector<std::string>{kNotHere}));
    EXPECT_TRUE(asked(TZUtils::kActionInputDialog, ColoringScene::kLayerNameInputId).empty());

    const int index = currentCustomLayer(scene);
    CanvasLayerInfo& layer = scene->layers[static_cast<size_t>(index)];
    // Read while the layer has no name of its own, to keep the numbered name it falls back to.
    const std::string numbered = scene->getCanvasLayerName(layer);
    layer.name = "sky";
    answerMore(scene, "1");
    EXPECT_EQ(asked(TZUtils::kActionInputDialog, ColoringScene::kLayerNameInputId),
              (std::vector<std::string>{"Layer Name|0|20|0|sky"}));

    // The leading "Y" is the confirmation and the rest is the text. A bare "Y" therefore empties
    // the name, and the numbered one shows again.
    scene->onFilterMenuCallback(ColoringScene::kLayerNameInputId, "Y");
    EXPECT_EQ(scene->getCanvasLayerName(layer), numbered);
    EXPECT_EQ(numbered.rfind("Layer ", 0), 0u);
    // Thirty digits go in and the first twenty stay.
    scene->onFilterMenuCallback(ColoringScene::kLayerNameInputId,
                                "Y123456789012345678901234567890");
    EXPECT_EQ(layer.name, "12345678901234567890");
    // Each of these characters takes three bytes in UTF-8. Of 25 characters, 75 bytes, 20
    // characters or 60 bytes remain; a limit counted in bytes would cut the seventh character
    // apart. The substr below starts at 1 to skip the "Y".
    std::string wide = "Y";
    for (int i = 0; i < 25; ++i) {
        wide += "图";
    }
    scene->onFilterMenuCallback(ColoringScene::kLayerNameInputId, wide.c_str());
    EXPECT_EQ(layer.name, wide.substr(1, 20 * 3));
    scene->onFilterMenuCallback(ColoringScene::kLayerNameInputId, "N");
    EXPECT_EQ(layer.name, wide.substr(1, 20 * 3));
}

TEST_F(FilterMenus, TheFilterListNeedsALayerOpacityAbove24) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    const int index = currentCustomLayer(scene);
    // 24 and 25 are the two sides of the limit: the first gives only a tip, the second opens the
    // list.
    ASSERT_TRUE(scene->setCanvasLayerOpacity(index, 24));
    answerMore(scene, "9");
    EXPECT_EQ(tipText(scene, 1), "Selected layer invisible.");
    EXPECT_TRUE(asked(TZUtils::kActionMessageButtonItems, ColoringScene::kFilterListId).empty());
    ASSERT_TRUE(scene->setCanvasLayerOpacity(index, 25));
    answerMore(scene, "9");
    EXPECT_EQ(asked(TZUtils::kActionMessageButtonItems, ColoringScene::kFilterListId).size(), 1u);
    // The line art is no layer for filters.
    keys.clearRequests();
    EXPECT_FALSE(
        scene->canShowFilterSubMenu(scene->getCanvasLayerInfoIndexByType(CanvasLayerTypeLine)));
    EXPECT_EQ(messages(), (std::vector<std::string>{kNotHere}));
}

TEST_F(FilterMenus, EachMoreMenuAnswerReachesItsOperationAndRecord) {
    ColoringScene* scene = openPicture(kPainting);
    const int index = currentCustomLayer(scene);
    // Stays bound to the scene's own entry and is read again after the answers; no layer is added
    // or removed while it is in use.
    const CanvasLayerInfo& layer = scene->layers[static_cast<size_t>(index)];
    const int records = scene->recordReplayData->getCmdCount();

    // Locking is a toggle and leaves no record. The second answer undoes it, so the steps below
    // run on an unlocked layer.
    answerMore(scene, "2");
    EXPECT_TRUE(layer.locked);
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), records);
    answerMore(scene, "2");
    EXPECT_FALSE(layer.locked);

    // The third byte holds the new state for answers 3, 4 and 10. For the flips it holds the
    // direction: 1 for horizontal, answer 6, and 0 for vertical, answer 7.
    struct Step {
        const char* answer;
        int command;
        int byte2;
    } steps[] = {{"3", ReplayCmdLockCanvasLayerOpacity, 1},
                 {"4", ReplayCmdClippingMaskCanvasLayer, 1},
                 {"6", ReplayCmdFlipCanvasLayer, 1},
                 {"7", ReplayCmdFlipCanvasLayer, 0},
                 {"10", ReplayCmdCanvasLayerBucketSource, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.answer);
        answerMore(scene, step.answer);
        ASSERT_EQ(lastCommand(scene), step.command);
        EXPECT_EQ(scene->recordReplayData->last()->cmd[1], index);
        EXPECT_EQ(scene->recordReplayData->last()->cmd[2], step.byte2);
    }
    EXPECT_TRUE(layer.lockedOpacity);
    EXPECT_TRUE(layer.clippingMask);
    EXPECT_TRUE(layer.bucketSource);

    // The bucket source moves to the default layer: both rows of the open layer dialog show it.
    scene->showCanvasLayerDialog();
    stepFrame();
    // When the row or its background is missing this gives a colour that is not cyan, so the
    // equality checks fail instead of reading through null.
    const auto rowColour = [scene](int row) {
        TZLayer* item = scene->canvasLayerRow(scene->layerDialog, row);
        auto* background = item ? dynamic_cast<eng::LayerColor*>(
                                      item->getChildByTag(ColoringScene::kLayerRowBackgroundTag))
                                : nullptr;
        return background ? background->getColor() : eng::Color3B{1, 2, 3};
    };
    const eng::Color3B cyan{0, 255, 255};
    EXPECT_EQ(rowColour(index), cyan);
    scene->currentLayerIndex = 0;
    answerMore(scene, "10");
    EXPECT_TRUE(scene->layers[0].bucketSource);
    EXPECT_FALSE(layer.bucketSource);
    EXPECT_EQ(rowColour(0), cyan);
    EXPECT_NE(rowColour(index), cyan);

    // Blend answers: 5 and anything else change nothing.
    scene->currentLayerIndex = index;
    const int before = scene->recordReplayData->getCmdCount();
    for (const char* answer : {"5", "0", "x"}) {
        scene->onFilterMenuCallback(ColoringScene::kBlendModeMenuId, answer);
    }
    EXPECT_EQ(layer.blend, CanvasLayerBlendModeNormal);
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), before);
    scene->onFilterMenuCallback(ColoringScene::kBlendModeMenuId, "3");
    EXPECT_EQ(layer.blend, CanvasLayerBlendModeScreen);
    EXPECT_EQ(lastCommand(scene), ReplayCmdCanvasLayerBlendMode);

    // Answers outside the menu.
    keys.clearRequests();
    // Everything is cleared and counted first, so the checks below see only what these answers
    // cause. "11" is one past the last item, and 4242 is the id of no menu used here.
    const int settled = scene->recordReplayData->getCmdCount();
    for (const char* answer : {"0", "11", "", "abc"}) {
        answerMore(scene, answer);
    }
    scene->onFilterMenuCallback(4242, "1");
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), settled);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(keys.replies(TZUtils::kActionMessageButtonItems).empty());
    EXPECT_TRUE(keys.replies(TZUtils::kActionInputDialog).empty());
}

TEST_F(FilterMenus, TheMergeQuestionKeepsANameWithABarInOneField) {
    ColoringScene* scene = openPicture(kPainting);
    const int index = currentCustomLayer(scene);
    scene->layers[static_cast<size_t>(index)].name = "a|b{1}";
    answerMore(scene, "8");
    const std::vector<std::string> questions =
        asked(TZUtils::kActionMessageYesNo, ColoringScene::kMergeDownQuestionTag);
    ASSERT_EQ(questions.size(), 1u);
    // A layer is merged into the one directly under it, which is the next lower index.
    const std::string below =
        scene->getCanvasLayerName(scene->layers[static_cast<size_t>(index - 1)]);
    // The bar separates the fields of the parameter, so the one in the name becomes a broken bar
    // and a single real bar is left. The "{1}" has to come through as plain text, even though
    // names are being put into the sentence.
    EXPECT_EQ(questions[0], "Merge|Are you sure merge \"a¦b{1}\" to \"" + below + "\"?");
    EXPECT_EQ(std::count(questions[0].begin(), questions[0].end(), '|'), 1);
}

class FilterReplay : public coloringtest::ReplayGLTest {
protected:
    // Clears the factory before the member it points to is destroyed, as in FilterMenus.
    ~FilterReplay() override { ColoringFilter::setFactory(nullptr); }
    Factory factory;
};

TEST_F(FilterReplay, AnAppliedFilterReplaysToTheSameLayers) {
    factory.install();
    ColoringScene* scene = openLive(kPainting);
    scene->selectedColor = {30, 160, 220};
    line(scene, at(scene, 0.1f, 0.1f), at(scene, 0.9f, 0.8f), 12);
    const int added = scene->addNewCustomCanvasLayerOnCurrentTop(true);
    ASSERT_GT(added, 0);
    scene->selectAndEnterCanvasLayerByIndex(added);
    scene->enterFilter(12);
    ASSERT_NE(factory.last, nullptr);
    // A replayed filter starts with a grey of 0.25, so the pixels can match only if the record
    // brings this 0.75.
    factory.last->grey = 0.75f;
    factory.last->confirm();
    ASSERT_TRUE(scene->saveColoringForce(false));
    // Taken from the live scene before it is replaced; nothing could read its canvases afterwards.
    const std::vector<Bytes> live = layerPixels(scene);
    director()->replaceScene(eng::Scene::create());
    stepFrame();

    // Emptied so that the 12 found after playback can only have been asked for by the replay,
    // which uses the same installed factory.
    factory.asked.clear();
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* replay = startReplay("", coloringtest::Speed{1.0f, true});
    ASSERT_TRUE(playToEnd(replay));
    EXPECT_EQ(factory.asked, (std::vector<int>{12}));
    const std::vector<Bytes> replayed = layerPixels(replay);
    // Stops the test on a different layer count, which keeps the index into the replayed layers in
    // range.
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(near(replayed[i], live[i], width(replay), 0)) << "layer " << i;
    }
}

} // namespace
