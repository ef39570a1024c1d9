/*
 * Answers which settings a layer may take, changes those settings, and redraws layer pixels for
 * flips and for copying the background in. The checks stand apart from most of the setters, which
 * test little more than the index, so a caller asks the check first. A setter writes the layer's
 * record, tells the compositor when the picture depends on it, and may add a replay command. The
 * pixel operations share strokeCanvas as scratch space: they draw, clear the scratch where it was
 * used, mark the changed layer for saving and drop the caches.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/core/coloring_texts.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/render/render_texture.h"

#include <algorithm>

namespace {

// Gives 0 for a null canvas or one without a render target, which the flips take as nothing to
// draw on.
GLuint frameBufferOf(TZCanvas* canvas) {
    return canvas && canvas->getRender() ? canvas->getRender()->getFBO() : 0;
}

void showNotForThisLayer() {
    TZUtils::showMessage(inInterfaceLanguage("Info|Current layer can't use this feature.",
                                             "提示|当前图层不能使用此功能。",
                                             "当レイヤーはこの機能を使用できません。"));
}

} // namespace

bool ColoringScene::canHideCanvasLayer(int index) const {
    return isCanvasLayerIndex(index) &&
           !(isPhotoPaint && layers[index].type == CanvasLayerTypeDefault);
}

// The default layer is refused for photo paint and for a mandala that is being painted; the
// line-art layer is refused everywhere.
bool ColoringScene::canLockOpacityCanvasLayer(int index) const {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    const CanvasLayerType type = layers[index].type;
    return type != CanvasLayerTypeLine &&
           !(type == CanvasLayerTypeDefault && ((isPainting && isMandala) || isPhotoPaint));
}

// A layer that is already clipped passes at once, before the limit is looked at, so it stays
// allowed even when the count is full.
bool ColoringScene::canClippingMaskCanvasLayer(int index, bool showMessage) {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    if (layers[index].clippingMask) {
        return true;
    }
    const auto photoDefault = [&](const CanvasLayerInfo& layer) {
        return isPhotoPaint && layer.type == CanvasLayerTypeDefault;
    };
    bool allowed = index > 0 && !photoDefault(layers[index]) &&
                   layers[index].type != CanvasLayerTypeLine &&
                   layers[index].type != CanvasLayerTypeDecorations;
    if (allowed) {
        // A decorations layer directly below is stepped over: for index 3 with decorations at 2,
        // layer 1 is judged. With decorations at 0 and index 1 there is nothing further down, so
        // the step is skipped and the test below refuses.
        int below = index - 1;
        if (layers[below].type == CanvasLayerTypeDecorations && index > 1) {
            --below;
        }
        // Clipped layers are counted over the whole list, not per group. If the constant were 16,
        // a 14th clipped layer would pass (13 < 14) and a 15th would not.
        const auto clipped = std::count_if(layers.begin(), layers.end(),
                                           [](const auto& layer) { return layer.clippingMask; });
        allowed = layers[below].type != CanvasLayerTypeDecorations &&
                  !photoDefault(layers[below]) && clipped < OPENGL_TEXTURE_UNITS_COUNT - 2;
    }
    if (!allowed && showMessage) {
        TZUtils::showMessage(inInterfaceLanguage("Info|Can't create clipping mask.",
                                                 "提示|不能创建剪贴蒙板。",
                                                 "クリッピングマスクを作成できません。"));
    }
    return allowed;
}

bool ColoringScene::canFlipCanvasLayer(int index) {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    const CanvasLayerType type = layers[index].type;
    if (type == CanvasLayerTypeCustom || (type == CanvasLayerTypeDefault && isPainting)) {
        return true;
    }
    showNotForThisLayer();
    return false;
}

// The menu is open to the same kinds of layer as the bucket source, so changing that rule changes
// this one too.
bool ColoringScene::canShowBlendModeSubMenu(int index) {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    if (canSetAsBucketSourceLayer(index)) {
        return true;
    }
    showNotForThisLayer();
    return false;
}

bool ColoringScene::canSetAsBucketSourceLayer(int index) const {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    const CanvasLayerType type = layers[index].type;
    return type == CanvasLayerTypeLine || type == CanvasLayerTypeCustom ||
           (type == CanvasLayerTypeDefault && isPainting);
}

// Answers false while a layer is being edited, even when its opacity is locked.
bool ColoringScene::checkCurrentCanvasLayerIsLockedOpacity() {
    return isCanvasLayerIndex(currentLayerIndex) && !isLayerEditing() &&
           layers[currentLayerIndex].lockedOpacity;
}

// setCanvasLayerAsBucketSource leaves at most one layer marked; if several were, the lowest would
// win. -1 when none is.
int ColoringScene::getBucketSourceCanvasLayerIndex() const {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].bucketSource) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Keeps the record and the node in step. It applies no rule about which layers may be hidden;
// toggleCanvasLayerVisible does that.
void ColoringScene::setCanvasLayerVisible(int index, bool visible) {
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    CanvasLayerInfo& layer = layers[index];
    layer.visible = visible;
    if (layer.canvas) {
        layer.canvas->setVisible(visible);
    }
    if (layer.type != CanvasLayerTypeDecorations) {
        setAllCanvasRenderDirty();
    }
}

bool ColoringScene::toggleCanvasLayerVisible(int index, bool record) {
    if (!canHideCanvasLayer(index)) {
        return false;
    }
    const CanvasLayerInfo& layer = layers[index];
    const bool paint = layer.type == CanvasLayerTypeDefault || layer.type == CanvasLayerTypeCustom;
    // Keeps at least one default or custom layer shown outside photo paint. The count includes
    // this layer: with two shown, one can be hidden, then the count is 1 and hiding the other is
    // refused.
    if (!isPhotoPaint && paint && layer.visible) {
        const auto shown = std::count_if(layers.begin(), layers.end(), [](const auto& other) {
            return other.visible &&
                   (other.type == CanvasLayerTypeDefault || other.type == CanvasLayerTypeCustom);
        });
        if (shown == 1) {
            return false;
        }
    }
    // Worked out before the call, because `layer` refers to the stored record and would already
    // hold the new state afterwards.
    const bool visible = !layer.visible;
    setCanvasLayerVisible(index, visible);
    if (record) {
        recordCanvasLayerCmd(ReplayCmdShowHideCanvasLayer, index, visible ? 1 : 0);
    }
    return true;
}

// Since equal states return early, the toggle can only lead to the requested state. False means
// nothing changed, either because it was so already or because hiding was refused.
bool ColoringScene::showHideCanvasLayer(int index, bool visible, bool record) {
    if (!isCanvasLayerIndex(index) || layers[index].visible == visible) {
        return false;
    }
    return toggleCanvasLayerVisible(index, record);
}

// Pixels stay as they are; the opacity sits in the record and on the canvas sprite. A layer
// without a TZCanvas keeps its old value.
bool ColoringScene::setCanvasLayerOpacity(int index, uint8_t opacity) {
    TZCanvas* canvas = canvasLayerCanvas(index);
    if (!canvas) {
        return false;
    }
    layers[index].opacity = opacity;
    if (eng::Sprite* sprite = canvas->getCanvasSprite()) {
        sprite->setOpacity(opacity);
    }
    // The caches hold the layer at its old opacity wherever it lies.
    setAllCanvasRenderCacheDirty(true);
    return true;
}

// Touches only the flag: no redraw is requested and no replay command is written.
void ColoringScene::lockUnlockCanvasLayer(int index, bool locked) {
    if (isCanvasLayerIndex(index)) {
        layers[index].locked = locked;
    }
}

void ColoringScene::lockUnlockCanvasLayerOpacity(int index, bool locked, bool record) {
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    layers[index].lockedOpacity = locked;
    if (record) {
        recordCanvasLayerCmd(ReplayCmdLockCanvasLayerOpacity, index, locked ? 1 : 0);
    }
}

void ColoringScene::setClippingMaskCanvasLayer(int index, bool clipped, bool record) {
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    layers[index].clippingMask = clipped;
    setAllCanvasRenderDirty();
    if (record) {
        recordCanvasLayerCmd(ReplayCmdClippingMaskCanvasLayer, index, clipped ? 1 : 0);
    }
}

// The mode is recorded as its enum number, so renumbering the enum would change what existing
// records mean.
void ColoringScene::setCanvasLayerBlendMode(int index, CanvasLayerBlendMode mode, bool record) {
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    layers[index].blend = mode;
    setAllCanvasRenderDirty();
    if (record) {
        recordCanvasLayerCmd(ReplayCmdCanvasLayerBlendMode, index, static_cast<int>(mode));
    }
}

// Goes through strokeCanvas because a texture can't be read while it is being drawn into. GL_ONE,
// GL_ZERO replaces whatever the scratch held, so it needs no clearing first. With `horizontal`
// columns swap and rows stay; without it only the rows turn over. The caller makes sure both
// canvases and visitTexture exist, and clears the scratch afterwards.
void ColoringScene::mirrorCanvasLayer(TZCanvas* canvas, bool horizontal) {
    // Unflipped, the visitor turns rows over; flipped in y it copies them as they are.
    visitTexture->reset(horizontal, horizontal, eng::kWhite3B, 255, {GL_ONE, GL_ZERO});
    strokeCanvas->beginRenderVisit();
    visitTexture->visit(canvas->getRender()->getTexture());
    strokeCanvas->endRenderVisit(false);
    copyFrameBuffer(frameBufferOf(strokeCanvas), frameBufferOf(canvas),
                    canvas->getRender()->getTexture()->getName());
}

bool ColoringScene::flipCanvasLayer(int index, bool horizontal) {
    TZCanvas* canvas = canvasLayerCanvas(index);
    if (!canvas || !strokeCanvas || !visitTexture || frameBufferOf(canvas) == 0) {
        return false;
    }
    finishRunningFillAnimation();
    // Must come before the mirroring, so that undo gets the unflipped pixels.
    canvas->pushUndo(nullptr, true);
    mirrorCanvasLayer(canvas, horizontal);
    strokeCanvas->clearByDraw(0, 0, 0, 0);
    setCanvasDirty(index);
    setAllCanvasRenderCacheDirty(true);
    recordCanvasLayerCmd(ReplayCmdFlipCanvasLayer, index, horizontal ? 1 : 0);
    return true;
}

void ColoringScene::flipAllCanvasLayer(bool horizontal) {
    if (!strokeCanvas || !visitTexture) {
        return;
    }
    finishRunningFillAnimation();
    // No undo step is made here. The history shared by the layers is emptied instead, as its older
    // steps hold pixels from before the flip.
    if (defaultCanvas) {
        defaultCanvas->clearUndo(true);
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        TZCanvas* canvas = canvasLayerCanvas(static_cast<int>(i));
        // A frame buffer of 0 also covers a null canvas, so mirrorCanvasLayer can use the pointer
        // unchecked.
        if (layers[i].type == CanvasLayerTypeDecorations || frameBufferOf(canvas) == 0) {
            continue;
        }
        mirrorCanvasLayer(canvas, horizontal);
        setCanvasDirty(static_cast<int>(i));
    }
    strokeCanvas->clearByDraw(0, 0, 0, 0);
    setAllCanvasRenderCacheDirty(true);
    // The tip appears only when a command could be recorded.
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdFlipAllCanvasLayers)) {
        record[1] = horizontal ? 1 : 0;
        showTipInfo(inInterfaceLanguage("Flip the Canvas", "翻转画布", "キャンバスを反転"), 1);
    }
}

bool ColoringScene::setCanvasLayerAsBucketSource(int index, bool source) {
    if (!isCanvasLayerIndex(index)) {
        return false;
    }
    // One pass sets the chosen layer and clears all others. With `source` false no layer stays
    // marked, whichever index was given.
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i].bucketSource = static_cast<int>(i) == index && source;
    }
    recordCanvasLayerCmd(ReplayCmdCanvasLayerBucketSource, index, source ? 1 : 0);
    return true;
}

// Draws the background over the layer's existing pixels as one undoable step. A missing or hidden
// background refuses before anything is changed.
bool ColoringScene::copyBgToLayer2(int index, bool whiteUnderlay) {
    TZCanvas* canvas = canvasLayerCanvas(index);
    if (!backgroundSprite || !backgroundSprite->isVisible() || !canvas) {
        return false;
    }
    finishRunningFillAnimation();
    canvas->pushUndo(nullptr, true);
    setCanvasDirty(index);
    // The sprite is drawn as it shows: the layer's projection puts the colouring layer's space
    // on the rows the layer sprite shows there.
    if (whiteUnderlay && isReplaying && strokeCanvas && visitTexture) {
        // The background is first laid on opaque white in the scratch, so its see-through parts
        // turn white instead of letting the layer show. Outside a replay the plain branch runs and
        // the flag is only recorded.
        strokeCanvas->clearByDraw(1, 1, 1, 1);
        strokeCanvas->beginRenderVisit();
        backgroundSprite->visit();
        strokeCanvas->endRenderVisit(false);
        // Flipped in y because the scratch already has its rows in the layer's order; unflipped,
        // the copy would land upside down.
        visitTexture->reset(false, true, eng::kWhite3B, 255, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
        canvas->beginRenderVisit();
        visitTexture->visit(strokeCanvas->getRender()->getTexture());
        canvas->endRenderVisit(false);
        strokeCanvas->clearByDraw(0, 0, 0, 0);
    } else {
        canvas->beginRenderVisit();
        backgroundSprite->visit();
        canvas->endRenderVisit(false);
    }
    setAllCanvasRenderCacheDirty(true);
    recordCanvasLayerCmd(ReplayCmdCopyBgToLayer, index, whiteUnderlay ? 1 : 0);
    return true;
}

// Puts the settings back without writing any replay command. The pixels and the bucket source mark
// are left alone.
void ColoringScene::resetCanvasLayerProperties(int index) {
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    setCanvasLayerVisible(index, true);
    setCanvasLayerOpacity(index, 255);
    lockUnlockCanvasLayer(index, false);
    lockUnlockCanvasLayerOpacity(index, false, false);
    setClippingMaskCanvasLayer(index, false, false);
    setCanvasLayerBlendMode(index, CanvasLayerBlendModeNormal, false);
}
