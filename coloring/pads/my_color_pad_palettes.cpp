/*
 * Serves counts and colours of the picker's palettes from one dictionary, loaded on the first
 * request and held until destruction. The instance getters obtain it through getNormalColorPlist
 * and pass it to the static helpers, which check type and index, so a malformed entry ends as a
 * count of 0 or as black. getColorPlistPalettes builds its nested list from those same getters.
 */
#include "coloring/pads/my_color_pad_palettes.h"

#include "app/utils/tz_utils.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"

MyColorPadPalettes::~MyColorPadPalettes() {
    eng::safeRelease(m_palettes);
}

eng::Dictionary* MyColorPadPalettes::getNormalColorPlist() {
    if (!m_palettes) {
        m_palettes = eng::Dictionary::createWithContentsOfFile(kPaletteFile);
        if (!m_palettes) {
            eng::log("MyColorPadPalettes: %s cannot be read; no palettes", kPaletteFile);
            // The empty dictionary is kept like a real one, so a failed read is logged once and
            // the file is not tried again.
            m_palettes = eng::Dictionary::create();
        }
        // Keeps the dictionary alive between calls; the destructor's release balances it.
        m_palettes->retain();
    }
    return m_palettes;
}

int MyColorPadPalettes::getColorPlistPaletteCount() {
    auto* solid = dynamic_cast<eng::Array*>(getNormalColorPlist()->objectForKey(kSolidKey));
    if (!solid) {
        eng::log("MyColorPadPalettes: %s has no \"%s\" array", kPaletteFile, kSolidKey);
        return 0;
    }
    return static_cast<int>(solid->count());
}

eng::Array* MyColorPadPalettes::paletteArray(eng::Dictionary* palettes, const char* key,
                                             int palette) {
    auto* list = palettes ? dynamic_cast<eng::Array*>(palettes->objectForKey(key)) : nullptr;
    // The negative test must come before the cast to unsigned below, which would turn -1 into a
    // huge index.
    if (!list || palette < 0 || palette >= static_cast<int>(list->count())) {
        return nullptr;
    }
    return dynamic_cast<eng::Array*>(list->objectAtIndex(static_cast<unsigned>(palette)));
}

eng::Color3B MyColorPadPalettes::paletteColor(eng::Array* palette, int color) {
    if (!palette || color < 0 || color >= static_cast<int>(palette->count())) {
        return {0, 0, 0};
    }
    return TZUtils::parseColorString(
        dynamic_cast<eng::String*>(palette->objectAtIndex(static_cast<unsigned>(color))));
}

int MyColorPadPalettes::getColorPlistPaletteColorCount(int palette) {
    eng::Array* colors = paletteArray(getNormalColorPlist(), kSolidKey, palette);
    return colors ? static_cast<int>(colors->count()) : 0;
}

eng::Color3B MyColorPadPalettes::getColorPlistColor(int palette, int color) {
    eng::Array* colors = paletteArray(getNormalColorPlist(), kSolidKey, palette);
    const int count = colors ? static_cast<int>(colors->count()) : 0;
    if (count == 0) {
        return {0, 0, 0};
    }
    // The count is above 0 here, so randomInt is never asked to choose from nothing.
    if (color < 0 || color >= count) {
        color = TZUtils::randomInt(count);
    }
    return paletteColor(colors, color);
}

std::vector<std::vector<eng::Color3B>> MyColorPadPalettes::getColorPlistPalettes() {
    // Sized up front: an entry that is not an array stays as an empty list, and the later palettes
    // keep their index.
    std::vector<std::vector<eng::Color3B>> palettes(getColorPlistPaletteCount());
    for (size_t i = 0; i < palettes.size(); ++i) {
        const int count = getColorPlistPaletteColorCount(static_cast<int>(i));
        for (int j = 0; j < count; ++j) {
            palettes[i].push_back(getColorPlistColor(static_cast<int>(i), j));
        }
    }
    return palettes;
}
