/*
 * Reads a whole file, or renames a damaged one aside, reporting a failure in `error` and leaving
 * that string alone on success.
 */
#include "engine/io/plain_file.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace eng {

namespace {

// lstat does not follow links, so a dangling symbolic link counts as a taken name and the rename
// does not replace it.
bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

bool readPlainFile(const std::string& path, std::string& bytes, std::string& error) {
    struct stat info;
    // Opening a folder for reading can succeed on some systems and fail only at the first read, so
    // it is tested first. When stat itself fails, fopen below supplies the reason.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "it is a folder";
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    // A failed open leaves the caller's bytes as they were; a failed read leaves the part read so
    // far.
    bytes.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::string setAsideDamagedFile(const std::string& path, std::string& error) {
    const std::string base =
        formatString("%s.damaged-%lld", path.c_str(), static_cast<long long>(Clock::wallMs()));
    std::string aside = base;
    for (int n = 2; pathExists(aside); ++n) {
        aside = formatString("%s-%d", base.c_str(), n);
    }
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        error = std::strerror(errno);
        return "";
    }
    return aside;
}

} // namespace eng
