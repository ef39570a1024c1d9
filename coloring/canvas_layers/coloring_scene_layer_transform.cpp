/*
 * Lifts the selected pixels of a layer into the editor, lets the user or a replay transform them,
 * and draws the result back. beginEditCanvasLayerTransform snapshots the layer for undo and fills
 * the editor. Panel buttons or replayed records then change the editor's position, flips and mode.
 * endEditCanvasLayerTransform either draws the editor into the target layer and records the
 * outcome, or restores the source, and removes the editor last. layerEditUndoPushed carries over
 * from begin to end whether there is a snapshot to take back. The recording functions and the
 * player's functions at the end share byte offsets and must change together.
 */
#include "coloring/coloring_scene.h"

#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "layers/jhlabs/warp_grid.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr eng::Color3B kMarked{255, 0, 0};
constexpr eng::Color3B kUnmarked{0, 0, 0};
constexpr eng::BlendFunc kPremultipliedBlend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
constexpr int kWarpSizeChoices = 7;

GLuint frameBufferOf(TZCanvas* canvas) {
    return canvas && canvas->getRender() ? canvas->getRender()->getFBO() : 0;
}

GLuint textureNameOf(TZCanvas* canvas) {
    return canvas && canvas->getRender() && canvas->getRender()->getTexture()
               ? canvas->getRender()->getTexture()->getName()
               : 0;
}

// One NaN or infinity among the values makes this false, so a replayed transform is judged as a
// whole.
bool finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

// Turns the mask into the lifted picture in memory and only then writes to the canvases. False
// means that neither canvas nor the undo history was touched, and the caller takes the whole layer
// instead.
bool ColoringScene::liftSelectedAreaFromLayer(TZCanvas* layer, bool cut) {
    const int w = layerEditing->getCanvasWidth();
    const int h = layerEditing->getCanvasHeight();
    // One offset indexes both buffers, so the two canvases must have the same size in pixels.
    if (w <= 0 || h <= 0 || layer->getCanvasWidth() != w || layer->getCanvasHeight() != h) {
        return false;
    }
    // Both in the canvases' row order (bottom first), so a row is a canvas y.
    std::vector<unsigned char> mask(static_cast<size_t>(w) * h * 4);
    std::vector<unsigned char> pixels(mask.size());
    if (!layerEditing->readCanvasImage(mask.data(), false, false) ||
        !layer->readCanvasImage(pixels.data(), false, false)) {
        eng::log("beginEditCanvasLayerTransform: the selection or the layer cannot be read");
        return false;
    }
    // The bounds start inside out, so the first selected pixel sets all four. If `right` is still
    // -1 after the loop, nothing was selected.
    int left = INT_MAX;
    int bottom = INT_MAX;
    int right = -1;
    int top = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Four bytes a pixel, with alpha last. At width 100 the pixel x 3, y 2 starts at (2 *
            // 100 + 3) * 4 = 812, and its alpha is byte 815.
            const size_t at = (static_cast<size_t>(y) * w + x) * 4;
            const unsigned char alpha = mask[at + 3];
            // A pixel is either taken whole or not at all. The layer's pixel overwrites the
            // mask's, which is why alpha was read beforehand.
            if (alpha >= kSelectionMaskAlpha) {
                std::copy_n(&pixels[at], 4, &mask[at]);
                if (cut) {
                    // Cleared only after the copy above, since this buffer is the source of that
                    // copy.
                    std::fill_n(&pixels[at], 4, 0);
                }
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            } else if (alpha > 0) {
                // Faint mask pixels below the threshold are wiped; otherwise their white would
                // show up as part of the lifted picture.
                std::fill_n(&mask[at], 4, 0);
            }
        }
    }
    if (right < 0) {
        return false;
    }
    // The bounds are inclusive, hence the + 1: columns 10 to 19 give a width of 10.
    layerEditing->initSelectedAreaRect(
        eng::Rect(static_cast<float>(left), static_cast<float>(bottom),
                  static_cast<float>(right - left + 1), static_cast<float>(top - bottom + 1)));
    // The snapshot must come before the layer is written. It is taken for a copy too, because
    // applying the result later draws into this layer without another push.
    layerEditUndoPushed = layer->pushUndo(nullptr, true);
    layerEditing->updateWithImageData(mask.data(), 0, 0, w, h, 1, false, 0, false, false);
    if (cut) {
        layer->updateWithImageData(pixels.data(), 0, 0, w, h, 1, false, 0, false, false);
    }
    return true;
}

// Needs an editor in stage 1 whose target layer has a canvas. `cut` removes the lifted pixels from
// the layer, otherwise they stay there as well.
void ColoringScene::beginEditCanvasLayerTransform(bool cut) {
    TZCanvas* layer = layerEditing ? canvasLayerCanvas(layerEditing->targetLayerIndex) : nullptr;
    if (!layer || layerEditing->stage != 1) {
        eng::log("beginEditCanvasLayerTransform: no area selection runs");
        return;
    }
    finishRunningFillAnimation();
    layerEditing->stage = 2;
    layerEditing->cut = cut;
    layerEditUndoPushed = false;
    // The selection's undo step belongs to stage 1 and is dropped before picture pixels replace
    // the mask.
    layerEditing->clearUndo(false);
    // Reading two canvases back is slow, so it is skipped when the editor reports that nothing can
    // have been selected.
    const bool lifted =
        layerEditing->getMaybeHaveSelectArea() && liftSelectedAreaFromLayer(layer, cut);
    // Without a usable selection the whole layer is transformed. The failed lift pushed no
    // snapshot, so this one is the only one. The copy must come before the clear, which would
    // otherwise leave nothing to lift.
    if (!lifted) {
        layerEditUndoPushed = layer->pushUndo(nullptr, true);
        layerEditing->initSelectedAreaRect(eng::Rect(0, 0, canvasSize.width, canvasSize.height));
        copyFrameBuffer(frameBufferOf(layer), frameBufferOf(layerEditing),
                        textureNameOf(layerEditing));
        if (cut) {
            layer->clearByDraw(0, 0, 0, 0);
        }
    }
    setCanvasDirty(layerEditing->targetLayerIndex);
    setAllCanvasRenderCacheDirty(true);
    // The editor is enabled and drawing on the stroke canvas is turned off, so a drag moves the
    // area instead of painting. Both ways out of endEditCanvasLayerTransform turn drawing on
    // again.
    layerEditing->setEnabled(true, false);
    strokeCanvas->setTouchDrawEnabled2(false);
    if (eng::Sprite* sprite = layerEditing->getCanvasSprite()) {
        // The editor now holds picture pixels, so the inverting blend used for the mask gives way
        // to the ordinary premultiplied one.
        sprite->setBlendFunc(kPremultipliedBlend);
        sprite->setOpacity(255);
    }
    // A replay takes the final transform from one result record, so it needs no preview, panel or
    // mode selection.
    if (isReplaying) {
        return;
    }
    layerEditing->setPreviewMode(true);
    if (eng::RenderTexture* preview = layerEditing->getPreviewRender()) {
        if (eng::Texture2D* texture = preview->getTexture()) {
            texture->setTexParameters(GL_LINEAR, static_cast<GLenum>(canvasMagFilter),
                                      texture->getWrapS(), texture->getWrapT());
        }
        // The target layer points at the preview's texture while the edit runs. The pointer has to
        // be cleared before the editor is removed.
        layers[layerEditing->targetLayerIndex].attachmentTexture = preview->getTexture();
    }
    layerEditing->setRenderTextureFilter(GL_LINEAR, GL_LINEAR);
    setAllCanvasRenderDirty();
    showEditCanvasLayerTools();
    // The panel was replaced just above, so both it and the "normal" button are looked up afresh.
    setEditCanvasLayerTransformBtnSelected(
        uiRenderLayer ? uiRenderLayer->getChildByTag(kLayerEditPanelTag) : nullptr,
        getEditCanvasLayerToolButton("normal"));
    layerEditing->enterNormalMode();
    showTipInfo(cut ? inInterfaceLanguage("Cut", "剪切", "切り取り")
                    : inInterfaceLanguage("Duplicate", "复制", "コピー"),
                2);
    showTipInfo(inInterfaceLanguage("Free transform", "自由", "自由変形"), 1);
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdBeginTransform)) {
        record[1] = cut ? 1 : 0;
    }
}

// Works in two passes: the editor is drawn as transformed into the stroke canvas, then that canvas
// is blended over the target. Needs visitTexture, which both callers test. The stroke canvas
// serves as scratch space and is empty again afterwards.
void ColoringScene::drawCanvasLayerEditingIntoTarget(TZCanvas* target) {
    // Leftover stroke pixels would otherwise be drawn into the layer along with the area.
    strokeCanvas->clearByDraw(0, 0, 0, 0);
    layerEditing->setPreviewMode(false);
    if (eng::Sprite* sprite = layerEditing->getCanvasSprite()) {
        sprite->setOpacity(255);
    }
    layerEditing->setRenderTextureFilter(GL_LINEAR, GL_LINEAR);
    // The layer's projection puts the colouring layer's space on the canvas's pixels, so the
    // editor lands where it shows.
    strokeCanvas->beginRenderVisit();
    layerEditing->visit();
    strokeCanvas->endRenderVisit(false);
    // Flipped in y the visitor copies the stroke canvas's rows as they are.
    visitTexture->reset(false, true, eng::kWhite3B, 255, kPremultipliedBlend);
    target->beginRenderVisit();
    visitTexture->visit(strokeCanvas->getRender()->getTexture());
    target->endRenderVisit(false);
    // visitTexture is shared, so the flip and blend set for this copy are taken off again.
    visitTexture->resetAsDefault();
    strokeCanvas->clearByDraw(0, 0, 0, 0);
}

// Ends stage 2 by applying or by cancelling. A call outside stage 2 does nothing.
void ColoringScene::endEditCanvasLayerTransform(bool apply) {
    if (!layerEditing || layerEditing->stage != 2) {
        return;
    }
    const int source = layerEditing->sourceLayerIndex;
    const int target = layerEditing->targetLayerIndex;
    // An unchanged area is treated as a cancel, so the layer gets no extra undo step and the
    // recording keeps no empty edit.
    if (apply && !layerEditing->checkNeedSave()) {
        showTipInfo(inInterfaceLanguage("Not changed", "未做任何变换", "何も変えられなかった"), 1);
        apply = false;
    }
    TZCanvas* targetLayer = canvasLayerCanvas(target);
    if (apply && targetLayer && visitTexture) {
        // The source got its snapshot when the transform began. A separate target has none for
        // this edit, so it needs its own before it is drawn on.
        if (target != source) {
            targetLayer->pushUndo(nullptr, true);
        }
        drawCanvasLayerEditingIntoTarget(targetLayer);
        // With a new target both layers have changed after a cut: the source lost the pixels and
        // the target received them.
        setCanvasDirty(source);
        setCanvasDirty(target);
        setAllCanvasRenderCacheDirty(true);
        strokeCanvas->setTouchDrawEnabled2(true);
        if (!isReplaying) {
            showPenBarsAfterCanvasLayerEdit();
            hideEditCanvasLayerTools();
            // The record is read out of the editor, so this has to happen before the editor is
            // removed below.
            recordCanvasLayerTransformResult();
        }
    } else {
        // The new layer existed only for this edit. The target index goes back to the source once
        // it is deleted, because the cleanup loop below would otherwise use the index of a layer
        // that is gone.
        if (target != source && isCanvasLayerIndex(target)) {
            deleteCanvasLayer(target);
            layerEditing->targetLayerIndex = source;
            selectCanvasLayerOnReplaying(source);
            showSelectedCanvasLayerNameInfo();
        }
        // Only the edit's own snapshot is taken back, never an older step of the layer; without
        // one the cut pixels go back from the editor, untransformed, into the hole they left.
        TZCanvas* sourceLayer = canvasLayerCanvas(source);
        if (sourceLayer && !layerEditUndoPushed) {
            // A copy left the source as it was, so only a cut has pixels to put back.
            if (layerEditing->cut && visitTexture) {
                layerEditing->exitAllMode();
                drawCanvasLayerEditingIntoTarget(sourceLayer);
                setCanvasDirty(source);
            }
        } else if (sourceLayer) {
            sourceLayer->undo(true, false, nullptr, nullptr, true, false);
            // The undo leaves a redo step that would bring the cancelled cut back, so the redo
            // list is emptied.
            sourceLayer->clearRedo();
            setCanvasDirty(source);
        }
        setAllCanvasRenderCacheDirty(true);
        strokeCanvas->setTouchDrawEnabled2(true);
        if (!isReplaying) {
            showPenBarsAfterCanvasLayerEdit();
            hideEditCanvasLayerTools();
            deleteLastCanvasLayerEditReplayCmds();
        }
    }
    // When source and target are the same layer the second pass finds the pointer already null.
    // The index test covers a layer that is no longer in the list.
    for (int index : {source, layerEditing->targetLayerIndex}) {
        if (isCanvasLayerIndex(index) && layers[index].attachmentTexture) {
            layers[index].attachmentTexture = nullptr;
        }
    }
    setAllCanvasRenderDirty();
    // Last, because the steps above still read the editor's indexes and textures.
    removeCanvasLayerEditing();
}

// Writes one main record, then the extra records its mode needs. The player finds those among the
// followers of the main record, so the main one has to come first.
void ColoringScene::recordCanvasLayerTransformResult() {
    ColoringCanvasLayerEditing* editor = layerEditing;
    const int mode = editor->getTransformMode();
    const bool toNew = editor->targetLayerIndex != editor->sourceLayerIndex;
    unsigned char* record = newRecordReplayCmd(ReplayCmdTransformResultNew);
    if (!record) {
        return;
    }
    // Bytes 2 and 3 matter only to the warp mode, which rebuilds its grid from them.
    if (mode == ColoringCanvasLayerEditing::kModeGridWarp) {
        record[2] = static_cast<unsigned char>(editor->getGridWarpRows());
        record[3] = static_cast<unsigned char>(editor->getGridWarpCols());
    }
    // Floats are four bytes apart, from 4 to 24. The vertical scale sits at 32, behind the flags,
    // and applyReplayedCanvasLayerGeometry reads it only for the newer form of the record.
    setBytesFloatValue(record + 4, editor->getPositionX());
    setBytesFloatValue(record + 8, editor->getPositionY());
    setBytesFloatValue(record + 12, editor->getScaleX());
    setBytesFloatValue(record + 16, editor->getRotation());
    setBytesFloatValue(record + 20, editor->getAnchorPoint().x);
    setBytesFloatValue(record + 24, editor->getAnchorPoint().y);
    const eng::Sprite* sprite = editor->getCanvasSprite();
    record[28] = sprite && sprite->isFlipX() ? 1 : 0;
    record[29] = sprite && sprite->isFlipY() ? 1 : 0;
    record[30] = toNew ? 1 : 0;
    record[31] = static_cast<unsigned char>(mode);
    setBytesFloatValue(record + 32, editor->getScaleY());
    if (mode == ColoringCanvasLayerEditing::kModePerspective) {
        eng::Point corners[4];
        editor->getPerspective4Points(corners[0], corners[1], corners[2], corners[3]);
        if (unsigned char* points = newRecordReplayCmd(ReplayCmdTransformPerspective)) {
            for (int i = 0; i < 4; ++i) {
                // Corner i takes eight bytes, x then y: corner 2 has its x at byte 20 and its y at
                // byte 24.
                setBytesFloatValue(points + 4 + 8 * i, corners[i].x);
                setBytesFloatValue(points + 8 + 8 * i, corners[i].y);
            }
        }
    } else if (mode == ColoringCanvasLayerEditing::kModeGridWarp) {
        const jhlabs::WarpGrid* from = editor->getWarpSourceGrid();
        const jhlabs::WarpGrid* to = editor->getWarpDestGrid();
        // Either grid missing gives a count of 0, and no points are written.
        const int count = from && to ? from->getRows() * from->getCols() : 0;
        for (int i = 0; i < count; ++i) {
            const float x = to->getXGrid()[i];
            const float y = to->getYGrid()[i];
            // Points that did not move are left out. The player builds a grid of the same size and
            // changes just the points it is given, so an exact comparison loses nothing.
            if (x == from->getXGrid()[i] && y == from->getYGrid()[i]) {
                continue;
            }
            if (unsigned char* point = newRecordReplayCmd(ReplayCmdTransformWarpPoint)) {
                // The point is named by its place in the flat grid, which the player splits into
                // row and column again.
                setBytesInt16Value(point + 2, static_cast<int16_t>(i));
                setBytesFloatValue(point + 4, x);
                setBytesFloatValue(point + 8, y);
            }
        }
    }
    if (toNew) {
        newRecordReplayCmd(ReplayCmdTransformToOtherLayer);
    }
}

// The three modes exclude one another, so all are unmarked before one is marked. A null button
// leaves none marked.
void ColoringScene::setEditCanvasLayerTransformBtnSelected(eng::Node* panel, eng::Node* button) {
    if (auto* layout = dynamic_cast<TZLayerPList*>(panel)) {
        for (const char* key : {"normal", "perspective", "warp"}) {
            if (eng::Node* node = layout->getSubNodeByKey(key)) {
                node->setColor(kUnmarked);
            }
        }
        if (button) {
            button->setColor(kMarked);
        }
    }
}

void ColoringScene::onEditCanvasLayerTransformToolsClick(TZLayerPList* panel, eng::Node* button,
                                                         const std::string& key) {
    // Read once before any change, because the branches below use it as the button's old state
    // even after recolouring it.
    const bool marked = button->getColor() == kMarked;
    const auto tip = [this](const char* en, const char* zh, const char* ja) {
        showTipInfo(inInterfaceLanguage(en, zh, ja), 1);
    };
    if (key == "newlayer") {
        // The colour follows only a successful switch, so the button keeps showing where the
        // result will really go.
        if (setEditCanvasLayerToNewLayer(!marked)) {
            button->setColor(marked ? kUnmarked : kMarked);
            if (marked) {
                tip("Current layer", "当前图层", "現在のレイヤー");
            } else {
                tip("New layer", "新的图层", "新規レイヤー");
            }
        }
    } else if (key == "flipX") {
        layerEditing->toggleFlipX();
    } else if (key == "flipY") {
        layerEditing->toggleFlipY();
    } else if (key == "normal" && !marked) {
        layerEditing->enterNormalMode();
        setEditCanvasLayerTransformBtnSelected(panel, button);
        tip("Free transform", "自由", "自由変形");
    } else if (key == "perspective" && !marked) {
        layerEditing->enterPerspectiveMode();
        setEditCanvasLayerTransformBtnSelected(panel, button);
        tip("Distort", "扭曲", "歪み");
    } else if (key == "warp" && !marked) {
        std::string items = inInterfaceLanguage("Warp", "变形", "ワープ");
        // Offers square grids: n = 1 gives "3x3" and n = 7 gives "9x9". This branch only opens the
        // menu; mode and mark stay as they are until a size is chosen.
        for (int n = 1; n <= kWarpSizeChoices; ++n) {
            items += "|" + std::to_string(n + 2) + "x" + std::to_string(n + 2);
        }
        TZUtils::showMessageButtonItems(items.c_str(), kGridWarpSizeTag, this,
                                        actioncallback_selector(ColoringScene::onActionCallback));
    } else if (key == "reset") {
        layerEditing->reset();
    } else if (key == "lock") {
        // A marked button means locked, so clicking it while marked enables the editor and
        // clicking it unmarked disables it.
        layerEditing->setEnabled(marked, false);
        button->setColor(marked ? kUnmarked : kMarked);
        if (!marked) {
            tip("Locked", "锁定位置、缩放、旋转", "ロックされています");
        }
    } else if (key == "save") {
        // This removes the editor and the panel, so neither layerEditing nor `button` may be used
        // after it.
        endEditCanvasLayerTransform(true);
        showOrHideBottomToolbar(true, false);
    }
}

// The stage is tested again here because the edit may have ended between asking for a grid size
// and getting the answer. False leaves the mode unchanged.
bool ColoringScene::enterCanvasLayerGridWarpMode(int rows, int cols) {
    if (!isLayerEditing() || layerEditing->stage != 2) {
        eng::log("grid warp %d x %d: no layer is being transformed", rows, cols);
        return false;
    }
    if (!layerEditing->enterGridWarpMode(rows, cols)) {
        showTipInfo(inInterfaceLanguage("Disabled", "不可用", "使用できません"), 1);
        return false;
    }
    return true;
}

void ColoringScene::setCanvasLayerEditingTextureFilter(GLenum minFilter, GLenum magFilter) {
    if (!layerEditing) {
        return;
    }
    eng::RenderTexture* preview = layerEditing->getPreviewRender();
    // In stage 2 the layer shows the preview's texture, so the filter goes there. In stage 1, or
    // without a preview, it goes to the editor's own render texture.
    if (layerEditing->stage == 2 && preview && preview->getTexture()) {
        eng::Texture2D* texture = preview->getTexture();
        texture->setTexParameters(minFilter, magFilter, texture->getWrapS(), texture->getWrapT());
    } else {
        layerEditing->setRenderTextureFilter(minFilter, magFilter);
    }
}

// The player's side.

bool ColoringScene::applyReplayedCanvasLayerGeometry(const unsigned char* record, bool newForm) {
    // Positions are in the recording's canvas units and are scaled to this canvas: 100 at a
    // replayScale of 0.5 becomes 50. Scale, rotation and anchor do not depend on the canvas size
    // and are taken as they are.
    const float x = getBytesFloatValue(record + 4) * replayScale;
    const float y = getBytesFloatValue(record + 8) * replayScale;
    const float scaleX = getBytesFloatValue(record + 12);
    const float rotation = getBytesFloatValue(record + 16);
    const float anchorX = getBytesFloatValue(record + 20);
    const float anchorY = getBytesFloatValue(record + 24);
    // The older form has no vertical scale, so the editor's present one is kept.
    const float scaleY = newForm ? getBytesFloatValue(record + 32) : layerEditing->getScaleY();
    // Everything is checked before anything is set, so a bad record leaves the editor as it was
    // rather than half moved. A scale of 0 would flatten the area to nothing.
    if (!finite({x, y, scaleX, rotation, anchorX, anchorY, scaleY}) || scaleX == 0 || scaleY == 0) {
        eng::log("replay: command %d holds a transform that cannot be used; the area stays",
                 record[0]);
        return false;
    }
    layerEditing->setAnchorPoint(eng::Point(anchorX, anchorY));
    layerEditing->setPosition(x, y);
    layerEditing->setScaleX(scaleX);
    layerEditing->setScaleY(scaleY);
    layerEditing->setRotation(rotation);
    if (eng::Sprite* sprite = layerEditing->getCanvasSprite()) {
        sprite->setFlipX(record[28] != 0);
        sprite->setFlipY(record[29] != 0);
    }
    return true;
}

// Rebuilds the grid, moves the recorded points and warps once. A grid size out of range, or one
// the editor refuses, leaves the area unwarped, and the edit still ends normally.
void ColoringScene::applyReplayedCanvasLayerWarp(
    const unsigned char* record, const std::vector<const unsigned char*>& followers) {
    const int rows = record[2];
    const int cols = record[3];
    if (rows < kGridWarpMin || rows > kGridWarpMax || cols < kGridWarpMin || cols > kGridWarpMax) {
        eng::log("replay: command %d holds a %d x %d warp grid outside %d..%d; no warp", record[0],
                 rows, cols, kGridWarpMin, kGridWarpMax);
        return;
    }
    if (!layerEditing->prepareGridWarp(rows, cols)) {
        return;
    }
    jhlabs::WarpGrid* mesh = layerEditing->getWarpDestGrid();
    // Points are checked against the size of the grid actually built, which is the one that gets
    // indexed below.
    const int meshRows = mesh->getRows();
    const int meshCols = mesh->getCols();
    for (const unsigned char* point : followers) {
        if (point[0] != ReplayCmdTransformWarpPoint) {
            continue;
        }
        const int index = getBytesInt16Value(point + 2);
        // With 5 columns, point 7 is row 7 / 5 = 1, column 7 % 5 = 2. The max keeps a grid without
        // columns from dividing by zero.
        const int row = index / std::max(meshCols, 1);
        const int col = index % std::max(meshCols, 1);
        // Only inner points may move. In a 5 x 5 mesh point 7 passes, point 4 is in the top or
        // bottom row and point 9 in an outer column, so both are skipped. This also keeps the
        // writes below inside the arrays.
        if (index < 0 || row < 1 || row >= meshRows - 1 || col < 1 || col >= meshCols - 1) {
            eng::log("replay: command %d names grid point %d, no inner point of the %d x %d "
                     "mesh; skipped",
                     ReplayCmdTransformWarpPoint, index, meshRows, meshCols);
            continue;
        }
        mesh->getXGrid()[index] = getBytesFloatValue(point + 4) * replayScale;
        mesh->getYGrid()[index] = getBytesFloatValue(point + 8) * replayScale;
    }
    // Runs after the loop, so all moved points take effect in a single warp.
    layerEditing->doGridWarp();
}

// Leads a replayed edit through the same stages as a live one. A record that does not fit the
// current stage is logged and skipped, so a damaged recording cannot start a stage out of turn.
void ColoringScene::playLayerEditReplayRecord(const unsigned char* record,
                                              const std::vector<const unsigned char*>& followers) {
    const int command = record[0];
    // Stage 0 stands for no editor, so the stage tests below also protect each use of
    // layerEditing.
    const int stage = layerEditing ? layerEditing->stage : 0;
    const auto ignored = [command] {
        eng::log("replay: command %d without the layer edit it belongs to, ignored", command);
    };
    switch (command) {
    case ReplayCmdBeginSelectArea:
        // A second begin while an edit runs is refused, since it would overwrite the saved pen and
        // layer indexes.
        if (layerEditing) {
            ignored();
            return;
        }
        // The layer becomes the current one first, because ending the selection points
        // targetCanvas at the current layer.
        selectCanvasLayerOnReplaying(record[1]);
        beginEditCanvasLayerSelectArea(record[1]);
        return;
    case ReplayCmdUndoSelectArea:
        if (stage != 1) {
            ignored();
            return;
        }
        // Uses the same arguments as the panel's undo button, so one record takes back the same
        // step.
        layerEditing->undo(true, true, nullptr, nullptr, true, false);
        return;
    case ReplayCmdEndSelectArea:
        if (stage != 1) {
            ignored();
            return;
        }
        endEditCanvasLayerSelectArea(true);
        return;
    case ReplayCmdBeginTransform:
        if (stage != 1) {
            ignored();
            return;
        }
        beginEditCanvasLayerTransform(record[1] != 0);
        return;
    case ReplayCmdTransformResult:
    case ReplayCmdTransformResultNew:
        break;
    default:
        return;
    }
    if (stage != 2) {
        ignored();
        return;
    }
    const bool newForm = command == ReplayCmdTransformResultNew;
    // A refused geometry does not stop the edit: the area stays where it is, and the steps below
    // still finish it.
    applyReplayedCanvasLayerGeometry(record, newForm);
    // Switched before the end, which compares source and target to decide where the pixels go and
    // whether a snapshot is needed.
    if (newForm && record[30] == 1) {
        setEditCanvasLayerToNewLayer(true);
    }
    // The older form has no mode byte and is played as the plain transform.
    const int mode = newForm ? record[31] : ColoringCanvasLayerEditing::kModeNormal;
    if (mode == ColoringCanvasLayerEditing::kModePerspective) {
        for (const unsigned char* corners : followers) {
            if (corners[0] != ReplayCmdTransformPerspective) {
                continue;
            }
            float v[8];
            for (int i = 0; i < 8; ++i) {
                // Reads the corners as eight floats in a row: v[2] comes from byte 12, where
                // corner 1's x was written.
                v[i] = getBytesFloatValue(corners + 4 + 4 * i) * replayScale;
            }
            layerEditing->doPerspectiveTransform(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        }
    } else if (mode == ColoringCanvasLayerEditing::kModeGridWarp) {
        applyReplayedCanvasLayerWarp(record, followers);
    }
    // Ends through the live path, so an area that counts as unchanged is cancelled here too. It
    // comes last because it removes the editor.
    endEditCanvasLayerTransform(true);
}
