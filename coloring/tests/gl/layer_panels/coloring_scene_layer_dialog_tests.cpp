// The layer dialog by touches on the headless GL context: the long press that selects a row
// and drags it, the drop with its record and new order, the kinds that may not be dragged, the
// drop limits, the auto-scroll speeds beyond the list's edges, the opacity slider with its
// record, the row of a clipped and blended layer, the delete-or-clear list, the arrows, the eye,
// and closing by a touch outside.

#include "coloring/tests/gl/layer_fixture.h"

#include "app/utils/tz_utils.h"
#include "coloring/layer_panels/coloring_canvas_layer_dialog_drag_moving.h"
#include "coloring/saving/replay_commands.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coloringtest::LayerGLTest;

// Opens a picture with painted custom layers, shows its layer dialog, works it by simulated
// touches and compares the rows, the layers and the records afterwards. Layers are indexed from
// the bottom while the list runs from the top, so the helpers translate between the two orders.
// Points are taken in a node's own space and turned into world space for the touch, and frames are
// stepped so that the scene acts on it. A drag needs its order kept: hold, move, then lift. Checks
// of records first clear the earlier ones or skip past them.
class LayerDialog : public LayerGLTest {
protected:
    // The picture with `customs` painted custom layers, the dialog open on it.
    ColoringScene* openWithDialog(int number, int customs) {
        ColoringScene* scene = openPicture(number);
        for (int i = 0; i < customs; ++i) {
            // Each layer gets its own amount of red, 0, 40, 80 and so on. This fits a byte for up
            // to seven layers; an eighth would wrap from 280 to 24.
            addPaintedLayer(scene, eng::Color4B{static_cast<uint8_t>(40 * i), 90, 200, 255});
        }
        scene->showCanvasLayerDialog();
        stepFrame();
        // An ASSERT can't be used in a function that returns a value, so a dialog that did not
        // open is reported and the scene is returned all the same.
        EXPECT_NE(scene->layerDialog, nullptr);
        return scene;
    }
    static TZVScrollLayer* list(ColoringScene* scene) {
        return ColoringScene::canvasLayerList(scene->layerDialog);
    }
    // Takes a layer index, with 0 at the bottom, not a position in the list.
    static TZLayer* row(ColoringScene* scene, int index) {
        return scene->canvasLayerRow(scene->layerDialog, index);
    }
    // Null while no row is being dragged, which is how the tests tell whether a drag has begun or
    // ended.
    static ColoringCanvasLayerDialogDragMoving* marker(ColoringScene* scene) {
        return ColoringScene::canvasLayerDragMarker(list(scene));
    }
    // A point of a row's middle line, in world space, clear of its eye and arrows.
    static eng::Point onRow(TZLayer* layerRow, float dy = 0) {
        // The row's origin lies on its middle line, so a positive dy falls in the upper half and a
        // negative one in the lower.
        return layerRow->convertToWorldSpace(eng::Point(250, dy));
    }
    // A point of the panel, in world space.
    static eng::Point onPanel(ColoringScene* scene, float x, float y) {
        return scene->layerDialog->convertToWorldSpace(eng::Point(x, y));
    }
    // One frame passes with the finger down and one after it is lifted, so both halves of the tap
    // are handled before this returns.
    void tapAt(const eng::Point& at) {
        touchBegin(1, at.x, at.y);
        stepFrame();
        touchEnd(1, at.x, at.y);
        stepFrame();
    }
    void tapButton(ColoringScene* scene, const char* key) {
        TZSprite* button = scene->layerDialog->getSubSpriteByKey(key);
        // A failed ASSERT leaves only this helper; the calling test runs on without the tap.
        ASSERT_NE(button, nullptr) << key;
        const eng::Size size = button->getContentSize();
        tapAt(button->convertToWorldSpace(eng::Point(size.width / 2, size.height / 2)));
    }
    // Holds a row still past the long press.
    void longPress(TZLayer* layerRow) {
        const eng::Point at = onRow(layerRow);
        // The finger stays down when this returns. The caller has to end touch 1, or the press is
        // carried into whatever comes next.
        touchBegin(1, at.x, at.y);
        stepSeconds(0.6);
    }
    // The names the rows show, top row first.
    static std::vector<std::string> rowNames(ColoringScene* scene) {
        std::vector<std::string> names;
        TZVScrollLayer* rows = list(scene);
        for (int i = 0; i < rows->getItemCount(); ++i) {
            auto* name = dynamic_cast<eng::LabelTTF*>(
                rows->getItem(i)->getContentNode()->getChildByTag(ColoringScene::kLayerRowNameTag));
            // A row without a label adds an empty name, so the later names keep their places when
            // compared with layerNames.
            names.push_back(name ? name->getString() : "");
        }
        return names;
    }
    // The names the layers should show, top layer first.
    static std::vector<std::string> layerNames(ColoringScene* scene) {
        std::vector<std::string> names;
        // Layers are stored from the bottom up, so they are walked backwards to match the order of
        // the rows.
        for (auto it = scene->layers.rbegin(); it != scene->layers.rend(); ++it) {
            names.push_back(scene->getCanvasLayerName(*it));
        }
        return names;
    }
    // The top edge of the row at that list position, in the list's own space.
    static float rowTop(ColoringScene* scene, int position) {
        // Scroll positions grow downwards from the top of the list while y grows upwards, hence
        // the subtraction. A position equal to the row count gives the bottom edge of the last
        // row.
        return list(scene)->getScrollRect().getMaxY() -
               list(scene)->getItemScrollPosition2(position);
    }
    static int firstOfType(ColoringScene* scene, CanvasLayerType type) {
        return scene->getCanvasLayerInfoIndexByType(type);
    }
};

TEST_F(LayerDialog, OpensWithARowPerLayerTopFirstAndClosesIntoTheChosenLayer) {
    ColoringScene* scene = openWithDialog(1, 2);
    EXPECT_EQ(rowNames(scene), layerNames(scene));
    const int count = static_cast<int>(scene->layers.size());
    for (int index = 0; index < count; ++index) {
        // A row's tag is its list position, the layer index counted from the other end: of five
        // layers, index 0 has tag 4.
        EXPECT_EQ(row(scene, index)->getTag(), count - 1 - index);
    }
    // The current layer's row is selected: its background stands out.
    const int current = scene->currentLayerIndex;
    auto background = [&](int index) {
        return row(scene, index)->getChildByTag(ColoringScene::kLayerRowBackgroundTag);
    };
    // Any row but the current one will do for the comparison.
    const int other = current == 0 ? 1 : 0;
    EXPECT_GT(dynamic_cast<eng::LayerColor*>(background(current))->getOpacity(),
              dynamic_cast<eng::LayerColor*>(background(other))->getOpacity());

    const int custom = firstOfType(scene, CanvasLayerTypeCustom);
    tapAt(onRow(row(scene, custom)));
    EXPECT_EQ(scene->currentLayerIndex, custom);
    // A touch outside the panel closes it into that layer.
    tapAt(eng::Point(5, director()->getWinSize().height - 5));
    EXPECT_EQ(scene->layerDialog, nullptr);
    EXPECT_EQ(scene->currentLayerIndex, custom);
    EXPECT_EQ(scene->targetCanvas, canvasAt(scene, custom));
}

TEST_F(LayerDialog, ALongPressSelectsTheRowThenItsDropMovesTheLayerAndRecords73) {
    ColoringScene* scene = openWithDialog(1, 2);
    const int count = static_cast<int>(scene->layers.size());
    const int top = count - 1;
    // The first custom layer is the lower of the two, so this is the upper one; the next check
    // makes sure of it.
    const int dragged = firstOfType(scene, CanvasLayerTypeCustom) + 1;
    ASSERT_EQ(scene->layers[dragged].type, CanvasLayerTypeCustom);
    // Without this the selection seen after the long press might have been there before it.
    ASSERT_NE(scene->currentLayerIndex, dragged);
    // The canvas identifies the layer across the move, since its index changes.
    eng::Node* draggedCanvas = scene->layers[dragged].canvas;

    longPress(row(scene, dragged));
    EXPECT_EQ(scene->currentLayerIndex, dragged);
    ASSERT_NE(marker(scene), nullptr);
    // Before the half second nothing had started: a second press on another row shows it.
    // Above the middle of the bottom row the layer goes just above that row's layer.
    const eng::Point over = onRow(row(scene, 0), 10);
    touchMove(1, over.x, over.y);
    stepFrame();
    // This is the index the layer will have after the drop. The upper half of row 0 means the
    // place between layers 0 and 1, so the dragged layer becomes 1.
    const int drop = 1;
    EXPECT_EQ(marker(scene)->dropIndex, drop);
    // The row stays in place while the marker follows.
    EXPECT_FLOAT_EQ(row(scene, dragged)->getPositionY(), rowTop(scene, top - dragged) - 50);
    // Cleared just before the finger lifts, so only what the drop writes is left after the opening
    // record.
    scene->clearRecordReplayCmd();
    touchEnd(1, over.x, over.y);
    stepFrame();
    EXPECT_EQ(marker(scene), nullptr);
    EXPECT_EQ(scene->layers[drop].canvas, draggedCanvas);
    EXPECT_EQ(scene->currentLayerIndex, drop);
    EXPECT_EQ(rowNames(scene), layerNames(scene));
    // The record holds the index the layer came from and then the one it went to.
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 73, "first": )" + std::to_string(dragged) +
                             R"(, "second": 1}])");
}

TEST_F(LayerDialog, OnlyCustomLayersAndAPaintingsDefaultLayerMayBeDragged) {
    // Picture 1 is a line art, whose default layer stays where it is; 150000 is a painting, whose
    // default layer can be moved.
    struct Case {
        int number;
        bool drags;
    } cases[] = {{1, false}, {150000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ColoringScene* scene = openWithDialog(c.number, 1);
        longPress(row(scene, firstOfType(scene, CanvasLayerTypeDefault)));
        // The press selects the row in both cases; only the drag depends on the kind of layer.
        EXPECT_EQ(scene->currentLayerIndex, firstOfType(scene, CanvasLayerTypeDefault));
        EXPECT_EQ(marker(scene) != nullptr, c.drags);
        EXPECT_EQ(tipText(scene, -1), c.drags ? "" : "Disabled");
        const eng::Point at = onRow(row(scene, firstOfType(scene, CanvasLayerTypeDefault)));
        // The finger is lifted in both cases, so the next picture opens with no touch pending and
        // the marker is gone.
        touchEnd(1, at.x, at.y);
        stepFrame();
        EXPECT_EQ(marker(scene), nullptr);
    }
}

TEST_F(LayerDialog, NothingDropsAboveTheTopRowNorBelowThePhoto) {
    ColoringScene* scene = openWithDialog(150000, 2);
    const int count = static_cast<int>(scene->layers.size());
    const int dragged = firstOfType(scene, CanvasLayerTypeCustom);
    longPress(row(scene, dragged));
    ASSERT_NE(marker(scene), nullptr);
    TZVScrollLayer* rows = list(scene);
    const float far = 10000;
    // Above every row: the drop goes under the top row.
    scene->refreshCanvasLayerDragMoving(rows, far);
    // The top layer has index count - 1 and keeps its place, so count - 2 is the highest a dragged
    // layer can get. The marker lies on the top edge of the second row, list position 1.
    EXPECT_EQ(marker(scene)->dropIndex, count - 2);
    EXPECT_FLOAT_EQ(marker(scene)->getPositionY(), rowTop(scene, 1));
    // Below every row: the bottom of the list, or above the photo of a photo-paint picture.
    const float bottom = rowTop(scene, count);
    // There is no row at position count, so its top edge is the bottom edge of the last row, the
    // lowest place the marker can have.
    scene->refreshCanvasLayerDragMoving(rows, -far);
    EXPECT_EQ(marker(scene)->dropIndex, 0);
    EXPECT_FLOAT_EQ(marker(scene)->getPositionY(), bottom);
    // In a photo-paint picture the bottom layer is the photo. The lowest drop becomes index 1, and
    // the marker stops one row, 100 points, higher.
    scene->isPhotoPaint = true;
    scene->refreshCanvasLayerDragMoving(rows, -far);
    EXPECT_EQ(marker(scene)->dropIndex, 1);
    EXPECT_FLOAT_EQ(marker(scene)->getPositionY(), bottom + 100);
    scene->isPhotoPaint = false;
    // The flag is back to false and the finger is lifted over the dragged row, which ends the drag
    // that the long press began.
    const eng::Point at = onRow(row(scene, dragged));
    touchEnd(1, at.x, at.y);
    stepFrame();
}

TEST_F(LayerDialog, BeyondTheListsEdgesItScrollsFasterTheFurtherTheFingerIs) {
    ColoringScene* scene = openWithDialog(150000, 6);
    TZVScrollLayer* rows = list(scene);
    // The list has to be longer than its window, or there would be nothing to scroll.
    ASSERT_GT(rows->getMaxPosition(), rows->getMinPosition());
    // The smallest position shows the start of the list, so the row just under the top one is in
    // view for the press.
    rows->setPositionY(rows->getMinPosition());
    const int top = static_cast<int>(scene->layers.size()) - 1;
    const int dragged = top - 1;
    longPress(row(scene, dragged));
    ASSERT_NE(marker(scene), nullptr);
    const eng::Rect rect = ColoringScene::canvasLayerListRect();

    // The speed depends on the distance past the edge: 5 points give 300 and 25 give 500, while
    // inside the list it is 0. Above the list, further down, 12 points give 400.
    struct Case {
        float panelY;
        float speed;
        int tag;
    } cases[] = {{rect.getMinY() - 25, 500, ColoringScene::kLayerDialogScrollDownActionTag},
                 {rect.getMinY() - 5, 300, ColoringScene::kLayerDialogScrollDownActionTag},
                 {rect.getMidY(), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelY);
        const eng::Point at = onPanel(scene, 250, c.panelY);
        touchMove(1, at.x, at.y);
        stepFrame();
        EXPECT_FLOAT_EQ(marker(scene)->scrollSpeed, c.speed);
        // The scrolling action must exist while the finger is past the edge and be gone once it is
        // back inside.
        EXPECT_EQ(rows->getActionByTag(ColoringScene::kLayerDialogScrollDownActionTag) != nullptr,
                  c.tag == ColoringScene::kLayerDialogScrollDownActionTag);
    }
    // Held below, the list reaches its end at 300 points a second and the marker keeps to the
    // finger.
    const eng::Point below = onPanel(scene, 250, rect.getMinY() - 5);
    touchMove(1, below.x, below.y);
    const float start = rows->getScrollPosition();
    stepSeconds(0.5);
    // Half a second at 300 is 150 points, or less if the end is nearer. The tolerance of 6 points
    // is 0.02 s of scrolling at that speed.
    EXPECT_NEAR(rows->getScrollPosition() - start, std::min(150.0f, rows->getMaxPosition() - start),
                6);
    // Five more seconds would be 1500 points, so the list has to stop by itself at its largest
    // position. With the finger below the last row the drop is then the bottom place.
    stepSeconds(5);
    EXPECT_FLOAT_EQ(rows->getScrollPosition(), rows->getMaxPosition());
    EXPECT_EQ(marker(scene)->dropIndex, 0);
    // Above the list it scrolls back towards the start.
    const eng::Point above = onPanel(scene, 250, rect.getMaxY() + 12);
    touchMove(1, above.x, above.y);
    stepFrame();
    EXPECT_FLOAT_EQ(marker(scene)->scrollSpeed, 400);
    EXPECT_NE(rows->getActionByTag(ColoringScene::kLayerDialogScrollUpActionTag), nullptr);
    touchEnd(1, above.x, above.y);
    stepFrame();
    // Lifting the finger must stop the scrolling too, or the list would run on without a drag.
    EXPECT_EQ(rows->getActionByTag(ColoringScene::kLayerDialogScrollUpActionTag), nullptr);
}

TEST_F(LayerDialog, TheSliderSetsTheOpacityLiveAndRecords27AtTheEnd) {
    ColoringScene* scene = openWithDialog(1, 1);
    const int custom = firstOfType(scene, CanvasLayerTypeCustom);
    tapAt(onRow(row(scene, custom)));
    auto* slider = dynamic_cast<MySlider*>(
        scene->layerDialog->getChildByTag(ColoringScene::kLayerDialogSliderTag));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getValue(), 100);
    scene->clearRecordReplayCmd();
    // A change while sliding reaches the layer at once but writes no record.
    slider->setValue(50, true);
    // The slider runs to 100 and the opacity to 255: half of 255 is 127.5, and the fraction is
    // dropped.
    EXPECT_EQ(scene->layers[custom].opacity, 127);
    // This list leaves out the opening record, which expectRecords shows as command 0, so here it
    // is empty.
    EXPECT_EQ(recorded(scene), std::vector<int>{});
    TZMoveEvent end;
    // The end of the slide is called by hand with an event of its own. It writes a single record
    // holding the final opacity, however many values came before.
    slider->onSliderButtonTouchEnded(slider->getSliderButton(), &end);
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 27, "layer": )" + std::to_string(custom) +
                             R"(, "opacity": 127}])");
    // Selecting the layer again shows its opacity.
    tapAt(onRow(row(scene, 0)));
    EXPECT_EQ(scene->currentLayerIndex, 0);
    EXPECT_EQ(slider->getValue(), 100);
    // Past the double-tap interval of the custom row's first tap.
    stepSeconds(0.3);
    tapAt(onRow(row(scene, custom)));
    EXPECT_EQ(scene->currentLayerIndex, custom);
    // An opacity of 127 is 49.8 percent, so it has to be rounded to show 50 again; cutting it off
    // would give 49.
    EXPECT_EQ(slider->getValue(), 50);
}

TEST_F(LayerDialog, AClippedScreenLayerShowsItsIconAndMovesThumbnailAndLabels) {
    ColoringScene* scene = openPicture(1);
    const int custom = addPaintedLayer(scene, eng::Color4B{10, 200, 30, 255});
    // Both states are set before the dialog opens, so the row is built with them from the start.
    scene->setClippingMaskCanvasLayer(custom, true, false);
    scene->setCanvasLayerBlendMode(custom, CanvasLayerBlendModeScreen, false);
    scene->showCanvasLayerDialog();
    stepFrame();
    TZLayer* clipped = row(scene, custom);
    ASSERT_NE(clipped, nullptr);
    // A missing child is reported with its tag and gives a point that matches no expected place,
    // so the test goes on to its other checks.
    auto position = [&](int tag) {
        eng::Node* child = clipped->getChildByTag(tag);
        EXPECT_NE(child, nullptr) << tag;
        return child ? child->getPosition() : eng::Point(-1, -1);
    };
    EXPECT_EQ(position(ColoringScene::kLayerRowClippingTag), eng::Point(94, 0));
    // The clipping icon pushes the thumbnail and the labels 40 to the right, from 105 to 145 and
    // from 150 to 190. The name also moves up by 15, to make room for the blend label under it.
    EXPECT_FLOAT_EQ(position(ColoringScene::kLayerRowThumbnailTag).x, 145);
    EXPECT_EQ(position(ColoringScene::kLayerRowNameTag), eng::Point(190, 15));
    EXPECT_EQ(position(ColoringScene::kLayerRowBlendTag), eng::Point(190, -15));
    EXPECT_EQ(dynamic_cast<eng::LabelTTF*>(clipped->getChildByTag(ColoringScene::kLayerRowBlendTag))
                  ->getString(),
              "Screen");
    // Back to normal and unclipped, the row returns to the plain layout.
    scene->setClippingMaskCanvasLayer(custom, false, false);
    scene->setCanvasLayerBlendMode(custom, CanvasLayerBlendModeNormal, false);
    // The layer was changed directly, so the row is refreshed by hand. The refresh works on the
    // same row node, which is why the pointer taken earlier can still be used.
    scene->refreshCanvasLayerItemStatus(scene->layerDialog, custom);
    EXPECT_EQ(clipped->getChildByTag(ColoringScene::kLayerRowClippingTag), nullptr);
    EXPECT_EQ(clipped->getChildByTag(ColoringScene::kLayerRowBlendTag), nullptr);
    EXPECT_EQ(position(ColoringScene::kLayerRowNameTag), eng::Point(150, 0));
    EXPECT_FLOAT_EQ(position(ColoringScene::kLayerRowThumbnailTag).x, 105);
}

TEST_F(LayerDialog, AnAvatarFramesThumbnailIsItsWindowFittedToTheRow) {
    // The flag is stored under a key ending in the picture's number, and has to be there before
    // the picture opens for the scene to come up as an avatar frame.
    store()->setIntegerForKey("isAvatarFrame150001", 1);
    ColoringScene* scene = openWithDialog(150001, 0);
    ASSERT_TRUE(scene->isAvatarFrame);
    auto* thumbnail =
        dynamic_cast<eng::Sprite*>(row(scene, firstOfType(scene, CanvasLayerTypeDefault))
                                       ->getChildByTag(ColoringScene::kLayerRowThumbnailTag));
    ASSERT_NE(thumbnail, nullptr);
    const eng::Rect window = thumbnail->getTextureRect();
    EXPECT_EQ(window.size, eng::Size(128, 150));
    // The thumbnail shows just a part of the canvas, 128 by 150 and centred on it.
    EXPECT_FLOAT_EQ(window.getMidX(), scene->canvasSize.width / 2);
    EXPECT_FLOAT_EQ(window.getMidY(), scene->canvasSize.height / 2);
    // Scaled by its width: 128 becomes 63, about 0.49, which brings the height of 150 to about 74.
    EXPECT_FLOAT_EQ(thumbnail->getScale(), 63.0f / 128);
    // OpenGL keeps a rendered texture with its first row at the bottom, so the sprite has to be
    // flipped to stand upright.
    EXPECT_TRUE(thumbnail->isFlipY());
}

TEST_F(LayerDialog, TheDeleteListDeletesWithRecord24OrClears) {
    struct Case {
        const char* reply;
        bool deletes;
    } cases[] = {{"1", true}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ColoringScene* scene = openWithDialog(1, 2);
        const int custom = firstOfType(scene, CanvasLayerTypeCustom);
        tapAt(onRow(row(scene, custom)));
        const size_t before = scene->layers.size();
        // Cleared after the tap that selects the layer, so only the deletion or the clearing is
        // left to compare.
        scene->clearRecordReplayCmd();
        tapButton(scene, "delete");
        // The tap has already asked the question; this answer is delivered by the frame stepped
        // next.
        apptest::ScriptedPlatformHost::queueReply(ColoringScene::kDeleteOrClearLayerTag, c.reply,
                                                  TZUtils::kActionMessageButtonItems);
        stepFrame();
        const auto asked = keys.replies(TZUtils::kActionMessageButtonItems);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].tag, ColoringScene::kDeleteOrClearLayerTag);
        EXPECT_EQ(asked[0].parameter, "Delete or Clear this canvas?|Delete|Clear");
        EXPECT_EQ(scene->layers.size(), c.deletes ? before - 1 : before);
        EXPECT_EQ(rowNames(scene), layerNames(scene));
        // The index stays the same either way. After a deletion it names the layer that had been
        // directly above, which has moved down into the gap.
        EXPECT_EQ(scene->currentLayerIndex, custom);
        if (c.deletes) {
            expectRecords(scene,
                          R"([{"cmd": 0}, {"cmd": 24, "layer": )" + std::to_string(custom) + "}]");
        } else {
            // Clearing keeps the layer and its row, and has command 56 in place of 24.
            expectRecords(scene,
                          R"([{"cmd": 0}, {"cmd": 56, "layer": )" + std::to_string(custom) + "}]");
        }
        // Requests pile up across the passes; without this the second one would find two lists
        // instead of one.
        keys.clearRequests();
    }
}

TEST_F(LayerDialog, TheDefaultLayerOfALineArtCanNeitherBeDeletedNorHaveItsDialogAskedTwice) {
    ColoringScene* scene = openWithDialog(1, 0);
    tapAt(onRow(row(scene, firstOfType(scene, CanvasLayerTypeLine))));
    tapButton(scene, "delete");
    // The refusal comes before any question: no list is sent, just the message.
    EXPECT_EQ(keys.replies(TZUtils::kActionMessageButtonItems).size(), 0u);
    EXPECT_EQ(messages(), std::vector<std::string>{"Info|Can't delete the default layer."});
}

TEST_F(LayerDialog, TheArrowsMoveTheLayerAndRecord25) {
    ColoringScene* scene = openWithDialog(1, 2);
    const int lower = firstOfType(scene, CanvasLayerTypeCustom);
    tapAt(onRow(row(scene, lower)));
    eng::Node* canvas = scene->layers[lower].canvas;
    TZLayer* selected = row(scene, lower);
    ASSERT_NE(selected->getChildByTag(ColoringScene::kLayerRowArrowUpTag), nullptr);
    ASSERT_NE(selected->getChildByTag(ColoringScene::kLayerRowArrowDownTag), nullptr);
    // Only the selected row has arrows.
    EXPECT_EQ(row(scene, lower + 1)->getChildByTag(ColoringScene::kLayerRowArrowUpTag), nullptr);
    scene->clearRecordReplayCmd();
    eng::Node* up = selected->getChildByTag(ColoringScene::kLayerRowArrowUpTag);
    // The point (20, 20) is in the arrow's own space, turned to world space for the touch.
    tapAt(up->convertToWorldSpace(eng::Point(20, 20)));
    EXPECT_EQ(scene->layers[lower + 1].canvas, canvas);
    EXPECT_EQ(scene->currentLayerIndex, lower + 1);
    EXPECT_EQ(rowNames(scene), layerNames(scene));
    // The layer is now one index higher, so its row is looked up anew and its other arrow is taken
    // from there.
    eng::Node* down = row(scene, lower + 1)->getChildByTag(ColoringScene::kLayerRowArrowDownTag);
    ASSERT_NE(down, nullptr);
    tapAt(down->convertToWorldSpace(eng::Point(20, 20)));
    EXPECT_EQ(scene->layers[lower].canvas, canvas);
    const std::string first = std::to_string(lower);
    const std::string second = std::to_string(lower + 1);
    // Each record names the index the layer had before that step: the lower one for the move up,
    // and one more for the move back down.
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 25, "layer": )" + first +
                             R"(, "up": 1}, {"cmd": 25, "layer": )" + second + R"(, "up": 0}])");
}

TEST_F(LayerDialog, TheEyeHidesWithRecord26AndRefusesTheLastShownPaintLayer) {
    ColoringScene* scene = openWithDialog(150000, 1);
    const int custom = firstOfType(scene, CanvasLayerTypeCustom);
    const int base = firstOfType(scene, CanvasLayerTypeDefault);
    auto eyeOf = [&](int index) {
        return dynamic_cast<TZSprite*>(
            row(scene, index)->getChildByTag(ColoringScene::kLayerRowEyeTag));
    };
    // The eye is looked up for each tap, so a row rebuilt in between does no harm.
    auto tapEye = [&](int index) { tapAt(eyeOf(index)->convertToWorldSpace(eng::Point(24, 24))); };
    scene->clearRecordReplayCmd();
    tapEye(custom);
    EXPECT_FALSE(scene->layers[custom].visible);
    EXPECT_EQ(eyeOf(custom)->getSpriteFileName(), "imgs/coloring/color/eye.png");
    // With the custom layer hidden, the default layer is the last paint layer showing. Its eye
    // must stay open and the tap brings a message.
    tapEye(base);
    EXPECT_TRUE(scene->layers[base].visible);
    EXPECT_EQ(eyeOf(base)->getSpriteFileName(), "imgs/coloring/color/eye_open.png");
    EXPECT_EQ(messages(), std::vector<std::string>{"Info|Can't hide this layer."});
    // One record for two taps: the refused one leaves none.
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 26, "layer": )" + std::to_string(custom) +
                             R"(, "visible": 0}])");
}

TEST_F(LayerDialog, RowsScrolledOutOfViewTakeNoTouch) {
    ColoringScene* scene = openWithDialog(150000, 6);
    TZVScrollLayer* rows = list(scene);
    // The largest position shows the end of the list, which pushes the upper rows out above its
    // window.
    rows->setPositionY(rows->getMaxPosition());
    const int top = static_cast<int>(scene->layers.size()) - 1;
    const int hidden = top - 1;
    // Its eye lies above the panel now, over the canvas: a tap there is a touch outside.
    eng::Node* eye = row(scene, hidden)->getChildByTag(ColoringScene::kLayerRowEyeTag);
    ASSERT_NE(eye, nullptr);
    const eng::Point at = eye->convertToWorldSpace(eng::Point(24, 24));
    // Makes sure of the set-up: were the eye still inside the list's window, the tap would rightly
    // hide the layer.
    ASSERT_GT(scene->layerDialog->convertToNodeSpace(at).y,
              ColoringScene::canvasLayerListRect().getMaxY());
    tapAt(at);
    EXPECT_TRUE(scene->layers[hidden].visible);
    EXPECT_EQ(scene->layerDialog, nullptr);
}

TEST_F(LayerDialog, TheLayerButtonsReachTheirOperations) {
    ColoringScene* scene = openWithDialog(1, 1);
    const int custom = firstOfType(scene, CanvasLayerTypeCustom);
    tapAt(onRow(row(scene, custom)));
    const size_t before = scene->layers.size();
    tapButton(scene, "add");
    EXPECT_EQ(scene->layers.size(), before + 1);
    // The new layer goes directly above the current one and becomes current itself.
    EXPECT_EQ(scene->currentLayerIndex, custom + 1);
    tapButton(scene, "copyLayer");
    EXPECT_EQ(scene->layers.size(), before + 2);
    EXPECT_EQ(rowNames(scene), layerNames(scene));
    // The filter button and a double tap on a row open the layer "more" menu.
    const auto moreMenus = [this]() {
        size_t count = 0;
        for (const apptest::PlatformRequest& request :
             keys.replies(TZUtils::kActionMessageButtonItems)) {
            // The comparison counts as 1 or 0, so only requests carrying this menu's tag are
            // added; other lists share the platform code.
            count += request.tag == ColoringScene::kLayerMoreMenuId;
        }
        return count;
    };
    keys.clearRequests();
    tapButton(scene, "filter");
    EXPECT_EQ(moreMenus(), 1u);
    keys.clearRequests();
    const eng::Point at = onRow(row(scene, scene->currentLayerIndex));
    // Two taps on one spot in quick succession make the double tap. The menu must open once, not
    // once for each tap.
    tapAt(at);
    tapAt(at);
    EXPECT_EQ(moreMenus(), 1u);

    // "moveLayer" selects the whole layer and goes on to its transform; "editLayer" starts the
    // area selection alone.
    const auto commandsAfter = [](const std::vector<int>& all, size_t from) {
        return std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    size_t earlier = recorded(scene).size();
    tapButton(scene, "moveLayer");
    EXPECT_EQ(scene->layerDialog, nullptr);
    EXPECT_TRUE(scene->isLayerEditing());
    EXPECT_EQ(commandsAfter(recorded(scene), earlier),
              (std::vector<int>{ReplayCmdBeginSelectArea, ReplayCmdEndSelectArea,
                                ReplayCmdBeginTransform}));
    // Editing has to end before the dialog is opened again for the second button.
    scene->exitCanvasLayerEditing();
    stepFrame();
    scene->showCanvasLayerDialog();
    stepFrame();
    // Counted again, since the first button and leaving the edit may have added records.
    earlier = recorded(scene).size();
    tapButton(scene, "editLayer");
    EXPECT_EQ(scene->layerDialog, nullptr);
    EXPECT_EQ(tipText(scene, 3), "Transform layer");
    EXPECT_TRUE(scene->isLayerEditing());
    EXPECT_EQ(commandsAfter(recorded(scene), earlier), std::vector<int>{ReplayCmdBeginSelectArea});
}

TEST_F(LayerDialog, AMergeAnswerRefreshesTheOpenDialogsRows) {
    ColoringScene* scene = openWithDialog(1, 1);
    const int line = firstOfType(scene, CanvasLayerTypeLine);
    // Index 0 would have nothing under it to be merged into.
    ASSERT_GT(line, 0);
    tapAt(onRow(row(scene, line)));
    // The confirmation is handed straight to the scene while the dialog is open, so its rows have
    // to follow without being reopened.
    scene->onActionCallback(878, "Y");
    // The line art merged down is hidden, its eye shows it, and the layer below is chosen.
    EXPECT_FALSE(scene->layers[line].visible);
    EXPECT_EQ(
        dynamic_cast<TZSprite*>(row(scene, line)->getChildByTag(ColoringScene::kLayerRowEyeTag))
            ->getSpriteFileName(),
        "imgs/coloring/color/eye.png");
    EXPECT_EQ(scene->currentLayerIndex, line - 1);
    auto opacity = [&](int index) {
        return dynamic_cast<eng::LayerColor*>(
                   row(scene, index)->getChildByTag(ColoringScene::kLayerRowBackgroundTag))
            ->getOpacity();
    };
    // The chosen row has the more opaque background, so this shows that the selection moved down
    // in the open list as well.
    EXPECT_GT(opacity(line - 1), opacity(line));
}

} // namespace
