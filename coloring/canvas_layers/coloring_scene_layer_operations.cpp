/*
 * Keeps the stack of canvas layers: what may be done to a layer, and how layers are added, moved,
 * merged, copied, cleared, deleted and selected. The vector layers runs from the bottom at index 0
 * to the top, and the nodes' z-orders are swapped along with the entries so that both agree.
 * currentLayerIndex and targetCanvas name the layer being drawn on and have to be brought up to
 * date when entries shift. Pointers and references into layers go stale, or name another layer,
 * after an insert, erase or move. Changes also mark layersRenderSprite dirty, and many write a
 * replay command.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/saving/saved_picture_files.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "layers/coloring_canvas_layer_merge.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The floor for getCanvasLayerMaxZOrder: with no canvas to count, the first canvas made by
// addCanvasLayer gets 201.
constexpr int kMinLayerZOrder = 200;
// canEditCanvasLayer treats a layer this faint as hidden.
constexpr int kEditableMinOpacity = 24;
// The decorations layer stays on top from this data version on.
constexpr int kDecorationsOnTopVersion = 220;
// As a colour byte this is about 127 (0.498 * 255), a middle grey. clearCanvasLayer fills the
// default layer of a photo painting with it, where other layers become transparent.
constexpr float kPhotoPaintGrey = 0.498f;

// Only these two kinds can be cleared or take a merge from above.
bool isPaintLayer(const CanvasLayerInfo& layer) {
    return layer.type == CanvasLayerTypeDefault || layer.type == CanvasLayerTypeCustom;
}

} // namespace

// Also turns away -1, which the lookups and add methods here return for "none", so their results
// can be passed straight in.
bool ColoringScene::isCanvasLayerIndex(int index) const {
    return index >= 0 && index < static_cast<int>(layers.size());
}

// Null for a bad index and also for a layer whose node is no TZCanvas, so callers have to test the
// result even when the index is known to be good.
TZCanvas* ColoringScene::canvasLayerCanvas(int index) const {
    return isCanvasLayerIndex(index) ? dynamic_cast<TZCanvas*>(layers[index].canvas) : nullptr;
}

// Each index is stored in a single byte. A negative second index means the command has no second
// argument, and byte 2 is then left as it was handed out.
void ColoringScene::recordCanvasLayerCmd(int command, int first, int second) {
    if (unsigned char* record = newRecordReplayCmd(command)) {
        record[1] = static_cast<unsigned char>(first);
        if (second >= 0) {
            record[2] = static_cast<unsigned char>(second);
        }
    }
}

int ColoringScene::getMyCanvasLayerCount() const {
    return static_cast<int>(std::count_if(layers.begin(), layers.end(), [](const auto& layer) {
        return layer.type == CanvasLayerTypeCustom;
    }));
}

// Two limits apply: how many custom layers are allowed, and whether a layer number is still free.
// A refusal shows a message, so this is meant for user actions and not for quiet checks.
bool ColoringScene::canAddNewCanvasLayer() {
    if (getMyCanvasLayerCount() < maxCustomLayers && getNextCanvasLayerNo() != -1) {
        return true;
    }
    TZUtils::showMessage(inInterfaceLanguage("Info|Can't add more layer.",
                                             "提示|不能再增加新的图层了。",
                                             "新規|新しいレイヤーを作成できません。"));
    return false;
}

bool ColoringScene::canDeleteCanvasLayer(int index) const {
    return isCanvasLayerIndex(index) && layers[index].type == CanvasLayerTypeCustom;
}

bool ColoringScene::canClearCanvasLayer(int index) const {
    return isCanvasLayerIndex(index) && isPaintLayer(layers[index]);
}

bool ColoringScene::canCopyCanvasLayer(int index) const {
    return isCanvasLayerIndex(index);
}

// A refusal shows a message. The default layer of a photo painting is open to editing only while
// isPainting is set.
bool ColoringScene::canEditCanvasLayer(int index) {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    const CanvasLayerInfo& layer = layers[index];
    const bool allowed = layer.type == CanvasLayerTypeCustom ||
                         (layer.type == CanvasLayerTypeDefault && (isPainting || !isPhotoPaint));
    if (!allowed) {
        TZUtils::showMessage(inInterfaceLanguage("Info|Current layer can't use this feature.",
                                                 "提示|当前图层不能使用此功能。",
                                                 "当レイヤーはこの機能を使用できません。"));
        return false;
    }
    // Visibility is asked of the node itself, not of the visible flag in the layer's entry.
    if (!layer.canvas || !layer.canvas->isVisible() || layer.opacity <= kEditableMinOpacity) {
        TZUtils::showMessage(inInterfaceLanguage("Info|Layer is not visible, Can't transform.",
                                                 "提示|图层不可见，不能变换。",
                                                 "編集|非表示のレイヤーを編集できません。"));
        return false;
    }
    return true;
}

// Judges a single step up or down without any message. moveCanvasLayerTo asks again at each step,
// so a longer move is held to the same rules all the way.
bool ColoringScene::canMoveCanvasLayer(int index, bool up) const {
    // The two end checks have to come first, because the neighbour's entry is read right after
    // them.
    if (!isCanvasLayerIndex(index) || (!up && index == 0) ||
        (up && index == static_cast<int>(layers.size()) - 1)) {
        return false;
    }
    const CanvasLayerType type = layers[index].type;
    const CanvasLayerType neighbour = layers[up ? index + 1 : index - 1].type;
    if (isPhotoPaint) {
        // Nothing goes below the photo.
        if (type == CanvasLayerTypeDefault || (!up && index < 2)) {
            return false;
        }
    } else if (!isPainting) {
        // In this mode the default layer and the line layer may not pass each other, so the lines
        // stay above the default layer once they are there.
        if ((type == CanvasLayerTypeDefault && up && neighbour == CanvasLayerTypeLine) ||
            (type == CanvasLayerTypeLine && !up && neighbour == CanvasLayerTypeDefault)) {
            return false;
        }
    }
    // From this version on the decorations layer neither moves nor lets another layer climb over
    // it.
    if (dataVersion >= kDecorationsOnTopVersion &&
        (type == CanvasLayerTypeDecorations || (up && neighbour == CanvasLayerTypeDecorations))) {
        return false;
    }
    return true;
}

// Checks the layer against the one directly below it and explains a refusal in a message.
// mergeCanvasLayer does not repeat these checks, so callers that need them must ask here first.
bool ColoringScene::canMergeCanvasLayer(int index) {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    if (index == 0) {
        TZUtils::showMessage(inInterfaceLanguage("Info|No layer to merge down.",
                                                 "提示|没有可向下合并的图层。",
                                                 "結合|下のレイヤーと結合できません。"));
        return false;
    }
    const CanvasLayerInfo& upper = layers[index];
    const CanvasLayerInfo& lower = layers[index - 1];
    if (upper.type == CanvasLayerTypeDecorations || !isPaintLayer(lower)) {
        const char* text = inInterfaceLanguage("Info|Can't merge \"{0}\" to \"{1}\".",
                                               "提示|不能将\"{0}\"合并到\"{1}\"。",
                                               "結合|「{0}」を「{1}」に結合できません。");
        TZUtils::showMessage(TZUtils::fillDialogPlaceholders(
                                 text, {getCanvasLayerName(upper), getCanvasLayerName(lower)})
                                 .c_str());
        return false;
    }
    // The default layer of a photo painting counts as shown whatever its flag says; the selection
    // and lock checks make the same exception.
    const bool lowerShown = lower.visible || (isPhotoPaint && lower.type == CanvasLayerTypeDefault);
    if (!upper.visible || !lowerShown) {
        TZUtils::showMessage(inInterfaceLanguage("Info|Layer is invisible, Can't merge down.",
                                                 "提示|图层不可见，不能向下合并。",
                                                 "結合|非表示のレイヤーと結合できません。"));
        return false;
    }
    return true;
}

// True means that drawing must be held back, and the user has been told why. An index outside the
// list gives false.
bool ColoringScene::checkCurrentCanvasLayerIsLockedOrInvisible() {
    if (!isCanvasLayerIndex(currentLayerIndex)) {
        return false;
    }
    const CanvasLayerInfo& layer = layers[currentLayerIndex];
    if (!layer.visible && !(isPhotoPaint && layer.type == CanvasLayerTypeDefault)) {
        showTipInfo(inInterfaceLanguage("Selected layer invisible.", "选中的图层不可见。",
                                        "選択したレイヤーが非表示。"),
                    1);
        return true;
    }
    // An open layer edit overrides the lock, but not the invisibility tested above.
    if (isLayerEditing() || !layer.locked) {
        return false;
    }
    showTipInfo(
        inInterfaceLanguage("Layer is locked", "图层已锁定", "レイヤーがロックされています"), 1);
    return true;
}

// Numbers grow past the highest one in use, and gaps are filled only when the limit is reached.
// Layers 1, 2 and 5 give 6; if the limit were 10, layers 1, 3 and 10 would give 2. With every
// number taken the result is -1.
int ColoringScene::getNextCanvasLayerNo() const {
    std::set<int> used;
    for (const CanvasLayerInfo& layer : layers) {
        if (layer.type == CanvasLayerTypeCustom) {
            used.insert(layer.number);
        }
    }
    const int highest = used.empty() ? 0 : *used.rbegin();
    if (highest >= 0 && highest + 1 <= kMaxCustomLayersLimit) {
        return highest + 1;
    }
    for (int candidate = 1; candidate <= kMaxCustomLayersLimit; ++candidate) {
        if (!used.count(candidate)) {
            return candidate;
        }
    }
    return -1;
}

// From version 220 on the decorations layer is left out, so that a new canvas is numbered after
// the others and not after it. With canvases at 200 and 201 and decorations at 300 the answer is
// 201, and the new canvas gets 202.
int ColoringScene::getCanvasLayerMaxZOrder() const {
    int highest = kMinLayerZOrder;
    for (const CanvasLayerInfo& layer : layers) {
        if (!layer.canvas ||
            (layer.type == CanvasLayerTypeDecorations && dataVersion >= kDecorationsOnTopVersion)) {
            continue;
        }
        highest = std::max(highest, layer.canvas->getZOrder());
    }
    return highest;
}

int ColoringScene::getCanvasLayerInfoIndexByType(CanvasLayerType type) const {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].type == type) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer leads into the vector and must not be kept across an insert, erase or move.
CanvasLayerInfo* ColoringScene::getCanvasLayerInfoByType(CanvasLayerType type) {
    const int index = getCanvasLayerInfoIndexByType(type);
    return index < 0 ? nullptr : &layers[index];
}

// A null node finds nothing, even if an entry without a canvas exists.
CanvasLayerInfo* ColoringScene::getCanvasLayerInfoByNode(const eng::Node* node) {
    for (CanvasLayerInfo& layer : layers) {
        if (node && layer.canvas == node) {
            return &layer;
        }
    }
    return nullptr;
}

int ColoringScene::getCanvasLayerFirstVisiblePaintLayerIndex() const {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (isPaintLayer(layers[i]) && layers[i].visible) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string ColoringScene::getCanvasLayerName(const CanvasLayerInfo& layer) const {
    return canvasLayerDisplayName(layer);
}

// Sets up a given canvas, or a new one, to cover the drawing area. The result has no parent yet:
// the caller has to add it to the scene. Null when the canvas or its sprite can't be had.
TZCanvas* ColoringScene::createCanvasLayer(TZCanvas* canvas) {
    if (!canvas) {
        canvas = TZCanvas::create();
        if (!canvas) {
            return nullptr;
        }
    }
    canvas->setCanvasSize(static_cast<int>(canvasSize.width), static_cast<int>(canvasSize.height));
    eng::Sprite* sprite = canvas->getCanvasSprite();
    if (!sprite) {
        return nullptr;
    }
    // The canvas is placed by its middle, so the anchor must count for the position; otherwise it
    // would sit half a canvas too far right and up.
    canvas->ignoreAnchorPointForPosition(false);
    canvas->setAnchorPoint(eng::Point(0.5f, 0.5f));
    canvas->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    sprite->setOpacityModifyRGB(true);
    sprite->setFlipY(true);
    canvas->setUseOldUndoRedoLogic(dataVersion < 216);
    // The same three arrays go to each canvas, so undo and redo run in one history across the
    // layers. A negative maxUndo is raised to 0, because the cast to unsigned would turn it into a
    // huge limit.
    canvas->enableUndo(true, static_cast<unsigned>(std::max(maxUndo, 0)), undoArray.get(),
                       undoCacheArray.get(), redoArray.get());
    if (canvasMagFilter != GL_LINEAR) {
        canvas->setRenderTextureFilter(GL_LINEAR, static_cast<GLenum>(canvasMagFilter));
    }
    canvas->setHandlesTouchDraw(false);
    // The canvases share one pixel buffer, and it is handed over only once it has been created.
    if (pboForCanvasReads && undoPbo != 0) {
        canvas->pixelBufferObject = undoPbo;
    }
    return canvas;
}

// Returns the new entry's index, or -1. It writes no replay command and does not touch the
// selection, so callers do both. The entry behind out is good only until the list changes again.
int ColoringScene::addCanvasLayer(CanvasLayerType kind, eng::Node* node, int number,
                                  CanvasLayerInfo** out) {
    // Only a custom layer can have its canvas made here; the other kinds must bring their node.
    if (kind != CanvasLayerTypeCustom && !node) {
        return -1;
    }
    finishRunningFillAnimation();
    CanvasLayerInfo record;
    record.type = kind;
    if (kind == CanvasLayerTypeCustom) {
        const bool taken = std::any_of(layers.begin(), layers.end(), [&](const auto& layer) {
            return layer.type == CanvasLayerTypeCustom && layer.number == number;
        });
        // A number that is taken or out of range does not fail the call: it is logged and replaced
        // by the next free one. Passing -1 asks for that directly.
        if (number != -1 && (number < 1 || number > kMaxCustomLayersLimit || taken)) {
            eng::log("addCanvasLayer: layer number %d is %s; the next free one is used", number,
                     taken ? "taken" : "out of range");
            number = -1;
        }
        record.number = number == -1 ? getNextCanvasLayerNo() : number;
        if (record.number == -1) {
            eng::log("addCanvasLayer: every custom layer number is in use");
            return -1;
        }
        if (!node) {
            TZCanvas* canvas = createCanvasLayer(nullptr);
            if (!canvas) {
                return -1;
            }
            // Only a canvas made here is given a parent; a node passed in is taken as it is.
            coloringLayer->addChild(canvas, getCanvasLayerMaxZOrder() + 1);
            node = canvas;
        }
    }
    record.canvas = node;
    record.visible = node->isVisible();
    auto at = layers.end();
    // The new entry slips in beneath the decorations. A list of default, line and decorations
    // gives the new layer index 2 and pushes the decorations to 3.
    if (kind == CanvasLayerTypeCustom && dataVersion >= kDecorationsOnTopVersion &&
        !layers.empty() && layers.back().type == CanvasLayerTypeDecorations) {
        at = layers.end() - 1;
    }
    at = layers.insert(at, record);
    if (out) {
        *out = &*at;
    }
    // Skipped while the render sprite does not exist yet.
    if (layersRenderSprite) {
        setAllCanvasRenderDirty();
    }
    return static_cast<int>(at - layers.begin());
}

// Renames the layer's saved picture instead of deleting it and removes its temporary one. Missing
// files are normal, for instance for a layer that was never saved, and a failed rename is only
// logged, so the deletion goes on.
void ColoringScene::keepDeletedCanvasLayerFile(int layerNumber) {
    using Files = SavedPictureFiles;
    const std::string suffix = Files::customLayerSuffix(layerNumber);
    const std::string saved = Files::savedPath("", s_coloringNo, suffix);
    if (TZUtils::fileExists(saved)) {
        const std::string kept = Files::savedPath(Files::kTempDelPrefix, s_coloringNo, suffix);
        // An earlier kept file may be in the way because numbers come back: delete layer 3 of 1,
        // 2, 3, add a layer, and it is number 3 again.
        if (TZUtils::fileExists(kept)) {
            TZUtils::deleteFile(kept);
        }
        if (!TZUtils::renameFile(saved, kept)) {
            eng::log("deleteCanvasLayer: could not keep %s as %s", saved.c_str(), kept.c_str());
        }
    }
    const std::string temporary = Files::savedPath(Files::kTempPrefix, s_coloringNo, suffix);
    if (TZUtils::fileExists(temporary)) {
        TZUtils::deleteFile(temporary);
    }
}

// Has to run after the entry is erased and before the node is removed, with at least one layer
// left. With current 3 and deleted 1, the same layer is now at 2. If the current layer itself
// went, the one above it takes its index, or the new top one if there was none above.
void ColoringScene::followDeletedCanvasLayer(int deleted, const eng::Node* canvas) {
    if (deleted < currentLayerIndex) {
        --currentLayerIndex;
    }
    currentLayerIndex = std::clamp(currentLayerIndex, 0, static_cast<int>(layers.size()) - 1);
    // The canvas is compared by address only. If the layer now current has no TZCanvas, drawing
    // goes back to the default canvas.
    if (targetCanvas == canvas) {
        TZCanvas* current = canvasLayerCanvas(currentLayerIndex);
        targetCanvas = current ? current : defaultCanvas;
    }
}

// Deletes custom layers only and writes no replay command. The order matters: the entry goes, then
// the selection and targetCanvas move away, and only then does the node leave the scene, so
// targetCanvas does not point at a canvas that is gone.
bool ColoringScene::deleteCanvasLayer(int index) {
    if (!canDeleteCanvasLayer(index)) {
        return false;
    }
    finishRunningFillAnimation();
    // The record goes first: the canvas is released with its node.
    const CanvasLayerInfo layer = layers[index];
    layers.erase(layers.begin() + index);
    // A replay must leave the user's saved pictures alone.
    if (!isReplaying) {
        keepDeletedCanvasLayerFile(layer.number);
    }
    followDeletedCanvasLayer(index, layer.canvas);
    if (layer.canvas) {
        layer.canvas->removeFromParent();
    }
    setAllCanvasRenderDirty();
    return true;
}

bool ColoringScene::deleteCanvasLayerSelected() {
    // Kept in a variable because deleteCanvasLayer may change currentLayerIndex, while the dialog
    // row to remove is the one at the old index.
    const int deleted = currentLayerIndex;
    if (!deleteCanvasLayer(deleted)) {
        return false;
    }
    removeCanvasLayerDialogRow(deleted);
    return true;
}

bool ColoringScene::clearCanvasLayer(int index) {
    TZCanvas* canvas = canClearCanvasLayer(index) ? canvasLayerCanvas(index) : nullptr;
    if (!canvas) {
        return false;
    }
    finishRunningFillAnimation();
    // The undo step is taken before the clearing, since it has to hold the old content.
    canvas->pushUndo(nullptr, true);
    if (isPhotoPaint && layers[index].type == CanvasLayerTypeDefault) {
        canvas->clearByDraw(kPhotoPaintGrey, kPhotoPaintGrey, kPhotoPaintGrey, 1);
    } else {
        canvas->clearByDraw(0, 0, 0, 0);
    }
    setCanvasDirty(index);
    setAllCanvasRenderCacheDirty(true);
    recordCanvasLayerCmd(ReplayCmdClearCanvasLayer, index);
    return true;
}

// Draws the layer at index into the one below it, which must be a TZCanvas. Afterwards the upper
// layer is removed, hidden or left alone; remove wins when both flags are set. Only the lower
// canvas gets an undo step.
bool ColoringScene::mergeCanvasLayer(int index, bool remove, bool hide) {
    if (index <= 0 || !isCanvasLayerIndex(index)) {
        return false;
    }
    TZCanvas* lowerCanvas = canvasLayerCanvas(index - 1);
    if (!lowerCanvas) {
        return false;
    }
    finishRunningFillAnimation();
    CanvasLayerInfo& upper = layers[index];
    bool clipping = false;
    // A clipped upper layer needs to know whether the layer right below is the base that clips it.
    // The render list is built just to answer that, from the same entries.
    if (upper.clippingMask) {
        CanvasLayerRenderList renderList;
        ColoringCanvasLayersRenderSprite::parseCanvasLayerInfoAsRenderInfo(layers, renderList,
                                                                           isPhotoPaint);
        for (const CanvasLayerRenderInfo& entry : renderList) {
            if (entry.layerIndex == index - 1) {
                clipping = entry.clipBase;
            }
        }
    }
    ColoringCanvasLayerMerge* merge =
        ColoringCanvasLayerMerge::create(&upper, &layers[index - 1], clipping);
    if (!merge) {
        return false;
    }
    lowerCanvas->pushUndo(nullptr, true);
    if (!merge->merge()) {
        return false;
    }
    // After a plain merge the lower layer goes to full opacity; a clip base keeps the opacity it
    // had.
    if (!clipping) {
        setCanvasLayerOpacity(index - 1, 255);
    }
    if (remove) {
        // The default layer can't be deleted, so it is emptied, set to full opacity and stripped
        // of its own undo steps while its entry stays in the list.
        if (upper.type == CanvasLayerTypeDefault) {
            setCanvasLayerOpacity(index, 255);
            if (TZCanvas* upperCanvas = canvasLayerCanvas(index)) {
                upperCanvas->clearByDraw(0, 0, 0, 0);
                upperCanvas->clearMyUndo(true);
            }
            setCanvasDirty(index);
        } else {
            // The reference upper must not be used after this call, because the erase shifts the
            // entries. The lower layer's index stays right, as it lies beneath the removed one.
            deleteCanvasLayer(index);
        }
    } else if (hide) {
        showHideCanvasLayer(index, false, false);
    }
    setCanvasDirty(index - 1);
    setAllCanvasRenderCacheDirty(true);
    // The player's 63 is the plain merge; the remove and hide forms keep their own commands, so
    // a replay removes or hides the upper layer too.
    recordCanvasLayerCmd(remove ? ReplayCmdMergeCanvasLayerOld
                         : hide ? ReplayCmdMergeCanvasLayerOld2
                                : ReplayCmdMergeCanvasLayer,
                         index);
    return true;
}

// Moves a layer one place by trading z-orders and entries with its neighbour. currentLayerIndex
// does not follow and no command is written; both are left to the caller.
bool ColoringScene::moveCanvasLayer(int index, bool up) {
    if (!canMoveCanvasLayer(index, up)) {
        return false;
    }
    finishRunningFillAnimation();
    const int other = up ? index + 1 : index - 1;
    eng::Node* moved = layers[index].canvas;
    eng::Node* passed = layers[other].canvas;
    if (moved && passed) {
        // Both z-orders are read before either is changed, or the second node would get back its
        // own number.
        const int movedZ = moved->getZOrder();
        const int passedZ = passed->getZOrder();
        for (auto [node, z] : {std::pair{moved, passedZ}, std::pair{passed, movedZ}}) {
            // A node with a parent is reordered through it so that the drawing order follows; one
            // without a parent just takes the number.
            if (eng::Node* parent = node->getParent()) {
                parent->reorderChild(node, z);
            } else {
                node->setZOrder(z);
            }
        }
    }
    std::swap(layers[index], layers[other]);
    // After the swap this entry is the layer that was moved.
    if (layers[other].type != CanvasLayerTypeDecorations) {
        setAllCanvasRenderDirty();
    }
    return true;
}

// Walks one place at a time, so 4 to 1 passes through 3 and 2. If a later step is refused the
// layer stays where it got to and the result is still true, so callers that need the final place
// must look it up.
bool ColoringScene::moveCanvasLayerTo(int from, int to, bool record) {
    if (from == to || !isCanvasLayerIndex(from) || !isCanvasLayerIndex(to)) {
        return false;
    }
    const bool up = to > from;
    for (int at = from; at != to; at += up ? 1 : -1) {
        if (!moveCanvasLayer(at, up)) {
            if (at == from) {
                return false;
            }
            break;
        }
    }
    // The record holds the place that was asked for, even when the walk ended earlier.
    if (record) {
        recordCanvasLayerCmd(ReplayCmdMoveCanvasLayerTo, from, to);
    }
    return true;
}

// Adds a custom layer, walks it to just above the current one and makes it current. With record
// false neither the add, the move nor the clipping is written.
int ColoringScene::addNewCustomCanvasLayerOnCurrentTop(bool record) {
    if (!canAddNewCanvasLayer() || !isCanvasLayerIndex(currentLayerIndex)) {
        return -1;
    }
    finishRunningFillAnimation();
    const int current = currentLayerIndex;
    const CanvasLayerType currentType = layers[current].type;
    // Read before the list changes. If the layer above the current one is clipped, the new layer
    // lands inside that clipping group and has to be clipped too.
    const bool aboveClipped =
        current + 1 < static_cast<int>(layers.size()) && layers[current + 1].clippingMask;
    CanvasLayerInfo* added = nullptr;
    const int index = addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &added);
    if (index < 0) {
        return -1;
    }
    // The node is taken out now because added points at a slot in the vector: once the move swaps
    // entries, that slot holds another layer.
    eng::Node* canvas = added->canvas;
    if (record) {
        newRecordReplayCmd(ReplayCmdAddCanvasLayer);
    }
    int target = current + 1;
    // Nothing may stand above the decorations, so the new layer stays where addCanvasLayer put it,
    // right beneath them.
    if (currentType == CanvasLayerTypeDecorations && dataVersion >= kDecorationsOnTopVersion) {
        target = index;
    }
    moveCanvasLayerTo(index, target, record);
    // Where the walk really left it.
    target = static_cast<int>(getCanvasLayerInfoByNode(canvas) - layers.data());
    if (aboveClipped && canClippingMaskCanvasLayer(target, false)) {
        setClippingMaskCanvasLayer(target, true, record);
    }
    currentLayerIndex = target;
    targetCanvas = canvasLayerCanvas(target);
    return target;
}

int ColoringScene::copyCurrentCanvasLayerToNewLayer() {
    if (!canAddNewCanvasLayer() || !canCopyCanvasLayer(currentLayerIndex)) {
        return -1;
    }
    const int current = currentLayerIndex;
    const int added = addNewCustomCanvasLayerOnCurrentTop(true);
    if (added < 0) {
        return -1;
    }
    // If the decorations layer was current, the new layer took its index and pushed it up by one.
    // With default at 0 and decorations at 1, the copy is at 1 and its source is now at 2.
    const int source = added > current ? current : current + 1;
    // When the copying fails, the added layer stays and its index is still returned.
    if (!copyCanvasLayerToLayer2(source, added, true)) {
        return added;
    }
    recordCanvasLayerCmd(ReplayCmdCopyCanvasLayerToLayer, source, added);
    // A copy of the entry, so the comparisons below do not depend on what the setters do to the
    // list. Each setting is changed only where the two layers differ.
    const CanvasLayerInfo from = layers[source];
    if (from.clippingMask && !layers[added].clippingMask &&
        canClippingMaskCanvasLayer(added, false)) {
        setClippingMaskCanvasLayer(added, true, true);
    }
    if (from.lockedOpacity != layers[added].lockedOpacity) {
        lockUnlockCanvasLayerOpacity(added, from.lockedOpacity, true);
    }
    if (from.locked != layers[added].locked) {
        lockUnlockCanvasLayer(added, from.locked);
    }
    if (from.blend != layers[added].blend) {
        setCanvasLayerBlendMode(added, from.blend, true);
    }
    return added;
}

// Switches an open layer edit between writing into its own layer and into a new one. Asking for
// the state it already has adds and deletes nothing; it only refreshes the name and the preview.
bool ColoringScene::setEditCanvasLayerToNewLayer(bool toNew) {
    if (!layerEditing || !isCanvasLayerIndex(layerEditing->sourceLayerIndex)) {
        return false;
    }
    const int source = layerEditing->sourceLayerIndex;
    if (toNew && layerEditing->targetLayerIndex == source) {
        const int added = addNewCustomCanvasLayerOnCurrentTop(false);
        if (added < 0) {
            return false;
        }
        layerEditing->targetLayerIndex = added;
    } else if (!toNew && layerEditing->targetLayerIndex != source) {
        // The new layer lies above the source, whose index stays.
        deleteCanvasLayer(layerEditing->targetLayerIndex);
        // Has to be reset at once, since the old target index now names another layer or none.
        layerEditing->targetLayerIndex = source;
        selectCanvasLayerOnReplaying(source);
    }
    showSelectedCanvasLayerNameInfo();
    if (!isReplaying && isCanvasLayerIndex(layerEditing->targetLayerIndex)) {
        eng::RenderTexture* preview = layerEditing->getPreviewRender();
        // Cleared before the target is set: when source and target are the same layer, the other
        // order would remove the preview again.
        layers[source].attachmentTexture = nullptr;
        layers[layerEditing->targetLayerIndex].attachmentTexture =
            preview ? preview->getTexture() : nullptr;
        setAllCanvasRenderDirty();
    }
    return true;
}

// Selects a layer for drawing, and picks another when the chosen one is the decorations layer or
// is hidden. Tools are adapted last, since they depend on the layer finally chosen. No replay
// command is written here.
void ColoringScene::selectAndEnterCanvasLayerByIndex(int index) {
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    currentLayerIndex = index;
    const CanvasLayerInfo& chosen = layers[index];
    const bool decorations = chosen.type == CanvasLayerTypeDecorations;
    if (decorations) {
        showTipInfo(getCanvasLayerName(chosen).c_str(), 3);
    }
    bool fallBack = decorations;
    if (!chosen.visible && !(isPhotoPaint && chosen.type == CanvasLayerTypeDefault)) {
        showTipInfo(inInterfaceLanguage("Selected layer invisible.", "选中的图层不可见。",
                                        "選択したレイヤーが非表示。"),
                    decorations ? 4 : 3);
        fallBack = true;
    }
    if (fallBack) {
        const int defaultIndex = getCanvasLayerInfoIndexByType(CanvasLayerTypeDefault);
        const int firstShown = getCanvasLayerFirstVisiblePaintLayerIndex();
        // The default layer is preferred if it shows, then the lowest visible paint layer. If
        // neither shows, the default layer is made visible, so that there is something to draw on.
        if (defaultIndex >= 0 && (isPhotoPaint || layers[defaultIndex].visible)) {
            currentLayerIndex = defaultIndex;
        } else if (firstShown >= 0) {
            currentLayerIndex = firstShown;
        } else if (defaultIndex >= 0) {
            setCanvasLayerVisible(defaultIndex, true);
            currentLayerIndex = defaultIndex;
        }
    }
    if (TZCanvas* canvas = canvasLayerCanvas(currentLayerIndex)) {
        targetCanvas = canvas;
    }
    adaptToolsToCurrentCanvasLayer(decorations);
    // The layer bucket and the hollow pen need layers of their own above the photo.
    if (isPhotoPaint && targetCanvas == defaultCanvas && (penId == 19 || penId == 20)) {
        // With the pen in hand the switch is made properly. With another tool only the remembered
        // pen changes, so going back to the pen does not bring the unsuitable one back.
        if (toolMode == kToolPen) {
            selectPenTool(kBlurPenId);
        } else {
            penId = kBlurPenId;
        }
    }
    showSelectedCanvasLayerNameInfo();
}

// Needs a valid currentLayerIndex, as the entry is read without a check. The flag tells that the
// user picked the decorations and was moved to a paint layer, which calls for the sticker tool.
void ColoringScene::adaptToolsToCurrentCanvasLayer(bool decorationsChosen) {
    const CanvasLayerType type = layers[currentLayerIndex].type;
    if (type == CanvasLayerTypeLine) {
        exitCloseDrawingMode();
        enterLineColorDrawingMode();
        return;
    }
    exitLineColorDrawingMode(false);
    const bool drawingTool =
        toolMode == kToolPen || toolMode == kToolErase || toolMode == kToolTexture;
    const bool sticker = toolMode == kToolTopper;
    if (type == CanvasLayerTypeDefault) {
        if (decorationsChosen) {
            if (!sticker) {
                enterTopperMode(topperNo);
            }
        } else if (sticker) {
            if (isPainting || isPhotoPaint) {
                enterPenMode(penId);
            } else {
                enterFillMode(fillType, fillTextureHue, true);
            }
        }
    } else if (type == CanvasLayerTypeCustom) {
        // On a custom layer only pen, eraser and texture are kept; the fill, for example, gives
        // way to the pen.
        if (!drawingTool) {
            enterPenMode(penId);
        } else if (decorationsChosen) {
            enterTopperMode(topperNo);
        }
    }
}

// The quiet form of selecting: no tips, no fallback for hidden layers and no change of tool. A
// layer without a TZCanvas leaves the selection as it was.
void ColoringScene::selectCanvasLayerOnReplaying(int index) {
    if (TZCanvas* canvas = canvasLayerCanvas(index)) {
        targetCanvas = canvas;
        currentLayerIndex = index;
        setAllCanvasRenderCacheDirty(false);
    }
}

void ColoringScene::showSelectedCanvasLayerNameInfo() {
    if (isReplaying || !isCanvasLayerIndex(currentLayerIndex)) {
        return;
    }
    const std::string name = getCanvasLayerName(layers[currentLayerIndex]);
    showTipInfo(name.c_str(), 2);
    if (layerNameLabel) {
        layerNameLabel->setString(name);
    }
    // The selection may have changed, so the render cache is renewed even though no pixels did.
    setAllCanvasRenderCacheDirty(false);
}

// Does nothing until the render sprite exists, so callers need no check of their own.
void ColoringScene::setAllCanvasRenderDirty() {
    if (layersRenderSprite) {
        layersRenderSprite->setCanvasLayersIsDirty();
    }
}

// In the calls here true goes with changed pixels, as after a clear or merge, and false with a
// mere change of selection.
void ColoringScene::setAllCanvasRenderCacheDirty(bool forgetCurrent) {
    if (layersRenderSprite) {
        layersRenderSprite->setCanvasLayersCacheIsDirty(forgetCurrent);
    }
}

// Looks the layer up by type, since its index shifts as layers move, and does nothing if there is
// none.
void ColoringScene::setDefaultCanvasDirty() {
    if (CanvasLayerInfo* layer = getCanvasLayerInfoByType(CanvasLayerTypeDefault)) {
        setCanvasDirty(*layer);
    }
}

void ColoringScene::setCanvasLineDirty() {
    if (CanvasLayerInfo* layer = getCanvasLayerInfoByType(CanvasLayerTypeLine)) {
        setCanvasDirty(*layer);
    }
}
