// ReplayData::readFromFile on arbitrary bytes: reading never crashes or reads past the data, a
// list read back holds exactly the whole records at the start of the data, each in place, and
// unlinking and clearing a loaded list free nothing of its buffer.

#include "coloring/saving/replay_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input =
        "/tmp/coloring_replay_fuzzer." + std::to_string(::getpid()) + ".data";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (!file) {
        return 0;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::remove(input.c_str());
        return 0;
    }
    ReplayData list;
    const bool read = list.readFromFile(input);
    std::remove(input.c_str());
    if (!read) {
        if (list.getCmdCount() != 0) {
            __builtin_trap();
        }
        return 0;
    }
    // Records follow one another in one buffer and hold the data's bytes.
    size_t at = 0;
    const unsigned char* start = list.getHead();
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        const int cmdSize = replayCmdSize(ReplayData::parseCommandNo(node));
        if (cmdSize == 0 || node->cmd != start + at || at + cmdSize > size ||
            std::memcmp(node->cmd, data + at, cmdSize) != 0) {
            __builtin_trap();
        }
        at += static_cast<size_t>(cmdSize);
    }
    // Whatever follows is a record that does not fit.
    if (at < size && replayCmdSize(data[at]) != 0 &&
        at + static_cast<size_t>(replayCmdSize(data[at])) <= size) {
        __builtin_trap();
    }
    list.deleteCmdRange(1, list.getCmdCount() / 2);
    list.deleteLastCmdAndLater(ReplayCmdTouchMovedNew);
    list.addNewCmd(ReplayData::newCmd(ReplayCmdUndo));
    list.clearCmd();
    if (list.getCmdCount() != 1) {
        __builtin_trap();
    }
    return 0;
}
