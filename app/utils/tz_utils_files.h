#pragma once
// Files, folders, listings, generated names and path arithmetic of TZUtils.
//
// Paths are byte strings with '/' as the only separator; nothing is normalised and case counts.
// An absolute path (leading '/') names a device file, any other path a packaged resource found
// through eng::FileUtils' search paths. Folders are made one level at a time with mode 0755.
// Nothing here throws: failures come back as false, 0, -1, an empty text or an unchanged input.

#include <string>
#include <vector>

class TZUtilsFiles {
public:
    // Action codes of the Java side's folder answers: a packaged folder's listing ("folder|suffix"
    // answered "name|name|"), the temporary folder and a caches sub-folder.
    static constexpr int kActionListPackagedFolder = 28;
    static constexpr int kActionTemporaryFolder = 40;
    static constexpr int kActionCachesFolder = 44;

    // Folders and files.
    // A device file for an absolute path, else a packaged resource.
    static bool fileExists(const std::string& path);
    // The writable path (ending in '/') followed directly by `name`; that folder is created
    // when nothing exists there. Null gives the writable path itself and creates nothing.
    static std::string getWritableFolderPath(const char* name);
    // Drops one trailing '/', then creates the folder when nothing exists there; the parent is
    // never created. An empty path does nothing.
    static void checkAndMakeDirs(const std::string& path);
    // Asked from the Java side (action 40); callers append file names directly.
    static std::string getTemporaryFolderPath();
    // Asked from the Java side (action 44 with the name); callers append "/" + file name.
    static std::string getCachesFolderPath(const std::string& name);
    // remove() and rmdir() only, never a shell: 0 on success, -1 on failure.
    static int deleteFile(const std::string& path);
    // Removes an empty folder.
    static int deleteFolder(const std::string& path);
    // True only when the source exists and the rename succeeds.
    static bool renameFile(const std::string& from, const std::string& to);
    // Copies a device file or a packaged resource to a device path. Every write and the close
    // are checked: on failure the partial destination is removed and the answer is false.
    static bool copyFile(const std::string& source, const std::string& destination);
    // Bytes, as a 32-bit int (files of 2 GiB or more are outside it); 0 when it cannot be
    // opened.
    static int getFileSize(const std::string& path);
    // The MIME type by extension (case-sensitive): jpg/jpeg, png, gif, else
    // "application/octet-stream".
    static std::string getContentType(const std::string& path);

    // Listings and lists.
    // Appends folder + "/" + name for every file of the folder whose name ends with `suffix`
    // (device folder: dot names and sub-folders skipped; packaged folder: asked with action 28),
    // then orders the whole list: 1 ascending byte-wise, 2 reversed, anything else as it is. An
    // unreadable device folder leaves the list untouched.
    static void getFolderFiles(const std::string& folder, std::vector<std::string>& list,
                               const std::string& suffix, int sortMode);
    // append true: at the end of `destination`; false: at its front, in their order.
    static void vectorCopy(const std::vector<std::string>& source,
                           std::vector<std::string>& destination, bool append);
    // Each text's pointer, no copy: valid only while `list` is unchanged. `array` holds at least
    // list.size() entries.
    static void vectorToArray(const std::vector<std::string>& list, const char** array);
    // Appends a copy of each of the first `count` texts; null entries read as empty.
    static void arrayToVector(const char* const* array, int count, std::vector<std::string>& list);

    // Generated names; numbers are zero-padded to at least `digits` digits.
    // prefix + number + extension (".png" when null).
    static std::string createFileName(const std::string& prefix, int number, int digits,
                                      const char* extension);
    // prefix + first + "-" + second + ".png".
    static std::string createFileNameSuffix(const std::string& prefix, int first, int second,
                                            int digits);
    // `count` owned names prefix + (first + i) + ".png", each in its own zero-filled buffer of
    // at least 100 bytes and always large enough for its name. Null for a count of 0 or less.
    // Released with deleteFileList.
    static char** createFileList(const std::string& prefix, int count, int first, int digits);
    static void deleteFileList(char** list, int count);

    // Path parts.
    // Up to and including the last '/'; empty without one.
    static std::string getFilePath(const std::string& path);
    // After the last '/'; the whole path without one.
    static std::string getFileName(const std::string& path);
    // Between the last '/' and the last '.'; the path unchanged without either.
    static std::string getFileNameNoExt(const std::string& path);
    // The leading decimal value of getFileNameNoExt's text; -1 without '/' or '.'.
    static int getFileNameNo(const std::string& path);
    // The extension after dropping everything from the first '?'; empty when the last '.' is
    // missing or lies before the last '/'.
    static std::string getFileExt(const std::string& path);
    // The text after the last '.' replaced; path + "." + extension without one.
    static std::string changeFileExt(const std::string& path, const std::string& extension);

    // File-name arithmetic.
    // Removes from the separator's last occurrence up to the last '.' (to the end when the
    // separator comes after it); unchanged when either is missing or a '/' follows the
    // separator.
    static std::string removeFileSuffix(const std::string& path, const std::string& separator);
    // Inserts separator + suffix before the last '.', after removeFileSuffix unless `keep`;
    // with a new extension, replaces the extension too. Unchanged without a '.'.
    static std::string addFileSuffix(const std::string& path, const std::string& separator,
                                     const std::string& suffix, const char* newExtension,
                                     bool keep);
    static std::string addFileSuffix(const std::string& path, const std::string& separator,
                                     int suffix, const char* newExtension, bool keep);
    // addFileSuffix; when no file exists under it, png and jpg swap (the swapped name is given
    // whether or not that one exists).
    static std::string addFileSuffixIfNotExistSwapPngJpg(const std::string& path,
                                                         const std::string& separator,
                                                         const std::string& suffix,
                                                         const char* newExtension, bool keep);
    // The prefix removed from or put before the file name; nothing without a '/', and
    // addFilePrefix adds nothing when the name already starts with it.
    static void removeFilePrefix(std::string& path, const std::string& prefix);
    static std::string removeFilePrefix(const std::string& path, const std::string& prefix);
    static void addFilePrefix(std::string& path, const std::string& prefix);
    static std::string addFilePrefix(const std::string& path, const std::string& prefix);

protected:
    TZUtilsFiles() = delete;
};
