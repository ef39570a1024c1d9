// Path parts and file-name arithmetic of TZUtilsFiles. Only '/' separates; nothing is
// normalised.

#include "app/utils/tz_utils_files.h"

#include <cstdlib>

namespace {

// Splits and edits paths as plain text by searching for the last '/', '.' or separator; the one
// file lookup is in addFileSuffixIfNotExistSwapPngJpg. The suffix functions build on each other:
// addFileSuffix first strips the old suffix through removeFileSuffix unless told to keep it, and
// the swapping variant starts from that result. The prefix functions come in pairs, one editing
// the string in place and one returning an edited copy.
constexpr size_t npos = std::string::npos;

// The positions of the file name's start and of its last '.', or false when the path holds no
// '/' or its last '.' is not inside the file name.
bool nameBounds(const std::string& path, size_t& begin, size_t& dot) {
    const size_t slash = path.rfind('/');
    dot = path.rfind('.');
    if (slash == npos || dot == npos || dot < slash) {
        return false;
    }
    begin = slash + 1;
    return true;
}

bool nameStartsWith(const std::string& path, size_t begin, const std::string& prefix) {
    // compare stops at the end of the path, so a name shorter than the prefix is just unequal; an
    // empty prefix matches.
    return path.compare(begin, prefix.size(), prefix) == 0;
}

} // namespace

std::string TZUtilsFiles::getFilePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The '/' is kept, so this result followed by that of getFileName gives the path again.
    return slash == npos ? std::string() : path.substr(0, slash + 1);
}

std::string TZUtilsFiles::getFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == npos ? path : path.substr(slash + 1);
}

std::string TZUtilsFiles::getFileNameNoExt(const std::string& path) {
    size_t begin = 0;
    size_t dot = 0;
    // A bare "hero.png" has no '/' and comes back whole, extension included.
    return nameBounds(path, begin, dot) ? path.substr(begin, dot - begin) : path;
}

int TZUtilsFiles::getFileNameNo(const std::string& path) {
    size_t begin = 0;
    size_t dot = 0;
    if (!nameBounds(path, begin, dot)) {
        return -1;
    }
    // "/lv/012.png" gives 12. atoi stops at the first character that is no digit, and a name that
    // starts with a letter gives 0.
    return std::atoi(path.substr(begin, dot - begin).c_str());
}

std::string TZUtilsFiles::getFileExt(const std::string& path) {
    // The query goes first, since its dots and slashes would mislead the searches below.
    const std::string bare = path.substr(0, path.find('?'));
    const size_t dot = bare.rfind('.');
    const size_t slash = bare.rfind('/');
    if (dot == npos || (slash != npos && dot < slash)) {
        return std::string();
    }
    return bare.substr(dot + 1);
}

std::string TZUtilsFiles::changeFileExt(const std::string& path, const std::string& extension) {
    const size_t dot = path.rfind('.');
    return dot == npos ? path + "." + extension : path.substr(0, dot + 1) + extension;
}

std::string TZUtilsFiles::removeFileSuffix(const std::string& path, const std::string& separator) {
    const size_t mark = path.rfind(separator);
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // An empty separator would be found at the end of the path, and a mark before the last '/'
    // belongs to a folder; both leave the path alone.
    if (separator.empty() || mark == npos || dot == npos || (slash != npos && slash > mark)) {
        return path;
    }
    if (mark > dot) {
        return path.substr(0, mark);
    }
    // For "ui/btn_on.png" and "_", mark is 6 and dot is 9, which gives "ui/btn.png".
    return path.substr(0, mark) + path.substr(dot);
}

std::string TZUtilsFiles::addFileSuffix(const std::string& path, const std::string& separator,
                                        const std::string& suffix, const char* newExtension,
                                        bool keep) {
    // With "ui/btn_on.png", "_" and "off" this leads to "ui/btn_off.png", or to
    // "ui/btn_on_off.png" when keep is set.
    const std::string base = keep ? path : removeFileSuffix(path, separator);
    const size_t dot = base.rfind('.');
    if (dot == npos) {
        return base;
    }
    if (!newExtension) {
        return base.substr(0, dot) + separator + suffix + base.substr(dot);
    }
    return base.substr(0, dot) + separator + suffix + "." + newExtension;
}

std::string TZUtilsFiles::addFileSuffix(const std::string& path, const std::string& separator,
                                        int suffix, const char* newExtension, bool keep) {
    return addFileSuffix(path, separator, std::to_string(suffix), newExtension, keep);
}

std::string TZUtilsFiles::addFileSuffixIfNotExistSwapPngJpg(const std::string& path,
                                                            const std::string& separator,
                                                            const std::string& suffix,
                                                            const char* newExtension, bool keep) {
    const std::string result = addFileSuffix(path, separator, suffix, newExtension, keep);
    if (fileExists(result)) {
        return result;
    }
    // The swapped name is returned without a second lookup, so it may not exist either; "jpeg" is
    // not swapped.
    const std::string ext = getFileExt(result);
    if (ext == "png") {
        return changeFileExt(result, "jpg");
    }
    if (ext == "jpg") {
        return changeFileExt(result, "png");
    }
    return result;
}

void TZUtilsFiles::removeFilePrefix(std::string& path, const std::string& prefix) {
    const size_t slash = path.rfind('/');
    if (slash != npos && nameStartsWith(path, slash + 1, prefix)) {
        path.erase(slash + 1, prefix.size());
    }
}

std::string TZUtilsFiles::removeFilePrefix(const std::string& path, const std::string& prefix) {
    std::string copy = path;
    // copy is not const, so the in-place overload is chosen; a const string would call this
    // function again without end.
    removeFilePrefix(copy, prefix);
    return copy;
}

void TZUtilsFiles::addFilePrefix(std::string& path, const std::string& prefix) {
    const size_t slash = path.rfind('/');
    // The test keeps a second call from doubling the prefix.
    if (slash != npos && !nameStartsWith(path, slash + 1, prefix)) {
        path.insert(slash + 1, prefix);
    }
}

std::string TZUtilsFiles::addFilePrefix(const std::string& path, const std::string& prefix) {
    std::string copy = path;
    addFilePrefix(copy, prefix);
    return copy;
}
