// Folder listings and list conversions of TZUtilsFiles.

#include "app/utils/tz_utils_bridge.h"
#include "app/utils/tz_utils_files.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Fills string lists from folders and converts between vectors and C arrays. getFolderFiles sends
// a path that starts with '/' to opendir and others over the bridge; both ways append folder and
// name to the caller's list, which is then ordered as a whole. The device listing drops subfolders
// and dot names, while the packaged one takes the reply as it comes.
bool endsWith(const std::string& name, const std::string& suffix) {
    // Tested first, since for a name shorter than the suffix the subtraction would wrap. An empty
    // suffix matches any name.
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// False when the folder cannot be read.
bool listDeviceFolder(const std::string& folder, std::vector<std::string>& list,
                      const std::string& suffix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat status;
        // An entry whose stat fails, such as a dangling link, stays in the list as a file.
        if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            continue;
        }
        if (endsWith(name, suffix)) {
            list.push_back(path);
        }
    }
    ::closedir(dir);
    return true;
}

// The reply holds each name followed by '|'; text after the last '|' is not a name.
void listPackagedFolder(const std::string& folder, std::vector<std::string>& list,
                        const std::string& suffix) {
    const std::string reply = TZUtilsBridge::callaction_retstr(
        TZUtilsFiles::kActionListPackagedFolder, folder + "|" + suffix);
    size_t begin = 0;
    // "a|b|" gives a (bar 1, begin 2) and b (bar 3, begin 4); the next find fails and ends the
    // loop.
    for (size_t bar = reply.find('|'); bar != std::string::npos; bar = reply.find('|', begin)) {
        list.push_back(folder + "/" + reply.substr(begin, bar - begin));
        begin = bar + 1;
    }
}

} // namespace

void TZUtilsFiles::getFolderFiles(const std::string& folder, std::vector<std::string>& list,
                                  const std::string& suffix, int sortMode) {
    if (!folder.empty() && folder[0] == '/') {
        if (!listDeviceFolder(folder, list, suffix)) {
            // The list is untouched, so reversing it now would flip the caller's own entries.
            return;
        }
    } else {
        listPackagedFolder(folder, list, suffix);
    }
    if (sortMode == 1) {
        std::sort(list.begin(), list.end());
    } else if (sortMode == 2) {
        std::reverse(list.begin(), list.end());
    }
}

void TZUtilsFiles::vectorCopy(const std::vector<std::string>& source,
                              std::vector<std::string>& destination, bool append) {
    // Needs two different vectors: insert may not take iterators into its own target.
    destination.insert(append ? destination.end() : destination.begin(), source.begin(),
                       source.end());
}

void TZUtilsFiles::vectorToArray(const std::vector<std::string>& list, const char** array) {
    for (size_t i = 0; i < list.size(); ++i) {
        // Borrowed pointers, good until the list or its strings change. The array needs
        // list.size() slots.
        array[i] = list[i].c_str();
    }
}

void TZUtilsFiles::arrayToVector(const char* const* array, int count,
                                 std::vector<std::string>& list) {
    for (int i = 0; i < count; ++i) {
        // A null becomes an empty string so that positions still match.
        list.emplace_back(array[i] ? array[i] : "");
    }
}
