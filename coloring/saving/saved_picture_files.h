#pragma once
// The names of a saved picture's files. Every name is "saved/" (or "import/") + prefix + the
// picture number zero-padded to at least three digits + suffix, built from integers: picture 17
// gives "017.plist", "temp_017-3.png", picture 200000 "200000.plist".
//
// Prefixes: none for the picture's own set, kTempPrefix for the set temporary saves write and
// kTempDelPrefix for the images a layer deletion keeps until the picture is saved or left.

#include <string>

class SavedPictureFiles {
public:
    static constexpr const char* kTempPrefix = "temp_";
    static constexpr const char* kTempDelPrefix = "temp_del_";

    static constexpr const char* kList = ".plist";
    static constexpr const char* kThumb = "_thumb.png";
    static constexpr const char* kDefaultLayer = ".png";
    static constexpr const char* kLineLayer = "_line.png";
    static constexpr const char* kReplay = "_replay.data";
    // Followed by the photo's extension ("png", "jpg").
    static constexpr const char* kBackground = "_bg.";

    // Custom layers are numbered 1..kMaxLayerNumber; sweeps try every one.
    static constexpr int kMaxLayerNumber = 253;
    static constexpr int kDigits = 3;

    // The picture number as file names write it: at least three digits.
    static std::string numberText(int number);
    // "-" + layer number + ".png".
    static std::string customLayerSuffix(int layerNumber);
    // prefix + number + suffix.
    static std::string fileName(const std::string& prefix, int number, const std::string& suffix);

    // The writable folder's "saved" and "import" folders, each ending in '/' (created when
    // missing).
    static std::string savedFolder();
    static std::string importFolder();
    // savedFolder() + fileName(prefix, number, suffix).
    static std::string savedPath(const std::string& prefix, int number, const std::string& suffix);

    // The picture number a file name of the saved or import folder belongs to, with its prefix
    // (kTempDelPrefix tried before kTempPrefix) and the rest of the name; -1 when the name is
    // not prefix + decimal number (written as numberText writes it) + a suffix that starts
    // with '.', '_' or '-'.
    static int parseFileName(const std::string& name, std::string* prefix, std::string* suffix);
};
