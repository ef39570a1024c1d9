/*
 * Takes a stroke from touch-down to its place on targetCanvas. Touch-down may refuse it, then
 * records it, prepares pen and blending and takes the undo snapshot; moves are recorded; the lift
 * lays strokeCanvas onto the target or, when strokePaused is set, cancels the stroke. strokeRect,
 * strokeComposited and strokeOwnsUndoSnapshot are set at the start and read at the end, so the
 * handlers depend on that order. dataVersion selects how undo, redo and recording behave, and a
 * replay skips the refusals and the recording.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blur_tool.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/image/image.h"
#include "engine/input/touch.h"
#include "engine/render/render_texture.h"

#include <algorithm>
#include <cmath>

namespace {

// The source factor of one expects colours already multiplied by their alpha.
const eng::BlendFunc kNormalBlend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
// Adds no colour and scales what is there by one minus the stroke's alpha: an alpha of 0.25 leaves
// 75 percent, an alpha of 1 clears.
const eng::BlendFunc kEraseBlend{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA};
// Leaves the canvas's alpha as it was: stroke alpha 0.4 over canvas alpha 0.5 gives 0.4 * 0.5 +
// 0.5 * 0.6 = 0.5. Where the canvas is empty, nothing appears.
const eng::BlendFunc kKeepAlphaBlend{GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

const eng::Color3B kPhotoGroundGrey{127, 127, 127};

const char* layerBucketTip(int row) {
    switch (row) {
    case 1:
        return s_isChina ? "当前图层是来源图层"
               : s_isJap ? "作業レイヤーが指定したレイヤー"
                         : "Current layer is source layer";
    case 2:
        return s_isChina ? "未指定来源图层"
               : s_isJap ? "領域検出元が指定されていません"
                         : "No source layer specified";
    default:
        return s_isChina ? "当前图层在来源图层上方"
               : s_isJap ? "作業レイヤーが検出元の上にある"
                         : "Current layer is above the source layer";
    }
}

bool strokeTool(int tool) {
    return tool == 1 || tool == 3 || tool == 4;
}

} // namespace

bool ColoringScene::isCanvasBezierMode() const {
    return strokeCanvas && strokeCanvas->isTouchDrawBezier();
}

PenEx* ColoringScene::strokePenEx() const {
    return strokeCanvas ? dynamic_cast<PenEx*>(strokeCanvas->getPen()) : nullptr;
}

// Gives -1 both without a pen and for a pen that is not a PenEx.
int ColoringScene::strokePenId() const {
    const PenEx* pen = strokePenEx();
    return pen ? pen->getBrushId() : -1;
}

// Rounds outwards to whole pixels, adds the margin on large canvases only, and clips to the
// canvas. With no margin, x from 10.6 to 20.2 becomes 10 to 21, a width of 11. A rectangle wholly
// off the canvas comes back empty.
eng::Rect ColoringScene::strokeDirtyRect(const eng::Rect& drawn) const {
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    const int margin =
        width > kDirtyRectMarginSide || height > kDirtyRectMarginSide ? kDirtyRectMargin : 0;
    const int x0 = std::max(0, static_cast<int>(std::trunc(drawn.origin.x)) - margin);
    const int y0 = std::max(0, static_cast<int>(std::trunc(drawn.origin.y)) - margin);
    const int x1 = std::min(width, margin + static_cast<int>(std::ceil(drawn.getMaxX())));
    const int y1 = std::min(height, margin + static_cast<int>(std::ceil(drawn.getMaxY())));
    if (x1 <= x0 || y1 <= y0) {
        return eng::Rect();
    }
    return eng::Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                     static_cast<float>(y1 - y0));
}

bool ColoringScene::onCanvasDrawingTouchDrawAble(eng::Node*, eng::Touch* touch, int) {
    if (!strokeCanvas || !targetCanvas || !touch) {
        return false;
    }
    if (!isReplaying) {
        // Refusal comes before recording, so a refused stroke leaves nothing in the replay data.
        if (refuseStrokeStart()) {
            return false;
        }
        recordStrokeStart(touch);
        // The interface is drawn from a cached picture during the stroke; the picture is made
        // before the cache is switched on, and the lift switches it off.
        if (uiRenderLayer) {
            uiRenderLayer->renderUIToCache();
            uiRenderLayer->setDrawCache(true);
        }
    }
    // The frame update stands still while a stroke is drawn, so a reveal left running would
    // land its fill over the stroke afterwards.
    finishRunningFillAnimation();
    seedRandomForStroke(touch);
    colourStrokePen();
    closeMaskReady = false;
    strokeStartPoint = strokeCanvas->convertTouchToNodeSpace(touch);
    strokeMoved = false;
    strokeCanvas->resumeTouchDraw();
    strokeCanvas->setVisible(false);
    strokePaused = false;
    setStrokeBlendFunctions();
    // A curve spans several touches and shares the snapshot of its first one. A new snapshot at a
    // later touch could take in the unfinished curve.
    if (!strokeCanvas->isTouchDrawBezierBegan()) {
        takeStrokeSnapshot();
    }
    // Must follow takeStrokeSnapshot, which reuses the CPU copy only while this flag is false.
    if (targetCanvas == defaultCanvas) {
        defaultCanvasImageStale = true;
    }
    // Tells a later cancel whether the target may already show the stroke and needs restoring.
    strokeComposited = isCanvasBezierMode();
    if (TZPen* pen = strokeCanvas->getPen()) {
        // The pen's drawn area starts afresh, so finishStroke gets the area of this touch alone.
        pen->clearDrawedRect();
    }
    strokeRect = eng::Rect();
    return true;
}

bool ColoringScene::refuseStrokeStart() {
    if (!strokeTool(toolMode) || checkCurrentCanvasLayerIsLockedOrInvisible()) {
        return true;
    }
    // The source layer matters to the layer bucket pen only; other pens may start here.
    if (strokePenId() != kLayerBucketPenId) {
        return false;
    }
    const int source = getBucketSourceCanvasLayerIndex();
    if (source == currentLayerIndex) {
        showTipInfo(layerBucketTip(1), 1);
        return true;
    }
    // A missing source is tested first, since -1 is also below every layer index and would bring
    // up the wrong tip. A source below the current layer only warns: with source 1 and current
    // layer 3 the tip shows and the stroke goes ahead.
    if (bucketSampleMode == kBucketSampleSource) {
        if (source == -1) {
            showTipInfo(layerBucketTip(2), 1);
            return true;
        }
        if (source < currentLayerIndex) {
            showTipInfo(layerBucketTip(3), 1);
        }
    }
    return false;
}

void ColoringScene::recordStrokeStart(eng::Touch* touch) {
    const int id = touch->getID();
    // Each touch of a curve stores the current status first, while the start command is written
    // just for the touch that begins the curve.
    if (dataVersion > 215 && isCanvasBezierMode()) {
        addRecordReplayCmdCurrentStatus();
        if (!strokeCanvas->isTouchDrawBezierBegan()) {
            newRecordReplayCmd(ReplayCmdCurveStart);
        }
        addRecordReplayCmdTouch(ReplayCmdCurveTouchBegan, touch, id);
        return;
    }
    addRecordReplayCmdTouchAble(touch, id, ReplayCmdTouchBeganNew);
}

void ColoringScene::colourStrokePen() {
    TZPen* pen = strokeCanvas->getPen();
    if (!pen) {
        return;
    }
    PenEx* penEx = strokePenEx();
    if (toolMode == 1) {
        pen->setPenColor(selectedColor);
        if (auto* blur = dynamic_cast<PenExBlurTool*>(penEx)) {
            eng::Image* image = blur->getBlurImage();
            // The pen's image is refilled for each stroke and reused only if both sides match the
            // canvas; otherwise a new one replaces it.
            if (image && image->getWidth() == targetCanvas->getCanvasWidth() &&
                image->getHeight() == targetCanvas->getCanvasHeight()) {
                targetCanvas->readCanvasImage(image, false, false);
            } else if (eng::Image* fresh = targetCanvas->getCanvasImageNew(false, true)) {
                blur->setBlurImage(fresh);
                fresh->release();
            }
        }
    } else if (toolMode == 4) {
        if (penEx) {
            penEx->setPenColor(selectedColor);
        }
    } else if (toolMode == 3 && isPhotoPaint && targetCanvas == defaultCanvas) {
        pen->setPenColor(kPhotoGroundGrey);
    }
}

void ColoringScene::setStrokeBlendFunctions() {
    eng::Sprite* sprite = strokeCanvas->getCanvasSprite();
    if (!sprite) {
        return;
    }
    const CanvasLayerInfo* target = nullptr;
    for (const CanvasLayerInfo& layer : layers) {
        if (layer.canvas == static_cast<eng::Node*>(targetCanvas)) {
            target = &layer;
        }
    }
    const bool erase = toolMode == 3;
    const bool mandalaDefault = isPainting && isMandala && targetCanvas == defaultCanvas;
    eng::Sprite* mandalaSprite =
        isPainting && isMandala && mandalaRender ? mandalaRender->getSprite() : nullptr;
    // Locked opacity is settled before the other cases: paint then shows only where the layer
    // already has some, and the mandala sprite's blending is not touched.
    if (lineColorDrawingMode || (target && target->lockedOpacity)) {
        sprite->setBlendFunc(erase ? kEraseBlend : kKeepAlphaBlend);
        return;
    }
    eng::BlendFunc strokeBlend = kNormalBlend;
    eng::BlendFunc mandalaBlend = kNormalBlend;
    // On the default canvas of a photo or mandala the stroke itself keeps normal blending, and
    // erasing is given to the mandala sprite if there is one. On other canvases the stroke erases.
    if (erase && targetCanvas == defaultCanvas && (isPhotoPaint || mandalaDefault)) {
        mandalaBlend = kEraseBlend;
    } else if (erase) {
        strokeBlend = kEraseBlend;
    }
    sprite->setBlendFunc(strokeBlend);
    if (mandalaSprite) {
        mandalaSprite->setBlendFunc(mandalaBlend);
    }
}

void ColoringScene::takeStrokeSnapshot() {
    strokeOwnsUndoSnapshot = false;
    // Here the snapshot is only the picture before the stroke; the undo entry is pushed at the
    // lift, when the changed area is known. So the stroke owns no entry yet.
    if (useFBO) {
        takeUndoSnapshot();
        if (dataVersion <= 229) {
            targetCanvas->clearRedo();
        }
        return;
    }
    // The CPU copy spares a read of the canvas but is used only if it exists, is up to date and
    // has the canvas's size.
    const bool freshCopy = targetCanvas == defaultCanvas && defaultCanvasImage &&
                           !defaultCanvasImageStale &&
                           defaultCanvasImage->getWidth() == targetCanvas->getCanvasWidth() &&
                           defaultCanvasImage->getHeight() == targetCanvas->getCanvasHeight();
    // The CPU copy holds the picture's rows top first, the history the canvas's rows.
    strokeOwnsUndoSnapshot = targetCanvas->pushUndo(
        freshCopy ? defaultCanvasImage->getData() : nullptr, dataVersion <= 229, true);
}

void ColoringScene::onCanvasDrawingTouchDrawing(eng::Node*, eng::Touch* touch, int) {
    if (!touch) {
        return;
    }
    if (!isReplaying) {
        addRecordReplayCmdTouchMoving(touch, touch->getID());
    }
    strokeMoved = true;
    // The distance is measured straight from the start point, not along the path, so small
    // movements leave zooming available.
    if (coloringLayer && coloringLayer->zoomAble &&
        touch->getLocation().distance(touch->getStartLocation()) > kStrokeZoomOffDistance) {
        coloringLayer->zoomAble = false;
    }
}

void ColoringScene::onCanvasDrawingTouchDrawEnd(eng::Node*, eng::Touch* touch, int) {
    if (!touch) {
        return;
    }
    if (!isReplaying) {
        // The condition is the one in recordStrokeStart, so a curve's began command is matched by
        // a curve's ended command.
        addRecordReplayCmdTouchEnded(touch, touch->getID(),
                                     dataVersion > 215 && isCanvasBezierMode()
                                         ? ReplayCmdCurveTouchEnded
                                         : ReplayCmdTouchEndedNew);
        if (uiRenderLayer) {
            uiRenderLayer->setDrawCache(false);
        }
    }
    // Restored before the early return below, so zooming cannot stay off when no stroke is
    // finished.
    if (coloringLayer) {
        coloringLayer->zoomAble = true;
    }
    if (!strokeTool(toolMode) || !strokeCanvas || !targetCanvas) {
        return;
    }
    finishStroke(touch);
}

void ColoringScene::finishStroke(eng::Touch* touch) {
    if (TZPen* pen = strokeCanvas->getPen()) {
        pen->getDrawedRect(&strokeRect);
    }
    const eng::Rect rect = strokeDirtyRect(strokeRect);
    if (strokePaused) {
        // The older undo path pushes an entry first, so that cancelCanvasDrawingThisTouch has one
        // to take back.
        if (dataVersion <= 215 && useFBO) {
            strokeOwnsUndoSnapshot = pushUndoFromFBOorPBO(rect);
        }
        cancelCanvasDrawingThisTouch(rect);
        // Drops the cancelled touch from the recording, from the last stored status onwards.
        if (!isReplaying && dataVersion > 215 && recordReplayData) {
            recordReplayData->deleteLastCmdAndLater(ReplayCmdCurrentStatusNew);
        }
    } else {
        // A bucket fill can reach far beyond the finger's path, so the undo area comes from the
        // fill instead of the stroke.
        const eng::Rect undoRect =
            strokePenId() == kLayerBucketPenId ? doStrokeLayerBucket(touch, rect) : rect;
        // The undo entry is pushed before the stroke is laid onto the canvas. Without the FBO the
        // entry dates from touch-down, and newer versions drop the redo steps only now, once the
        // stroke is certain.
        if (useFBO) {
            pushUndoFromFBOorPBO(undoRect);
        } else if (dataVersion > 229) {
            targetCanvas->clearRedo();
        }
        strokeMoved = true;
        renderCanvasDrawingToCanvas(true);
        setCurrentCanvasDirty(false);
        ++paintTimes;
    }
    // Done after a cancel as well, so leftovers of this stroke cannot show up in the next.
    strokeCanvas->setVisible(false);
    strokeCanvas->clear(0, 0, 0, 0);
    endColoring(convertToNodeSpace(touch->getLocation()), false);
    if (closeDrawingMode && !lineColorDrawingMode && closeMaskSprite) {
        closeMaskSprite->setBlendFunc(kNormalBlend);
    }
    if (isCanvasBezierMode()) {
        refreshCanvasBezierToolbar();
    }
}

eng::Rect ColoringScene::doStrokeLayerBucket(eng::Touch* touch, const eng::Rect& rect) {
    const eng::Rect whole(0, 0, canvasSize.width, canvasSize.height);
    // A replay does not run the fill here, so its extent is unknown and the whole canvas is taken.
    if (isReplaying) {
        return whole;
    }
    // Stands for a fill that changed nothing, keeping the undo area small but not empty.
    const eng::Rect corner(0, 0, 2, 2);
    const eng::Point p = coloringLayer->convertToNodeSpace(touch->getLocation());
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    // The lower bounds are tested on the floats, because the cast turns -0.5 into 0 and would let
    // it pass.
    if (p.x < 0 || p.y < 0 || x >= static_cast<int>(canvasSize.width) ||
        y >= static_cast<int>(canvasSize.height)) {
        return corner;
    }
    TZUtils::showWaitting("",
                          s_isChina ? "处理中..."
                          : s_isJap ? "処理中..."
                                    : "Processing...",
                          0.5f);
    eng::Rect changed = rect;
    // The fill counts rows from the top, the touch from the bottom: on a canvas 100 high, y 0
    // becomes row 99. The changed area is turned back below.
    doLayerBucketFill(x, static_cast<int>(canvasSize.height) - 1 - y, &changed);
    TZUtils::hideWaitting();
    if (changed.size.width <= 0 || changed.size.height <= 0) {
        return corner;
    }
    TZUtils::rectInvertY(changed, canvasSize.height);
    return changed;
}

void ColoringScene::cancelCanvasDrawingThisTouch(const eng::Rect& rect) {
    if (isCanvasBezierMode() && strokeCanvas->isTouchDrawBezierBegan()) {
        // The point is taken back for every version, as that call comes first in the test. If it
        // fails, or for versions up to 215, redrawing the curve ends the cancel.
        if (!strokeCanvas->undoBezierPoint() || dataVersion <= 215) {
            renderCanvasDrawingToCanvas(true);
            return;
        }
        // Keeps the cancelled point from being brought back by a redo. If earlier points remain
        // the curve is redrawn and lives on; otherwise the whole stroke is cancelled below.
        strokeCanvas->clearBezierRedo();
        if (strokeCanvas->isTouchDrawBezierBegan()) {
            renderCanvasDrawingToCanvas(true);
            return;
        }
    }
    // Only the stroke's own entry is taken back: an older entry of the canvas stays.
    if (dataVersion <= 215) {
        if (strokeOwnsUndoSnapshot) {
            targetCanvas->undo(true, true, nullptr, nullptr, strokeComposited, true);
            strokeOwnsUndoSnapshot = false;
        }
        if (useFBO && strokeComposited) {
            restoreCanvasToBeforeFromFbo(true, rect);
        }
        return;
    }
    // No undo entry was pushed for this stroke on this path, so restoring the picture is enough,
    // and only if the stroke had reached the canvas.
    if (useFBO) {
        if (strokeComposited) {
            restoreCanvasToBeforeFromFbo(true, rect);
        }
        return;
    }
    if (strokeOwnsUndoSnapshot) {
        targetCanvas->undo(true, true, nullptr, nullptr, strokeComposited, false);
        strokeOwnsUndoSnapshot = false;
    }
    // Reached without the FBO for versions 216 to 229; newer ones keep their redo steps after a
    // cancelled stroke.
    if (dataVersion <= 229) {
        targetCanvas->clearRedo();
    }
}
