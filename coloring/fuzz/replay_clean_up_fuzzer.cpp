// The replay clean-up passes on arbitrary record lists: the first byte picks the data version
// and the switches, every other byte is a record of its command (taken modulo the table). The
// one-walk passes never crash or touch a removed record, and leave the same records with the
// same flags as the plain reference passes on an equal list.

#include "coloring/saving/replay_clean_up.h"
#include "coloring/tests/replay_clean_up_reference.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// The place each record had when the list was made, then its flag, of every record left.
std::vector<int> leftOf(const ReplayData& list,
                        const std::unordered_map<const unsigned char*, int>& places) {
    std::vector<int> left;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        left.push_back(places.at(node->cmd));
        left.push_back(node->flag);
    }
    return left;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int version = data[0] & 1 ? kReplayUndoRedoNewVersion : kReplayUndoRedoNewVersion - 1;
    // A list with or without its head, as a loaded file or a list in memory may be.
    ReplayData ours;
    ReplayData plain;
    if (data[0] & 2) {
        ours.clearAll();
        plain.clearAll();
    }
    for (size_t i = 1; i < size; ++i) {
        const int cmd = data[i] % kReplayCmdCount;
        replayref::addRecord(ours, cmd);
        replayref::addRecord(plain, cmd);
    }
    std::unordered_map<const unsigned char*, int> ourPlaces;
    std::unordered_map<const unsigned char*, int> plainPlaces;
    int index = 0;
    for (const ReplayOne *a = ours.first(), *b = plain.first(); a && b;
         a = a->next, b = b->next, ++index) {
        ourPlaces[a->cmd] = index;
        plainPlaces[b->cmd] = index;
    }
    if (version < kReplayUndoRedoNewVersion &&
        replayOpti1CancelTouch(ours) != replayref::cancelTouch(plain)) {
        __builtin_trap();
    }
    replayOpti2UndoRedo(ours, version);
    replayref::undoRedo(plain, version);
    replayOpti3PushUndo(ours);
    replayref::pushUndo(plain);
    if (leftOf(ours, ourPlaces) != leftOf(plain, plainPlaces)) {
        __builtin_trap();
    }
    return 0;
}
