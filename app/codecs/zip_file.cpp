/*
 * Builds zip archives in memory and unpacks existing ones through libzip. An object is in one of
 * two modes: while m_source is set it collects entries for writing, and with only m_archive set it
 * can extract. save finishes the archive, writes it to disk and reopens the same bytes for
 * reading, while load enters reading mode directly. Extraction checks names, links and declared
 * sizes first, then inflates each file into a temporary neighbour that is renamed once complete.
 * Failures, standard exceptions included, come back as false.
 */
#include "app/codecs/zip_file.h"

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace miniz_cpp {

namespace {

// Shared by all ZipFile objects in the process; atomic, so one thread can set them while another
// extracts. The two are stored separately, not as a pair.
std::atomic<uint64_t> s_entrySizeCap{ZipFile::kDefaultEntrySizeCap};
std::atomic<uint64_t> s_totalSizeCap{ZipFile::kDefaultTotalSizeCap};

constexpr size_t kChunk = 64 * 1024;
constexpr int kBestCompression = 9;

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    // The path goes through the engine's lookup, so write and load accept resource names as well
    // as full paths.
    const std::string fullPath = eng::FileUtils::getInstance()->fullPathForFilename(path);
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (!file) {
        return false;
    }
    bytes.clear();
    unsigned char chunk[kChunk];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
    // is a success with no bytes.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// A libzip buffer source owning a malloc'ed copy of the bytes.
zip_source_t* bufferSource(const std::vector<unsigned char>& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    if (bytes.empty()) {
        // libzip neither keeps nor frees the data of an empty buffer.
        zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_error_fini(&error);
        return source;
    }
    // libzip releases this block with free, so it has to come from malloc. The copy is needed
    // because libzip reads entry data only when the archive is closed, long after the caller's
    // vector is gone.
    void* copy = std::malloc(bytes.size());
    if (!copy) {
        zip_error_fini(&error);
        return nullptr;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer_create(copy, bytes.size(), 1, &error);
    zip_error_fini(&error);
    // A failed create does not take ownership, so the copy is still ours to free.
    if (!source) {
        std::free(copy);
    }
    return source;
}

bool readSource(zip_source_t* source, std::vector<unsigned char>& bytes) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size sets how much to read, so a source that cannot report it is a failure.
    if (zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        return false;
    }
    bytes.assign(stat.size, 0);
    if (stat.size == 0) {
        return true;
    }
    if (zip_source_open(source) < 0) {
        return false;
    }
    const zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    // A short read counts as a failure, so a truncated archive is not passed on.
    return got == static_cast<zip_int64_t>(stat.size);
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Names that stay inside the target folder on every platform the archives travel to.
bool isSafeEntryName(const std::string& name) {
    // The explicit length 3 puts the zero character into the searched set; without it the string
    // would end after the colon.
    if (name.empty() || name[0] == '/' ||
        name.find_first_of(std::string("\\:\0", 3)) != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        // Compares whole path parts: "a/../b" is refused, while "a..b" passes. A trailing slash
        // only yields an empty last part.
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Creates the folders of `relative` (a safe entry name's folder part) under `folder`.
bool makeFolders(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        // Empty parts are skipped, so "a//b" creates a and then a/b.
        if (end > start) {
            path += "/" + relative.substr(start, end - start);
            // An existing folder is fine, but EEXIST is also reported for a plain file of that
            // name, hence the isDirectory test that follows.
            if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
            if (!isDirectory(path)) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

} // namespace

void ZipFile::setSizeCaps(uint64_t entryBytes, uint64_t totalBytes) {
    s_entrySizeCap = entryBytes;
    s_totalSizeCap = totalBytes;
}

uint64_t ZipFile::entrySizeCap() {
    return s_entrySizeCap;
}

uint64_t ZipFile::totalSizeCap() {
    return s_totalSizeCap;
}

ZipFile::ZipFile() {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer that libzip fills when the archive is closed. If this or the open fails,
    // both pointers stay null and write and save return false.
    m_source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_source) {
        m_archive = zip_open_from_source(m_source, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (m_archive) {
            // Kept past zip_close, which leaves the finished archive in it.
            zip_source_keep(m_source);
        } else {
            zip_source_free(m_source);
            m_source = nullptr;
        }
    }
    zip_error_fini(&error);
}

ZipFile::~ZipFile() {
    close();
}

// Works in either mode and can be repeated, since each pointer is cleared after its release.
// zip_discard drops pending entries without writing them.
void ZipFile::close() {
    if (m_archive) {
        zip_discard(m_archive);
        m_archive = nullptr;
    }
    if (m_source) {
        zip_source_free(m_source);
        m_source = nullptr;
    }
}

bool ZipFile::write(const std::string& file, const std::string& entryName) {
    try {
        // A set m_source marks writing mode, so this refuses to add entries after save or load.
        if (!m_archive || !m_source || entryName.empty()) {
            return false;
        }
        std::vector<unsigned char> bytes;
        if (!readWholeFile(file, bytes)) {
            return false;
        }
        zip_source_t* source = bufferSource(bytes);
        if (!source) {
            return false;
        }
        // On success the archive owns the source; on failure it must be freed here. Without an
        // overwrite flag, a name already in the archive is an error.
        const zip_int64_t index = zip_file_add(m_archive, entryName.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        // The source belongs to the archive by now, so a failure here removes the entry and must
        // not free the source.
        if (zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kBestCompression) < 0) {
            zip_delete(m_archive, static_cast<zip_uint64_t>(index));
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ZipFile::save(const std::string& path) {
    try {
        if (!m_archive || !m_source) {
            return false;
        }
        // Has to be read before zip_close, which frees the archive on success.
        const zip_int64_t entries = zip_get_num_entries(m_archive, 0);
        // Compression happens here. When it fails, libzip leaves the archive open, so the pointers
        // are kept and the object stays in writing mode.
        if (zip_close(m_archive) < 0) {
            return false;
        }
        m_archive = nullptr;
        std::vector<unsigned char> bytes;
        const bool finished = readSource(m_source, bytes);
        zip_source_free(m_source);
        m_source = nullptr;
        if (!finished) {
            return false;
        }
        // Both conditions matter: an empty result despite existing entries must not pass for a
        // valid empty archive.
        if (entries == 0 && bytes.empty()) {
            // libzip leaves nothing for an empty archive; a zip file is then its end record.
            bytes = {'P', 'K', 5, 6};
            // Four signature bytes plus 18 zeros make the 22-byte end record, with zero entries
            // and no comment.
            bytes.resize(22, 0);
        }
        // Switches the object to reading mode before the file is written, so the entries can be
        // extracted even if the disk write fails. The result is true only when both succeed.
        const bool readable = openForReading(bytes);
        return eng::writeFileAtomically(path, bytes.data(), bytes.size()) && readable;
    } catch (const std::exception&) {
        return false;
    }
}

bool ZipFile::load(const std::string& path) {
    try {
        // The previous archive goes first, so a failed load leaves the object closed, not on its
        // old contents.
        close();
        std::vector<unsigned char> bytes;
        return readWholeFile(path, bytes) && !bytes.empty() && openForReading(bytes);
    } catch (const std::exception&) {
        return false;
    }
}

bool ZipFile::openForReading(const std::vector<unsigned char>& bytes) {
    close();
    zip_source_t* source = bufferSource(bytes);
    if (!source) {
        return false;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The consistency flag makes libzip compare the local headers with the central directory and
    // refuse an archive where they disagree.
    m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    // m_source stays null on success: the archive owns this source, and the null marks reading
    // mode.
    if (!m_archive) {
        zip_source_free(source);
        return false;
    }
    return true;
}

bool ZipFile::checkEntry(uint64_t index, Entry& entry, uint64_t& total) const {
    // The raw flag returns the name as stored, without character conversion; extract looks names
    // up the same way.
    const char* name = zip_get_name(m_archive, index, ZIP_FL_ENC_RAW);
    if (!name) {
        return false;
    }
    entry.index = index;
    entry.name = name;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes) < 0) {
        return false;
    }
    // For entries made on Unix the upper 16 bits hold the file mode: attributes 0xA1FF0000 give
    // mode 0xA1FF, whose type bits 0xA000 mean a symbolic link.
    const bool symlink = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    if (!isSafeEntryName(entry.name) || symlink) {
        eng::log("zip: refused entry %s", entry.name.c_str());
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) < 0 ||
        !(stat.valid & ZIP_STAT_SIZE)) {
        return false;
    }
    entry.size = stat.size;
    // total never passes the total cap, so the difference cannot wrap.
    if (entry.size > s_entrySizeCap || entry.size > s_totalSizeCap - total) {
        return false;
    }
    // Counted only once the entry has passed. With a total cap of 100 and 30 already counted, an
    // entry of 70 is accepted and one of 71 refused.
    total += entry.size;
    return true;
}

bool ZipFile::extract(const std::string& name, const std::string& folder) {
    try {
        // While m_source is set the archive is still being written and its entries cannot be read
        // back yet.
        if (!m_archive || m_source) {
            return false;
        }
        const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), ZIP_FL_ENC_RAW);
        if (index < 0) {
            return false;
        }
        Entry entry;
        uint64_t total = 0;
        if (!checkEntry(static_cast<uint64_t>(index), entry, total)) {
            return false;
        }
        return extractEntries({entry}, folder);
    } catch (const std::exception&) {
        return false;
    }
}

bool ZipFile::extractall(const std::string& folder) {
    try {
        if (!m_archive || m_source) {
            return false;
        }
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        if (count < 0) {
            return false;
        }
        // Every name and declared size is checked before the first byte is written.
        std::vector<Entry> entries(static_cast<size_t>(count));
        uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            if (!checkEntry(static_cast<uint64_t>(i), entries[static_cast<size_t>(i)], total)) {
                return false;
            }
        }
        return extractEntries(entries, folder);
    } catch (const std::exception&) {
        return false;
    }
}

bool ZipFile::extractEntries(const std::vector<Entry>& entries, const std::string& folder) {
    // The target folder itself must already exist; only folders below it are created.
    if (!isDirectory(folder)) {
        return false;
    }
    // Runs across all entries of one call, so the total cap applies to the bytes really inflated.
    // The first failure stops the loop and leaves files finished earlier in place.
    uint64_t written = 0;
    for (const Entry& entry : entries) {
        if (!extractEntry(entry, folder, written)) {
            return false;
        }
    }
    return true;
}

bool ZipFile::extractEntry(const Entry& entry, const std::string& folder, uint64_t& written) {
    const size_t slash = entry.name.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "" : entry.name.substr(0, slash);
    if (!makeFolders(folder, parent)) {
        return false;
    }
    // checkEntry refuses empty names, so size() - 1 cannot wrap and match npos. For "dir/" the
    // slash is at 3 and the size is 4, so it is a folder; for "dir/a.txt" the last index is 8, so
    // it is a file.
    if (slash == entry.name.size() - 1) {
        // A folder entry: its folder exists now.
        return true;
    }
    const std::string destination = folder + "/" + entry.name;
    // The temporary file sits beside its destination, so the rename stays on one file system and
    // replaces the target in one step. mkstemp overwrites the six X characters in place, hence the
    // mutable buffer.
    std::string partial = destination + ".partXXXXXX";
    const int descriptor = ::mkstemp(&partial[0]);
    if (descriptor < 0) {
        return false;
    }
    std::FILE* out = ::fdopen(descriptor, "wb");
    // Until fdopen succeeds the descriptor has to be closed by hand; later fclose does it. The
    // leading :: is needed because ZipFile::close hides the system call.
    if (!out) {
        ::close(descriptor);
        std::remove(partial.c_str());
        return false;
    }
    zip_file_t* in = zip_fopen_index(m_archive, entry.index, 0);
    bool ok = in != nullptr;
    uint64_t inflated = 0;
    std::vector<unsigned char> chunk(kChunk);
    while (ok) {
        const zip_int64_t got = zip_fread(in, chunk.data(), chunk.size());
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        // Counts real output, since the size declared in the archive need not match what the data
        // inflates to. The caps are tested before fwrite, so a chunk that passes them is not
        // written.
        inflated += static_cast<uint64_t>(got);
        written += static_cast<uint64_t>(got);
        if (inflated > s_entrySizeCap || written > s_totalSizeCap ||
            std::fwrite(chunk.data(), 1, static_cast<size_t>(got), out) !=
                static_cast<size_t>(got)) {
            ok = false;
        }
    }
    // zip_fclose reports a checksum that did not match.
    if (in && zip_fclose(in) != 0) {
        ok = false;
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here. It must come
    // before the rename, or an incomplete file could take the final name.
    if (std::fclose(out) != 0) {
        ok = false;
    }
    if (ok && std::rename(partial.c_str(), destination.c_str()) != 0) {
        ok = false;
    }
    // Whatever failed, the partial file is removed, and a file already at the destination keeps
    // its contents.
    if (!ok) {
        std::remove(partial.c_str());
    }
    return ok;
}

} // namespace miniz_cpp
