/*
 * Builds the file names of saved pictures from a prefix, a number and a suffix, and takes them
 * apart again. Both directions rely on numberText, so parsing accepts a number only in the form
 * that building would give it.
 */
#include "coloring/saving/saved_picture_files.h"

#include "app/utils/tz_utils.h"

#include <cctype>

std::string SavedPictureFiles::numberText(int number) {
    // Widened before negation, as the lowest int has no positive counterpart in int. 17 gives
    // "017", -5 gives "-005" and 1234 stays as it is.
    std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
    if (digits.size() < kDigits) {
        digits.insert(0, kDigits - digits.size(), '0');
    }
    return number < 0 ? "-" + digits : digits;
}

std::string SavedPictureFiles::customLayerSuffix(int layerNumber) {
    return "-" + std::to_string(layerNumber) + ".png";
}

std::string SavedPictureFiles::fileName(const std::string& prefix, int number,
                                        const std::string& suffix) {
    return prefix + numberText(number) + suffix;
}

std::string SavedPictureFiles::savedFolder() {
    return TZUtils::getWritableFolderPath("saved") + "/";
}

std::string SavedPictureFiles::importFolder() {
    return TZUtils::getWritableFolderPath("import") + "/";
}

std::string SavedPictureFiles::savedPath(const std::string& prefix, int number,
                                         const std::string& suffix) {
    return savedFolder() + fileName(prefix, number, suffix);
}

int SavedPictureFiles::parseFileName(const std::string& name, std::string* prefix,
                                     std::string* suffix) {
    size_t at = 0;
    std::string found;
    // The longer prefix comes first: "temp_del_017.png" also starts with "temp_", and would then
    // fail at "del_".
    for (const char* candidate : {kTempDelPrefix, kTempPrefix}) {
        const std::string text = candidate;
        if (name.compare(0, text.size(), text) == 0) {
            found = text;
            at = text.size();
            break;
        }
    }
    size_t end = at;
    // Ten digits are enough for the largest int and keep stoll in range; an eleventh digit fails
    // the separator test below.
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) &&
           end - at < 10) {
        ++end;
    }
    if (end == at || end >= name.size() ||
        (name[end] != '.' && name[end] != '_' && name[end] != '-')) {
        return -1;
    }
    const long long value = std::stoll(name.substr(at, end - at));
    // Refuses values above the int range and other spellings: "17.png" and "0017.png" both give
    // -1, as 17 is written "017".
    if (value > 0x7fffffff || numberText(static_cast<int>(value)) != name.substr(at, end - at)) {
        return -1;
    }
    if (prefix) {
        *prefix = found;
    }
    if (suffix) {
        *suffix = name.substr(end);
    }
    return static_cast<int>(value);
}
