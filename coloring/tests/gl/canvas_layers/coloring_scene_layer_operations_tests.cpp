// The operations on the layer list of the running scene: the checks and their messages,
// numbering and placement, adding into a clipping group, deleting with the kept image files,
// clearing, merging, copying, choosing the current layer, the records decoded by the Python
// reader, and the composite a frame shows after each against one drawn afresh.

#include "coloring/tests/gl/layer_fixture.h"

#include "coloring/saving/replay_commands.h"
#include "layers/coloring_canvas_layer_editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using coloringtest::KindsOnly;
using coloringtest::LayerGLTest;

using namespace coloringtest::layerkinds;

using LayerOperations = LayerGLTest;

// Walks a table of layer lists through canMoveCanvasLayer. In the 220 rows the custom layer at
// index 2 of {D, C, C, X} may go down past the one below it but not up past the decorations, while
// at 219 the same step up is allowed. The default layer of a photo stays at the bottom. In line
// art D and L may not swap, yet L and the custom layer above it may. A painting lets its default
// layer trade places with a custom one.
TEST_F(LayerOperations, MovesFollowThePictureKindAndTheDecorationsFromVersion220) {
    ColoringScene* scene = openPicture(1);
    enum Kind { Photo, LineArt, Painting };
    struct Case {
        Kind kind;
        int version;
        std::vector<CanvasLayerType> kinds;
        int index;
        bool up;
        bool allowed;
    } cases[] = {
        {Photo, 220, {D, C, C, X}, 0, true, false},
        {Photo, 220, {D, C, C, X}, 1, false, false},
        {Photo, 220, {D, C, C, X}, 2, false, true},
        {Photo, 220, {D, C, C, X}, 2, true, false},
        {Photo, 219, {D, C, C, X}, 2, true, true},
        {Photo, 219, {D, C, C, X}, 3, false, true},
        {Photo, 220, {D, C, C, X}, 3, false, false},
        {LineArt, 220, {D, L, C, X}, 0, true, false},
        {LineArt, 220, {D, L, C, X}, 1, false, false},
        {LineArt, 220, {D, L, C, X}, 1, true, true},
        {LineArt, 220, {D, L, C, X}, 2, false, true},
        {LineArt, 220, {D, L, C, X}, 0, false, false},
        {LineArt, 219, {D, L, C, X}, 3, true, false},
        {LineArt, 219, {D, L, C, X}, 2, true, true},
        {Painting, 220, {D, C, X}, 0, true, true},
        {Painting, 220, {C, D, X}, 1, false, true},
        {Painting, 220, {D, C, X}, 1, true, false},
        {Painting, 220, {D, C, X}, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " v" + std::to_string(c.version) + " index " +
                     std::to_string(c.index) + (c.up ? " up" : " down"));
        // LineArt has no flag of its own: it is the state with both flags false. Both are
        // therefore written in each pass, so that neither keeps the value of the row before.
        scene->isPhotoPaint = c.kind == Photo;
        scene->isPainting = c.kind == Painting;
        scene->dataVersion = c.version;
        KindsOnly list(scene, c.kinds);
        // The last row asks about index 7 in a list of three layers, so the check must also answer
        // false for an index outside the list.
        EXPECT_EQ(scene->canMoveCanvasLayer(c.index, c.up), c.allowed);
    }
    // The last row leaves isPainting set, so the scene is put back into the state without either
    // flag.
    scene->isPhotoPaint = false;
    scene->isPainting = false;
}

// Each refusal with its message; names are user text, so a name holding "|" or "{1}" goes in
// once and cannot split the message.
TEST_F(LayerOperations, MergeChecksShowTheirMessages) {
    // An index outside the list is refused without a message, while index 0 is told that nothing
    // lies below it. The decorations can't be merged down and the line-art layer can't take
    // another layer in, but it may itself be merged down, as {D, C, L} at index 2 shows.
    ColoringScene* scene = openPicture(1);
    struct Case {
        std::vector<CanvasLayerType> kinds;
        int index;
        bool allowed;
        std::string message;
    } cases[] = {
        {{D, L, C, X}, 9, false, ""},
        {{D, L, C, X}, 0, false, "Info|No layer to merge down."},
        {{D, L, C, X}, 3, false, "Info|Can't merge \"Decorations Layer\" to \"my¦layer {1}\"."},
        {{D, L, C, X}, 2, false, "Info|Can't merge \"my¦layer {1}\" to \"Drawing-Lines Layer\"."},
        {{D, C, X}, 1, false, "Info|Layer is invisible, Can't merge down."},
        {{D, C, L}, 2, true, ""},
        {{D, C, X}, 1, true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // n is counted up here, before the rest of the pass reads it. The first case runs with n
        // at 1, and the fifth, traced as 4, runs with n at 5, which is the value that hides layer
        // 1 below.
        SCOPED_TRACE(n++);
        KindsOnly list(scene, c.kinds);
        for (CanvasLayerInfo& layer : scene->layers) {
            // The other kinds get an empty name, and the expected messages then show a title for
            // the kind, such as "Decorations Layer". In the custom name the bar comes out as ¦,
            // since a real one would read as the separator that follows "Info".
            layer.name = layer.type == C ? "my|layer {1}" : "";
        }
        // The fifth case: the upper layer hidden.
        scene->layers[1].visible = n != 5;
        // Cleared right before the check, so that messages() holds what this one call showed.
        keys.clearRequests();
        EXPECT_EQ(scene->canMergeCanvasLayer(c.index), c.allowed);
        // An empty text in the table means that no message may appear at all: an empty vector, not
        // a vector with one empty string.
        EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.message});
    }
    // The language is switched after the table, whose texts are English. No name is set on the
    // custom layer here, and the expected text shows it as the word for layer followed by -1.
    s_isChina = true;
    KindsOnly list(scene, {D, L, C});
    keys.clearRequests();
    EXPECT_FALSE(scene->canMergeCanvasLayer(2));
    EXPECT_EQ(messages(), std::vector<std::string>{"提示|不能将\"图层 -1\"合并到\"线稿图层\"。"});
}

TEST_F(LayerOperations, TheLayerLimitRefusesAddAndCopyAndChangesNothing) {
    // Fills the two places that a limit of 2 leaves, one by an add and one by a copy, and then
    // tries both ways again. Each refusal must return -1, show one message and leave the layer
    // list, the current index and the records as they were.
    ColoringScene* scene = openPicture(100001);
    scene->maxCustomLayers = 2;
    EXPECT_GE(scene->addNewCustomCanvasLayerOnCurrentTop(true), 0);
    EXPECT_GE(scene->copyCurrentCanvasLayerToNewLayer(), 0);
    const std::vector<CanvasLayerType> before = types(scene);
    const int current = scene->currentLayerIndex;
    // The count is compared instead of expecting an empty list, since the add and the copy that
    // succeeded above have written records of their own.
    const size_t records = recorded(scene).size();
    keys.clearRequests();
    EXPECT_EQ(scene->addNewCustomCanvasLayerOnCurrentTop(true), -1);
    EXPECT_EQ(scene->copyCurrentCanvasLayerToNewLayer(), -1);
    EXPECT_EQ(types(scene), before);
    EXPECT_EQ(scene->currentLayerIndex, current);
    EXPECT_EQ(recorded(scene).size(), records);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Info|Can't add more layer.",
                                                    "Info|Can't add more layer."}));
}

TEST_F(LayerOperations, NumbersComeFromTheGapsAndRunOutAt253) {
    // The next number is the highest used one plus one while that stays within 253, and a free
    // lower number after that. {1, 7} gives 8 and not 2, a set lacking just 5 gives 5 because 254
    // would be too high, and a full set gives -1.
    ColoringScene* scene = openPicture(100001);
    struct Case {
        const char* name;
        std::vector<int> used;
        int next;
    } cases[] = {{"none", {}, 1}, {"1 and 7", {1, 7}, 8}, {"all but 5", {}, 5}, {"all", {}, -1}};
    cases[2].used.clear();
    for (int k = 1; k <= 253; ++k) {
        // The third case gets 252 numbers and the fourth all 253, so the two differ in the single
        // gap at 5.
        if (k != 5) {
            cases[2].used.push_back(k);
        }
        cases[3].used.push_back(k);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KindsOnly list(scene, {D, X});
        for (int number : c.used) {
            CanvasLayerInfo layer;
            layer.type = C;
            layer.number = number;
            // Inserting at position 1 puts later numbers below earlier ones, so {1, 7} stands in
            // the list as 7, 1 between the default layer and the decorations. Taking the number of
            // the topmost custom layer plus one would give 2 here, and the case would fail.
            scene->layers.insert(scene->layers.begin() + 1, layer);
        }
        EXPECT_EQ(scene->getNextCanvasLayerNo(), c.next);
        if (c.next == -1) {
            // With the limit at 300 the 253 custom layers are still under it, so the refusals
            // below come from the numbers having run out.
            scene->maxCustomLayers = 300;
            keys.clearRequests();
            EXPECT_FALSE(scene->canAddNewCanvasLayer());
            EXPECT_EQ(messages().size(), 1u);
            EXPECT_EQ(scene->addCanvasLayer(C, nullptr, -1, nullptr), -1);
        }
    }
    // A saved list's numbers: a repeated or impossible one takes the next free one, logged.
    hltest::LogCapture log;
    CanvasLayerInfo* info = nullptr;
    // 3 is free and in range, so it is kept. info is filled by each add and is read before the
    // next one.
    scene->addCanvasLayer(C, nullptr, 3, &info);
    EXPECT_EQ(info->number, 3);
    for (int given : {3, 0, 254}) {
        // None of the three can be used: 3 belongs to the layer just added, and 0 and 254 lie on
        // either side of the range 1 to 253. They become 4, 5 and 6, which the list after the loop
        // checks exactly.
        scene->addCanvasLayer(C, nullptr, given, &info);
        EXPECT_NE(info->number, given);
    }
    std::vector<int> numbers;
    for (const CanvasLayerInfo& layer : scene->layers) {
        if (layer.type == C) {
            numbers.push_back(layer.number);
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_TRUE(log.containsFragment("layer number 3 is taken"));
    EXPECT_TRUE(log.containsFragment("layer number 254 is out of range"));
}

TEST_F(LayerOperations, FromVersion220ANewLayerGoesBelowTheDecorations) {
    // At 219 the new layer is appended after the decorations and gets index 3. At 220 it takes
    // index 2 and the decorations move up to stay last. addCanvasLayer does not select what it
    // adds, so the current index is still 0.
    for (int version : {219, 220}) {
        SCOPED_TRACE(version);
        ColoringScene* scene = openPicture(1, version);
        ASSERT_EQ(types(scene), (std::vector<CanvasLayerType>{D, L, X}));
        const int index = scene->addCanvasLayer(C, nullptr, -1, nullptr);
        EXPECT_EQ(index, version == 220 ? 2 : 3);
        EXPECT_EQ(scene->layers.back().type, version == 220 ? X : C);
        EXPECT_EQ(scene->currentLayerIndex, 0);
    }
}

TEST_F(LayerOperations, ANewLayerInsideAClippingGroupJoinsIt) {
    // With D and L at 0 and 1, base gets index 2 and clipped index 3. Adding on top of the base
    // puts the new layer between them, at 3. It has to be clipped too, because a plain layer there
    // would cut the clipped one above it off from its base.
    ColoringScene* scene = openPicture(1);
    const int base = addPaintedLayer(scene, {200, 0, 0, 255});
    const int clipped = addPaintedLayer(scene, {0, 200, 0, 255});
    scene->setClippingMaskCanvasLayer(clipped, true, false);
    scene->selectCanvasLayerOnReplaying(base);
    // The expected records below start at the add, so whatever the setup recorded is dropped here.
    scene->clearRecordReplayCmd();
    const int added = scene->addNewCustomCanvasLayerOnCurrentTop(true);
    EXPECT_EQ(added, base + 1);
    EXPECT_EQ(scene->currentLayerIndex, added);
    EXPECT_EQ(scene->targetCanvas, canvasAt(scene, added));
    EXPECT_TRUE(scene->layers[static_cast<size_t>(added)].clippingMask);
    EXPECT_EQ(types(scene), (std::vector<CanvasLayerType>{D, L, C, C, C, X}));
    // The new layer first lands at index 4, directly below the decorations, and is then moved to 3
    // and clipped there. The records follow these steps in order, since the clipping record names
    // the layer by the index it has after the move.
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 23},
        {"cmd": 73, "first": 4, "second": 3}, {"cmd": 71, "layer": 3, "on": 1}])");
    // Replaying records nothing.
    scene->clearRecordReplayCmd();
    scene->isReplaying = true;
    scene->addNewCustomCanvasLayerOnCurrentTop(true);
    EXPECT_TRUE(recorded(scene).empty());
}

TEST_F(LayerOperations, DeleteKeepsTheSavedImageUnderTempDel) {
    // Three files carry the layer's name with different contents, so the checks can tell which one
    // survives. The saved image takes the temp_del_ name and replaces the older kept one, and the
    // temp_ file is gone.
    ColoringScene* scene = openPicture(1);
    const int index = addPaintedLayer(scene, {20, 40, 60, 255});
    const int number = scene->layers[static_cast<size_t>(index)].number;
    const std::string folder = m_dir.file("saved/");
    std::filesystem::create_directories(folder);
    // The file is named by the layer's number and not by its index, which shifts when layers below
    // it are added, deleted or moved.
    const std::string name = "001-" + std::to_string(number) + ".png";
    hltest::writeFile(folder + name, "saved image");
    hltest::writeFile(folder + "temp_del_" + name, "older kept image");
    hltest::writeFile(folder + "temp_" + name, "temporary image");
    // deleteCanvasLayerSelected takes no index and works on the current layer, so the layer is
    // selected first.
    scene->selectCanvasLayerOnReplaying(index);
    ASSERT_TRUE(scene->deleteCanvasLayerSelected());
    EXPECT_FALSE(std::filesystem::exists(folder + name));
    EXPECT_FALSE(std::filesystem::exists(folder + "temp_" + name));
    EXPECT_EQ(hltest::readFile(folder + "temp_del_" + name), "saved image");
    EXPECT_EQ(types(scene), (std::vector<CanvasLayerType>{D, L, X}));
    // The layer above (the decorations) took the deleted one's place as current; drawing
    // falls back to the default layer's canvas.
    EXPECT_EQ(scene->currentLayerIndex, index);
    EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
    // Only custom layers go; nothing is recorded here.
    EXPECT_FALSE(scene->deleteCanvasLayer(0));
    EXPECT_FALSE(scene->deleteCanvasLayer(1));
    EXPECT_TRUE(recorded(scene).empty());
    // While replaying the files stay.
    const int again = addPaintedLayer(scene, {20, 40, 60, 255});
    const std::string other =
        folder + "001-" + std::to_string(scene->layers[static_cast<size_t>(again)].number) + ".png";
    hltest::writeFile(other, "saved");
    scene->isReplaying = true;
    EXPECT_TRUE(scene->deleteCanvasLayer(again));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(LayerOperations, ClearingIsUndoableAndGreyOnAPhotoPaintDefaultLayer) {
    // A cleared layer is transparent black, except for the default layer of a photo, which becomes
    // opaque grey. The stripes give the canvas something to lose, so that the clear and the undo
    // both have a visible effect.
    for (bool photo : {false, true}) {
        SCOPED_TRACE(photo);
        ColoringScene* scene = openPicture(100001);
        scene->isPhotoPaint = photo;
        fillWithStripes(scene, scene->defaultCanvas);
        const Bytes before = readCanvas(scene->defaultCanvas);
        ASSERT_TRUE(scene->clearCanvasLayer(0));
        const Bytes cleared = readCanvas(scene->defaultCanvas);
        // Bytes 0 and 3 are the red and alpha of the first pixel, and size - 2 is the blue of the
        // last one, so the checks touch both ends of the canvas.
        const unsigned char grey = photo ? 127 : 0;
        EXPECT_EQ(cleared[0], grey);
        EXPECT_EQ(cleared[3], photo ? 255 : 0);
        EXPECT_EQ(cleared[cleared.size() - 2], grey);
        EXPECT_TRUE(scene->layers[0].dirtyForSave && scene->layers[0].dirtyForTempSave);
        expectRecords(scene, R"([{"cmd": 0}, {"cmd": 56, "layer": 0}])");
        // The undo must bring back the exact bytes, so the step has to hold the pixels from before
        // the clear.
        ASSERT_TRUE(scene->doUndoCanvas());
        EXPECT_EQ(readCanvas(scene->defaultCanvas), before);
        scene->isPhotoPaint = false;
    }
}

// A clipped layer merged into its group's base keeps the base's opacity; any other merge sets
// the lower layer's opacity to 255. The remove and hide forms, and their records: 63 for the
// plain merge, the player's remove and hide forms 30 and 55 for the others.
TEST_F(LayerOperations, MergeKeepsTheBaseOpacityOnlyForAClippingMerge) {
    struct Case {
        const char* name;
        bool clipped, remove, hide;
        int opacityAfter;
        int record;
    } cases[] = {{"clipping merge", true, false, false, 128, 63},
                 {"plain merge", false, false, false, 255, 63},
                 {"remove", false, true, false, 255, 30},
                 {"hide", false, false, true, 255, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPicture(100001);
        const int lower = addPaintedLayer(scene, {200, 0, 0, 255});
        const int upper = addPaintedLayer(scene, {0, 0, 200, 255}, 130, 140);
        // The lower layer starts at 128 so that keeping its opacity and setting it to 255 give
        // different results.
        scene->setCanvasLayerOpacity(lower, 128);
        scene->setClippingMaskCanvasLayer(upper, c.clipped, false);
        scene->clearRecordReplayCmd();
        const Bytes before = readCanvas(canvasAt(scene, lower));
        ASSERT_TRUE(scene->mergeCanvasLayer(upper, c.remove, c.hide));
        EXPECT_EQ(scene->layers[static_cast<size_t>(lower)].opacity, c.opacityAfter);
        EXPECT_NE(readCanvas(canvasAt(scene, lower)), before);
        // The default layer and the decorations frame the two painted layers, so lower is 1, upper
        // is 2 and the list has 4 entries. The remove form takes the upper one out and leaves 3.
        EXPECT_EQ(scene->layers.size(), c.remove ? 3u : 4u);
        // After the remove form the index upper belongs to the decorations, and this check would
        // look at the wrong layer.
        if (!c.remove) {
            EXPECT_EQ(scene->layers[static_cast<size_t>(upper)].visible, !c.hide);
        }
        // Whatever the form, one record is written, and it names the upper layer; the lower one
        // follows from it as the next one down.
        expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": " + std::to_string(c.record) +
                                 ", \"layer\": " + std::to_string(upper) + "}]");
        ASSERT_TRUE(scene->doUndoCanvas());
        EXPECT_EQ(readCanvas(canvasAt(scene, lower)), before);
    }
}

// The copy takes over clipping, opacity lock and blend mode with their records, and the lock
// without one.
TEST_F(LayerOperations, TheCopyTakesOverTheSourcesState) {
    ColoringScene* scene = openPicture(100001);
    addPaintedLayer(scene, {200, 0, 0, 255});
    const int source = addPaintedLayer(scene, {10, 150, 40, 200}, 130, 140);
    // from refers to an entry of the layer list and is used only before the copy, because adding
    // an entry can move the others in memory.
    CanvasLayerInfo& from = scene->layers[static_cast<size_t>(source)];
    from.clippingMask = true;
    from.lockedOpacity = true;
    from.locked = true;
    from.blend = CanvasLayerBlendModeScreen;
    scene->setCanvasLayerOpacity(source, 150);
    scene->selectCanvasLayerOnReplaying(source);
    scene->clearRecordReplayCmd();
    const int added = scene->copyCurrentCanvasLayerToNewLayer();
    // The source is at 2 and the copy at 3, directly above it and still below the decorations.
    // That is where an added layer lands by itself, so the records hold no move.
    ASSERT_EQ(added, source + 1);
    const CanvasLayerInfo& copy = scene->layers[static_cast<size_t>(added)];
    EXPECT_TRUE(copy.clippingMask && copy.lockedOpacity && copy.locked);
    EXPECT_EQ(copy.blend, CanvasLayerBlendModeScreen);
    EXPECT_EQ(copy.opacity, 150);
    EXPECT_EQ(readCanvas(canvasAt(scene, added)), readCanvas(canvasAt(scene, source)));
    EXPECT_EQ(scene->currentLayerIndex, added);
    // 23 adds the layer, 74 copies layer 2 into 3, and 71, 70 and 75 then set the clipping, the
    // opacity lock and the blend mode, where 2 stands for Screen. The opacity of 150 gets no
    // record of its own either.
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 23}, {"cmd": 74, "first": 2, "second": 3},
        {"cmd": 71, "layer": 3, "on": 1}, {"cmd": 70, "layer": 3, "on": 1},
        {"cmd": 75, "layer": 3, "blend_mode": 2}])");
}

// A transform's result goes to a new layer over its source, with the preview, and back; without
// room for a layer it stays.
TEST_F(LayerOperations, ATransformsResultGoesToANewLayerAndBack) {
    // Switches the target of a running transform between its source and a new layer. The true form
    // adds a layer directly above the source, selects it and hands it the preview texture. The
    // false form takes that layer out again and gives the selection and the preview back to the
    // source.
    ColoringScene* scene = openPicture(100001);
    const int source = addPaintedLayer(scene, {200, 0, 0, 255});
    scene->selectCanvasLayerOnReplaying(source);
    eng::Ref<ColoringCanvasLayerEditing> editor =
        eng::retained(ColoringCanvasLayerEditing::create());
    editor->setCanvasSize(width(scene), height(scene));
    editor->setPreviewMode(true);
    editor->sourceLayerIndex = source;
    editor->targetLayerIndex = source;
    // The scene has no editor attached yet, so there is no target to switch and the call must
    // return false.
    EXPECT_FALSE(scene->setEditCanvasLayerToNewLayer(true));
    scene->layerEditing = editor.get();
    const size_t count = scene->layers.size();
    ASSERT_TRUE(scene->setEditCanvasLayerToNewLayer(true));
    const int target = editor->targetLayerIndex;
    EXPECT_EQ(target, source + 1);
    EXPECT_EQ(scene->layers.size(), count + 1);
    EXPECT_EQ(scene->currentLayerIndex, target);
    eng::Texture2D* preview = editor->getPreviewRender()->getTexture();
    EXPECT_EQ(scene->layers[static_cast<size_t>(target)].attachmentTexture, preview);
    // The preview hangs on one layer at a time; left on the source as well, it would be attached
    // twice.
    EXPECT_EQ(scene->layers[static_cast<size_t>(source)].attachmentTexture, nullptr);
    ASSERT_TRUE(scene->setEditCanvasLayerToNewLayer(false));
    EXPECT_EQ(editor->targetLayerIndex, source);
    EXPECT_EQ(scene->layers.size(), count);
    EXPECT_EQ(scene->currentLayerIndex, source);
    EXPECT_EQ(scene->targetCanvas, canvasAt(scene, source));
    EXPECT_EQ(scene->layers[static_cast<size_t>(source)].attachmentTexture, preview);
    EXPECT_TRUE(recorded(scene).empty());
    // A limit equal to the number of custom layers present leaves no room for another, whatever
    // that number is.
    scene->maxCustomLayers = scene->getMyCanvasLayerCount();
    EXPECT_FALSE(scene->setEditCanvasLayerToNewLayer(true));
    EXPECT_EQ(editor->targetLayerIndex, source);
    // The layer's texture and the scene's pointer both lead to the editor, whose reference here
    // ends with the test, so both are cleared first.
    scene->layers[static_cast<size_t>(source)].attachmentTexture = nullptr;
    scene->layerEditing = nullptr;
}

TEST_F(LayerOperations, ChoosingAHiddenLayerWithEveryPaintLayerHiddenShowsTheDefaultLayer) {
    ColoringScene* scene = openPicture(1);
    const int custom = addPaintedLayer(scene, {0, 0, 200, 255});
    // toggleCanvasLayerVisible would not do for hiding both, because it refuses to hide the last
    // shown paint layer of a line-art picture. With both hidden, choosing the default layer
    // instead is not enough: it has to be shown again as well.
    scene->setCanvasLayerVisible(custom, false);
    scene->setCanvasLayerVisible(0, false);
    scene->selectAndEnterCanvasLayerByIndex(custom);
    EXPECT_EQ(scene->currentLayerIndex, 0);
    EXPECT_TRUE(scene->layers[0].visible);
    EXPECT_TRUE(scene->defaultCanvas->isVisible());
    EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
    EXPECT_EQ(tipText(scene, 3), "Selected layer invisible.");
    EXPECT_EQ(tipText(scene, 2), "Default Layer");
    // A hidden custom layer falls back to the default layer while that one shows.
    scene->selectAndEnterCanvasLayerByIndex(custom);
    EXPECT_EQ(scene->currentLayerIndex, 0);
    // The line-art layer is chosen as it is.
    scene->selectAndEnterCanvasLayerByIndex(1);
    EXPECT_EQ(scene->currentLayerIndex, 1);
    EXPECT_EQ(scene->targetCanvas, scene->lineArtLayerCanvas);
    EXPECT_TRUE(scene->lineColorDrawingMode);
}

// The tool follows the chosen layer's kind.
TEST_F(LayerOperations, ChoosingALayerAdaptsTheTool) {
    // The sticker tool gives way on a default layer to the pen in a painting and to the fill tool
    // in line art. Choosing the decorations switches to the sticker tool, the fill tool turns into
    // the pen on a custom layer, and the eraser is kept.
    struct Case {
        const char* name;
        int picture;
        int tool;
        // -1 the decorations layer, -2 a custom layer, else that index.
        int chosen;
        int toolAfter;
    } cases[] = {
        {"sticker on a painting's default layer", 100001, ColoringScene::kToolTopper, 0,
         ColoringScene::kToolPen},
        {"sticker on line art's default layer", 1, ColoringScene::kToolTopper, 0,
         ColoringScene::kToolFill},
        {"the decorations from the pen", 100001, ColoringScene::kToolPen, -1,
         ColoringScene::kToolTopper},
        {"fill on a custom layer", 1, ColoringScene::kToolFill, -2, ColoringScene::kToolPen},
        {"eraser on a custom layer", 1, ColoringScene::kToolErase, -2, ColoringScene::kToolErase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPicture(c.picture);
        const int custom = addPaintedLayer(scene, {1, 2, 3, 255});
        scene->toolMode = c.tool;
        // The negative values are resolved once the picture is open, since the index depends on
        // it: the custom layer is at 1 in picture 100001 and at 2 in picture 1, where a line-art
        // layer lies below it.
        const int chosen = c.chosen == -1   ? static_cast<int>(scene->layers.size()) - 1
                           : c.chosen == -2 ? custom
                                            : c.chosen;
        scene->selectAndEnterCanvasLayerByIndex(chosen);
        EXPECT_EQ(scene->toolMode, c.toolAfter);
        // Choosing the decorations changes the tool but does not make them the current layer:
        // index 2 is asked for and the current index is 0.
        EXPECT_EQ(scene->currentLayerIndex, c.chosen == -1 ? 0 : chosen);
        if (c.chosen == -1) {
            EXPECT_EQ(tipText(scene, 3), "Decorations Layer");
        }
    }
    // A photo-paint import's default layer takes no layer bucket.
    ColoringScene* scene = openPicture(100001);
    scene->isPhotoPaint = true;
    // The layer bucket is a pen id used together with the fill tool. On this layer the pen id has
    // to change to 1.
    scene->penId = ColoringScene::kLayerBucketPenId;
    scene->toolMode = ColoringScene::kToolFill;
    scene->selectAndEnterCanvasLayerByIndex(0);
    EXPECT_EQ(scene->penId, 1);
    scene->isPhotoPaint = false;
}

TEST_F(LayerOperations, TheCurrentLayersLockAndVisibilityRefuseDrawingWithATip) {
    ColoringScene* scene = openPicture(1);
    EXPECT_FALSE(scene->checkCurrentCanvasLayerIsLockedOrInvisible());
    scene->layers[0].locked = true;
    EXPECT_TRUE(scene->checkCurrentCanvasLayerIsLockedOrInvisible());
    EXPECT_EQ(tipText(scene, 1), "Layer is locked");
    // The layer is still locked at this point, yet the tip speaks of visibility, so the hidden
    // state comes before the lock when both apply.
    scene->layers[0].visible = false;
    EXPECT_TRUE(scene->checkCurrentCanvasLayerIsLockedOrInvisible());
    EXPECT_EQ(tipText(scene, 1), "Selected layer invisible.");
    // A photo-paint import's default layer always counts as shown.
    scene->isPhotoPaint = true;
    // The lock would refuse by itself, so it is taken off and the hidden state is the only reason
    // left that could.
    scene->layers[0].locked = false;
    EXPECT_FALSE(scene->checkCurrentCanvasLayerIsLockedOrInvisible());
    scene->isPhotoPaint = false;
}

// After each operation on a layer in a cached run below the current layer, the composite a
// frame shows equals one drawn afresh: a missing dirty mark shows the old pixels.
TEST_F(LayerOperations, TheCompositeAfterEachOperationIsTheFreshOne) {
    struct Case {
        const char* name;
        // The entries are lambdas without captures, which convert to a plain function pointer. The
        // result says whether the operation went through, and some entries return true themselves.
        bool (*apply)(ColoringScene*, int low);
    } cases[] = {
        {"clear", [](ColoringScene* s, int low) { return s->clearCanvasLayer(low); }},
        {"merge",
         [](ColoringScene* s, int low) { return s->mergeCanvasLayer(low + 1, false, false); }},
        {"merge remove",
         [](ColoringScene* s, int low) { return s->mergeCanvasLayer(low + 1, true, false); }},
        {"move up", [](ColoringScene* s, int low) { return s->moveCanvasLayer(low, true); }},
        {"move to", [](ColoringScene* s, int low) { return s->moveCanvasLayerTo(low, 0, true); }},
        {"delete", [](ColoringScene* s, int low) { return s->deleteCanvasLayer(low); }},
        {"copy onto",
         [](ColoringScene* s, int low) { return s->copyCanvasLayerToLayer2(low + 1, low, true); }},
        {"hide",
         [](ColoringScene* s, int low) { return s->showHideCanvasLayer(low, false, true); }},
        {"opacity", [](ColoringScene* s, int low) { return s->setCanvasLayerOpacity(low, 90); }},
        {"blend",
         [](ColoringScene* s, int low) {
             // Blend mode and clipping are set on low + 1, because they decide how that layer
             // meets the one below it.
             s->setCanvasLayerBlendMode(low + 1, CanvasLayerBlendModeMultiply, true);
             return true;
         }},
        {"clipping",
         [](ColoringScene* s, int low) {
             s->setClippingMaskCanvasLayer(low + 1, true, true);
             return true;
         }},
        {"flip", [](ColoringScene* s, int low) { return s->flipCanvasLayer(low, false); }},
        {"flip all",
         [](ColoringScene* s, int) {
             s->flipAllCanvasLayer(true);
             return true;
         }},
        {"clear and undo",
         [](ColoringScene* s, int low) {
             s->clearCanvasLayer(low);
             return s->doUndoCanvas();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPicture(100001);
        fillWithStripes(scene, scene->defaultCanvas);
        const int low = addPaintedLayer(scene, {220, 30, 30, 255});
        addPaintedLayer(scene, {30, 30, 220, 180}, 120, 130);
        addPaintedLayer(scene, {30, 200, 30, 255}, 150, 200);
        const int top = addPaintedLayer(scene, {90, 90, 90, 255}, 180, 260);
        // The list is the default layer, low at 1, two more at 2 and 3, top at 4 and the
        // decorations at 5. Selecting top leaves 0 to 3 below the current layer, where their
        // composite can be kept between frames.
        scene->selectCanvasLayerOnReplaying(top);
        // Everything is marked dirty and two frames are run, so that a group is cached before the
        // operation. Without one a forgotten dirty mark could not show, which is why the assertion
        // below stops the case.
        scene->setAllCanvasRenderCacheDirty(true);
        stepFrame();
        stepFrame();
        ASSERT_TRUE(anyGroupCached(scene));
        const Bytes before = composite(scene);
        ASSERT_TRUE(c.apply(scene, low));
        expectShownCompositeIsFresh(scene);
        // Taking a clear back, and merging a plain layer into the one below, show as before.
        const std::string name = c.name;
        // The other operations must change the picture, or the comparison with a fresh one would
        // prove little. The plain merge is among them: the upper layer, with alpha 180, stays
        // visible over the layer that took in its pixels, and so counts twice.
        EXPECT_EQ(composite(scene) == before, name == "clear and undo" || name == "merge remove");
    }
}

// The most clipped layers the check allows at 16 units, all on the default layer (whose group
// also holds the fill animation's unit), composite as the numpy model of the compositor says.
TEST_F(LayerOperations, FourteenClippedLayersOnTheDefaultLayerCompositeRight) {
    // At 16 units the group fits exactly: one for the default layer, 14 for the clipped layers and
    // one for the fill animation.
    const int units = OPENGL_TEXTURE_UNITS_COUNT;
    OPENGL_TEXTURE_UNITS_COUNT = 16;
    ColoringScene* scene = openPicture(100001);
    fillWithStripes(scene, scene->defaultCanvas);
    for (int i = 0; i < 14; ++i) {
        // The values stay within a byte up to the last pass: for i = 13 the color is 235, 64, 150
        // with alpha 237, and the opacity set below is 125.
        const int index = addPaintedLayer(
            scene,
            {static_cast<unsigned char>(40 + 15 * i), static_cast<unsigned char>(220 - 12 * i),
             static_cast<unsigned char>(30 * (i % 8)), static_cast<unsigned char>(120 + 9 * i)},
            10 + 13 * i, 20 + 19 * i);
        ASSERT_TRUE(scene->canClippingMaskCanvasLayer(index, false)) << i;
        scene->setClippingMaskCanvasLayer(index, true, false);
        scene->setCanvasLayerBlendMode(index, static_cast<CanvasLayerBlendMode>(i % 4), false);
        scene->setCanvasLayerOpacity(index, static_cast<uint8_t>(255 - 10 * i));
    }
    // A fifteenth layer is added just to see it refused. It sits at index 15 with the decorations
    // above it at 16, so size - 2 removes it again.
    EXPECT_FALSE(scene->canClippingMaskCanvasLayer(addPaintedLayer(scene, {1, 2, 3, 255}), false));
    scene->deleteCanvasLayer(static_cast<int>(scene->layers.size()) - 2);
    stepFrame();
    // One group: the default layer and its 14 clipped layers.
    EXPECT_EQ(scene->layersRenderSprite->getGroups().size(), 1u);
    const Bytes shown = composite(scene);

    std::string layersJson;
    for (size_t i = 0; i < scene->layers.size(); ++i) {
        const CanvasLayerInfo& layer = scene->layers[i];
        // The cast gives null for a layer without a canvas or with one of another kind, and such a
        // layer is left out of the model's input.
        TZCanvas* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
        if (!canvas) {
            continue;
        }
        const std::string raw = m_dir.file("layer" + std::to_string(i) + ".raw");
        const Bytes pixels = readCanvas(canvas);
        hltest::writeFile(raw, std::string(pixels.begin(), pixels.end()));
        // Entries go in list order, bottom layer first, and each names the file with its pixels.
        // visible is written as true for all, since this test hides no layer.
        layersJson += std::string(layersJson.empty() ? "" : ", ") +
                      "{\"type\": " + std::to_string(layer.type) +
                      ", \"visible\": true, \"opacity\": " + std::to_string(layer.opacity) +
                      ", \"blend\": " + std::to_string(layer.blend) +
                      ", \"clip\": " + (layer.clippingMask ? "true" : "false") + ", \"raw\": \"" +
                      raw + "\"}";
    }
    const std::string stack = m_dir.file("stack.json");
    const std::string out = m_dir.file("model.raw");
    hltest::writeFile(stack, "{\"width\": " + std::to_string(width(scene)) +
                                 ", \"height\": " + std::to_string(height(scene)) +
                                 ", \"ground\": [0, 0, 0, 0], \"units\": 16, \"layers\": [" +
                                 layersJson + "]}");
    // The paths are quoted so that a space in one can't split the command.
    const hltest::CommandResult result = hltest::runCommand(
        hltest::shellQuote(HUELINE_PYTHON) + " " +
        hltest::shellQuote(hltest::sourceDir() + "/layers/tests/layer_stack_model.py") + " " +
        hltest::shellQuote(stack) + " " + hltest::shellQuote(out));
    // Stops here if the script failed, since there would be no model image to compare; its output
    // is shown with the failure.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string model = hltest::readFile(out);
    // The graphics driver and the model may round a blending step differently, so the bytes are
    // compared with near() and not for equality.
    EXPECT_TRUE(near(shown, Bytes(model.begin(), model.end()), width(scene), 1));
    // The unit count is global, so the value saved at the start is put back for the tests that run
    // later.
    OPENGL_TEXTURE_UNITS_COUNT = units;
}

} // namespace
