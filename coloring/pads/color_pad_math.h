#pragma once
// ColorPadMath: the colour arithmetic of the colour picker's tabs, apart from their controls:
// the block list's layout of palettes and favourites; the Saturation and Luminance tabs' HSL
// block table and the block nearest a colour; the HSB tab's hue bar and saturation/brightness
// field pixels and the hue dot's mapping; the RGB tab's hexadecimal box text in both
// directions. COLOR_HSB hues are degrees (0..360), saturation and brightness 0..1; COLOR_HSL
// has saturation and lightness 0..100.

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace eng {
class Image;
} // namespace eng

class ColorPadMath {
public:
    static constexpr int kHueBarWidth = 2;
    static constexpr int kHueBarHeight = 360;
    static constexpr int kSquareSize = 100;
    // Spreads hues 0..360 over the bar's 360 rows, so the bottom row is 360 (red again).
    static constexpr float kHueBarRowStep = 1.0027856f;

    // The block list: 45 rows of 13, block 13 * row + column, row 0 at the bottom.
    static constexpr int kBlockRows = 45;
    static constexpr int kBlockColumns = 13;

    // Centres of the blocks in the list's layer, 53 points apart.
    static constexpr float kBlockStep = 53;
    // The list's content length per row in use.
    static constexpr float kRowLength = 53.01f;

    struct BlockLayout {
        // (block tag, colour) of every block in use.
        std::vector<std::pair<int, eng::Color3B>> blocks;
        int rows = 0;
        float contentLength() const { return rows * kRowLength; }
    };

    ColorPadMath() = delete;

    // Colour groups laid out from the top row (44) down, 13 a row, each group from a new row;
    // empty groups are skipped and what does not fit in the 45 rows is dropped. The Standard
    // tab passes the palettes, the Favorites tab the favourites as one group.
    static BlockLayout layoutBlocks(const std::vector<std::vector<eng::Color3B>>& groups);
    static eng::Point blockCentre(int tag);

    // The 585 block colours of an HSL table: row r of hue (360 - 8r) mod 360, column k of
    // saturation a + k(b - a) / 12 and lightness c + k(d - c) / 12. The Saturation tab uses
    // (s, s, 98, 10), the Luminance tab (0, 100, l, l).
    static std::vector<eng::Color3B> hslTable(float a, float b, float c, float d);
    // The block of that table nearest a colour of hue `hue`: the row of the nearest hue (no
    // wrap-around at 360), then the column whose lightness (`byLightness`) or else saturation
    // is nearest `value`; the first of equal distances wins.
    static int nearestHslTableBlock(float hue, float value, bool byLightness, float a, float b,
                                    float c, float d);

    // The 2 x 360 hue bar, row i (top first) of hue i * kHueBarRowStep at full saturation and
    // brightness; the caller owns it (one reference). Null when the image cannot be made.
    static eng::Image* createHueBarImage();
    // Paints an RGBA image as the field of `hue`: row i from the top has brightness
    // 1 - i / (rows - 1), column j saturation j / (columns - 1), alpha 255. False (nothing
    // painted) for an image without alpha or smaller than 2 x 2.
    static bool paintSaturationBrightness(eng::Image* image, float hue);

    // The hue bar's dot: its y (0 at the bottom) for a hue, and the hue for a y, clamped to
    // 0..360, on a bar of `height` rows.
    static float hueBarDotY(float hue, float height);
    static float hueFromBarDotY(float dotY, float height);

    // "#rrggbb", lower case.
    static std::string hexText(const eng::Color3B& color);
    // The text colour on a box of that colour: black above brightness 0.7, else white.
    static eng::Color3B hexTextColor(const eng::Color3B& color);
    // The platform text input's answer: "Y" then the text. False (the colour untouched) when
    // the answer does not begin with 'Y' or holds nothing after it. Otherwise one leading '#'
    // is skipped and the next two characters give red, the two after green, the two after blue,
    // each the base-16 value of its leading hexadecimal digits (0 without any); a missing
    // component is 0.
    static bool parseHexAnswer(const std::string& answer, eng::Color3B& color);
};
