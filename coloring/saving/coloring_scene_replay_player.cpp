/*
 * Loads a recorded session and plays it back a slice per frame. Set-up reads the picture's
 * property list and the records, runs the clean-up passes and leaves replayCursor on the first
 * record after the head. Each frame then turns elapsed time into a budget of records, and the
 * playing loop advances the cursor until the budget, the wall clock, a waiting record or the end
 * of the list stops it. A null cursor means completion, which is also how a replay with nothing to
 * play finishes.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_clean_up.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"

#include <cmath>
#include <optional>

namespace {

constexpr const char* kArchivePictureEntry = "publish.plist";
// Property lists above this are not a picture's.
constexpr uint64_t kPictureInfoCap = 4ull * 1024 * 1024;

// Byte offsets in the replay head. They have to match what initRecordReplayData writes.
constexpr int kHeadHd = 8;
constexpr int kHeadPictureType = 10;
constexpr int kHeadPictureOrigin = 11;
constexpr int kHeadPaintingKind = 12;
constexpr int kPictureTypePhoto = 2;
constexpr int kPictureTypePainting = 3;
constexpr int kPictureOriginBuiltIn = 1;

} // namespace

void ColoringScene::initReplayingScene(const std::string& file) {
    // Set before anything else, as it silences the recorders while the replay is being prepared.
    isReplaying = true;
    replayingDataFile = file;
    replayCursor = nullptr;
    replayTotalCount = 0;
    replayPlayedCount = 0;
    replayElapsed = 0;
    replayOptiPushUndo = false;

    const std::string records = loadReplayPictureInfo(file);
    if (!replayingData.readFromFile(records) || !replayingData.haveHead()) {
        // Nothing to play: the empty canvas at the running version, completed once it runs.
        eng::log("initReplayingScene: no replay data in %s, nothing to play", records.c_str());
        // Drops whatever was partly read. The cursor is still null, so the first played frame goes
        // straight to completion.
        replayingData.clearAll();
        initReplayingToolbar();
        return;
    }
    const unsigned char* head = replayingData.getHead();
    dataVersion = getBytesInt16Value(head + 4);

    ReplayCleanUpSwitches switches;
    switches.optiCancelTouch = TZUtils::getPlatformKeyValueBool(kReplayKeyOptiCancelTouch, true);
    switches.optiUndoRedoOld = TZUtils::getPlatformKeyValueBool(kReplayKeyOptiUndoRedoOld, true);
    switches.optiUndoRedoNew = TZUtils::getPlatformKeyValueBool(kReplayKeyOptiUndoRedoNew, true);
    switches.optiPushUndo = TZUtils::getPlatformKeyValueBool(kReplayKeyOptiPushUndo, true);
    switches.framebuffersForUndo = useFBO;
    // Taken from what the passes report, not from the switch: push-undo pausing may only be used
    // if its pass really ran.
    replayOptiPushUndo = runReplayCleanUpPasses(replayingData, dataVersion, switches).optiPushUndo;

    replayTotalCount = replayingData.getCmdCount();
    // The head pointer was fetched before the passes ran, so they must leave the head record in
    // place.
    applyReplayHeadFlags(head);
    // The first node is the head, which holds settings and is never played, so progress starts at
    // 1. A list with only a head gives a null cursor.
    replayCursor = replayingData.first()->next;
    replayPlayedCount = 1;
    initReplayingToolbar();
}

std::string ColoringScene::loadReplayPictureInfo(const std::string& file) {
    replayPictureInfo = nullptr;
    if (file.empty()) {
        const std::string folder = TZUtils::getWritableFolderPath("saved") + "/";
        const std::string plist = TZUtils::createFileName(folder, s_coloringNo, 3, ".plist");
        // A missing property list leaves replayPictureInfo null and does not stop the records from
        // loading.
        if (eng::FileUtils::getInstance()->isFileExist(plist)) {
            replayPictureInfo = eng::retained(eng::Dictionary::createWithContentsOfFile(plist));
        }
        return TZUtils::createFileName(folder, s_coloringNo, 3, "_replay.data");
    }
    // Parsed where it was read: an archive's folder may not be writable, and a replay writes
    // nothing.
    unsigned long size = 0;
    // The pointer owns the extracted bytes and frees them on return, so the dictionary is parsed
    // and retained before then.
    std::unique_ptr<unsigned char[]> data(eng::FileUtils::getInstance()->getFileDataFromZipCapped(
        file.c_str(), kArchivePictureEntry, &size, kPictureInfoCap));
    if (data) {
        eng::Object* root = eng::parsePlist(data.get(), size, file + ":" + kArchivePictureEntry);
        // A root that is not a dictionary becomes null here, the same result as an archive without
        // the entry.
        replayPictureInfo = eng::retained(dynamic_cast<eng::Dictionary*>(root));
    }
    return file;
}

void ColoringScene::applyReplayHeadFlags(const unsigned char* head) {
    replayIsHd = head[kHeadHd] != 0;
    const int kind = getBytesInt32Value(head + kHeadPaintingKind);
    switch (head[kHeadPictureType]) {
    case kPictureTypePhoto:
        isPainting = false;
        isImported = true;
        isPhotoPaint = true;
        break;
    case kPictureTypePainting:
        isPainting = true;
        // Kinds 1 and 2 are the recorder's values for mandala and avatar frame; any other number
        // leaves both flags false. The other picture types do not touch these two flags or
        // isCollaborative.
        isMandala = kind == 1;
        isAvatarFrame = kind == 2;
        isImported = false;
        isPhotoPaint = false;
        isCollaborative = serverImageId != -1;
        break;
    default:
        isPainting = false;
        isPhotoPaint = false;
        isImported = head[kHeadPictureOrigin] != kPictureOriginBuiltIn;
        break;
    }
}

void ColoringScene::doUpdateReplaying(float dt) {
    int budget = kReplayFastBudget;
    if (replaySpeed != kReplaySpeedFastest) {
        replayElapsed += dt;
        if (replayElapsed < replayInterval) {
            return;
        }
        // At least 1, because the interval has been reached. With an interval of 0.25 and 0.6
        // seconds elapsed, two records are due; the remaining 0.1 is dropped by the reset below.
        budget = static_cast<int>(std::floor(replayElapsed / replayInterval));
    }
    playDueReplayRecords(budget);
    replayElapsed = 0;
}

void ColoringScene::playDueReplayRecords(int budget) {
    const int64_t started = TZUtils::millisecond();
    int counted = 0;
    bool first = true;
    for (;;) {
        if (!replayCursor) {
            replayRunning = false;
            // This switch is static and would outlast the replay, so it is released before the
            // completion callback runs.
            TZCanvas::s_globalPausedPushUndo = false;
            onDoReplayingCompleted();
            return;
        }
        ReplayOne* node = replayCursor;
        if (replayOptiPushUndo) {
            // An empty result leaves the switch as the earlier records set it.
            if (const std::optional<bool> paused = replayPausedPushUndoFor(node)) {
                TZCanvas::s_globalPausedPushUndo = *paused;
            }
        }
        // Returns without moving the cursor, so the same record is tried again on the next played
        // frame.
        if (playReplayRecord(node, first) == ReplayStep::Wait) {
            return;
        }
        first = false;
        // A row that consumed the records after its own moved the cursor to the last of them.
        replayCursor = replayCursor->next;
        ++replayPlayedCount;
        // Checked after a record has played, so even a slow one makes progress in each frame.
        if (TZUtils::millisecond() - started > kReplayFrameWallClockMs) {
            return;
        }
        const int command = node->cmd[0];
        const bool freeMove =
            (command == ReplayCmdTouchMovedNew || command == ReplayCmdTouchMoved) &&
            isReplayDrawOnce();
        // With a budget of 2 in draw-once mode, a touch start, five moves and the touch end all
        // play in one frame, since only the start and end are counted. Without draw-once, the
        // frame would stop after the first move.
        if (!freeMove && ++counted >= budget) {
            return;
        }
    }
}

void ColoringScene::setReplaySpeed(float secondsPerRecord, bool drawOnce) {
    if (replaySpeed > 0) {
        // Rescales instead of assigning, to keep a speed-up in force inside a stroke. Going from
        // speed 0.6 to 0.3 turns an interval of 0.1 into 0.05.
        replayInterval = replayInterval / replaySpeed * secondsPerRecord;
    } else {
        replayInterval = secondsPerRecord;
    }
    replaySpeed = secondsPerRecord;
    if (strokeCanvas) {
        strokeCanvas->setOneTouchDrawOnce(drawOnce);
    }
}

bool ColoringScene::isReplayDrawOnce() const {
    return strokeCanvas && strokeCanvas->getOneTouchDrawOnce();
}

void ColoringScene::moveReplayingHandTo(const eng::Point& canvasPoint) {
    if (replayHand) {
        replayHand->setPosition(canvasPoint);
    }
}

eng::Point ColoringScene::replayCanvasPoint(int x, int y) const {
    // A recorded x of 100 at a replayScale of 2 lands at 200.
    return {static_cast<float>(x) * replayScale, static_cast<float>(y) * replayScale};
}
