/*
 * Plays recorded layer commands back through the same ColoringScene operations that a live edit
 * uses. A record is a byte array with the command in byte 0, for most commands a layer index in
 * byte 1, and a flag, value or second index in byte 2. playLayerReplayRecord first turns away
 * foreign commands, then sets recordReplayData aside, decodes and checks the bytes through the
 * small helpers, runs the operation and puts recordReplayData back. That order matters, because an
 * operation run with the recorder in place could append the replayed step to the recording.
 */
#include "coloring/coloring_scene.h"

#include "engine/core/log.h"

#include <utility>

// `*index` is written even when the check fails, because the log line prints it. Callers may use
// it only after a true result.
bool ColoringScene::replayedLayerIndex(const unsigned char* record, int at, int* index) const {
    *index = record[at];
    if (isCanvasLayerIndex(*index)) {
        return true;
    }
    eng::log("replay command %d: layer %d is not one of the %d layers", record[0], *index,
             static_cast<int>(layers.size()));
    return false;
}

// A byte of 7, for example, is logged and still returns true, so a damaged flag does not stop the
// replay.
bool ColoringScene::replayedFlag(const unsigned char* record, int at) {
    if (record[at] > 1) {
        eng::log("replay command %d: flag %d read as 1", record[0], record[at]);
    }
    return record[at] != 0;
}

// Both indexes are checked against the list as it stands now, so for the command that also adds a
// layer this must run after the add.
void ColoringScene::playReplayLayerCopy(const unsigned char* record) {
    int from = 0;
    int to = 0;
    if (!replayedLayerIndex(record, 1, &from) || !replayedLayerIndex(record, 2, &to)) {
        return;
    }
    if (from == to) {
        eng::log("replay command %d: layer %d copied onto itself", record[0], from);
        return;
    }
    copyCanvasLayerToLayer2(from, to, true);
}

void ColoringScene::playReplayLayerAdd() {
    // A recording's layers fit its canvas's limit, which set-up took over.
    if (getMyCanvasLayerCount() >= maxCustomLayers ||
        addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, nullptr) < 0) {
        eng::log("replay: no custom layer added past the limit of %d", maxCustomLayers);
    }
}

// True means that the command was a layer command, not that anything changed: a record refused for
// its index still returns true.
bool ColoringScene::playLayerReplayRecord(const unsigned char* record) {
    if (!record) {
        return false;
    }
    const int command = record[0];
    // This first switch is a gate. It leaves before recordReplayData is touched, so a foreign
    // command has no side effect.
    switch (command) {
    case ReplayCmdAddCanvasLayer:
    case ReplayCmdDeleteCanvasLayer:
    case ReplayCmdMoveCanvasLayer:
    case ReplayCmdShowHideCanvasLayer:
    case ReplayCmdCanvasLayerOpacity:
    case ReplayCmdMergeCanvasLayerOld:
    case ReplayCmdAddCanvasLayerCopy:
    case ReplayCmdMergeCanvasLayerOld2:
    case ReplayCmdClearCanvasLayer:
    case ReplayCmdMergeCanvasLayer:
    case ReplayCmdLockCanvasLayerOpacity:
    case ReplayCmdClippingMaskCanvasLayer:
    case ReplayCmdFlipCanvasLayer:
    case ReplayCmdMoveCanvasLayerTo:
    case ReplayCmdCopyCanvasLayerToLayer:
    case ReplayCmdCanvasLayerBlendMode:
    case ReplayCmdCopyBgToLayer:
    case ReplayCmdFlipAllCanvasLayers:
    case ReplayCmdCanvasLayerBucketSource:
        break;
    default:
        return false;
    }
    // Recording off, whether or not the scene plays a whole replay.
    std::unique_ptr<ReplayData> recording = std::move(recordReplayData);
    int index = 0;
    switch (command) {
    case ReplayCmdAddCanvasLayer:
        playReplayLayerAdd();
        break;
    // The add comes first because the copy may name the layer it creates. With 3 layers, index 3
    // passes the check only once the list has grown to 4.
    case ReplayCmdAddCanvasLayerCopy:
        playReplayLayerAdd();
        playReplayLayerCopy(record);
        break;
    case ReplayCmdCopyCanvasLayerToLayer:
        playReplayLayerCopy(record);
        break;
    case ReplayCmdFlipAllCanvasLayers:
        flipAllCanvasLayer(replayedFlag(record, 1));
        break;
    case ReplayCmdMoveCanvasLayerTo: {
        int to = 0;
        if (replayedLayerIndex(record, 1, &index) && replayedLayerIndex(record, 2, &to)) {
            moveCanvasLayerTo(index, to, false);
        }
        break;
    }
    // The commands left over share one layout, with the layer index in byte 1, so it is checked
    // once here.
    default:
        if (!replayedLayerIndex(record, 1, &index)) {
            break;
        }
        switch (command) {
        case ReplayCmdDeleteCanvasLayer:
            deleteCanvasLayer(index);
            break;
        case ReplayCmdMoveCanvasLayer:
            moveCanvasLayer(index, replayedFlag(record, 2));
            break;
        case ReplayCmdShowHideCanvasLayer:
            showHideCanvasLayer(index, replayedFlag(record, 2), false);
            break;
        case ReplayCmdCanvasLayerOpacity:
            // Every byte value from 0 to 255 is a valid opacity, so no check is needed.
            setCanvasLayerOpacity(index, record[2]);
            break;
        // The three merge commands differ only in the two flags passed on, which keep older
        // recordings apart from newer ones.
        case ReplayCmdMergeCanvasLayerOld:
            mergeCanvasLayer(index, true, false);
            break;
        case ReplayCmdMergeCanvasLayerOld2:
            mergeCanvasLayer(index, false, true);
            break;
        case ReplayCmdMergeCanvasLayer:
            mergeCanvasLayer(index, false, false);
            break;
        case ReplayCmdClearCanvasLayer:
            clearCanvasLayer(index);
            break;
        case ReplayCmdLockCanvasLayerOpacity:
            lockUnlockCanvasLayerOpacity(index, replayedFlag(record, 2), false);
            break;
        case ReplayCmdClippingMaskCanvasLayer:
            setClippingMaskCanvasLayer(index, replayedFlag(record, 2), false);
            break;
        case ReplayCmdFlipCanvasLayer:
            flipCanvasLayer(index, replayedFlag(record, 2));
            break;
        case ReplayCmdCanvasLayerBlendMode:
            // The byte is unsigned, so the upper bound alone is enough, and it is tested before
            // the cast to the enum.
            if (record[2] > CanvasLayerBlendModeLinearDodge) {
                eng::log("replay command %d: blend mode %d ignored", command, record[2]);
            } else {
                setCanvasLayerBlendMode(index, static_cast<CanvasLayerBlendMode>(record[2]), false);
            }
            break;
        case ReplayCmdCopyBgToLayer:
            copyBgToLayer2(index, replayedFlag(record, 2));
            break;
        case ReplayCmdCanvasLayerBucketSource:
            setCanvasLayerAsBucketSource(index, replayedFlag(record, 2));
            break;
        default:
            break;
        }
    }
    // Every case above leaves by a break, so a refused record also reaches this line and recording
    // resumes.
    recordReplayData = std::move(recording);
    return true;
}
