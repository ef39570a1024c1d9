#pragma once
// Where the engine finds its files and how it reads them whole.
//
// Names resolve against the resource root through the search paths: each entry is relative to
// the root or absolute and ends in '/'; the root itself is always searched last. Found paths are
// cached; the cache is purged whenever the root or the search paths change.
//
// Only the reads (getFileData, getDataFromFile, the zip reads) and the lookups they make may run
// off the main thread; the state they read is guarded by one mutex.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Array;
class Dictionary;

class FileUtils {
public:
    static FileUtils* getInstance();
    // Puts the one instance back to its start state: no root, no search paths, the default
    // writable folder and size cap. Tests call it between cases, with no read in flight.
    static void resetForTests();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // A relative root is made absolute against the current folder; a '/' is appended.
    void setResourceRoot(const std::string& dir);
    std::string getResourceRoot() const;

    // The entries as set, each ending in '/', without the implicit root entry. Empty entries are
    // dropped: the root is searched last in any case.
    std::vector<std::string> getSearchPaths() const;
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    void purgeCachedEntries();

    // An absolute name comes back unchanged; otherwise the first existing file among
    // root + entry + name for each entry, then root + name; the name itself when none exists.
    std::string fullPathForFilename(const std::string& name);
    // A regular file, at an absolute path or found through the search paths.
    bool isFileExist(const std::string& path);
    bool isAbsolutePath(const std::string& path) const;

    // Ends in '/'; the folder is created when missing. The default is "data/" under the
    // current folder.
    std::string getWritablePath();
    // False (and a log line) when the folder cannot be created; the old folder stays then.
    bool setWritablePath(const std::string& dir);

    // The whole file, resolved through the search paths. The block is new[]-allocated and the
    // caller delete[]s it; null with *size 0 on failure, with a log line. `mode` is accepted for
    // compatibility; reads are always binary.
    unsigned char* getFileData(const char* path, const char* mode, unsigned long* size);
    // Empty on failure (and for an empty file).
    std::vector<unsigned char> getDataFromFile(const std::string& path);

    // One entry of a zip archive, stored or deflated. Null with *size 0 and a log line when the
    // archive is missing or damaged, the entry is missing, its stated size is over the cap, or
    // its data does not inflate to exactly its stated size with a matching checksum.
    unsigned char* getFileDataFromZip(const char* zipPath, const char* entryName,
                                      unsigned long* size);
    // The same under a cap of the caller's for this read: the lower of it and the set cap holds.
    unsigned char* getFileDataFromZipCapped(const char* zipPath, const char* entryName,
                                            unsigned long* size, uint64_t maxBytes);
    std::vector<unsigned char> getDataFromZip(const std::string& zipPath,
                                              const std::string& entryName);

    // Entries stating more bytes than this are refused before anything is allocated.
    static constexpr uint64_t kDefaultZipEntrySizeCap = 256ull * 1024 * 1024;
    void setZipEntrySizeCap(uint64_t bytes) { m_zipEntrySizeCap = bytes; }
    uint64_t getZipEntrySizeCap() const { return m_zipEntrySizeCap; }

    // Writes a property list atomically (see engine/io/plist.h).
    bool writeToFile(Dictionary* dict, const std::string& path);
    bool writeToFile(Array* array, const std::string& path);

private:
    FileUtils();
    void resetState();
    // The first existing candidate, or "" when none exists.
    std::string searchFullPath(const std::string& name);

    mutable std::mutex m_mutex;
    std::string m_resourceRoot;
    std::vector<std::string> m_searchPaths;
    std::unordered_map<std::string, std::string> m_fullPathCache;
    // Bumped on every change of the root or the search paths, so a lookup that raced with a
    // change does not cache a stale answer.
    uint64_t m_generation = 0;
    std::string m_writablePath;
    std::atomic<uint64_t> m_zipEntrySizeCap{kDefaultZipEntrySizeCap};
};

} // namespace eng
