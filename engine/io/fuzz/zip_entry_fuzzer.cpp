// The zip entry read on an arbitrary archive: the input is written to a file and the entries
// named below are read whole. Damage must give null, never a crash or an allocation of a stated
// size past the cap.

#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Scratch {
        Scratch() : path("/tmp/eng_io_zip_fuzz_" + std::to_string(::getpid()) + ".zip") {
            eng::setLogSink([](const std::string&) {});
            // A small cap keeps the fuzzer's memory bounded whatever sizes the input states.
            eng::FileUtils::getInstance()->setZipEntrySizeCap(1 << 20);
        }
        ~Scratch() { std::remove(path.c_str()); }
        std::string path;
    };
    static const Scratch scratch;
    const std::string& path = scratch.path;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (const char* name : {"entry", "a.txt", "dir/b.bin"}) {
        unsigned long length = 0;
        delete[] eng::FileUtils::getInstance()->getFileDataFromZip(path.c_str(), name, &length);
    }
    return 0;
}
