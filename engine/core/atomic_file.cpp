/*
 * Chunked writing, fsync, close, chmod and rename run in that order, and the first failure stops
 * the later steps, except close, which still runs to free the descriptor. That failure's errno is
 * kept for the log line at the end. Two atomics count chunk writes for the test hook, which the
 * loop consults before each real write.
 */
#include "engine/core/atomic_file.h"

#include "engine/core/log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

std::atomic<int> s_failAt{0};
std::atomic<int> s_writesSeen{0};

// Counts only while armed. With failAt 2 the first call computes 0 + 1 and passes, the second gets
// 2 and fails, and later ones pass again.
bool hookFailsThisWrite() {
    int failAt = s_failAt.load();
    if (failAt <= 0) {
        return false;
    }
    return s_writesSeen.fetch_add(1) + 1 == failAt;
}

} // namespace

void setAtomicWriteFailure(int nthWrite) {
    s_writesSeen.store(0);
    s_failAt.store(nthWrite);
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    // Same directory as the target, because rename cannot cross file systems.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        log("write error, cannot create a file beside %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        // 150000 bytes go as 65536, 65536 and 18928. A short write only advances done by what was
        // accepted, so the next pass sends the rest.
        size_t chunk = size - done < kAtomicWriteChunk ? size - done : kAtomicWriteChunk;
        if (hookFailsThisWrite()) {
            errno = ENOSPC;
            ok = false;
            break;
        }
        ssize_t written = ::write(fd, bytes + done, chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        done += static_cast<size_t>(written);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
    }
    // Saved here because close and unlink may overwrite errno.
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    // mkstemp makes the file 0600; saved files are ordinary user files.
    if (ok && ::chmod(temp.c_str(), 0644) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        log("write error, %s not written: %s", path.c_str(), std::strerror(savedErrno));
    }
    return ok;
}

} // namespace eng
