// ReplayData::readFromFile on arbitrary bytes: reading never crashes or reads past the data, a
// list read back writes exactly the whole records at the start of the data, and unlinking and
// clearing a loaded list free nothing of its buffer.

#include "coloring/saving/replay_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string scratch(const char* name) {
    return "/tmp/coloring_replay_fuzzer." + std::to_string(::getpid()) + name;
}

std::string readBack(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, count);
        }
        std::fclose(file);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = scratch(".data");
    static const std::string output = scratch(".out");
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    ReplayData list;
    if (!list.readFromFile(input)) {
        if (list.getCmdCount() != 0) {
            __builtin_trap();
        }
        return 0;
    }
    size_t whole = 0;
    for (const ReplayOne* node = list.first(); node; node = node->next) {
        whole += static_cast<size_t>(replayCmdSize(ReplayData::parseCommandNo(node)));
    }
    std::remove(output.c_str());
    if (!list.isEmpty() &&
        (!list.writeToFile(output, false) ||
         readBack(output) != std::string(reinterpret_cast<const char*>(data), whole))) {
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
