// The zip facade on arbitrary archives: load and extractall into a fresh folder must neither
// crash nor write anything outside it. An input starting with "entries\n" is a listing of
// name=content lines that the facade itself packs first, so text seeds reach the entry checks.

#include "app/codecs/zip_file.h"

#include "engine/core/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string s_root;

void removeRoot() {
    std::error_code error;
    std::filesystem::remove_all(s_root, error);
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::abort();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        eng::setLogSink([](const std::string&) {});
        char pattern[] = "/tmp/zip-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            std::abort();
        }
        // Small caps keep a hostile archive from filling the disk during a run.
        miniz_cpp::ZipFile::setSizeCaps(1 << 20, 4 << 20);
        s_root = made;
        std::atexit(removeRoot);
        return s_root;
    }();
    const std::string archive = root + "/input.zip";
    const std::string target = root + "/target";
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string listing = "entries\n";
    if (input.compare(0, listing.size(), listing) == 0) {
        const std::string content = root + "/content";
        miniz_cpp::ZipFile packer;
        size_t at = listing.size();
        while (at < input.size()) {
            size_t end = input.find('\n', at);
            end = end == std::string::npos ? input.size() : end;
            const std::string line = input.substr(at, end - at);
            const size_t equals = line.find('=');
            writeBytes(content, equals == std::string::npos ? "" : line.substr(equals + 1));
            packer.write(content, line.substr(0, equals));
            at = end + 1;
        }
        std::remove(content.c_str());
        if (!packer.save(archive)) {
            return 0;
        }
    } else {
        writeBytes(archive, input);
    }
    std::filesystem::remove_all(target);
    std::filesystem::create_directory(target);

    miniz_cpp::ZipFile zip;
    if (zip.load(archive)) {
        zip.extractall(target);
    }
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename();
        if (name != "input.zip" && name != "target") {
            __builtin_trap();
        }
    }
    return 0;
}
