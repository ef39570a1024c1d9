/*
 * Turns file names into paths, reads files whole through POSIX calls and passes property list
 * writes on to the plist code. A read goes through fullPathForFilename and searchFullPath, which
 * copy the shared state under m_mutex and probe the disk without holding it. Whatever changes the
 * root or the search paths also clears the path cache and bumps m_generation under the same lock,
 * so a lookup already under way cannot store an outdated result.
 */
#include "engine/io/file_utils.h"

#include "engine/core/log.h"
#include "engine/io/plist.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// stat follows symbolic links, so a link to a file counts. Folders and paths that cannot be
// examined give false.
bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string withTrailingSlash(std::string path) {
    // An empty path stays empty: turning it into "/" would move lookups from the current folder to
    // the top of the file system.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string defaultWritablePath() {
    std::error_code error;
    // The error_code overload does not throw. If the current folder cannot be read, it gives an
    // empty path and the result is the relative "data/".
    std::filesystem::path current = std::filesystem::current_path(error);
    return withTrailingSlash((current / "data").string());
}

} // namespace

FileUtils* FileUtils::getInstance() {
    // Initialization of a local static is thread-safe. The object is not deleted, so it stays
    // usable while other statics are destroyed at exit.
    static FileUtils* instance = new FileUtils();
    return instance;
}

void FileUtils::resetForTests() {
    getInstance()->resetState();
}

FileUtils::FileUtils() {
    resetState();
}

void FileUtils::resetState() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resourceRoot.clear();
    m_searchPaths.clear();
    m_fullPathCache.clear();
    // The counter is bumped rather than set back to zero, since going back could match the number
    // held by an older lookup.
    ++m_generation;
    m_writablePath.clear();
    m_zipEntrySizeCap = kDefaultZipEntrySizeCap;
}

void FileUtils::setResourceRoot(const std::string& dir) {
    std::string root = dir;
    if (!root.empty() && !isAbsolutePath(root)) {
        std::error_code error;
        // Fixing the root now keeps it in place if the current folder changes later. From
        // /srv/game, "res/../assets" becomes /srv/game/assets.
        root = std::filesystem::absolute(root, error).lexically_normal().string();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resourceRoot = withTrailingSlash(root);
    m_fullPathCache.clear();
    ++m_generation;
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resourceRoot;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchPaths;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> entries;
    for (const std::string& path : paths) {
        if (!path.empty()) {
            entries.push_back(withTrailingSlash(path));
        }
    }
    // The new list is built before locking. After the swap, entries holds the old one, which is
    // freed once the lock is gone because entries was declared first.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchPaths.swap(entries);
    m_fullPathCache.clear();
    ++m_generation;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) {
        return;
    }
    std::string entry = withTrailingSlash(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchPaths.insert(front ? m_searchPaths.begin() : m_searchPaths.end(), entry);
    m_fullPathCache.clear();
    ++m_generation;
}

// Needed when files move or vanish on disk, as cached hits are returned without another look at
// the file system.
void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullPathCache.clear();
    ++m_generation;
}

std::string FileUtils::searchFullPath(const std::string& name) {
    std::string root;
    std::vector<std::string> entries;
    uint64_t generation;
    {
        // Copies of the root and entries let the slow disk probes run without blocking other
        // threads.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto cached = m_fullPathCache.find(name);
        if (cached != m_fullPathCache.end()) {
            return cached->second;
        }
        root = m_resourceRoot;
        entries = m_searchPaths;
        generation = m_generation;
    }
    // The root itself is searched last.
    entries.emplace_back();
    // With root "/app/", entries "hd/" and "/dl/", and name "a.png", this tries /app/hd/a.png,
    // /dl/a.png and then /app/a.png.
    for (const std::string& entry : entries) {
        std::string candidate = (isAbsolutePath(entry) ? entry : root + entry) + name;
        if (isRegularFile(candidate)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // If the snapshot was taken at generation 4 and a path change has since made it 5, the
            // result is still returned but not cached. When two threads find the same name,
            // emplace keeps the first entry.
            if (generation == m_generation) {
                m_fullPathCache.emplace(name, candidate);
            }
            return candidate;
        }
    }
    // Misses are not cached, so a file created later is found without a purge.
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& name) {
    if (name.empty() || isAbsolutePath(name)) {
        return name;
    }
    std::string found = searchFullPath(name);
    return found.empty() ? name : found;
}

bool FileUtils::isFileExist(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (isAbsolutePath(path)) {
        return isRegularFile(path);
    }
    return !searchFullPath(path).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::getWritablePath() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_writablePath.empty()) {
            m_writablePath = defaultWritablePath();
        }
        path = m_writablePath;
    }
    // Done on each call and outside the lock, so a folder deleted in the meantime is made again.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return path;
}

bool FileUtils::setWritablePath(const std::string& dir) {
    if (dir.empty()) {
        log("setWritablePath error: empty folder name");
        return false;
    }
    std::error_code error;
    std::string path = withTrailingSlash(std::filesystem::absolute(dir, error).string());
    std::filesystem::create_directories(path, error);
    // create_directories also returns false when the folder already exists, so success is judged
    // by whether a folder is there afterwards.
    if (!std::filesystem::is_directory(path, error)) {
        log("setWritablePath error, cannot create %s", path.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writablePath = path;
    return true;
}

unsigned char* FileUtils::getFileData(const char* path, const char* mode, unsigned long* size) {
    (void)mode;
    if (size) {
        *size = 0;
    }
    if (!path || !*path || !size) {
        log("getFileData error: no file name or size pointer");
        return nullptr;
    }
    std::string fullPath = fullPathForFilename(path);
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log("getFileData error, cannot open %s: %s", fullPath.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    // Checking the open descriptor examines the very file that will be read, even if the path has
    // since been replaced. A folder can be opened read-only, so it is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        log("getFileData error, %s is not a regular file", fullPath.c_str());
        ::close(fd);
        return nullptr;
    }
    size_t expected = static_cast<size_t>(info.st_size);
    // One byte at least, so an empty file is a valid block with size 0.
    auto* data = new (std::nothrow) unsigned char[expected ? expected : 1];
    if (!data) {
        log("getFileData error, no memory for %zu bytes of %s", expected, fullPath.c_str());
        ::close(fd);
        return nullptr;
    }
    size_t done = 0;
    // read may deliver less than was asked for: 10000 bytes can arrive as 4096, 4096 and 1808. A
    // call interrupted by a signal is simply repeated.
    while (done < expected) {
        ssize_t count = ::read(fd, data + done, expected - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            log("getFileData error, reading %s: %s", fullPath.c_str(), std::strerror(errno));
            ::close(fd);
            delete[] data;
            return nullptr;
        }
        // The file became shorter after fstat. The bytes read so far are returned, with the size
        // set to that count.
        if (count == 0) {
            break;
        }
        done += static_cast<size_t>(count);
    }
    ::close(fd);
    *size = done;
    return data;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& path) {
    unsigned long size = 0;
    unsigned char* data = getFileData(path.c_str(), "rb", &size);
    // On failure data is null and size is 0, which makes a valid empty range, and delete[] on null
    // does nothing.
    std::vector<unsigned char> bytes(data, data + size);
    delete[] data;
    return bytes;
}

std::vector<unsigned char> FileUtils::getDataFromZip(const std::string& zipPath,
                                                     const std::string& entryName) {
    unsigned long size = 0;
    // Ownership works as in getDataFromFile: the block is copied into the vector and then freed
    // here.
    unsigned char* data = getFileDataFromZip(zipPath.c_str(), entryName.c_str(), &size);
    std::vector<unsigned char> bytes(data, data + size);
    delete[] data;
    return bytes;
}

bool FileUtils::writeToFile(Dictionary* dict, const std::string& path) {
    return writePlistToFile(dict, path);
}

bool FileUtils::writeToFile(Array* array, const std::string& path) {
    return writePlistToFile(array, path);
}

} // namespace eng
