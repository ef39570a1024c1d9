#pragma once
// The clean-up passes a replay's records go through before they are played: strokes a second
// finger cancelled, actions that were undone and undo-redo pairs are unlinked, and the records
// whose replay takes an undo snapshot are marked in their node's flag byte when a later undo
// needs that snapshot, so the player takes only those.
//
// Each pass walks the list from the first record to the last (pass 2 twice), never searching
// once per record, so a replay of hundreds of thousands of records is cleaned in about the
// time of its load. Records come from files (gallery downloads too): an undo without anything
// before it, a stroke without its end or a list without a head change nothing and never fail.
// Main thread only, like the list.

#include "coloring/saving/replay_data.h"

#include <optional>

// The node flag bits the passes set (ReplayOne::flag).
// An undo or redo paired by pass 2; on a snapshot-taking record, its snapshot is needed.
inline constexpr unsigned char kReplayFlagPaired = 1;
inline constexpr unsigned char kReplayFlagSnapshotNeeded = 1;
// A snapshot-taking record already matched by an undo.
inline constexpr unsigned char kReplayFlagMatched = 2;
// A record inside an area-selection session.
inline constexpr unsigned char kReplayFlagInSelection = 4;

// The platform keys that switch the passes off (each true when unset).
inline constexpr const char* kReplayKeyOptiCancelTouch = "optiCancelTouch";
inline constexpr const char* kReplayKeyOptiUndoRedoOld = "optiUndoRedoOld";
inline constexpr const char* kReplayKeyOptiUndoRedoNew = "optiUndoRedoNew";
inline constexpr const char* kReplayKeyOptiPushUndo = "optiPushUndo";

// The data version that divides the recordings: below it pass 1 and pass 2 keeping undo-redo
// pairs; from it on pass 2 dropping them and pass 3.
inline constexpr int kReplayUndoRedoNewVersion = 216;

// The commands whose replay takes an undo snapshot.
bool isReplaySnapshotCmd(int cmd);

// Pass 1, for recordings below kReplayUndoRedoNewVersion: a stroke paused by a second finger
// and never resumed before its end goes, with the tool state before it and a redo right after.
// False when it met a curve or polygon mode (34, 38) and stopped there; what it removed before
// stays removed.
bool replayOpti1CancelTouch(ReplayData& list);

// Pass 2: every redo is paired with the nearest earlier unpaired undo (flag kReplayFlagPaired
// on both); from kReplayUndoRedoNewVersion on the pairs are removed. An unpaired undo (9, or 42
// inside an area selection) removes itself with what it undid when that is the record right
// before it: a stroke (with its tool state), a fill (with its tool state and push undo), a
// layer flip, a layer copy or a filter.
void replayOpti2UndoRedo(ReplayData& list, int dataVersion);

// Pass 3: every undo (9, 42) marks the nearest earlier snapshot-taking record of its context
// (inside or outside an area selection) not yet matched: kReplayFlagSnapshotNeeded and
// kReplayFlagMatched; a 78 matched so also marks the record whose snapshot its undo needs too.
// Snapshot-taking records inside a selection session get kReplayFlagInSelection.
void replayOpti3PushUndo(ReplayData& list);

// While pass 3 controls snapshots, the painting engine's snapshot switch
// (TZCanvas::s_globalPausedPushUndo) the player sets before it plays the node's record: paused
// unless pass 3 found the snapshot needed. Nothing for a record that takes no snapshot (or no
// node): the switch stays as it is.
std::optional<bool> replayPausedPushUndoFor(const ReplayOne* node);

// What the player reads of the platform before the passes.
struct ReplayCleanUpSwitches {
    bool optiCancelTouch = true;
    bool optiUndoRedoOld = true;
    bool optiUndoRedoNew = true;
    bool optiPushUndo = true;
    // Undo snapshots are frame-buffer copies (the scene's useFBO).
    bool framebuffersForUndo = false;
};

struct ReplayCleanUpResult {
    bool ranPass1 = false;
    // Pass 1 stopped at a curve or polygon mode; no other pass ran.
    bool stoppedAtCurve = false;
    bool ranPass2 = false;
    // Pass 3 ran: the player controls undo snapshots by the flags (replayOptiPushUndo).
    bool optiPushUndo = false;
    int removed = 0;
};

// The passes as a replay of the data version is cleaned up before it plays. Below
// kReplayUndoRedoNewVersion: pass 1 when its key is on, then, unless pass 1 stopped at a curve,
// pass 2 when "optiUndoRedoOld" is on. From it on: pass 2 when "optiUndoRedoNew" is on, then
// pass 3 when undo snapshots are frame-buffer copies and "optiPushUndo" is on.
ReplayCleanUpResult runReplayCleanUpPasses(ReplayData& list, int dataVersion,
                                           const ReplayCleanUpSwitches& switches);
