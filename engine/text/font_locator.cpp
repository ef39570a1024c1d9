/*
 * Turns font names into font file paths, asking fontconfig for families and FileUtils for font
 * files. The two fallback faces share locate(), which resolves a path on first request and keeps
 * the answer, even an empty one, until the matching setter clears its flag. A label's own name
 * takes one of two routes: a font file name is looked up afresh on each call, while a family name
 * goes through findFamilyFile() and its answer is remembered in m_familyFiles.
 */
#include "engine/text/font_locator.h"

#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>

namespace eng {

namespace {

// Only the text from the last dot on decides: "a.b.TTF" compares as ".ttf", while "DejaVu Sans"
// has no dot and is taken as a family.
bool isFontFileName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 names can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

// A pattern may list several family names, so the index runs until fontconfig has no further
// value.
bool hasFamily(FcPattern* pattern, const std::string& family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

FontLocator* FontLocator::getInstance() {
    static FontLocator* instance = new FontLocator();
    return instance;
}

void FontLocator::setDefaultFontPath(const std::string& path) {
    m_configuredDefault = path;
    m_defaultLocated = false;
}

void FontLocator::setCjkFontPath(const std::string& path) {
    m_configuredCjk = path;
    m_cjkLocated = false;
}

const std::string& FontLocator::getDefaultFontPath() {
    return locate(m_defaultPath, m_defaultLocated, m_configuredDefault, kDefaultFamily);
}

const std::string& FontLocator::getCjkFontPath() {
    return locate(m_cjkPath, m_cjkLocated, m_configuredCjk, kCjkFamily);
}

const std::string& FontLocator::locate(std::string& path, bool& located,
                                       const std::string& configured, const char* family) {
    if (!located) {
        // Set before the lookup, so a failed search is neither repeated nor logged again on later
        // calls.
        located = true;
        path = configured.empty() ? findFamilyFile(family) : configured;
        if (path.empty()) {
            log("font error, no installed face of the family \"%s\"", family);
        }
    }
    return path;
}

std::string FontLocator::fileForFontName(const std::string& name) {
    if (name.empty()) {
        return "";
    }
    if (isFontFileName(name)) {
        FileUtils* files = FileUtils::getInstance();
        if (files->isFileExist(name)) {
            return files->fullPathForFilename(name);
        }
        log("font error, font file not found: %s, using the default font", name.c_str());
        return "";
    }
    auto found = m_familyFiles.find(name);
    if (found == m_familyFiles.end()) {
        // An empty answer is stored too, so a family installed after the first request stays
        // unfound under that name.
        found = m_familyFiles.emplace(name, findFamilyFile(name)).first;
    }
    return found->second;
}

std::string FontLocator::findFamilyFile(const std::string& family) {
    if (family.empty() || !FcInit()) {
        return "";
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    FcChar8* value = nullptr;
    // FcFontMatch returns the nearest font even when the family is absent, so the name is checked
    // before the file is accepted.
    if (match && hasFamily(match, family) &&
        FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
        // Copied here because value points into match, which is destroyed below.
        file = reinterpret_cast<const char*>(value);
    }
    if (match) {
        FcPatternDestroy(match);
    }
    return file;
}

} // namespace eng
