#pragma once
// The colour picker's favourite colours, kept in the writable folder as "saved/favColors.plist":
// a dictionary whose key "colors" holds colour strings ("r,g,b" in decimal,
// TZUtils::makeColorString) in the order they were added. The picker dialog inherits these
// statics, so they are called as MyColorPad's own. Main thread.

#include "engine/core/color.h"

#include <string>
#include <vector>

namespace eng {
class Dictionary;
} // namespace eng

class MyColorPadFavorites {
public:
    static constexpr const char* kColorsKey = "colors";
    // Where a file that cannot be read is moved before a new one is written.
    static constexpr const char* kSetAsideSuffix = ".bad";

    // The writable folder's "saved" sub-folder (created when missing) + "/favColors.plist".
    static std::string getFavoritesColorPlistName();
    // The file's dictionary, or an empty one when there is no file. A file that cannot be read
    // also gives an empty one, with a log line.
    static eng::Dictionary* getFavoritesColorPlist();
    // The colours of the "colors" array in order; entries that are not strings are skipped.
    static std::vector<eng::Color3B> getFavoritesColors();
    // Appends the colour when add and absent, removes its first entry when delete and present;
    // otherwise writes nothing. A file that exists but cannot be read is renamed aside
    // (favColors.plist.bad, replacing an older one) before an add writes a new file, so what it
    // holds is not lost; a delete leaves it alone. True when the file was written.
    static bool addOrDelFavoritesColor(const eng::Color3B& color, bool add);
    // Deletes the file.
    static void clearFavoritesColor();

protected:
    // Only statics: the picker dialog inherits them.
    MyColorPadFavorites() = default;
};
