// Folders and single files of TZUtilsFiles: existence, the writable and Java-side folders,
// removal, renaming, copying and sizes.

#include "app/utils/tz_utils_bridge.h"
#include "app/utils/tz_utils_files.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps the C file calls, the engine's file layer and the Java bridge behind small functions that
// keep no state between calls. copyFile checks the source through the engine, then streams an
// absolute path with stdio or loads a packaged one whole; both ways hand the destination to
// finishCopy once the data has been read. The folder makers test with stat before mkdir and do not
// report a failed mkdir.
constexpr mode_t kFolderMode = 0755;

// True for a file or a folder, following links. A stat that fails for another reason, such as a
// parent that may not be searched, also reads as nothing there.
bool anythingAt(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Closes the destination; a failed write or close removes the partial file, so a full disk is
// never reported as a copy.
bool finishCopy(FILE* destination, const std::string& destinationPath, bool written) {
    // fclose flushes what stdio still buffers, so a full disk may show up here after each fwrite
    // succeeded. It runs before the test so that the stream is released on failure too.
    const bool closed = std::fclose(destination) == 0;
    if (written && closed) {
        return true;
    }
    std::remove(destinationPath.c_str());
    eng::log("copyfile error, write dstfile error. %s", destinationPath.c_str());
    return false;
}

bool copyDeviceFile(const std::string& source, const std::string& destination) {
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        return false;
    }
    // Opened after the source, because "wb" empties an existing file and a source that cannot be
    // opened must leave it as it was.
    FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    unsigned char buffer[64 * 1024];
    bool written = true;
    size_t count = 0;
    while (written && (count = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        written = std::fwrite(buffer, 1, count, out) == count;
    }
    // A source that fails half-way (a folder, an I/O error) must not pass for a copy either.
    const bool read = !std::ferror(in);
    std::fclose(in);
    if (!read) {
        std::fclose(out);
        std::remove(destination.c_str());
        eng::log("copyfile error, read srcfile error. %s", source.c_str());
        return false;
    }
    return finishCopy(out, destination, written);
}

bool copyPackagedFile(const std::string& source, const std::string& destination) {
    unsigned long size = 0;
    unsigned char* data = eng::FileUtils::getInstance()->getFileData(source.c_str(), "rb", &size);
    // An empty packaged file counts as a failure, while copyDeviceFile copies an empty one. The
    // buffer is owned here, hence the delete[] on each way out.
    if (!data || size == 0) {
        delete[] data;
        eng::log("copyfile error, open srcfile error. %s", source.c_str());
        return false;
    }
    FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) {
        delete[] data;
        eng::log("copyfile error, open dstfile error. %s", destination.c_str());
        return false;
    }
    // The write is an argument, so it finishes before finishCopy closes the stream.
    const bool copied = finishCopy(out, destination, std::fwrite(data, 1, size, out) == size);
    delete[] data;
    return copied;
}

} // namespace

bool TZUtilsFiles::fileExists(const std::string& path) {
    return eng::FileUtils::getInstance()->isFileExist(path);
}

std::string TZUtilsFiles::getWritableFolderPath(const char* name) {
    std::string path = eng::FileUtils::getInstance()->getWritablePath();
    if (!name) {
        return path;
    }
    // No separator is put in: it has to come from the writable path or from the name.
    path += name;
    if (!anythingAt(path)) {
        ::mkdir(path.c_str(), kFolderMode);
    }
    return path;
}

// Makes the last folder alone: for "/a/b/" with no /a, mkdir fails and nothing is made.
void TZUtilsFiles::checkAndMakeDirs(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::string folder = path;
    // The path "/" becomes empty here, which the test below skips.
    if (folder.back() == '/') {
        folder.pop_back();
    }
    if (!folder.empty() && !anythingAt(folder)) {
        ::mkdir(folder.c_str(), kFolderMode);
    }
}

std::string TZUtilsFiles::getTemporaryFolderPath() {
    return TZUtilsBridge::callaction_retstr(kActionTemporaryFolder, "");
}

std::string TZUtilsFiles::getCachesFolderPath(const std::string& name) {
    return TZUtilsBridge::callaction_retstr(kActionCachesFolder, name);
}

int TZUtilsFiles::deleteFile(const std::string& path) {
    return std::remove(path.c_str()) == 0 ? 0 : -1;
}

// rmdir takes an empty folder only, so the contents have to be deleted first.
int TZUtilsFiles::deleteFolder(const std::string& path) {
    return ::rmdir(path.c_str()) == 0 ? 0 : -1;
}

bool TZUtilsFiles::renameFile(const std::string& from, const std::string& to) {
    return anythingAt(from) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool TZUtilsFiles::copyFile(const std::string& source, const std::string& destination) {
    if (!fileExists(source)) {
        eng::log("copyfile error, srcfile not exists: %s", source.c_str());
        return false;
    }
    if (eng::FileUtils::getInstance()->isAbsolutePath(source)) {
        return copyDeviceFile(source, destination);
    }
    return copyPackagedFile(source, destination);
}

int TZUtilsFiles::getFileSize(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return 0;
    }
    long size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    std::fclose(file);
    // ftell gives -1 on failure, which becomes 0, the same answer as for a missing or empty file.
    return size < 0 ? 0 : static_cast<int>(size);
}

// Matching is case-sensitive: "a.JPG" gives the octet-stream type. getFileExt drops a query, so
// "a.png?v=2" gives image/png.
std::string TZUtilsFiles::getContentType(const std::string& path) {
    const std::string ext = getFileExt(path);
    if (ext == "jpg" || ext == "jpeg") {
        return "image/jpeg";
    }
    if (ext == "png") {
        return "image/png";
    }
    if (ext == "gif") {
        return "image/gif";
    }
    return "application/octet-stream";
}
