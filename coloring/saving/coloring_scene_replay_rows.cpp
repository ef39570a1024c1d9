/*
 * Plays recorded drawing commands back into the scene, one record at a time. playReplayRecord
 * looks the command number up in a table of member functions, and the chosen row decodes the
 * record's bytes, checks them and drives the canvases, layers, stickers or filters. A row answers
 * Played when the record is done with, even if it was skipped, and Wait when it cannot run yet.
 * Records must be played in their recorded order, because rows share state: a touch begin makes
 * the touch that its moves and end reuse, and the layer and sticker numbers refer to the lists as
 * earlier records left them.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/coloring_filter.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Both transform modes are compared with byte 31 of a transform result and decide which kind of
// follower records may be taken after it.
constexpr int kTransformModeWarp = 2;
constexpr int kTransformModePerspective = 1;
// Counted on top of historyColorCount: a fill type must be greater than the sum before byte 10 is
// read as a pattern amount.
constexpr int kFillTypePatternAbove = 5;

// The format must hold exactly one int conversion. With "%03d.png" the number 7 gives "007.png"
// and 1234 gives "1234.png", since the width is only a minimum. snprintf cuts a longer result to
// 95 characters plus the terminator instead of overrunning the buffer.
std::string numberedFile(const char* format, int number) {
    char file[96];
    std::snprintf(file, sizeof file, format, number);
    return file;
}

// The three begin commands are played alike. Together with isTouchEnd this sorts the touch
// commands: whatever is neither a begin nor an end is handled as a move by playReplayTouch.
bool isTouchBegin(int command) {
    return command == ReplayCmdTouchBeganNew || command == ReplayCmdCurveTouchBegan ||
           command == ReplayCmdTouchBegan;
}

bool isTouchEnd(int command) {
    return command == ReplayCmdTouchEndedNew || command == ReplayCmdCurveTouchEnded ||
           command == ReplayCmdTouchEnded;
}

bool fileExists(const std::string& file) {
    return eng::FileUtils::getInstance()->isFileExist(file);
}

} // namespace

// The table is a function-local static, so it is built on the first call and then shared by all
// scenes; it holds member pointers and no scene state. The order of the set calls matters only if
// a command is listed twice, when the later row wins.
const ColoringScene::ReplayRow* ColoringScene::replayRows() {
    using S = ColoringScene;
    static const std::array<ReplayRow, kReplayCmdCount> rows = [] {
        std::array<ReplayRow, kReplayCmdCount> table{};
        // Filling comes first so that a command without a row of its own still has a callable
        // entry. A null member pointer called in playReplayRecord would be undefined behaviour.
        table.fill(&S::playReplayNothing);
        auto set = [&table](std::initializer_list<int> commands, ReplayRow row) {
            for (int command : commands) {
                // The index is not checked here, so a command listed below must be smaller than
                // kReplayCmdCount.
                table[static_cast<size_t>(command)] = row;
            }
        };
        set({ReplayCmdCurrentStatus, ReplayCmdCurrentStatusNew}, &S::playReplayToolState);
        set({ReplayCmdTouchBegan, ReplayCmdTouchMoved, ReplayCmdTouchEnded, ReplayCmdTouchBeganNew,
             ReplayCmdTouchMovedNew, ReplayCmdTouchEndedNew, ReplayCmdCurveTouchBegan,
             ReplayCmdCurveTouchEnded},
            &S::playReplayTouch);
        set({ReplayCmdClearUndo}, &S::playReplayClearUndo);
        set({ReplayCmdPauseDrawing, ReplayCmdResumeDrawing}, &S::playReplayPauseResume);
        set({ReplayCmdUndo, ReplayCmdRedo}, &S::playReplayUndoRedo);
        set({ReplayCmdClearDefaultCanvas}, &S::playReplayClearDefaultLayer);
        set({ReplayCmdPushUndo}, &S::playReplayPushUndo);
        set({ReplayCmdFillCanvas}, &S::playReplayFill);
        set({ReplayCmdStickerAdd, ReplayCmdStickerChange, ReplayCmdStickerRemove},
            &S::playReplaySticker);
        set({ReplayCmdBgVisible, ReplayCmdBgGradient, ReplayCmdBgPhoto, ReplayCmdBgNone,
             ReplayCmdBgBuiltIn, ReplayCmdBgTransform},
            &S::playReplayBackground);
        set({ReplayCmdAddCanvasLayer, ReplayCmdDeleteCanvasLayer, ReplayCmdMoveCanvasLayer,
             ReplayCmdShowHideCanvasLayer, ReplayCmdCanvasLayerOpacity,
             ReplayCmdMergeCanvasLayerOld, ReplayCmdAddCanvasLayerCopy,
             ReplayCmdMergeCanvasLayerOld2, ReplayCmdClearCanvasLayer, ReplayCmdMergeCanvasLayer,
             ReplayCmdLockCanvasLayerOpacity, ReplayCmdClippingMaskCanvasLayer,
             ReplayCmdFlipCanvasLayer, ReplayCmdMoveCanvasLayerTo, ReplayCmdCanvasLayerBlendMode,
             ReplayCmdCopyBgToLayer, ReplayCmdFlipAllCanvasLayers,
             ReplayCmdCanvasLayerBucketSource},
            &S::playReplayLayerOperation);
        set({ReplayCmdAutoFillStart, ReplayCmdAutoFillStop}, &S::playReplayAutoFill);
        set({ReplayCmdInitCollPaintCanvas}, &S::playReplayCollaborativeBase);
        set({ReplayCmdEnterStraightLine, ReplayCmdExitStraightLine, ReplayCmdEnterBezier,
             ReplayCmdExitBezier, ReplayCmdEnterPolygon, ReplayCmdExitPolygon, ReplayCmdEnterRect,
             ReplayCmdExitRect, ReplayCmdEnterCircle, ReplayCmdExitCircle,
             ReplayCmdShowControlPoints, ReplayCmdHideControlPoints,
             ReplayCmdDrawingRectCircleSolid},
            &S::playReplayDrawingMode);
        set({ReplayCmdUndoBezier, ReplayCmdRedoBezier}, &S::playReplayBezierPoint);
        set({ReplayCmdBeginSelectArea, ReplayCmdUndoSelectArea, ReplayCmdEndSelectArea,
             ReplayCmdBeginTransform, ReplayCmdTransformResult, ReplayCmdTransformResultNew},
            &S::playReplayLayerEdit);
        set({ReplayCmdSessionStart}, &S::playReplaySessionStart);
        set({ReplayCmdFilterCanvasLayer, ReplayCmdFilterCanvasLayerNew}, &S::playReplayFilter);
        set({ReplayCmdLayerBucketFill}, &S::playReplayBucketFill);
        set({ReplayCmdSceneReady}, &S::playReplaySceneReady);
        set({ReplayCmdPreserveEdgeOn}, &S::playReplayHollowEdge);
        set({ReplayCmdCopyCanvasLayerToLayer}, &S::playReplayCopyLayer);
        set({ReplayCmdSalixLeafSolid}, &S::playReplaySalixSolid);
        return table;
    }();
    // The pointer stays valid for the rest of the run because the array is static. It carries no
    // length, so the caller has to check the range before indexing.
    return rows.data();
}

// A number outside the table is answered with Played and not with Wait, so an unknown record is
// passed over and cannot hold up those after it.
ColoringScene::ReplayStep ColoringScene::playReplayRecord(ReplayOne* node, bool firstOfFrame) {
    const int command = ReplayData::parseCommandNo(node);
    if (command < 0 || command >= kReplayCmdCount) {
        return ReplayStep::Played;
    }
    return (this->*replayRows()[command])(node, firstOfFrame);
}

bool ColoringScene::checkReplayLayerIndex(int command, int index) const {
    // The size is cast to int so that the comparison is signed; with 3 layers the indexes 0 to 2
    // pass, and an empty list lets nothing through.
    if (index >= 0 && index < static_cast<int>(layers.size())) {
        return true;
    }
    eng::log("replay: command %d names layer %d of %d, skipped", command, index,
             static_cast<int>(layers.size()));
    return false;
}

// The position is judged against the list as it stands at the time of the call, so a row that adds
// a sticker has to add it before asking.
bool ColoringScene::checkReplayStickerPosition(int command, int position) const {
    if (position >= 0 && position < static_cast<int>(stickers.size())) {
        return true;
    }
    eng::log("replay: command %d names sticker %d of %d, skipped", command, position,
             static_cast<int>(stickers.size()));
    return false;
}

bool ColoringScene::checkReplayImageExists(int command, const std::string& file) const {
    if (fileExists(file)) {
        return true;
    }
    eng::log("replay: command %d names %s, which does not exist, skipped", command, file.c_str());
    return false;
}

ColoringScene::ReplayStep ColoringScene::playReplayNothing(ReplayOne*, bool) {
    return ReplayStep::Played;
}

// The tool state.

ColoringScene::ReplayStep ColoringScene::playReplayToolState(ReplayOne* node, bool) {
    // The order of the steps counts. The tool is entered before the pen switches are applied,
    // because these act on the pen the stroke canvas holds at that moment. The layer comes last.
    const unsigned char* record = node->cmd;
    const int command = record[0];
    applyReplayColoursAndFill(record);
    applyReplayTool(record, command);
    // Only the newer command is read beyond byte 24; the older one leaves the pen switches as they
    // are.
    if (command == ReplayCmdCurrentStatusNew) {
        applyReplayPenSwitches(record);
    }
    // While a layer is being edited the current layer is left alone. The index is then not checked
    // either, so no log line appears for it.
    if (!isLayerEditing() && checkReplayLayerIndex(command, record[2])) {
        selectCanvasLayerOnReplaying(record[2]);
    }
    return ReplayStep::Played;
}

// Reads the fields that are applied whichever tool the record names. Some bytes are shared: 9 and
// 10 are read again by applyReplayTool when the mode is 2, so their meaning depends on the mode
// and on isMandala.
void ColoringScene::applyReplayColoursAndFill(const unsigned char* record) {
    selectedColor = eng::Color3B{record[3], record[4], record[5]};
    secondColor = eng::Color3B{record[6], record[7], record[8]};
    // Byte 10 serves two purposes. Below 100 it is the number itself, while from 100 up it falls
    // back to 1, because values over 100 may carry a pattern amount: 130 gives number 1 here and
    // 0.3 in applyReplayTool.
    starLightNo = record[10] < 100 ? record[10] : 1;
    fillOpacity = record[11];
    if (record[21] != 0) {
        enterCloseDrawingMode();
    } else {
        exitCloseDrawingMode();
    }
    // The record's layer becomes current afterwards, whichever layer leaving chose.
    if (record[22] != 0) {
        enterLineColorDrawingMode();
    } else {
        exitLineColorDrawingMode(true);
    }
    // Outside a mandala picture byte 9 is not a count, so mandalaCount keeps its value.
    if (isMandala) {
        mandalaCount = record[9];
    }
}

// Enters the tool named by byte 1. A pen or texture that cannot be used is logged and the present
// one kept, so the strokes that follow are still drawn with something.
void ColoringScene::applyReplayTool(const unsigned char* record, int command) {
    const int mode = record[1];
    const float size = getBytesFloatValue(record + 16);
    const int opacity = record[20];
    // The four size bytes can decode to NaN or infinity, which must not reach the pen. A negative
    // size is refused too, while zero passes.
    const bool sizeValid = std::isfinite(size) && size >= 0;
    if (!sizeValid) {
        eng::log("replay: command %d holds pen size %f, size kept", command, size);
    }
    // Size and opacity are set by one call, so a record with a bad size changes neither of them.
    const auto applySize = [&](float factor) {
        if (sizeValid) {
            setPenNewPenSizeAndOpacity(size * factor, static_cast<uint8_t>(opacity), false, true);
        }
    };
    const auto enterPen = [&](int pen) {
        // A pen without a preset only skips the switch of pen; in modes 1 and 3 the recorded size
        // is still applied, then to the pen that was kept.
        if (PenEx::hasPreset(pen)) {
            enterPenMode(pen);
        } else {
            eng::log("replay: command %d names pen %d, which has no preset, pen kept", command,
                     pen);
        }
    };
    switch (mode) {
    case 1:
        enterPen(record[12]);
        applySize(1);
        break;
    case 2: {
        const int type = record[9];
        // Both tests are strict. If historyColorCount were 10, types from 16 up could carry a
        // pattern; byte 10 at 150 then gives (150 - 100) / 100 = 0.5, while 100 or less gives 0.
        const bool pattern = type > historyColorCount + kFillTypePatternAbove && record[10] > 100;
        enterFillMode(type, pattern ? (record[10] - 100) / 100.0f : 0, false);
        break;
    }
    case 3:
        // The eraser works with the pen named in the record, so the pen is entered first. The size
        // follows both mode changes, so that neither of them can replace it.
        enterPen(record[12]);
        enterEraseMode();
        applySize(1);
        break;
    case 4: {
        const int texture = record[23];
        // A texture brush is either one image or a folder of numbered images. Number 7 is accepted
        // if 007.png or 007/001.png exists, and only when both are absent is the brush kept.
        const std::string single = numberedFile("imgs/coloring/texture/big/%03d.png", texture);
        const std::string first = numberedFile("imgs/coloring/texture/big/%03d/001.png", texture);
        if (!fileExists(single) && !fileExists(first)) {
            eng::log("replay: command %d names texture brush %d, whose image does not exist, "
                     "brush kept",
                     command, texture);
            break;
        }
        enterTextureMode(texture);
        // Has to be asked after enterTextureMode, which decides the pen. A PenEx gets the recorded
        // size as it is, other pens get it times replayScale: size 10 at scale 2 becomes 20.
        const bool preset = strokeCanvas && dynamic_cast<PenEx*>(strokeCanvas->getPen());
        applySize(preset ? 1 : replayScale);
        break;
    }
    case 5:
        enterTopperMode(record[24]);
        break;
    default:
        eng::log("replay: command %d holds tool mode %d outside 1..5, no tool changed", command,
                 mode);
        break;
    }
}

// Unpacks bytes 25 to 27, which pack several switches each. It expects the tool to be in place
// already, since the pen and the bezier state are read from the stroke canvas as they are now.
void ColoringScene::applyReplayPenSwitches(const unsigned char* record) {
    gradientCenterAtTouch = (record[25] & 1) != 0;
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (pen) {
        // Bit 0 of this byte is the gradient switch and the upper seven bits are hundredths: 81
        // switches the gradient on and gives 81 >> 1 = 40, a minimum scale of 0.40.
        pen->setSimulatePencilMinScale(static_cast<float>(record[25] >> 1) / 100.0f);
        pen->setDoSimulatePencilSize((record[26] & 1) != 0);
        pen->setDoSimulatePencilOpacity((record[26] & 2) != 0);
    }
    // replayHollowEdgeReset is raised by playReplayHollowEdge and waits here for the first newer
    // tool state in mode 1 with the hollow pen. It is handed on once and then lowered, so later
    // states do not repeat the reset.
    if (record[1] == 1 && penId == kHollowPenId) {
        if (auto* hollow = dynamic_cast<PenExHollow*>(pen)) {
            hollow->setPreserveEdgeEnabled((record[26] & 4) != 0, replayHollowEdgeReset);
        }
        replayHollowEdgeReset = false;
    }
    if (!strokeCanvas) {
        return;
    }
    // Bits 3 to 5 of byte 26 hold a value from 0 to 7. For example 43 is 32 + 8 + 2 + 1: size and
    // opacity simulation on, hollow edge off, correction 5.
    strokeCanvas->setShakeCorrection((record[26] >> 3) & 7);
    if (strokeCanvas->isTouchDrawBezier()) {
        // The low four bits are stored one higher than the value, so that 0 can stand for -1; the
        // range is -1 to 14. Bits 4 and 5 are two separate offset switches.
        strokeCanvas->setTouchDrawBezierCurvature((record[27] & 15) - 1);
        setCanvasDrawingTouchDrawBezierOffset((record[27] & 16) != 0, (record[27] & 32) != 0);
    }
}

// Touches.

ColoringScene::ReplayStep ColoringScene::playReplayTouch(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    const int command = record[0];
    if (!strokeCanvas || !coloringLayer) {
        return ReplayStep::Played;
    }
    // A begin is put off while globalMovingTouchId names a touch. Moves and ends do not wait,
    // because they carry on a stroke that has already begun.
    if (isTouchBegin(command) && TZBase::globalMovingTouchId != -1) {
        return ReplayStep::Wait;
    }
    const eng::Point canvasPoint =
        replayCanvasPoint(getBytesInt16Value(record + 2), getBytesInt16Value(record + 4));
    eng::Point screenPoint = coloringLayer->convertToWorldSpace(canvasPoint);
    // World coordinates grow upwards and the touch expects its screen point growing downwards, so
    // y is mirrored: with a window 600 high, 100 becomes 500.
    screenPoint.y = winSize.height - screenPoint.y;
    moveReplayingHandTo(canvasPoint);
    if (isTouchBegin(command)) {
        beginReplayTouch(canvasPoint, screenPoint);
        return ReplayStep::Played;
    }
    if (!replayTouch) {
        eng::log("replay: command %d without a touch begin before it, skipped", command);
        return ReplayStep::Played;
    }
    if (isTouchEnd(command)) {
        // A move held back by the branch further down is delivered now, before the end, so that
        // the canvas sees the last position the finger passed. The screen point is worked out
        // afresh from the canvas point, since the layer may have moved or been scaled in the
        // meantime.
        if (replayHeldMove) {
            replayHeldMove = false;
            eng::Point heldScreen = coloringLayer->convertToWorldSpace(replayHeldMovePoint);
            heldScreen.y = winSize.height - heldScreen.y;
            updateReplayTouch(replayHeldMovePoint, heldScreen);
            strokeCanvas->ccTouchMoved(replayTouch.get(), nullptr);
        }
        updateReplayTouch(canvasPoint, screenPoint);
        strokeCanvas->ccTouchEnded(replayTouch.get(), nullptr);
        // Undoes the shorter interval that beginReplayTouch set for the length of the stroke.
        replayInterval = replaySpeed;
        return ReplayStep::Played;
    }
    const bool special = strokeCanvas->getTouchDrawMode() != TZCanvas::kModeFree;
    // In a shape mode that draws once, each move only replaces the one before. For moves A, B, C
    // and an end at D the canvas gets C and then D. The skipped moves do not advance the touch
    // clock either, as updateReplayTouch is not called for them.
    if (special && strokeCanvas->getOneTouchDrawOnce()) {
        replayHeldMove = true;
        replayHeldMovePoint = canvasPoint;
        return ReplayStep::Played;
    }
    updateReplayTouch(canvasPoint, screenPoint);
    strokeCanvas->ccTouchMoved(replayTouch.get(), nullptr);
    return ReplayStep::Played;
}

// Starts a stroke from a clean state even if the one before never got its end record: the drawing
// flag, the held move and the touch count are all reset before the canvas hears of the new touch.
void ColoringScene::beginReplayTouch(const eng::Point& canvasPoint, const eng::Point& screenPoint) {
    if (strokeCanvas->isTouchDrawing()) {
        strokeCanvas->setIsTouchDrawing(false);
    }
    replayHeldMove = false;
    // Each stroke gets a touch object of its own, held by the scene because later records,
    // possibly in later frames, go on using it.
    replayTouch = eng::retained(TZCanvasCCTouch::create());
    ++replayTouchId;
    replayStrokeStartMs = TZUtils::millisecond();
    replayStrokeTouches = 0;
    replayTouch->setTouchInfo(replayTouchId, screenPoint, canvasPoint, canvasPoint,
                              replayStrokeStartMs);
    strokeCanvas->ccTouchBegan(replayTouch.get(), nullptr);
    // Records inside a stroke follow each other faster by the factor kReplayStrokeSpeedUp; the end
    // record restores replaySpeed.
    replayInterval = replaySpeed / kReplayStrokeSpeedUp;
}

// The time is computed from the number of touches since the begin and not by adding a rounded
// step, so the rounding error does not build up: touches 1, 2 and 3 come 17, 33 and 50 ms after
// the start, and touch 60 exactly 1000 ms.
void ColoringScene::updateReplayTouch(const eng::Point& canvasPoint,
                                      const eng::Point& screenPoint) {
    ++replayStrokeTouches;
    // One frame per touch record whatever the speed, so time-dependent brushes draw as live.
    const int64_t stamp = replayStrokeStartMs + std::llround(replayStrokeTouches * 1000.0 / 60.0);
    replayTouch->setTouchInfo(replayTouchId, screenPoint, canvasPoint, canvasPoint, stamp);
}

// Undo history and the default layer.

ColoringScene::ReplayStep ColoringScene::playReplayClearUndo(ReplayOne*, bool) {
    if (defaultCanvas) {
        defaultCanvas->clearUndo(true);
    }
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayPauseResume(ReplayOne* node, bool) {
    const bool pause = node->cmd[0] == ReplayCmdPauseDrawing;
    if (strokeCanvas) {
        if (pause) {
            strokeCanvas->pauseTouchDraw();
        } else {
            strokeCanvas->resumeTouchDraw();
        }
    }
    // The flag follows the record even when there is no stroke canvas to pause or resume.
    strokePaused = pause;
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayUndoRedo(ReplayOne* node, bool) {
    if (node->cmd[0] == ReplayCmdUndo) {
        doUndoCanvas();
    } else {
        doRedoCanvas();
    }
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayClearDefaultLayer(ReplayOne*, bool) {
    if (!defaultCanvas) {
        return ReplayStep::Played;
    }
    // A fill that is still being animated is brought to its end first, so that it does not go on
    // painting into the layer after the clear.
    finishRunningFillAnimation();
    defaultCanvas->clear(0, 0, 0, 0);
    // The default canvas is found by its pointer, because its place in the list can change as
    // layers are moved.
    for (CanvasLayerInfo& layer : layers) {
        if (layer.canvas == defaultCanvas) {
            setCanvasDirty(layer);
        }
    }
    // After the marks, which make the copy stale: it is zeroed to match.
    if (eng::Image* copy = defaultCanvasImage.get()) {
        std::memset(copy->getData(), 0, copy->getDataLen());
        defaultCanvasImageStale = false;
    }
    setAllCanvasRenderCacheDirty(false);
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayPushUndo(ReplayOne*, bool) {
    if (!defaultCanvas) {
        return ReplayStep::Played;
    }
    eng::Image* copy = defaultCanvasImage.get();
    // The copy in memory serves as the undo picture only while it matches the canvas. A stale copy
    // would bring back old pixels on undo, so null is passed then, and the last argument tells
    // pushUndo which case it is.
    const bool fromCopy = copy && !defaultCanvasImageStale;
    defaultCanvas->pushUndo(fromCopy ? copy->getData() : nullptr, true, fromCopy);
    return ReplayStep::Played;
}

// Fills and stickers.

ColoringScene::ReplayStep ColoringScene::playReplayFill(ReplayOne* node, bool) {
    const eng::Point point =
        replayCanvasPoint(getBytesInt16Value(node->cmd + 2), getBytesInt16Value(node->cmd + 4));
    moveReplayingHandTo(point);
    doFillCanvas(point);
    return ReplayStep::Played;
}

// Puts itself off until it is the first record of a frame, so that the fill does not share the
// frame with records played before it.
ColoringScene::ReplayStep ColoringScene::playReplayBucketFill(ReplayOne* node, bool firstOfFrame) {
    if (!firstOfFrame) {
        return ReplayStep::Wait;
    }
    const unsigned char* record = node->cmd;
    // Both settings are written to the scene before the fill starts, as the call itself is given
    // only the point. They keep these values afterwards.
    bucketSampleMode = record[6];
    bucketFillGradient = record[7] != 0;
    const eng::Point point =
        replayCanvasPoint(getBytesInt16Value(record + 2), getBytesInt16Value(record + 4));
    doLayerBucketFill(static_cast<int>(point.x), static_cast<int>(point.y), nullptr);
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplaySticker(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    const int command = record[0];
    const int position = record[1];
    const eng::Point point =
        replayCanvasPoint(getBytesInt16Value(record + 4), getBytesInt16Value(record + 6));
    moveReplayingHandTo(point);
    if (command == ReplayCmdStickerAdd) {
        // A sticker whose image is missing is still placed, empty, so that the list positions
        // of the records after it name the stickers they named live.
        const std::string file = numberedFile("imgs/coloring/topper/big/%03d.png", record[2]);
        if (!fileExists(file)) {
            eng::log("replay: command %d names %s, which does not exist; the sticker is empty",
                     command, file.c_str());
        }
        // The sticker is created before the position is checked, so that it counts itself: with 3
        // stickers in place, an add naming position 3 is valid only once there are 4.
        if (!createTopper(file, nullptr)) {
            return ReplayStep::Played;
        }
    }
    if (!checkReplayStickerPosition(command, position)) {
        return ReplayStep::Played;
    }
    // The pointer is taken before the erase; afterwards the same position holds the next sticker
    // or nothing at all.
    eng::Node* sticker = stickers[static_cast<size_t>(position)];
    if (command == ReplayCmdStickerRemove) {
        stickers.erase(stickers.begin() + position);
        sticker->removeFromParent();
        return ReplayStep::Played;
    }
    const float scale = getBytesFloatValue(record + 8);
    const float rotation = getBytesFloatValue(record + 12);
    // Both numbers are tested before the first setter runs, so a bad record changes nothing about
    // the sticker. One just added stays as createTopper placed it.
    if (!std::isfinite(scale) || !std::isfinite(rotation)) {
        eng::log("replay: command %d holds scale %f, rotation %f, skipped", command, scale,
                 rotation);
        return ReplayStep::Played;
    }
    sticker->setPosition(point);
    // The scale grows with the picture, as the position does: a recorded 0.5 at replayScale 2
    // becomes 1.0. The rotation does not depend on the picture's size.
    sticker->setScale(scale * replayScale);
    sticker->setRotation(rotation);
    if (auto* sprite = dynamic_cast<eng::Sprite*>(sticker)) {
        sprite->setFlipX(record[16] != 0);
    }
    return ReplayStep::Played;
}

// Rows of other concerns, checked here.

ColoringScene::ReplayStep ColoringScene::playReplayBackground(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    // Only the built-in background has its image checked here, by the number in byte 1; the other
    // background commands go straight on.
    if (record[0] == ReplayCmdBgBuiltIn &&
        !checkReplayImageExists(record[0],
                                numberedFile("imgs/coloring/bg/big/%03d.jpg", record[1]))) {
        return ReplayStep::Played;
    }
    playBackgroundRecord(record);
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayLayerOperation(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    const int command = record[0];
    // Taken before the operation runs, so the limits below refer to the list without the layer
    // that a copy record is about to add.
    const int count = static_cast<int>(layers.size());
    bool valid = true;
    switch (command) {
    case ReplayCmdAddCanvasLayer:
    case ReplayCmdFlipAllCanvasLayers:
        break;
    case ReplayCmdMoveCanvasLayerTo:
        valid =
            checkReplayLayerIndex(command, record[1]) && checkReplayLayerIndex(command, record[2]);
        break;
    case ReplayCmdAddCanvasLayerCopy:
        // Both name the list as it is after the layer this record adds.
        valid = record[1] <= count && record[2] <= count;
        if (!valid) {
            eng::log("replay: command %d names layers %d and %d of %d, skipped", command, record[1],
                     record[2], count + 1);
        }
        break;
    default:
        // Every other layer command carries the layer it works on in byte 1, so a new command sent
        // to this row is checked that way unless it gets a case.
        valid = checkReplayLayerIndex(command, record[1]);
        break;
    }
    if (valid) {
        playLayerReplayRecord(record);
    }
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayDrawingMode(ReplayOne* node, bool) {
    playDrawingModeRecord(node->cmd);
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayLayerEdit(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    const int command = record[0];
    if (command == ReplayCmdBeginSelectArea && !checkReplayLayerIndex(command, record[1])) {
        return ReplayStep::Played;
    }
    // Holds pointers into the nodes' own bytes, not copies, so it is good only while those nodes
    // exist. It stays empty for every command except the newer transform result.
    std::vector<const unsigned char*> followers;
    if (command == ReplayCmdTransformResultNew) {
        takeReplayTransformFollowers(node, followers);
    }
    playLayerEditReplayRecord(record, followers);
    return ReplayStep::Played;
}

// Gathers the records that belong to a transform result so that they are played together with it.
// Taking a record and accepting it are separate: each follower is consumed first and then judged,
// so a bad one is not left behind to be played by itself.
void ColoringScene::takeReplayTransformFollowers(ReplayOne* node,
                                                 std::vector<const unsigned char*>& out) {
    const int mode = node->cmd[31];
    // Moves the player's cursor onto the follower and counts it as played, which keeps the
    // progress display right although the record never goes through playReplayRecord.
    const auto consume = [this](ReplayOne* next) {
        replayCursor = next;
        ++replayPlayedCount;
    };
    ReplayOne* next = node->next;
    if (mode == kTransformModePerspective &&
        ReplayData::parseCommandNo(next) == ReplayCmdTransformPerspective) {
        consume(next);
        bool finite = true;
        // Eight floats lie at bytes 4 to 35. They are accepted only as a whole, since one bad
        // coordinate would spoil the shape.
        for (int i = 0; i < 8; ++i) {
            finite = finite && std::isfinite(getBytesFloatValue(next->cmd + 4 + 4 * i));
        }
        if (finite) {
            out.push_back(next->cmd);
        } else {
            eng::log("replay: command %d holds a corner that is not a number, skipped",
                     ReplayCmdTransformPerspective);
        }
    }
    if (mode != kTransformModeWarp) {
        return;
    }
    // Takes the unbroken run of warp points; the first other command ends it. Points are judged
    // singly, so the output can be shorter than the run and its order alone does not tell which
    // grid point is meant.
    for (; ReplayData::parseCommandNo(next) == ReplayCmdTransformWarpPoint; next = next->next) {
        consume(next);
        const int index = getBytesInt16Value(next->cmd + 2);
        const float x = getBytesFloatValue(next->cmd + 4);
        const float y = getBytesFloatValue(next->cmd + 8);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            eng::log("replay: command %d moves grid point %d to a place that is not a number, "
                     "skipped",
                     ReplayCmdTransformWarpPoint, index);
            continue;
        }
        out.push_back(next->cmd);
    }
}

// Filters.

ColoringScene::ReplayStep ColoringScene::playReplayFilter(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    const int command = record[0];
    if (!checkReplayLayerIndex(command, record[1])) {
        return ReplayStep::Played;
    }
    // The layer is made current before the canvas is looked up, because the lookup and the dirty
    // marks after the filter go by the current layer.
    selectCanvasLayerOnReplaying(record[1]);
    // The older record has no filter number, so 0 is used for it.
    const uint8_t number = command == ReplayCmdFilterCanvasLayerNew ? record[24] : 0;
    auto* canvas = dynamic_cast<TZCanvas*>(layers[static_cast<size_t>(currentLayerIndex)].canvas);
    ColoringFilter* filter = canvas ? ColoringFilter::createFilterByNo(number, canvas) : nullptr;
    if (!filter) {
        eng::log("replay: command %d names filter %d, which is not available, skipped", command,
                 number);
        return ReplayStep::Played;
    }
    return applyReplayFilter(filter, record, command);
}

// Either applies the filter at once or keeps it in replayFilter while its resources are fetched.
// After a wait the kept filter is not applied but released; the record was answered with Wait, so
// playing it again builds a new one.
ColoringScene::ReplayStep ColoringScene::applyReplayFilter(ColoringFilter* filter,
                                                           const unsigned char* record, int) {
    filter->readParamsFromReplayData(record, replayPictureInfo.get(), replayScale);
    // Runs once the outcome is known and lets go of the waiting filter either way. On success the
    // replay goes on; on failure it stays in its waiting state while the user is asked whether to
    // try again.
    const bool ready = filter->checkFilterResource([this](bool came) {
        if (replayFilter) {
            replayFilter->release();
            replayFilter = nullptr;
        }
        if (came) {
            pauseReplayingWaitResource(false);
            return;
        }
        const char* question = s_isChina ? "错误|下载资源失败，是否重试？"
                               : s_isJap
                                   ? "エラー|リソースのダウンロードに失敗しました。再試行しますか？"
                                   : "Error|Download resource failed. Try again?";
        TZUtils::showMessageYesNo(question, kReplayFilterRetryTag, this,
                                  actioncallback_selector(ColoringScene::onActionCallback));
    });
    if (!ready) {
        replayFilter = filter;
        pauseReplayingWaitResource(true);
        return ReplayStep::Wait;
    }
    // From here on the pointer is used up: the second call also releases the filter, so nothing
    // may touch it afterwards.
    filter->beginFilter();
    filter->applyFilterAndRelease();
    // The filter changed the pixels, so the layer is marked as changed and the cached renderings
    // are marked to be made anew.
    setCurrentCanvasDirty(true);
    setAllCanvasRenderCacheDirty(false);
    return ReplayStep::Played;
}

// The rest of the scene.

ColoringScene::ReplayStep ColoringScene::playReplayAutoFill(ReplayOne* node, bool) {
    autoFillRunning = node->cmd[0] == ReplayCmdAutoFillStart;
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayCollaborativeBase(ReplayOne*, bool) {
    initCollPaintCanvas();
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayBezierPoint(ReplayOne* node, bool) {
    if (node->cmd[0] == ReplayCmdUndoBezier) {
        doUndoCanvasBezier();
    } else {
        doRedoCanvasBezier();
    }
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplaySessionStart(ReplayOne*, bool) {
    resetSceneAsDefaultStatus();
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplaySceneReady(ReplayOne*, bool) {
    if (strokeCanvas) {
        strokeCanvas->setDrawOnTouchEnded(true);
    }
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayHollowEdge(ReplayOne*, bool) {
    // Nothing is sent to the pen yet. The flag is used by applyReplayPenSwitches, since the tool
    // state after this record is what puts the pen in place.
    replayHollowEdgeReset = true;
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplayCopyLayer(ReplayOne* node, bool) {
    const unsigned char* record = node->cmd;
    // The second index is looked at only if the first is valid, so a record with two bad ones
    // gives one log line.
    if (checkReplayLayerIndex(record[0], record[1]) &&
        checkReplayLayerIndex(record[0], record[2])) {
        copyCanvasLayerToLayer2(record[1], record[2], true);
    }
    return ReplayStep::Played;
}

ColoringScene::ReplayStep ColoringScene::playReplaySalixSolid(ReplayOne* node, bool) {
    // The static is set whatever pen is in use, while the pen object itself is told only if it is
    // the current one, so a stroke drawn next already follows the record.
    PenExSalixLeaf::s_isSolid = node->cmd[1] != 0;
    if (penId == kSalixLeafPenId && strokeCanvas) {
        if (auto* pen = dynamic_cast<PenExSalixLeaf*>(strokeCanvas->getPen())) {
            pen->setIsSolid(PenExSalixLeaf::s_isSolid);
        }
    }
    return ReplayStep::Played;
}
