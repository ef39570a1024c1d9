/*
 * Reads solid and gradient colours out of colorPalettes by palette number and position, taking
 * each count from the arrays at the moment of the call. The colour readers ask for their count
 * first: zero ends in black, so an array is only indexed once it is known to hold entries. An
 * index out of range is swapped for a random one, so a caller that passes -1 gets a random colour
 * of that palette.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/pads/my_color_pad_palettes.h"

#include "engine/core/log.h"

int ColoringScene::paletteListCount(const char* key) {
    // A list that is not loaded, a missing key and a value that is no array all count as 0
    // palettes.
    auto* list =
        colorPalettes ? dynamic_cast<eng::Array*>(colorPalettes->objectForKey(key)) : nullptr;
    return list ? static_cast<int>(list->count()) : 0;
}

int ColoringScene::getColorPlistPaletteCount() {
    return paletteListCount(kSolidPalettesKey);
}

int ColoringScene::getColorPlistPaletteColorCount(int palette) {
    eng::Array* colors =
        MyColorPadPalettes::paletteArray(colorPalettes.get(), kSolidPalettesKey, palette);
    return colors ? static_cast<int>(colors->count()) : 0;
}

eng::Color3B ColoringScene::getColorPlistColor(int palette, int color) {
    const int count = getColorPlistPaletteColorCount(palette);
    if (count == 0) {
        eng::log("getColorPlistColor: solid palette %d does not exist or is empty; black", palette);
        return {0, 0, 0};
    }
    if (color < 0 || color >= count) {
        color = TZUtils::randomInt(count);
    }
    return MyColorPadPalettes::paletteColor(
        MyColorPadPalettes::paletteArray(colorPalettes.get(), kSolidPalettesKey, palette), color);
}

int ColoringScene::getGradientColorPlistPaletteCount() {
    return paletteListCount(kGradientPalettesKey);
}

int ColoringScene::getGradientColorPlistPaletteColorCount(int palette) {
    eng::Array* colors =
        MyColorPadPalettes::paletteArray(colorPalettes.get(), kGradientPalettesKey, palette);
    // Seven strings give 7 / 2 = 3 pairs.
    return colors ? static_cast<int>(colors->count()) / 2 : 0;
}

void ColoringScene::getGradientColorPlistColor(int palette, int pair, eng::Color3B* start,
                                               eng::Color3B* end) {
    const int pairs = getGradientColorPlistPaletteColorCount(palette);
    eng::Color3B first{0, 0, 0};
    eng::Color3B second{0, 0, 0};
    if (pairs == 0) {
        eng::log("getGradientColorPlistColor: gradient palette %d does not exist or holds no "
                 "pair; black",
                 palette);
    } else {
        if (pair < 0 || pair >= pairs) {
            pair = TZUtils::randomInt(pairs);
        }
        eng::Array* colors =
            MyColorPadPalettes::paletteArray(colorPalettes.get(), kGradientPalettesKey, palette);
        // Pair 2 reads entries 4 and 5; with pair below pairs, pair * 2 + 1 stays inside the
        // array.
        first = MyColorPadPalettes::paletteColor(colors, pair * 2);
        second = MyColorPadPalettes::paletteColor(colors, pair * 2 + 1);
    }
    // Either output may be null when the caller wants only the other colour.
    if (start) {
        *start = first;
    }
    if (end) {
        *end = second;
    }
}
