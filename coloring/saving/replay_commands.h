#pragma once
// The replay commands: one byte names a record, and the size table alone frames a replay file
// (no lengths, no count). The numbers and sizes are a stored file format: never renumber, and
// never change a size; a new command takes a new number at the end.
//
// Old forms (2, 3, 4, 5, 30, 40, 45, 53, 55) are no longer written but are still read.

#include <cstdint>

enum ReplayCmd : unsigned char {
    ReplayCmdHead = 0,
    ReplayCmdClear = 1,
    ReplayCmdCurrentStatus = 2, // old form of 57
    ReplayCmdTouchBegan = 3,    // old forms of 60, 61, 62, without a touch id
    ReplayCmdTouchMoved = 4,
    ReplayCmdTouchEnded = 5,
    ReplayCmdClearUndo = 6,
    ReplayCmdPauseDrawing = 7,
    ReplayCmdResumeDrawing = 8,
    ReplayCmdUndo = 9,
    ReplayCmdRedo = 10,
    ReplayCmdClearDefaultCanvas = 11,
    ReplayCmdPushUndo = 12,
    ReplayCmdFillCanvas = 13,
    ReplayCmdStickerAdd = 14,
    ReplayCmdStickerChange = 15,
    ReplayCmdStickerRemove = 16,
    ReplayCmdBgVisible = 17,
    ReplayCmdBgGradient = 18,
    ReplayCmdBgPhoto = 19,
    ReplayCmdBgNone = 20,
    ReplayCmdBgBuiltIn = 21,
    ReplayCmdBgTransform = 22,
    ReplayCmdAddCanvasLayer = 23,
    ReplayCmdDeleteCanvasLayer = 24,
    ReplayCmdMoveCanvasLayer = 25,
    ReplayCmdShowHideCanvasLayer = 26,
    ReplayCmdCanvasLayerOpacity = 27,
    ReplayCmdAutoFillStart = 28,
    ReplayCmdAutoFillStop = 29,
    ReplayCmdMergeCanvasLayerOld = 30, // old form of 63, first old behaviour
    ReplayCmdInitCollPaintCanvas = 31,
    ReplayCmdEnterStraightLine = 32,
    ReplayCmdExitStraightLine = 33,
    ReplayCmdEnterBezier = 34,
    ReplayCmdExitBezier = 35,
    ReplayCmdUndoBezier = 36,
    ReplayCmdRedoBezier = 37,
    ReplayCmdEnterPolygon = 38,
    ReplayCmdExitPolygon = 39,
    ReplayCmdAddCanvasLayerCopy = 40, // old form of 23 followed by 74
    ReplayCmdBeginSelectArea = 41,
    ReplayCmdUndoSelectArea = 42,
    ReplayCmdEndSelectArea = 43,
    ReplayCmdBeginTransform = 44,
    ReplayCmdTransformResult = 45, // old form of 67
    ReplayCmdEnterRect = 46,
    ReplayCmdExitRect = 47,
    ReplayCmdEnterCircle = 48,
    ReplayCmdExitCircle = 49,
    ReplayCmdShowControlPoints = 50,
    ReplayCmdHideControlPoints = 51,
    ReplayCmdSessionStart = 52,
    ReplayCmdFilterCanvasLayer = 53, // old form of 69, filter number 0
    ReplayCmdCanvasSize = 54,
    ReplayCmdMergeCanvasLayerOld2 = 55, // old form of 63, second old behaviour
    ReplayCmdClearCanvasLayer = 56,
    ReplayCmdCurrentStatusNew = 57,
    ReplayCmdLayerBucketFill = 58,
    ReplayCmdSceneReady = 59,
    ReplayCmdTouchBeganNew = 60,
    ReplayCmdTouchMovedNew = 61,
    ReplayCmdTouchEndedNew = 62,
    ReplayCmdMergeCanvasLayer = 63,
    ReplayCmdCurveTouchBegan = 64,
    ReplayCmdCurveTouchEnded = 65,
    ReplayCmdCurveStart = 66, // stands just before its 64
    ReplayCmdTransformResultNew = 67,
    ReplayCmdPreserveEdgeOn = 68,
    ReplayCmdFilterCanvasLayerNew = 69,
    ReplayCmdLockCanvasLayerOpacity = 70,
    ReplayCmdClippingMaskCanvasLayer = 71,
    ReplayCmdFlipCanvasLayer = 72,
    ReplayCmdMoveCanvasLayerTo = 73,
    ReplayCmdCopyCanvasLayerToLayer = 74,
    ReplayCmdCanvasLayerBlendMode = 75,
    ReplayCmdCopyBgToLayer = 76,
    ReplayCmdFlipAllCanvasLayers = 77,
    ReplayCmdTransformToOtherLayer = 78, // after 67 when the result went to another layer
    ReplayCmdTransformPerspective = 79,  // after a 67 of mode 1
    ReplayCmdTransformWarpPoint = 80,    // after a 67 of mode 2, one per moved grid point
    ReplayCmdCanvasLayerBucketSource = 81,
    ReplayCmdDrawingRectCircleSolid = 82,
    ReplayCmdSalixLeafSolid = 83,
};

inline constexpr int kReplayCmdCount = 84;

// The size in bytes of each command's record, command byte included.
inline constexpr int32_t ReplayCmdSize[kReplayCmdCount] = {
    16, 1,  28, 6,  6,  6,  1,  1,  1, 1,  // 0-9
    1,  1,  1,  6,  20, 20, 20, 3,  7, 1,  // 10-19
    1,  2,  24, 1,  2,  3,  3,  3,  1, 1,  // 20-29
    2,  1,  1,  1,  1,  1,  1,  1,  1, 1,  // 30-39
    3,  2,  1,  1,  2,  32, 1,  1,  1, 1,  // 40-49
    1,  1,  12, 20, 12, 2,  2,  28, 8, 1,  // 50-59
    12, 12, 12, 2,  12, 12, 1,  36, 1, 28, // 60-69
    3,  3,  3,  3,  3,  3,  3,  2,  1, 36, // 70-79
    12, 3,  2,  2,                         // 80-83
};

// The record sizes of the pooled kinds and of the head.
inline constexpr int kReplayHeadSize = 16;
inline constexpr int kReplayTouchNewSize = 12;
inline constexpr int kReplayCurrentStatusNewSize = 28;
inline constexpr int kReplayPauseDrawingSize = 1;

// The size of a command's record, or 0 for a number outside the table.
inline constexpr int replayCmdSize(int cmd) {
    return cmd >= 0 && cmd < kReplayCmdCount ? ReplayCmdSize[cmd] : 0;
}

// The commands whose records come from a pool of the list and are never freed one by one.
inline constexpr bool isPooledReplayCmd(int cmd) {
    return cmd == ReplayCmdPauseDrawing || cmd == ReplayCmdCurrentStatusNew ||
           cmd == ReplayCmdTouchBeganNew || cmd == ReplayCmdTouchMovedNew ||
           cmd == ReplayCmdTouchEndedNew || cmd == ReplayCmdCurveTouchBegan ||
           cmd == ReplayCmdCurveTouchEnded;
}

static_assert(ReplayCmdSize[ReplayCmdHead] == kReplayHeadSize);
static_assert(ReplayCmdSize[ReplayCmdTouchBeganNew] == kReplayTouchNewSize);
static_assert(ReplayCmdSize[ReplayCmdCurrentStatusNew] == kReplayCurrentStatusNewSize);
static_assert(ReplayCmdSize[ReplayCmdPauseDrawing] == kReplayPauseDrawingSize);
static_assert(ReplayCmdSize[ReplayCmdSalixLeafSolid] == 2);
