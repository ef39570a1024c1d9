#pragma once
// Which font file a label's font name designates, and the two faces every label falls back to:
// DejaVu Sans, then WenQuanYi Micro Hei for CJK, both located through fontconfig unless their
// paths are set. Main thread only.

#include <string>
#include <unordered_map>

namespace eng {

class FontLocator {
public:
    static constexpr const char* kDefaultFamily = "DejaVu Sans";
    static constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

    static FontLocator* getInstance();

    FontLocator(const FontLocator&) = delete;
    FontLocator& operator=(const FontLocator&) = delete;

    // An empty path goes back to fontconfig's answer.
    void setDefaultFontPath(const std::string& path);
    void setCjkFontPath(const std::string& path);
    // "" when neither a set path nor an installed family gives one (logged once).
    const std::string& getDefaultFontPath();
    const std::string& getCjkFontPath();

    // The file of a label's font name, or "" for the default font:
    // - a name ending in .ttf, .otf or .ttc (any case) is that file when it exists as an
    //   absolute path or through FileUtils' search paths; a missing file logs a line;
    // - any other name is a fontconfig family, used when an installed face carries exactly
    //   that family name;
    // - "" and every other name mean the default font.
    std::string fileForFontName(const std::string& name);

    // The file of the regular face of an installed family; "" when no installed face has that
    // family name (fontconfig's nearest substitute does not count).
    static std::string findFamilyFile(const std::string& family);

private:
    FontLocator() = default;
    const std::string& locate(std::string& path, bool& located, const std::string& configured,
                              const char* family);

    std::string m_defaultPath;
    std::string m_cjkPath;
    std::string m_configuredDefault;
    std::string m_configuredCjk;
    bool m_defaultLocated = false;
    bool m_cjkLocated = false;
    std::unordered_map<std::string, std::string> m_familyFiles;
};

} // namespace eng
