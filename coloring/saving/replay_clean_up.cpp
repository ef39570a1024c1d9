#include "coloring/saving/replay_clean_up.h"

#include <vector>

namespace {

int cmdOf(const ReplayOne* node) {
    return node->cmd[0];
}

bool isTouchBegin(int cmd) {
    return cmd == ReplayCmdTouchBeganNew || cmd == ReplayCmdTouchBegan;
}

bool isTouchEnd(int cmd) {
    return cmd == ReplayCmdTouchEndedNew || cmd == ReplayCmdTouchEnded;
}

bool isToolState(int cmd) {
    return cmd == ReplayCmdCurrentStatusNew || cmd == ReplayCmdCurrentStatus;
}

// The node itself, or the tool state right before it.
ReplayOne* withToolStateBefore(ReplayOne* node) {
    return node->prev && isToolState(cmdOf(node->prev)) ? node->prev : node;
}

// The nearest record of command a or b after a forward walk's position. Each scan starts where
// the walk stands and the answer is kept until the walk passes it, so no record is scanned
// twice. Sound while the records ahead of the walk are never removed, as in pass 1, which
// removes only records up to where its walk then goes on.
class NearestAhead {
public:
    NearestAhead(int a, int b) : m_a(a), m_b(b) {}

    // The match after `node`, the walk's record number `index`, and its record number in
    // `foundIndex`; null when there is none.
    ReplayOne* after(ReplayOne* node, long index, long& foundIndex) {
        if (!m_noneLeft && (!m_found || m_foundIndex <= index)) {
            m_found = nullptr;
            long at = index;
            for (ReplayOne* next = node->next; next; next = next->next) {
                ++at;
                if (cmdOf(next) == m_a || cmdOf(next) == m_b) {
                    m_found = next;
                    m_foundIndex = at;
                    break;
                }
            }
            m_noneLeft = !m_found;
        }
        foundIndex = m_foundIndex;
        return m_noneLeft ? nullptr : m_found;
    }

private:
    int m_a;
    int m_b;
    ReplayOne* m_found = nullptr;
    long m_foundIndex = -1;
    bool m_noneLeft = false;
};

// An unpaired undo removes the action right before it, as far as the record says what that was.
// `begins` holds the touch begins before the undo that are still in the list, nearest last.
void removeUndoneAction(ReplayData& list, ReplayOne* undo, std::vector<ReplayOne*>& begins) {
    ReplayOne* action = undo->prev;
    if (!action) {
        return;
    }
    ReplayOne* from = nullptr;
    const int cmd = cmdOf(action);
    if (isTouchEnd(cmd)) {
        if (begins.empty()) {
            return;
        }
        from = withToolStateBefore(begins.back());
        begins.pop_back();
    } else if (cmd == ReplayCmdFillCanvas) {
        from = withToolStateBefore(action);
        if (from != action && from->prev && cmdOf(from->prev) == ReplayCmdPushUndo) {
            from = from->prev;
        }
    } else if (cmd == ReplayCmdFlipCanvasLayer || cmd == ReplayCmdCopyCanvasLayerToLayer ||
               cmd == ReplayCmdFilterCanvasLayerNew) {
        from = action;
    } else {
        return;
    }
    list.deleteCmdRange(from, undo->next);
}

// A snapshot-taking record not yet matched by an undo, with its place in the walk.
struct PendingSnapshot {
    ReplayOne* node;
    long order;
};

} // namespace

bool isReplaySnapshotCmd(int cmd) {
    switch (cmd) {
    case ReplayCmdTouchBegan:
    case ReplayCmdPushUndo:
    case ReplayCmdMergeCanvasLayerOld:
    case ReplayCmdBeginTransform:
    case ReplayCmdFilterCanvasLayer:
    case ReplayCmdMergeCanvasLayerOld2:
    case ReplayCmdClearCanvasLayer:
    case ReplayCmdTouchBeganNew:
    case ReplayCmdMergeCanvasLayer:
    case ReplayCmdCurveStart:
    case ReplayCmdFilterCanvasLayerNew:
    case ReplayCmdFlipCanvasLayer:
    case ReplayCmdCopyCanvasLayerToLayer:
    case ReplayCmdCopyBgToLayer:
    case ReplayCmdTransformToOtherLayer:
        return true;
    default:
        return false;
    }
}

std::optional<bool> replayPausedPushUndoFor(const ReplayOne* node) {
    if (!node || !isReplaySnapshotCmd(cmdOf(node))) {
        return std::nullopt;
    }
    return !(node->flag & kReplayFlagSnapshotNeeded);
}

bool replayOpti1CancelTouch(ReplayData& list) {
    NearestAhead ends(ReplayCmdTouchEndedNew, ReplayCmdTouchEnded);
    NearestAhead resumes(ReplayCmdResumeDrawing, ReplayCmdResumeDrawing);
    // The touch begins behind the walk still in the list, nearest last.
    std::vector<ReplayOne*> begins;
    long index = 0;
    for (ReplayOne* node = list.first(); node;) {
        const int cmd = cmdOf(node);
        if (cmd == ReplayCmdEnterBezier || cmd == ReplayCmdEnterPolygon) {
            return false;
        }
        if (isTouchBegin(cmd)) {
            begins.push_back(node);
        } else if (cmd == ReplayCmdPauseDrawing && !begins.empty()) {
            long endIndex = 0;
            long resumeIndex = 0;
            ReplayOne* end = ends.after(node, index, endIndex);
            const bool resumed =
                end && resumes.after(node, index, resumeIndex) && resumeIndex < endIndex;
            if (end && !resumed) {
                ReplayOne* from = withToolStateBefore(begins.back());
                begins.pop_back();
                ReplayOne* through = end;
                long throughIndex = endIndex;
                if (end->next && cmdOf(end->next) == ReplayCmdRedo) {
                    through = end->next;
                    ++throughIndex;
                }
                ReplayOne* next = through->next;
                list.deleteCmdRange(from, next);
                node = next;
                index = throughIndex + 1;
                continue;
            }
        }
        node = node->next;
        ++index;
    }
    return true;
}

void replayOpti2UndoRedo(ReplayData& list, int dataVersion) {
    std::vector<ReplayOne*> unpairedUndos;
    for (ReplayOne* node = list.first(); node; node = node->next) {
        const int cmd = cmdOf(node);
        if (cmd == ReplayCmdUndo && node->flag != kReplayFlagPaired) {
            unpairedUndos.push_back(node);
        } else if (cmd == ReplayCmdRedo && !unpairedUndos.empty()) {
            unpairedUndos.back()->flag = kReplayFlagPaired;
            node->flag = kReplayFlagPaired;
            unpairedUndos.pop_back();
        }
    }
    const bool dropPairs = dataVersion >= kReplayUndoRedoNewVersion;
    std::vector<ReplayOne*> begins;
    for (ReplayOne* node = list.first(); node;) {
        ReplayOne* next = node->next;
        const int cmd = cmdOf(node);
        if (isTouchBegin(cmd)) {
            begins.push_back(node);
        } else if (cmd == ReplayCmdUndo || cmd == ReplayCmdRedo || cmd == ReplayCmdUndoSelectArea) {
            if (node->flag == kReplayFlagPaired) {
                if (dropPairs) {
                    list.deleteCmdRange(node, next);
                }
            } else if (cmd != ReplayCmdRedo) {
                removeUndoneAction(list, node, begins);
            }
        }
        node = next;
    }
}

void replayOpti3PushUndo(ReplayData& list) {
    // The unmatched snapshot-taking records of each context (outside, inside an area
    // selection), nearest last; the 78s apart, as an undo that matches one also needs the
    // nearest other record before it.
    std::vector<PendingSnapshot> others[2];
    std::vector<PendingSnapshot> transfers[2];
    bool inSelection = false;
    long order = 0;
    for (ReplayOne* node = list.first(); node; node = node->next, ++order) {
        const int cmd = cmdOf(node);
        if (cmd == ReplayCmdBeginSelectArea) {
            inSelection = true;
        } else if (cmd == ReplayCmdEndSelectArea) {
            inSelection = false;
        } else if (isReplaySnapshotCmd(cmd)) {
            if (inSelection) {
                node->flag |= kReplayFlagInSelection;
            }
            if (!(node->flag & kReplayFlagMatched)) {
                const int context = node->flag & kReplayFlagInSelection ? 1 : 0;
                auto& pending = cmd == ReplayCmdTransformToOtherLayer ? transfers : others;
                pending[context].push_back({node, order});
            }
        } else if (cmd == ReplayCmdUndo || cmd == ReplayCmdUndoSelectArea) {
            const int context = inSelection ? 1 : 0;
            std::vector<PendingSnapshot>& other = others[context];
            std::vector<PendingSnapshot>& transfer = transfers[context];
            const bool transferNearest =
                !transfer.empty() && (other.empty() || transfer.back().order > other.back().order);
            std::vector<PendingSnapshot>& nearest = transferNearest ? transfer : other;
            if (nearest.empty()) {
                continue;
            }
            nearest.back().node->flag |= kReplayFlagSnapshotNeeded | kReplayFlagMatched;
            nearest.pop_back();
            if (transferNearest && !other.empty()) {
                other.back().node->flag |= kReplayFlagSnapshotNeeded;
            }
        }
    }
}

ReplayCleanUpResult runReplayCleanUpPasses(ReplayData& list, int dataVersion,
                                           const ReplayCleanUpSwitches& switches) {
    ReplayCleanUpResult result;
    const int before = list.getCmdCount();
    if (dataVersion < kReplayUndoRedoNewVersion) {
        if (switches.optiCancelTouch) {
            result.ranPass1 = true;
            result.stoppedAtCurve = !replayOpti1CancelTouch(list);
        }
        if (!result.stoppedAtCurve && switches.optiUndoRedoOld) {
            replayOpti2UndoRedo(list, dataVersion);
            result.ranPass2 = true;
        }
    } else {
        if (switches.optiUndoRedoNew) {
            replayOpti2UndoRedo(list, dataVersion);
            result.ranPass2 = true;
        }
        if (switches.framebuffersForUndo && switches.optiPushUndo) {
            replayOpti3PushUndo(list);
            result.optiPushUndo = true;
        }
    }
    result.removed = before - list.getCmdCount();
    return result;
}
