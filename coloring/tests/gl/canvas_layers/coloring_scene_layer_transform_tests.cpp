// The layer selection and transform on the running scene: the selection painted by a pen or
// written as a mask, the lift at mask alpha 128, the whole layer for an empty selection, cut,
// move, flips, perspective and grid warp drawn into the layer (read back byte for byte, with
// the draw check on), the unchanged and cancelled edits that restore the layer and leave no
// record, the records as the Python reader decodes them, and crafted records the player skips.

#include "coloring/tests/gl/layer_fixture.h"

#include "coloring/saving/replay_commands.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "layers/jhlabs/warp_grid.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/gl/draw_feedback_check.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_batch_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using Editing = ColoringCanvasLayerEditing;

constexpr int kPainting = 100001;

// Looks the panel up by tag on every call, so a test sees the current panel after one is shown
// again. The result is null when no child has the tag or the child is of another type, and the
// tests read null as a closed panel.
TZLayerPList* panelOf(ColoringScene* scene) {
    return dynamic_cast<TZLayerPList*>(
        scene->uiRenderLayer->getChildByTag(ColoringScene::kLayerEditPanelTag));
}

// Null when the panel is closed as well as when it has no button for the key, so callers check the
// result before using it.
TZSprite* buttonOf(ColoringScene* scene, const char* key) {
    TZLayerPList* panel = panelOf(scene);
    return panel ? panel->getSubSpriteByKey(key) : nullptr;
}

// Pure red is how a button shows that its tool or mode is on. A missing button counts as not red.
bool isRed(ColoringScene* scene, const char* key) {
    const TZSprite* button = buttonOf(scene, key);
    return button && button->getColor() == eng::Color3B{255, 0, 0};
}

// Opaque, every pixel unlike its neighbours, and unlike its mirror in either direction.
Bytes pattern(int w, int h) {
    // Row y = 0 is the bottom row, and pixel (x, y) starts at byte (y * w + x) * 4, the layout
    // used by the helpers that index canvas bytes.
    Bytes pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            // The cast wraps the value modulo 256: x = 82 gives 253 and x = 83 gives 256, stored
            // as 0. A step of one pixel to the side still changes this byte by 3.
            p[0] = static_cast<unsigned char>(x * 3 + 7);
            p[1] = static_cast<unsigned char>(y * 5 + 1);
            p[2] = static_cast<unsigned char>((x + 2 * y) % 251);
            // At full alpha, straight and premultiplied colour are the same bytes, so what is read
            // back can be compared without conversion.
            p[3] = 255;
        }
    }
    return pixels;
}

// The rectangle (canvas pixels, bottom first) lifted from `before`, cut when asked, and put
// back mirrored about its centre as asked and shifted by (dx, dy); opaque pixels replace.
// With a mask only its pixels of alpha 128 or more are lifted.
Bytes movedArea(const Bytes& before, int w, int h, const eng::Rect& area, int dx, int dy, bool cut,
                bool flipX, bool flipY, const Bytes* mask = nullptr) {
    // Without a mask each pixel of the rectangle is taken. The mask covers the whole canvas, so it
    // is indexed with canvas coordinates and not relative to the area.
    const auto taken = [&](int x, int y) {
        return !mask || (*mask)[(static_cast<size_t>(y) * w + x) * 4 + 3] >= 128;
    };
    Bytes out = before;
    const int left = static_cast<int>(area.getMinX());
    const int bottom = static_cast<int>(area.getMinY());
    const int aw = static_cast<int>(area.size.width);
    const int ah = static_cast<int>(area.size.height);
    for (int y = bottom; y < bottom + ah && cut; ++y) {
        for (int x = left; x < left + aw; ++x) {
            if (taken(x, y)) {
                std::fill_n(&out[(static_cast<size_t>(y) * w + x) * 4], 4, 0);
            }
        }
    }
    for (int y = bottom; y < bottom + ah; ++y) {
        for (int x = left; x < left + aw; ++x) {
            // The mirror keeps the area in its own columns: with left = 14 and aw = 23, x = 14
            // goes to 28 + 23 - 1 - 14 = 36, the last column, and the middle column 25 stays at
            // 25. The shift is added after the mirror.
            const int tx = (flipX ? 2 * left + aw - 1 - x : x) + dx;
            const int ty = (flipY ? 2 * bottom + ah - 1 - y : y) + dy;
            // Pixels pushed over the canvas edge are dropped. The test comes before the copy
            // because a negative or too large target would write to another row or outside the
            // buffer.
            if (taken(x, y) && tx >= 0 && ty >= 0 && tx < w && ty < h) {
                std::memcpy(&out[(static_cast<size_t>(ty) * w + tx) * 4],
                            &before[(static_cast<size_t>(y) * w + x) * 4], 4);
            }
        }
    }
    return out;
}

// `before` with the rectangle (or the mask's pixels of alpha 128 or more in it) transparent.
Bytes cutOut(const Bytes& before, int w, const eng::Rect& area, const Bytes* mask = nullptr) {
    Bytes out = before;
    for (int y = static_cast<int>(area.getMinY()); y < area.getMaxY(); ++y) {
        for (int x = static_cast<int>(area.getMinX()); x < area.getMaxX(); ++x) {
            const size_t at = (static_cast<size_t>(y) * w + x) * 4;
            if (!mask || (*mask)[at + 3] >= 128) {
                std::fill_n(&out[at], 4, 0);
            }
        }
    }
    return out;
}

class LayerTransform : public coloringtest::LayerGLTest {
protected:
    // The pixel limit is shared by the whole process. It is put back here, and not at the end of
    // the test that lowers it, so that it is restored even when an assertion leaves that test
    // early.
    ~LayerTransform() override { eng::Image::setMaxPixelCount(m_savedPixelLimit); }

    // Calls the scene's handler directly with the button as sender, without going through a touch.
    // The ASSERT leaves this helper when the button is missing, but the calling test carries on.
    void click(ColoringScene* scene, const char* key) {
        TZSprite* button = buttonOf(scene, key);
        ASSERT_NE(button, nullptr) << key;
        scene->onEditCanvasLayerToolsClick(button, nullptr);
    }

    // The painting with a custom layer of the pattern, current; nothing recorded yet.
    ColoringScene* openWithPatternLayer(int& layer) {
        ColoringScene* scene = openPicture(kPainting);
        layer = scene->addNewCustomCanvasLayerOnCurrentTop(false);
        EXPECT_GT(layer, 0);
        TZCanvas* canvas = canvasAt(scene, layer);
        const Bytes texels = pattern(width(scene), height(scene));
        // The pattern covers the full layer, so each pixel a test lifts or uncovers has a known
        // value.
        EXPECT_TRUE(canvas->updateWithImageData(texels.data(), 0, 0, width(scene), height(scene), 1,
                                                false, 0, false, false));
        // Drops the records made while the layer was added, so that the lists and counts in the
        // tests begin with the edit they check.
        scene->clearRecordReplayCmd();
        return scene;
    }

    // A mask of premultiplied white at `alpha` over the rectangle, as a selection stroke
    // leaves it.
    static void writeMask(ColoringScene* scene, const eng::Rect& rect, uint8_t alpha) {
        Editing* editor = scene->layerEditing;
        // The mask is written straight into the editor's canvas, so beginEditCanvasLayerSelectArea
        // must have created the editor first.
        editor->beginRenderVisit();
        editor->endRenderVisit(true);
        const int w = static_cast<int>(rect.size.width);
        const int h = static_cast<int>(rect.size.height);
        // One value fills all four bytes: alpha 127 gives 127, 127, 127, 127, which is white at
        // alpha 127 once premultiplied.
        Bytes mask(static_cast<size_t>(w) * h * 4, alpha);
        ASSERT_TRUE(editor->updateWithImageData(mask.data(), static_cast<int>(rect.origin.x),
                                                static_cast<int>(rect.origin.y), w, h, 1, false, 0,
                                                false, false));
    }

    // An area selection of the rectangle's mask on the layer, then "cutSelect" or "copySelect".
    void liftArea(ColoringScene* scene, int layer, const eng::Rect& area, const char* how) {
        scene->beginEditCanvasLayerSelectArea(layer);
        writeMask(scene, area, 255);
        click(scene, how);
    }

    // The selection of the rectangle through the "rectSelect" pen, as the user drags it.
    void dragRectangle(ColoringScene* scene, eng::Point from, eng::Point to) {
        click(scene, "rectSelect");
        drawStroke(scene, {from, (from + to) / 2, to});
        stepFrame();
    }

    // The rectangle of mask pixels at alpha 128 or more.
    static eng::Rect maskBox(ColoringScene* scene) {
        const int w = width(scene);
        const Bytes mask = readCanvas(scene->layerEditing);
        // The starting bounds are inverted so that the first mask pixel found sets all four.
        // `right` stays at -1 when none is found, which is what the return tests.
        int left = w, bottom = height(scene), right = -1, top = -1;
        for (int y = 0; y < height(scene); ++y) {
            for (int x = 0; x < w; ++x) {
                if (mask[(static_cast<size_t>(y) * w + x) * 4 + 3] >= 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::min(bottom, y);
                    top = std::max(top, y);
                }
            }
        }
        // The bounds are inclusive, hence the + 1: a mask over columns 30 to 34 and rows 40 to 42
        // gives 5 by 3. An empty mask gives a rectangle of width 0, which the undo test relies on.
        return right < 0 ? eng::Rect()
                         : eng::Rect(left, bottom, right - left + 1, top - bottom + 1);
    }

    int recordCount(ColoringScene* scene) const { return scene->recordReplayData->getCmdCount(); }

    // Set when the fixture object is built, before the test body can lower the limit.
    uint64_t m_savedPixelLimit = eng::Image::getMaxPixelCount();
};

TEST_F(LayerTransform, ARectangleCutAndMovedIsDrawnIntoItsLayerByteForByte) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    const Bytes before = readCanvas(canvasAt(scene, layer));
    scene->beginEditCanvasLayerSelectArea(layer);
    ASSERT_NE(scene->layerEditing, nullptr);
    // While an area is being selected the editor is the canvas that pens draw on, so strokes go
    // into the mask and leave the layer untouched.
    EXPECT_EQ(scene->targetCanvas, scene->layerEditing);
    // The selection keeps its undo steps apart from the painting's, and holds at most one.
    EXPECT_NE(scene->layerEditing->getUndoArray(), scene->undoArray.get());
    EXPECT_EQ(scene->layerEditing->getUndoMax(), 1u);
    EXPECT_TRUE(isRed(scene, "leafSelect"));
    dragRectangle(scene, {20, 30}, {61, 52});
    EXPECT_TRUE(isRed(scene, "rectSelect"));
    EXPECT_FALSE(isRed(scene, "leafSelect"));
    // The box is measured from the mask instead of being taken from the drag points, because the
    // pen decides which pixels it really covers.
    const eng::Rect box = maskBox(scene);
    ASSERT_GT(box.size.width, 10);
    ASSERT_GT(box.size.height, 5);
    // Must be read before the click on "cutSelect", which replaces the mask in the editor with the
    // lifted pixels.
    const Bytes mask = readCanvas(scene->layerEditing);
    click(scene, "cutSelect");
    Editing* editor = scene->layerEditing;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->stage, 2);
    EXPECT_TRUE(editor->getSelectedAreaRect().equals(box));
    // The cut already shows in the layer at the lift, before anything is saved.
    EXPECT_EQ(readCanvas(canvasAt(scene, layer)), cutOut(before, width(scene), box, &mask));
    // The preview is the layer's attachment while the area moves.
    ASSERT_NE(editor->getPreviewRender(), nullptr);
    EXPECT_EQ(scene->layers[static_cast<size_t>(layer)].attachmentTexture,
              editor->getPreviewRender()->getTexture());
    EXPECT_TRUE(isRed(scene, "normal"));
    // A move by whole pixels needs no blending between neighbours, so the result can be compared
    // with tolerance 0. A taken pixel at (20, 30) has to land at (29, 24).
    editor->setPosition(editor->getPosition() + eng::Point(9, -6));
    stepFrame();

    // The draw check is a global switch, so it is on just for the save and the frame after it. The
    // count is read before it is turned off again.
    eng::DrawFeedbackCheck::setEnabled(true);
    click(scene, "save");
    stepFrame();
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
    eng::DrawFeedbackCheck::setEnabled(false);
    EXPECT_EQ(scene->layerEditing, nullptr);
    EXPECT_EQ(scene->layers[static_cast<size_t>(layer)].attachmentTexture, nullptr);
    EXPECT_EQ(panelOf(scene), nullptr);
    EXPECT_TRUE(
        near(readCanvas(canvasAt(scene, layer)),
             movedArea(before, width(scene), height(scene), box, 9, -6, true, false, false, &mask),
             width(scene), 0));
    // Undo brings the layer back as it was before the cut.
    ASSERT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(readCanvas(canvasAt(scene, layer)), before);
}

TEST_F(LayerTransform, MaskAlpha127IsLeftAnd128IsTaken) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    const Bytes before = readCanvas(canvasAt(scene, layer));
    scene->beginEditCanvasLayerSelectArea(layer);
    // Two separate patches on either side of the threshold: if the first were taken too, the
    // selected rectangle would stretch from (10, 12) to (35, 43).
    writeMask(scene, eng::Rect(10, 12, 6, 4), 127);
    writeMask(scene, eng::Rect(30, 40, 5, 3), 128);
    scene->endEditCanvasLayerSelectArea(true);
    // False asks for a copy. The two scene calls are made directly here, where other tests go
    // through the "copySelect" button.
    scene->beginEditCanvasLayerTransform(false);
    Editing* editor = scene->layerEditing;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->getSelectedAreaRect().equals(eng::Rect(30, 40, 5, 3)));
    const Bytes taken = readCanvas(editor);
    const int w = width(scene);
    Bytes expected(taken.size(), 0);
    for (int y = 40; y < 43; ++y) {
        // The lifted pixels keep their canvas position inside the editor, so the same offset
        // serves both buffers. Each of the rows 40 to 42 has 5 pixels of 4 bytes, and everything
        // else must be transparent.
        const size_t at = (static_cast<size_t>(y) * w + 30) * 4;
        std::memcpy(&expected[at], &before[at], 5 * 4);
    }
    EXPECT_EQ(taken, expected);
    // A copy leaves the layer as it was.
    EXPECT_EQ(readCanvas(canvasAt(scene, layer)), before);
}

TEST_F(LayerTransform, AnEmptySelectionTakesTheWholeLayerAndAnUnchangedCutRestoresIt) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    const Bytes before = readCanvas(canvasAt(scene, layer));
    // Counted before the selection starts, because an edit that changes nothing has to take back
    // the records of the selection as well as those of the transform.
    const int records = recordCount(scene);
    scene->beginEditCanvasLayerSelectArea(layer);
    EXPECT_GT(recordCount(scene), records);
    // No mask was painted, so the lift takes the full canvas: the editor receives all the pixels
    // and the layer is left fully transparent.
    click(scene, "cutSelect");
    Editing* editor = scene->layerEditing;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->getSelectedAreaRect().equals(
        eng::Rect(0, 0, scene->canvasSize.width, scene->canvasSize.height)));
    EXPECT_EQ(readCanvas(editor), before);
    const Bytes cleared = readCanvas(canvasAt(scene, layer));
    EXPECT_TRUE(std::all_of(cleared.begin(), cleared.end(), [](unsigned char b) { return !b; }));

    // Saving without a move is treated as no edit: the user gets a tip, the cut pixels return to
    // the layer and the record count falls back to its earlier value.
    click(scene, "save");
    EXPECT_EQ(tipText(scene, 1), "Not changed");
    EXPECT_EQ(scene->layerEditing, nullptr);
    EXPECT_EQ(readCanvas(canvasAt(scene, layer)), before);
    EXPECT_EQ(recordCount(scene), records);
}

TEST_F(LayerTransform, FlipsMirrorTheAreaAboutItsCentre) {
    const struct {
        const char* name;
        bool flipX;
        bool flipY;
    } cases[] = {{"x", true, false}, {"y", false, true}, {"both", true, true}};
    // Odd sizes put the centre on a pixel, so a mirror that is off by one shows up. The flipped
    // copy lands exactly on its source and, being opaque, replaces it completely.
    const eng::Rect area(14, 20, 23, 17);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int layer = 0;
        // Each case starts from a newly opened picture, so the flip of one case cannot carry over
        // into the next.
        ColoringScene* scene = openWithPatternLayer(layer);
        const Bytes before = readCanvas(canvasAt(scene, layer));
        liftArea(scene, layer, area, "copySelect");
        if (c.flipX) {
            click(scene, "flipX");
        }
        if (c.flipY) {
            click(scene, "flipY");
        }
        eng::DrawFeedbackCheck::setEnabled(true);
        click(scene, "save");
        EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
        eng::DrawFeedbackCheck::setEnabled(false);
        EXPECT_EQ(
            readCanvas(canvasAt(scene, layer)),
            movedArea(before, width(scene), height(scene), area, 0, 0, false, c.flipX, c.flipY));
    }
}

TEST_F(LayerTransform, APerspectiveIsDrawnAsTheEditorShowsItOverTheCutLayer) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    const Bytes before = readCanvas(canvasAt(scene, layer));
    const eng::Rect area(20, 24, 40, 30);
    liftArea(scene, layer, area, "cutSelect");
    click(scene, "perspective");
    EXPECT_TRUE(isRed(scene, "perspective"));
    EXPECT_FALSE(isRed(scene, "normal"));
    Editing* editor = scene->layerEditing;
    TZSprite* corner = editor->getUIButton(Editing::kCornerTopRight);
    ASSERT_NE(corner, nullptr);
    corner->setPosition(corner->getPosition() + eng::Point(12, 9));
    // Moving the handle by hand only changes its position. This call takes the corner positions
    // and redraws the content from them.
    editor->doPerspectiveTransformFromUI();
    ASSERT_TRUE(editor->getContentChanged());
    // What the editor shows is the reference for the layer, and it has to be read before the save,
    // which ends the editing.
    const Bytes shown = readCanvas(editor);
    const Bytes cut = cutOut(before, width(scene), area);
    // The content over the cut layer, premultiplied.
    Bytes expected(cut.size());
    for (size_t i = 0; i < cut.size(); i += 4) {
        const int a = shown[i + 3];
        for (int k = 0; k < 4; ++k) {
            // Source-over for premultiplied colour, rounded to nearest. With a = 128, shown 100
            // and cut 200 this is 100 + (200 * 127 + 127) / 255 = 100 + 100 = 200. At a = 255 the
            // layer adds nothing, and at a = 0 its byte passes through unchanged.
            expected[i + k] = static_cast<unsigned char>(
                std::min(255, shown[i + k] + (cut[i + k] * (255 - a) + 127) / 255));
        }
    }
    eng::DrawFeedbackCheck::setEnabled(true);
    click(scene, "save");
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
    eng::DrawFeedbackCheck::setEnabled(false);
    // A difference of 1 is allowed because the slanted edges are partly transparent and the GPU
    // may round the blend differently from the integer formula above.
    EXPECT_TRUE(near(readCanvas(canvasAt(scene, layer)), expected, width(scene), 1));
}

TEST_F(LayerTransform, UndoInsideTheSelectionTakesBackTheStrokeAndRecords42) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    scene->beginEditCanvasLayerSelectArea(layer);
    dragRectangle(scene, {10, 10}, {40, 30});
    ASSERT_GT(maskBox(scene).size.width, 0);
    click(scene, "undoSelect");
    EXPECT_EQ(maskBox(scene).size.width, 0);
    EXPECT_EQ(ReplayData::parseCommandNo(scene->recordReplayData->last()), ReplayCmdUndoSelectArea);
    // The selection holds one undo step, so the second click finds nothing to undo. It must then
    // show the tip without adding a record, or a replay would undo once too often.
    const int records = recordCount(scene);
    click(scene, "undoSelect");
    EXPECT_EQ(tipText(scene, 1), "Can't undo");
    EXPECT_EQ(recordCount(scene), records);
    // The eraser toggles the tool mode.
    click(scene, "eraseSelect");
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolErase);
    // Choosing the brush does not leave erase mode. Only a second click on the eraser does, so a
    // shape can be picked for erasing.
    click(scene, "brushSelect");
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolErase);
    click(scene, "eraseSelect");
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);
    // Cancelled: no record from 41 on, the pen as it was.
    scene->exitCanvasLayerEditing();
    EXPECT_EQ(scene->layerEditing, nullptr);
    EXPECT_EQ(ReplayData::parseCommandNo(scene->recordReplayData->last()), ReplayCmdHead);
    EXPECT_EQ(scene->penId, 1);
    EXPECT_EQ(scene->targetCanvas, canvasAt(scene, layer));
}

TEST_F(LayerTransform, TheRecordsOfAMovePerspectiveWarpAndNewLayerDecode) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    // The position in record 67 is the centre of the area, as the anchor of 0.5 shows. For the
    // whole layer that is half the canvas plus the move, so a width of 768 would give 384 + 5 =
    // 389.
    const std::string cx = std::to_string(scene->canvasSize.width / 2 + 5);
    const std::string cy = std::to_string(scene->canvasSize.height / 2 - 3);
    const std::string l = std::to_string(layer);

    // A free move of the whole layer.
    scene->beginEditCanvasLayerSelectArea(layer);
    click(scene, "cutSelect");
    scene->layerEditing->setPosition(scene->layerEditing->getPosition() + eng::Point(5, -3));
    click(scene, "save");
    // An unwarped, unflipped move has 0 rows and columns and a mirror_y of 1. Later lists name
    // fewer fields, such as 41 without its layer.
    expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 41, \"layer\": " + l +
                             "}, {\"cmd\": 43}, {\"cmd\": 44, \"cut\": 1}, {\"cmd\": 67, "
                             "\"rows\": 0, \"columns\": 0, \"x\": " +
                             cx + ", \"y\": " + cy +
                             ", \"scale_x\": 1.0, \"rotation\": 0.0, \"anchor_x\": 0.5, "
                             "\"anchor_y\": 0.5, \"mirror_x\": 0, \"mirror_y\": 1, "
                             "\"other_layer\": 0, \"mode\": 0, \"scale_y\": 1.0}]");

    // A perspective copy to a new layer: 67, 79 with the corners, 78.
    scene->clearRecordReplayCmd();
    const size_t count = scene->layers.size();
    liftArea(scene, layer, eng::Rect(10, 10, 20, 16), "copySelect");
    click(scene, "newlayer");
    EXPECT_EQ(scene->layers.size(), count + 1);
    EXPECT_TRUE(isRed(scene, "newlayer"));
    EXPECT_EQ(tipText(scene, 1), "New layer");
    click(scene, "perspective");
    TZSprite* corner = scene->layerEditing->getUIButton(Editing::kCornerBottomLeft);
    ASSERT_NE(corner, nullptr);
    corner->setPosition(corner->getPosition() + eng::Point(-4, -2));
    scene->layerEditing->doPerspectiveTransformFromUI();
    click(scene, "save");
    // The corners run from top left clockwise, with y measured downwards from the top of the area.
    // The bottom left corner of the 20 by 16 area is (0, 16); moving its handle by (-4, -2) in
    // upward coordinates makes it (-4, 18).
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 41}, {"cmd": 43}, {"cmd": 44, "cut": 0},
        {"cmd": 67, "other_layer": 1, "mode": 1},
        {"cmd": 79, "x0": 0.0, "y0": 0.0, "x1": 20.0, "y1": 0.0, "x2": 20.0, "y2": 16.0,
         "x3": -4.0, "y3": 18.0},
        {"cmd": 78}])");

    // Grid warp from the list's first item: 3 x 3, one point moved, one 80.
    scene->clearRecordReplayCmd();
    liftArea(scene, layer, eng::Rect(12, 14, 30, 24), "cutSelect");
    // Clears earlier requests so that the one list counted below comes from this click.
    keys.clearRequests();
    click(scene, "warp");
    const std::vector<apptest::PlatformRequest> lists =
        keys.replies(TZUtils::kActionMessageButtonItems);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].tag, ColoringScene::kGridWarpSizeTag);
    EXPECT_EQ(lists[0].parameter, "Warp|3x3|4x4|5x5|6x6|7x7|8x8|9x9");
    // The answer is a position in the list, where entry 0 is the title "Warp", so "1" chooses 3x3.
    scene->onActionCallback(ColoringScene::kGridWarpSizeTag, "1");
    Editing* editor = scene->layerEditing;
    EXPECT_EQ(editor->getTransformMode(), Editing::kModeGridWarp);
    // Three cells in each direction have four points along each side, so there are 4 * 4 = 16
    // handles.
    EXPECT_EQ(editor->getUIBatchNode()->getChildrenCount(), 16u);
    EXPECT_TRUE(isRed(scene, "warp"));
    EXPECT_EQ(tipText(scene, 1), "Warp");
    jhlabs::WarpGrid* mesh = editor->getWarpDestGrid();
    // The grids are stored row by row. With 4 points in a row the index is 2 * 4 + 2 = 10, a point
    // inside the grid and not on its border.
    const int moved = 2 * mesh->getCols() + 2;
    mesh->getXGrid()[moved] += 4;
    mesh->getYGrid()[moved] -= 3;
    // Read back from the grid after the change, so the expected record uses the very floats the
    // mesh holds.
    const float x = mesh->getXGrid()[moved];
    const float y = mesh->getYGrid()[moved];
    // Changing the arrays does not redraw anything by itself; this call applies the grid to the
    // content.
    ASSERT_TRUE(editor->doGridWarp());
    click(scene, "save");
    expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 41}, {\"cmd\": 43}, {\"cmd\": 44}, "
                         "{\"cmd\": 67, \"rows\": 3, \"columns\": 3, \"mode\": 2}, "
                         "{\"cmd\": 80, \"index\": " +
                             std::to_string(moved) + ", \"x\": " + std::to_string(x) +
                             ", \"y\": " + std::to_string(y) + "}]");
}

TEST_F(LayerTransform, AWarpWithoutMemoryShowsDisabledAndKeepsTheMode) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    liftArea(scene, layer, eng::Rect(10, 10, 20, 16), "cutSelect");
    // Lowered after the lift, which therefore runs under the normal limit. 20 * 16 = 320 is the
    // pixel count of the lifted area; the warp then fails to get what it needs.
    eng::Image::setMaxPixelCount(20 * 16);
    hltest::LogCapture logs;
    // Answers the size list directly, as if 3x3 had been chosen. The failure must leave the editor
    // in the mode it had, with the buttons showing that mode.
    scene->onActionCallback(ColoringScene::kGridWarpSizeTag, "1");
    EXPECT_EQ(tipText(scene, 1), "Disabled");
    EXPECT_EQ(scene->layerEditing->getTransformMode(), Editing::kModeNormal);
    EXPECT_TRUE(isRed(scene, "normal"));
    EXPECT_FALSE(isRed(scene, "warp"));
    EXPECT_TRUE(logs.containsFragment("grid warp"));
}

TEST_F(LayerTransform, CancellingATransformToANewLayerDeletesItAndRestoresTheSource) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    const Bytes before = readCanvas(canvasAt(scene, layer));
    const size_t count = scene->layers.size();
    liftArea(scene, layer, eng::Rect(10, 10, 20, 16), "cutSelect");
    click(scene, "newlayer");
    ASSERT_EQ(scene->layers.size(), count + 1);
    // The edit now aims at the new layer while the cut is still in the old one, so a cancel has
    // two layers to put right.
    EXPECT_NE(scene->layerEditing->targetLayerIndex, layer);
    scene->layerEditing->setPosition(scene->layerEditing->getPosition() + eng::Point(3, 3));
    // The bottom toolbar coming back cancels.
    scene->showOrHideBottomToolbar(true, false);
    EXPECT_EQ(scene->layerEditing, nullptr);
    EXPECT_EQ(scene->layers.size(), count);
    EXPECT_EQ(scene->currentLayerIndex, layer);
    EXPECT_EQ(readCanvas(canvasAt(scene, layer)), before);
    EXPECT_EQ(ReplayData::parseCommandNo(scene->recordReplayData->last()), ReplayCmdHead);
}

TEST_F(LayerTransform, TheHandlesKeepTheirScreenSizeWhenTheCanvasZooms) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    liftArea(scene, layer, eng::Rect(10, 10, 60, 50), "cutSelect");
    TZSprite* handle = scene->layerEditing->getUIButton(0);
    // Not every mode gives a button for index 0, so the first handle in the batch node stands in
    // for it.
    if (!handle) {
        auto* batch = scene->layerEditing->getUIBatchNode();
        ASSERT_GT(batch->getChildrenCount(), 0u);
        handle = static_cast<TZSprite*>(batch->getChildren()->objectAtIndex(0));
    }
    scene->coloringLayer->setScale(2.5f);
    // Setting the scale on the layer tells the editor nothing; the zoom callback adjusts the
    // handles. At zoom 2.5 a handle gets scale 0.4, and 0.4 * 2.5 = 1 keeps its size on screen.
    scene->onColoringZoom(eng::Point(), eng::Point());
    EXPECT_FLOAT_EQ(handle->getScaleX(), 1 / 2.5f);
}

TEST_F(LayerTransform, ThePanelSitsByTheCanvasRotationAndLockStopsTheEditorsTouches) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    scene->beginEditCanvasLayerSelectArea(layer);
    const struct {
        float rotation;
        bool selecting;
    } cases[] = {{0, true}, {90, true}, {-90, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        if (!c.selecting && scene->layerEditing->stage == 1) {
            click(scene, "copySelect");
        }
        // The canvas layer's user tag carries the rotation in degrees that the panel follows, so
        // it is set before the tools are shown.
        scene->coloringLayer->setUserTag(c.rotation);
        scene->showEditCanvasLayerTools();
        TZLayerPList* panel = panelOf(scene);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getParent(), scene->uiRenderLayer);
        EXPECT_EQ(panel->getSubNodeByKey("cutSelect") != nullptr, c.selecting);
        EXPECT_EQ(panel->getSubNodeByKey("save") != nullptr, !c.selecting);
        const float scale = 0.6f * TO_SCALE_WIDTH_IF_LT_I5;
        EXPECT_FLOAT_EQ(panel->getScale(), scale);
        EXPECT_FLOAT_EQ(panel->getRotation(), c.rotation);
        // Half the scaled panel height plus a margin of 40. A panel turned by 90 degrees has its
        // height along x, so the same gap is measured from the left or right edge instead of from
        // the toolbar. A height of 100 at scale 0.6 would give 30 + 40 = 70.
        const float gap = panel->getContentSize().height * scale / 2 + 40;
        const eng::Point at = panel->getPosition();
        if (c.rotation == 90) {
            EXPECT_FLOAT_EQ(at.x, scene->visibleRect.getMinX() + gap);
            EXPECT_FLOAT_EQ(at.y, scene->winSize.height / 2);
        } else if (c.rotation == -90) {
            EXPECT_FLOAT_EQ(at.x, scene->visibleRect.getMaxX() - gap);
            EXPECT_FLOAT_EQ(at.y, scene->winSize.height / 2);
        } else {
            EXPECT_FLOAT_EQ(at.x, scene->winSize.width / 2);
            EXPECT_FLOAT_EQ(at.y, scene->getBottomToolbarSavedY() + gap);
        }
    }
    scene->coloringLayer->setUserTag(0);
    // The panel of the last case is still open and belongs to the transform stage, which is why it
    // has the "flipY" and "lock" buttons used from here on.
    EXPECT_FLOAT_EQ(buttonOf(scene, "flipY")->getRotation(), 90);
    ASSERT_TRUE(scene->layerEditing->isEnabled());
    click(scene, "lock");
    EXPECT_FALSE(scene->layerEditing->isEnabled());
    EXPECT_TRUE(isRed(scene, "lock"));
    EXPECT_EQ(tipText(scene, 1), "Locked");
    click(scene, "lock");
    EXPECT_TRUE(scene->layerEditing->isEnabled());
    EXPECT_FALSE(isRed(scene, "lock"));
    scene->hideEditCanvasLayerTools();
    EXPECT_EQ(panelOf(scene), nullptr);
}

TEST_F(LayerTransform, ACancelWithoutItsOwnSnapshotPutsTheCutBackAndKeepsOlderUndoSteps) {
    int layer = 0;
    ColoringScene* scene = openWithPatternLayer(layer);
    const Bytes before = readCanvas(canvasAt(scene, layer));
    // An older step of the layer that the cancel must leave alone.
    canvasAt(scene, layer)->pushUndo(nullptr, true);
    const eng::Rect area(8, 9, 30, 20);
    scene->beginEditCanvasLayerSelectArea(layer);
    writeMask(scene, area, 255);
    scene->endEditCanvasLayerSelectArea(true);
    // With undo paused, the cut takes no snapshot of its own, so the cancel has to rebuild the
    // layer without one. The flag is static and is cleared straight after the call, so that it
    // cannot reach other canvases or later tests.
    TZCanvas::s_globalPausedPushUndo = true;
    scene->beginEditCanvasLayerTransform(true);
    TZCanvas::s_globalPausedPushUndo = false;
    ASSERT_EQ(readCanvas(canvasAt(scene, layer)), cutOut(before, width(scene), area));
    // After the perspective the editor shows distorted pixels, so the cancel cannot simply draw
    // what is shown back into the layer; the original pixels must return.
    click(scene, "perspective");
    TZSprite* corner = scene->layerEditing->getUIButton(Editing::kCornerTopLeft);
    ASSERT_NE(corner, nullptr);
    corner->setPosition(corner->getPosition() + eng::Point(5, -4));
    scene->layerEditing->doPerspectiveTransformFromUI();
    scene->exitCanvasLayerEditing();
    EXPECT_EQ(scene->layerEditing, nullptr);
    EXPECT_EQ(readCanvas(canvasAt(scene, layer)), before);
    // The older step must still be there: a cancel that used an undo regardless would have
    // consumed it.
    EXPECT_NE(canvasAt(scene, layer)->getUndoLastImage(), nullptr);
}

} // namespace
