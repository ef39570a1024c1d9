/*
 * Moves the drawing history one step at a time and redraws and records what follows from it. Whole
 * steps go through stepCanvasLayers, which stops at the first canvas that accepts, so one call
 * moves the history by one entry at most. The curve methods work on the points of strokeCanvas
 * instead, and turn to doUndoCanvas when the last point of a shape goes. isReplaying guards the
 * recording, so that playing a drawing back doesn't add to its commands.
 */
#include "coloring/coloring_scene.h"

#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "paint/canvas/tz_canvas.h"

#include "app/base/app_globals.h"
#include "layers/coloring_canvas_drawing.h"

namespace {

// False sends the caller on to the next canvas.
bool step(TZCanvas* canvas, bool undo) {
    return undo ? canvas->undo(true, false, nullptr, nullptr, true, true) : canvas->redo();
}

// Data version 215 and below: taking back a curve's last point undoes the whole shape and
// leaves the curve modes.
constexpr int kLastOldCurveUndoVersion = 215;

} // namespace

bool ColoringScene::doUndoCanvas() {
    // Comes before the step, so that no fill is still running when the history moves.
    finishRunningFillAnimation();
    if (!stepCanvasLayers(true)) {
        showTipInfo(inInterfaceLanguage("Can't undo", "无法撤销", "取り消せません"), 1);
        return false;
    }
    setAllCanvasRenderCacheDirty(true);
    if (!isReplaying) {
        addRecordReplayCmdUndo();
        setPenHollowPreserveEdgeOff();
    }
    return true;
}

bool ColoringScene::doRedoCanvas() {
    finishRunningFillAnimation();
    if (!stepCanvasLayers(false)) {
        showTipInfo(inInterfaceLanguage("Can't redo", "无法恢复", "復元できません"), 1);
        return false;
    }
    setAllCanvasRenderCacheDirty(true);
    if (!isReplaying) {
        addRecordReplayCmdRedo();
    }
    return true;
}

bool ColoringScene::stepCanvasLayers(bool undo) {
    // When step returns true the history has already moved, so the return must follow at once;
    // asking another canvas could take a second entry.
    if (defaultCanvas && step(defaultCanvas, undo)) {
        setDefaultCanvasDirty();
        return true;
    }
    if (stepMyCanvasLayer(undo)) {
        return true;
    }
    if (lineArtLayerCanvas && step(lineArtLayerCanvas, undo)) {
        setCanvasLineDirty();
        return true;
    }
    return false;
}

bool ColoringScene::undoMyCanvasLayer() {
    return stepMyCanvasLayer(true);
}

bool ColoringScene::redoMyCanvasLayer() {
    return stepMyCanvasLayer(false);
}

bool ColoringScene::stepMyCanvasLayer(bool undo) {
    for (CanvasLayerInfo& layer : layers) {
        auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
        // The step stands last in the condition because it has an effect: a layer of another type,
        // or one whose cast gives null, is never asked.
        if (layer.type == CanvasLayerTypeCustom && canvas && step(canvas, undo)) {
            // The answer is that of setCanvasDirty, and stepCanvasLayers goes on to the line art
            // unless it is true.
            return setCanvasDirty(layer);
        }
    }
    return false;
}

bool ColoringScene::doUndoCanvasBezier() {
    if (!strokeCanvas || !strokeCanvas->isTouchDrawBezier() || !strokeCanvas->undoBezierPoint()) {
        return false;
    }
    // Tested after the point has gone: still begun means there is a shape left to draw.
    if (strokeCanvas->isTouchDrawBezierBegan()) {
        renderCanvasDrawingToCanvas(true);
        setCurrentCanvasDirty(true);
    } else {
        refreshCanvasBezierToolbar();
        // Version 215 takes this branch and 216 doesn't. It returns before the recording at the
        // end, so the only command added is the one doUndoCanvas records itself.
        if (dataVersion <= kLastOldCurveUndoVersion) {
            doUndoCanvas();
            if (targetCanvas) {
                targetCanvas->clearRedo();
            }
            exitCanvasBezierMode(true);
            exitCanvasPolygonMode(true);
            return true;
        }
        strokeCanvas->clearBezierRedo();
        // A replay undoes the shape's snapshot by the command 9 recorded here.
        if (!isReplaying) {
            doUndoCanvas();
        }
        if (targetCanvas) {
            targetCanvas->clearRedo();
        }
    }
    // Both cases above arrive here. When the last point went, command 9 from doUndoCanvas comes
    // before 57 and 36.
    if (!isReplaying) {
        addRecordReplayCmdCurrentStatus();
        newRecordReplayCmd(ReplayCmdUndoBezier);
    }
    return true;
}

bool ColoringScene::doRedoCanvasBezier() {
    if (!strokeCanvas || !strokeCanvas->isTouchDrawBezier() || !strokeCanvas->redoBezierPoint()) {
        return false;
    }
    // No test for a begun curve is needed as in the undo, since a point put back leaves at least
    // one to draw.
    renderCanvasDrawingToCanvas(true);
    setCurrentCanvasDirty(true);
    if (!isReplaying) {
        addRecordReplayCmdCurrentStatus();
        newRecordReplayCmd(ReplayCmdRedoBezier);
    }
    return true;
}
