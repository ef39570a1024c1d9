#pragma once
// miniz_cpp::ZipFile: the one way the application makes and opens zip archives, over one
// in-memory archive (libzip). Every failure is a false result; nothing is thrown out of it.
//
// Writing: construct, write() each file under its entry name (deflate, level 9), save() to the
// destination, destroy. Reading: construct, load(), extract() or extractall(), destroy.
//
// Archives come from outside (imports, downloads), so extraction refuses, before anything is
// written, entry names that could leave the target folder (empty, absolute, a ".." component,
// a backslash, ':' or NUL) and symbolic links, logging the name; and it caps the inflated size
// of an entry and of the whole archive. Folder parts of names become sub-folders of the target.
// An entry is inflated into a temporary file beside its destination and renamed into place
// when complete, so a failure leaves no partial file and an existing file as it was.

#include <cstdint>
#include <string>
#include <vector>

struct zip;
struct zip_source;

namespace miniz_cpp {

class ZipFile {
public:
    static constexpr uint64_t kDefaultEntrySizeCap = 512ull * 1024 * 1024;
    static constexpr uint64_t kDefaultTotalSizeCap = 4ull * 1024 * 1024 * 1024;
    // Tests lower the caps to reach them with small archives.
    static void setSizeCaps(uint64_t entryBytes, uint64_t totalBytes);
    static uint64_t entrySizeCap();
    static uint64_t totalSizeCap();

    // An empty archive, ready for writing.
    ZipFile();
    // Frees the archive; nothing is written to disk.
    virtual ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Adds the whole file as an entry. False, and no entry, when the file cannot be read, the
    // name is empty or taken, or the archive is not being written.
    bool write(const std::string& file, const std::string& entryName);
    // Finishes the archive and writes it to `path` atomically; the archive is then read-only
    // and can be extracted. False when it cannot be finished or written (no file is left).
    bool save(const std::string& path);
    // Replaces the archive with the zip file at `path`, opened for reading. False when the file
    // is missing or not a consistent zip archive; nothing can be extracted then.
    bool load(const std::string& path);
    // Writes one entry to folder + "/" + name.
    bool extract(const std::string& name, const std::string& folder);
    // Writes every entry, in directory order, to folder + "/" + its name; stops at the first
    // failure.
    bool extractall(const std::string& folder);

private:
    struct Entry {
        uint64_t index = 0;
        std::string name;
        uint64_t size = 0;
    };

    void close();
    bool openForReading(const std::vector<unsigned char>& bytes);
    bool checkEntry(uint64_t index, Entry& entry, uint64_t& total) const;
    bool extractEntries(const std::vector<Entry>& entries, const std::string& folder);
    bool extractEntry(const Entry& entry, const std::string& folder, uint64_t& written);

    struct zip* m_archive = nullptr;
    // The buffer a written archive goes into; null while reading.
    struct zip_source* m_source = nullptr;
};

} // namespace miniz_cpp
