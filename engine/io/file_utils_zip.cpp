// The whole-entry read from a zip archive. Archives come from downloads, so every size the
// archive states is checked before it is trusted: an entry stating more than the cap is refused
// before anything is allocated, and a stream that inflates past its stated size is stopped.

#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

namespace eng {

namespace {

// libzip turns each entry's DOS time into a time_t with mktime while it reads headers (opening
// an archive and opening an entry). glibc guards mktime's time-zone state with an internal lock
// the thread sanitizer cannot see, so header reads are ordered by a lock of ours; inflating, the
// bulk of the work, still runs in parallel.
std::mutex s_openMutex;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::string openErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

unsigned char* FileUtils::getFileDataFromZip(const char* zipPath, const char* entryName,
                                             unsigned long* size) {
    return getFileDataFromZipCapped(zipPath, entryName, size, getZipEntrySizeCap());
}

unsigned char* FileUtils::getFileDataFromZipCapped(const char* zipPath, const char* entryName,
                                                   unsigned long* size, uint64_t maxBytes) {
    if (size) {
        *size = 0;
    }
    if (!zipPath || !*zipPath || !entryName || !*entryName || !size) {
        log("getFileDataFromZip error: no archive, entry name or size pointer");
        return nullptr;
    }
    std::string path = fullPathForFilename(zipPath);
    std::unique_ptr<zip_t, ArchiveCloser> archive;
    std::unique_ptr<zip_file_t, EntryCloser> entry;
    zip_stat_t stat;
    {
        std::lock_guard<std::mutex> lock(s_openMutex);
        int openError = 0;
        // The consistency check compares each local header with the central directory, so an
        // archive whose two copies of an entry's sizes disagree is refused as damaged.
        archive.reset(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
        if (!archive) {
            log("getFileDataFromZip error, cannot open %s: %s", path.c_str(),
                openErrorText(openError).c_str());
            return nullptr;
        }
        zip_int64_t index = zip_name_locate(archive.get(), entryName, 0);
        if (index < 0) {
            log("getFileDataFromZip error, no entry %s in %s", entryName, path.c_str());
            return nullptr;
        }
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            log("getFileDataFromZip error, no size for %s in %s", entryName, path.c_str());
            return nullptr;
        }
        uint64_t cap = std::min(maxBytes, getZipEntrySizeCap());
        if (stat.size > cap) {
            log("getFileDataFromZip error, %s in %s states %llu bytes, over the cap of %llu",
                entryName, path.c_str(), static_cast<unsigned long long>(stat.size),
                static_cast<unsigned long long>(cap));
            return nullptr;
        }
        entry.reset(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!entry) {
            log("getFileDataFromZip error, cannot open %s in %s: %s", entryName, path.c_str(),
                zip_strerror(archive.get()));
            return nullptr;
        }
    }
    size_t expected = static_cast<size_t>(stat.size);
    std::unique_ptr<unsigned char[]> data(
        new (std::nothrow) unsigned char[expected ? expected : 1]);
    if (!data) {
        log("getFileDataFromZip error, no memory for %zu bytes of %s", expected, entryName);
        return nullptr;
    }
    size_t done = 0;
    while (done < expected) {
        zip_int64_t count = zip_fread(entry.get(), data.get() + done, expected - done);
        if (count < 0) {
            log("getFileDataFromZip error, reading %s in %s: %s", entryName, path.c_str(),
                zip_file_strerror(entry.get()));
            return nullptr;
        }
        if (count == 0) {
            log("getFileDataFromZip error, %s in %s ends after %zu of its %zu bytes", entryName,
                path.c_str(), done, expected);
            return nullptr;
        }
        done += static_cast<size_t>(count);
    }
    // Reading on to the end of the stream is what makes libzip check the checksum; one byte is
    // all a stream that inflates past its stated size gets to deliver.
    unsigned char extra;
    zip_int64_t more = zip_fread(entry.get(), &extra, 1);
    if (more != 0) {
        log("getFileDataFromZip error, %s in %s: %s", entryName, path.c_str(),
            more > 0 ? "the data inflates past its stated size" : zip_file_strerror(entry.get()));
        return nullptr;
    }
    *size = static_cast<unsigned long>(expected);
    return data.release();
}

} // namespace eng
