#pragma once
// The colour picker's palettes, the property list "imgs/coloring/color/color.plist": under
// "solid" an array of palettes, each an array of colour strings ("r,g,b" in decimal). Read on
// first use and kept. The picker dialog inherits these members, so they are called as
// MyColorPad's own. Main thread.

#include "engine/core/color.h"

#include <vector>

namespace eng {
class Array;
class Dictionary;
} // namespace eng

class MyColorPadPalettes {
public:
    static constexpr const char* kPaletteFile = "imgs/coloring/color/color.plist";
    static constexpr const char* kSolidKey = "solid";

    MyColorPadPalettes() = default;
    MyColorPadPalettes(const MyColorPadPalettes&) = delete;
    MyColorPadPalettes& operator=(const MyColorPadPalettes&) = delete;
    virtual ~MyColorPadPalettes();

    // The palette file's dictionary; an empty one, with a log line, when it cannot be read.
    eng::Dictionary* getNormalColorPlist();
    // The number of palettes under "solid" (0, with a log line, without that array).
    int getColorPlistPaletteCount();
    // The number of colours of palette i; 0 for an index outside or a palette that is not an
    // array.
    int getColorPlistPaletteColorCount(int palette);
    // Colour j of palette i; an index outside the palette gives one of its colours at random
    // (TZUtils::randomInt), a palette outside or without colours black.
    eng::Color3B getColorPlistColor(int palette, int color);
    // Every palette's colours in order, for the block layout.
    std::vector<std::vector<eng::Color3B>> getColorPlistPalettes();

    // Palette i of the array under `key` of a palette dictionary; null for an index outside,
    // a missing array or an entry that is not an array.
    static eng::Array* paletteArray(eng::Dictionary* palettes, const char* key, int palette);
    // Entry j of a palette as a colour; black for an index outside.
    static eng::Color3B paletteColor(eng::Array* palette, int color);

private:
    eng::Dictionary* m_palettes = nullptr;
};
