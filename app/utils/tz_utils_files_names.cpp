// Generated file names of TZUtilsFiles.

#include "app/utils/tz_utils_files.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cstring>

namespace {

// Every buffer of a file list holds at least this many bytes, zero-filled.
constexpr size_t kMinNameBuffer = 100;

// The width counts the sign and cuts nothing: with 3 digits, 7 gives "007", -7 gives "-07" and
// 1234 gives "1234". A negative width would make printf pad on the right, hence the clamp to 0.
std::string padded(int number, int digits) {
    return eng::formatString("%0*d", std::max(digits, 0), number);
}

} // namespace

std::string TZUtilsFiles::createFileName(const std::string& prefix, int number, int digits,
                                         const char* extension) {
    // A given extension brings its own dot.
    return prefix + padded(number, digits) + (extension ? extension : ".png");
}

std::string TZUtilsFiles::createFileNameSuffix(const std::string& prefix, int first, int second,
                                               int digits) {
    return prefix + padded(first, digits) + "-" + padded(second, digits) + ".png";
}

char** TZUtilsFiles::createFileList(const std::string& prefix, int count, int first, int digits) {
    if (count < 0) {
        eng::log("createFileList: negative count %d", count);
        return nullptr;
    }
    // A count of 0 still allocates. The array and its names are released with deleteFileList and
    // the same count.
    char** list = new char*[static_cast<size_t>(count)];
    for (int i = 0; i < count; ++i) {
        const std::string name = createFileName(prefix, first + i, digits, nullptr);
        const size_t bytes = std::max(kMinNameBuffer, name.size() + 1);
        // The zero fill ends the string, since memcpy leaves out the terminator.
        list[i] = new char[bytes]();
        std::memcpy(list[i], name.data(), name.size());
    }
    return list;
}

void TZUtilsFiles::deleteFileList(char** list, int count) {
    if (!list) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        delete[] list[i];
    }
    delete[] list;
}
