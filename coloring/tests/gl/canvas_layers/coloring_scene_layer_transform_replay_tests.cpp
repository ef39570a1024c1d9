// Layer transforms replayed: a live session with every kind of edit (a free move of a cut, a
// scaled and turned copy, flips, a perspective, a grid warp, a copy to a new layer) saved and
// played at the fastest speed gives every layer's bytes as they were live; crafted records
// (a layer index of 200, warp size 0, grid point 5000, corners that are no numbers) play to
// the end with a log line each.

#include "coloring/tests/gl/replay_fixture.h"

#include "layers/coloring_canvas_layer_editing.h"
#include "layers/jhlabs/warp_grid.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "coloring/tests/replay_test_support.h"

#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using Editing = ColoringCanvasLayerEditing;

constexpr int kPainting = 100001;
const coloringtest::Speed kFastest{1.0f, true};

// Edits are driven as a user would drive them: an area is selected, a panel button starts the
// edit, the editor node is moved or reshaped, and the save button ends it. The ASSERT macros in
// these helpers leave only the helper they stand in, so a caller runs on after a failed click
// until the test body checks HasFatalFailure.
class LayerTransformReplay : public coloringtest::ReplayGLTest {
protected:
    void click(ColoringScene* scene, const char* key) {
        // The panel is looked up again for every click, so no pointer to it is held from one edit
        // to the next.
        auto* panel = dynamic_cast<TZLayerPList*>(
            scene->uiRenderLayer->getChildByTag(ColoringScene::kLayerEditPanelTag));
        ASSERT_NE(panel, nullptr) << key;
        TZSprite* button = panel->getSubSpriteByKey(key);
        ASSERT_NE(button, nullptr) << key;
        scene->onEditCanvasLayerToolsClick(button, nullptr);
    }

    // The selection by the rectangle pen between two points given as fractions of the canvas.
    void selectRectangle(ColoringScene* scene, int layer, float x0, float y0, float x1, float y1) {
        // Selection has to begin before the click, since the rectSelect button belongs to the edit
        // panel. The stroke that follows is a drag from one corner to the opposite one.
        scene->beginEditCanvasLayerSelectArea(layer);
        ASSERT_NE(scene->layerEditing, nullptr);
        click(scene, "rectSelect");
        line(scene, at(scene, x0, y0), at(scene, x1, y1), 3);
    }

    void paint(ColoringScene* scene, int layer, eng::Color3B colour, int pen) {
        scene->selectAndEnterCanvasLayerByIndex(layer);
        scene->selectedColor = colour;
        scene->enterPenMode(pen);
        // This first stroke crosses all four rectangles used below, so each has paint on its path.
        // For example, at x 0.3 it stands at y of about 0.30, inside 0.1 to 0.5 by 0.1 to 0.4, and
        // at x 0.7 at about 0.59, inside 0.5 to 0.9 by 0.5 to 0.8.
        line(scene, at(scene, 0.1f, 0.15f), at(scene, 0.85f, 0.7f), 12);
        line(scene, at(scene, 0.2f, 0.9f), at(scene, 0.7f, 0.1f), 12);
        line(scene, at(scene, 0.05f, 0.5f), at(scene, 0.95f, 0.55f), 12);
    }

    // Every kind of edit, each saved by its button.
    void editEveryWay(ColoringScene* scene) {
        // Kept now because paint makes the new layer current, while later edits return to this one
        // by its index.
        const int base = scene->currentLayerIndex;
        paint(scene, base, {200, 40, 30}, 2);
        const int layer = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_GT(layer, 0);
        paint(scene, layer, {30, 60, 220}, 7);

        // A cut moved.
        selectRectangle(scene, layer, 0.1f, 0.1f, 0.5f, 0.4f);
        click(scene, "cutSelect");
        // Fetched anew after each selection: a save leaves layerEditing null, so a pointer from an
        // earlier edit must not be used again.
        Editing* editor = scene->layerEditing;
        editor->setPosition(editor->getPosition() + eng::Point(9, -6));
        click(scene, "save");
        ASSERT_EQ(scene->layerEditing, nullptr);

        // The whole default layer copied, scaled and turned.
        scene->beginEditCanvasLayerSelectArea(base);
        click(scene, "copySelect");
        editor = scene->layerEditing;
        // The two scales differ, so a replay that swapped the axes would give other bytes.
        editor->setScaleX(0.8f);
        editor->setScaleY(0.7f);
        editor->setRotation(20);
        editor->setPosition(editor->getPosition() + eng::Point(4, 3));
        click(scene, "save");

        // Flips.
        selectRectangle(scene, layer, 0.3f, 0.3f, 0.7f, 0.6f);
        click(scene, "copySelect");
        click(scene, "flipX");
        click(scene, "flipY");
        scene->layerEditing->setPosition(scene->layerEditing->getPosition() + eng::Point(-5, 7));
        click(scene, "save");

        // A perspective of the whole layer.
        scene->beginEditCanvasLayerSelectArea(layer);
        click(scene, "cutSelect");
        click(scene, "perspective");
        editor = scene->layerEditing;
        TZSprite* corner = editor->getUIButton(Editing::kCornerTopRight);
        ASSERT_NE(corner, nullptr);
        // Moving the handle comes first, because the next call builds the perspective from where
        // the corner handles stand.
        corner->setPosition(corner->getPosition() + eng::Point(-30, -20));
        editor->doPerspectiveTransformFromUI();
        click(scene, "save");

        // A grid warp of a part of the default layer.
        selectRectangle(scene, base, 0.2f, 0.2f, 0.6f, 0.5f);
        click(scene, "cutSelect");
        scene->onActionCallback(ColoringScene::kGridWarpSizeTag, "2");
        editor = scene->layerEditing;
        ASSERT_EQ(editor->getTransformMode(), Editing::kModeGridWarp);
        jhlabs::WarpGrid* mesh = editor->getWarpDestGrid();
        // Points are stored row by row, so this is row 2, column 3, counted from zero; with 5
        // columns it is index 13. A smaller grid size needs another index: with 3 columns the sum
        // is 9, past the last point of a 3 x 3 grid.
        const int point = 2 * mesh->getCols() + 3;
        mesh->getXGrid()[point] += 11;
        mesh->getYGrid()[point] -= 7;
        // The grid arrays were changed directly, so the warp has to be run before saving.
        ASSERT_TRUE(editor->doGridWarp());
        click(scene, "save");

        // A copy to a new layer.
        selectRectangle(scene, layer, 0.5f, 0.5f, 0.9f, 0.8f);
        click(scene, "copySelect");
        click(scene, "newlayer");
        scene->layerEditing->setPosition(scene->layerEditing->getPosition() + eng::Point(-12, -10));
        click(scene, "save");
        ASSERT_EQ(scene->layerEditing, nullptr);
    }
};

TEST_F(LayerTransformReplay, EveryKindOfEditReplaysToTheSameLayerBytes) {
    ColoringScene* scene = openLive(kPainting);
    const size_t layersBefore = scene->layers.size();
    editEveryWay(scene);
    // Stops here if a helper failed, as the layers would then not hold the full set of edits.
    ASSERT_FALSE(HasFatalFailure());
    // One layer comes from addNewCustomCanvasLayerOnCurrentTop and one from the edit saved after
    // newlayer; the other edits add none.
    ASSERT_EQ(scene->layers.size(), layersBefore + 2);
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The bytes are copied out while the live scene still exists; it is not touched after
    // replaceScene.
    const std::vector<Bytes> live = layerPixels(scene);
    director()->replaceScene(eng::Scene::create());
    stepFrame();

    ColoringScene* replay = startReplay("", kFastest);
    ASSERT_TRUE(playToEnd(replay));
    EXPECT_EQ(replay->replayPlayedCount, replay->replayTotalCount);
    EXPECT_EQ(replay->layerEditing, nullptr);
    const std::vector<Bytes> replayed = layerPixels(replay);
    // Checked first because the loop indexes both lists by the live count.
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        // A tolerance of 0 asks for equal bytes, not just a similar picture.
        EXPECT_TRUE(near(replayed[i], live[i], width(replay), 0)) << "layer " << i;
    }
}

// Four groups, each opened by a 41. Layer 200 does not exist, so no edit begins and the records
// after it have nothing to act on. The next group asks for a 0 x 0 grid. The third has a legal 3 x
// 3 grid, the smallest size allowed, but a position that is not a number, followed by two bad grid
// points. The last spoils one corner of a perspective and then sends a plain 67.
TEST_F(LayerTransformReplay, CraftedRecordsPlayToTheEndWithALogLineEach) {
    const std::string file = m_dir.file("crafted.data");
    const hltest::CommandResult written =
        replaytest::runFormat({"write-records",
                               file,
                               "230",
                               "41:layer=200",
                               "42",
                               "43",
                               "44:cut=1",
                               "67:mode=0:scale_x=1:scale_y=1",
                               "41:layer=0",
                               "43",
                               "44:cut=1",
                               "67:mode=2:rows=0:columns=0:scale_x=1:scale_y=1",
                               "41:layer=0",
                               "43",
                               "44:cut=0",
                               "67:mode=2:rows=3:columns=3:scale_x=1:scale_y=1:x=nan",
                               "80:index=5000:x=1:y=2",
                               "80:index=7:x=nan:y=2",
                               "41:layer=0",
                               "43",
                               "44:cut=1",
                               "67:mode=1:scale_x=1:scale_y=1",
                               "79:x0=nan:y0=0:x1=1:y1=0:x2=1:y2=1:x3=0:y3=1",
                               "67:mode=0:scale_x=1:scale_y=1"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // No live session is opened in this test, so the picture number is set by hand before the
    // replay starts.
    ColoringScene::s_coloringNo = kPainting;
    // Created before startReplay so that lines logged while the replay opens are caught too.
    hltest::LogCapture log;
    ColoringScene* scene = startReplay(file, kFastest);
    ASSERT_TRUE(playToEnd(scene));
    // Matched as fragments, so the first can stop before the layer count, which depends on the
    // picture. EXPECT lets one run report every missing line.
    for (const char* line : {"command 41 names layer 200 of ",
                             "command 42 without the layer edit it belongs to, ignored",
                             "command 67 without the layer edit it belongs to, ignored",
                             "command 67 holds a 0 x 0 warp grid outside 3..9; no warp",
                             "command 67 holds a transform that cannot be used; the area stays",
                             "command 80 names grid point 5000, no inner point",
                             "command 80 moves grid point 7 to a place that is not a number",
                             "command 79 holds a corner that is not a number"}) {
        EXPECT_TRUE(log.containsFragment(line)) << line;
    }
    // Even after refused records no edit may stay open, and those records still count as played.
    EXPECT_EQ(scene->layerEditing, nullptr);
    EXPECT_EQ(scene->replayPlayedCount, scene->replayTotalCount);
}

} // namespace
