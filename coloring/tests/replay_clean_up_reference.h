/*
 * Cleans a list of replay records in place, in three passes over the same linked nodes.
 * cancelTouch drops strokes that were paused and not resumed, undoRedo pairs redos with undos and
 * deletes undone work, and pushUndo marks in the flag byte the snapshots that the remaining undos
 * need. pushUndo comes last, since it would otherwise match undos to strokes that are about to go.
 */
#pragma once
// The replay clean-up passes written the plain way, each search a walk of its own (quadratic
// on long lists): the reference the one-walk passes of coloring/saving/replay_clean_up.h must
// equal, record for record and flag for flag. Tests, the fuzzer and the benchmark only.

#include "coloring/saving/replay_clean_up.h"

namespace replayref {

// Appends a record of the command as the recorder does: from the list's pool for a pooled
// command, else new; only its command byte set.
inline void addRecord(ReplayData& list, int cmd) {
    unsigned char* record = cmd == ReplayCmdCurrentStatusNew ? list.getOneCurrentStatusNewCmd()
                            : cmd == ReplayCmdPauseDrawing   ? list.getOnePauseDrawingCmd()
                            : isPooledReplayCmd(cmd)         ? list.getOneTouchNewCmd()
                                                             : ReplayData::newCmd(cmd);
    record[0] = static_cast<unsigned char>(cmd);
    list.addNewCmd(record);
}

inline int cmdOf(const ReplayOne* node) {
    return node->cmd[0];
}

// Null is accepted, so callers can pass the prev of a record that is first in the list.
inline bool isToolState(const ReplayOne* node) {
    return node && (cmdOf(node) == 57 || cmdOf(node) == 2);
}

// Returns false at the first 34 or 38. What was deleted before that record stays deleted, and
// nothing after it is looked at.
inline bool cancelTouch(ReplayData& list) {
    for (ReplayOne* node = list.first(); node;) {
        const int cmd = cmdOf(node);
        if (cmd == 34 || cmd == 38) {
            return false;
        }
        if (cmd == 7) {
            ReplayOne* end = list.findNextCmd(node->next, 62, nullptr, 5);
            ReplayOne* begin = list.findPrevCmd(node, 60, nullptr, 3);
            // The stroke goes only if it has an end and a begin and no 8 between this pause and
            // the end. In 60 7 8 7 62 the first pause is passed over and the second removes the
            // stroke.
            if (end && !list.findNextCmd(node->next, 8, end, 0) && begin) {
                ReplayOne* from = isToolState(begin->prev) ? begin->prev : begin;
                ReplayOne* through = end->next && cmdOf(end->next) == 10 ? end->next : end;
                // The range stops before this record, so it is still valid after the deletion. It
                // is null when the stroke was last in the list.
                ReplayOne* after = through->next;
                list.deleteCmdRange(from, after);
                node = after;
                continue;
            }
        }
        node = node->next;
    }
    return true;
}

inline void undoRedo(ReplayData& list, int dataVersion) {
    // Pairs each redo with the nearest undo before it that is still free, before anything is
    // deleted. In 9 9 10 the redo takes the second undo, leaving the first to remove a stroke.
    for (ReplayOne* redo = list.first(); redo; redo = redo->next) {
        if (cmdOf(redo) != 10) {
            continue;
        }
        for (ReplayOne* undo = redo->prev; undo; undo = undo->prev) {
            if (cmdOf(undo) == 9 && undo->flag != 1) {
                undo->flag = 1;
                redo->flag = 1;
                break;
            }
        }
    }
    for (ReplayOne* node = list.first(); node;) {
        ReplayOne* next = node->next;
        const int cmd = cmdOf(node);
        if (cmd != 9 && cmd != 10 && cmd != 42) {
            node = next;
            continue;
        }
        ReplayOne* prev = node->prev;
        ReplayOne* from = nullptr;
        // A paired undo or redo removes just itself, and only from data version 216; below that
        // both stay, with flag 1.
        if (node->flag == 1) {
            from = dataVersion >= 216 ? node : nullptr;
        } else if (cmd != 10 && prev) {
            // prev is the neighbour after earlier deletions, so a second undo in a row sees the
            // end of the stroke before the one just removed.
            const int before = cmdOf(prev);
            if (before == 62 || before == 5) {
                ReplayOne* begin = list.findPrevCmd(prev, 60, nullptr, 3);
                if (begin) {
                    from = isToolState(begin->prev) ? begin->prev : begin;
                }
            } else if (before == 13) {
                from = prev;
                // A 12 is taken along only when a tool state stands between it and the 13: 12 57
                // 13 9 goes whole, while 12 13 9 leaves the 12.
                if (isToolState(prev->prev)) {
                    from = prev->prev;
                    if (from->prev && cmdOf(from->prev) == 12) {
                        from = from->prev;
                    }
                }
            } else if (before == 72 || before == 74 || before == 69) {
                from = prev;
            }
        }
        if (from) {
            list.deleteCmdRange(from, next);
        }
        node = next;
    }
}

inline void pushUndo(ReplayData& list) {
    int context = 0;
    for (ReplayOne* node = list.first(); node; node = node->next) {
        const int cmd = cmdOf(node);
        if (cmd == 41) {
            context = 4;
        }
        if (cmd == 43) {
            context = 0;
        }
        if (isReplaySnapshotCmd(cmd) && context == 4) {
            node->flag |= 4;
        }
        if (cmd != 9 && cmd != 42) {
            continue;
        }
        // Bit 4 has to agree with the undo's own context, and bit 2 marks a snapshot that an
        // earlier undo has already claimed.
        auto candidate = [&](const ReplayOne* y) {
            return isReplaySnapshotCmd(cmdOf(y)) && (y->flag & 4) == context && !(y->flag & 2);
        };
        for (ReplayOne* y = node->prev; y; y = y->prev) {
            if (!candidate(y)) {
                continue;
            }
            y->flag |= 3;
            if (cmdOf(y) == 78) {
                for (ReplayOne* z = y->prev; z; z = z->prev) {
                    // This record gets bit 1 but not bit 2: its snapshot is needed, yet a later
                    // undo can still claim it.
                    if (candidate(z) && cmdOf(z) != 78) {
                        z->flag |= 1;
                        break;
                    }
                }
            }
            break;
        }
    }
}

} // namespace replayref
