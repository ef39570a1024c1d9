/*
 * Turns colours into picker positions, pixels and text and back, keeping no state: results come
 * from the arguments and the header's constants alone. The block tag, 13 * row + column, ties the
 * parts together: layoutBlocks hands tags out, blockCentre turns one into a position, and a
 * colour's index in hslTable is the tag nearestHslTableBlock returns. Table and search share
 * tableRowHue and tableColumnValue, so the search measures against the very values the table was
 * made from.
 */
#include "coloring/pads/color_pad_math.h"

#include "paint/tz_graphics.h"

#include "engine/image/image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// Writes four bytes, so the pointer must have a whole RGBA pixel behind it.
void putPixel(unsigned char* pixel, const eng::Color3B& color) {
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    pixel[3] = 255;
}

// The value of the leading hexadecimal digits of up to two characters.
uint8_t hexComponent(const std::string& text, size_t start) {
    // "7f" gives 7 * 16 + 15 = 127 and a lone "a" gives 10, not 170. A start beyond the text runs
    // no step and leaves 0.
    int value = 0;
    for (size_t i = start; i < text.size() && i < start + 2; ++i) {
        // The cast keeps bytes above 127, as in UTF-8 text, from reaching the character functions
        // as negative values, which they do not accept.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            break;
        }
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return static_cast<uint8_t>(value);
}

float tableRowHue(int row) {
    // Row 0 gives 360 % 360 = 0, row 1 gives 352 and row 44 gives 8; 360 itself does not occur.
    return static_cast<float>((360 - 8 * row) % 360);
}

float tableColumnValue(int column, float from, float to) {
    // Divides by the 12 gaps between 13 columns, so the last column lands on `to`: from 98 to 10,
    // column 6 gives 54.
    return from + column * (to - from) / (ColorPadMath::kBlockColumns - 1);
}

} // namespace

ColorPadMath::BlockLayout
ColorPadMath::layoutBlocks(const std::vector<std::vector<eng::Color3B>>& groups) {
    BlockLayout layout;
    for (const std::vector<eng::Color3B>& group : groups) {
        for (size_t i = 0; i < group.size(); ++i) {
            const int column = static_cast<int>(i % kBlockColumns);
            if (column == 0) {
                // Tested before the count goes up, so rows stops at 45 and whatever would need
                // another row is left out.
                if (layout.rows == kBlockRows) {
                    return layout;
                }
                ++layout.rows;
            }
            // rows already counts the row being filled: the first one becomes row 44 and its first
            // block has tag 572.
            const int row = kBlockRows - layout.rows;
            layout.blocks.emplace_back(row * kBlockColumns + column, group[i]);
        }
    }
    return layout;
}

eng::Point ColorPadMath::blockCentre(int tag) {
    // Tag 14 is column 1 of row 1, so its centre is (87.5, 79.5).
    return {34.5f + kBlockStep * (tag % kBlockColumns), 26.5f + kBlockStep * (tag / kBlockColumns)};
}

std::vector<eng::Color3B> ColorPadMath::hslTable(float a, float b, float c, float d) {
    std::vector<eng::Color3B> colors;
    colors.reserve(kBlockRows * kBlockColumns);
    // Rows outside and columns inside: this order makes the index equal to the block tag.
    for (int row = 0; row < kBlockRows; ++row) {
        for (int column = 0; column < kBlockColumns; ++column) {
            COLOR_HSL hsl;
            hsl.hue = tableRowHue(row);
            hsl.saturation = tableColumnValue(column, a, b);
            hsl.lightness = tableColumnValue(column, c, d);
            eng::Color3B color;
            TZGraphics::hsl2rgb(hsl, color);
            colors.push_back(color);
        }
    }
    return colors;
}

int ColorPadMath::nearestHslTableBlock(float hue, float value, bool byLightness, float a, float b,
                                       float c, float d) {
    int bestRow = 0;
    for (int row = 1; row < kBlockRows; ++row) {
        // Hue 359 is measured as 359 away from row 0 but 7 away from row 1 (352), so row 1 is
        // chosen.
        if (std::fabs(tableRowHue(row) - hue) < std::fabs(tableRowHue(bestRow) - hue)) {
            bestRow = row;
        }
    }
    // When both ends are equal, the columns are all equally near and column 0 stays.
    const float from = byLightness ? c : a;
    const float to = byLightness ? d : b;
    int bestColumn = 0;
    for (int column = 1; column < kBlockColumns; ++column) {
        if (std::fabs(tableColumnValue(column, from, to) - value) <
            std::fabs(tableColumnValue(bestColumn, from, to) - value)) {
            bestColumn = column;
        }
    }
    return bestRow * kBlockColumns + bestColumn;
}

eng::Image* ColorPadMath::createHueBarImage() {
    eng::Image* image = TZGraphics::createNewImage(kHueBarWidth, kHueBarHeight, 255);
    if (!image) {
        return nullptr;
    }
    unsigned char* data = image->getData();
    for (int row = 0; row < kHueBarHeight; ++row) {
        COLOR_HSB hsb;
        hsb.hue = row * kHueBarRowStep;
        hsb.saturation = 1;
        hsb.brightness = 1;
        eng::Color3B color;
        TZGraphics::hsb2rgb(hsb, color);
        for (int column = 0; column < kHueBarWidth; ++column) {
            putPixel(data + (size_t(row) * kHueBarWidth + column) * 4, color);
        }
    }
    return image;
}

bool ColorPadMath::paintSaturationBrightness(eng::Image* image, float hue) {
    // The minimum size also keeps the divisions by width - 1 and height - 1 from dividing by zero.
    if (!image || !image->hasAlpha() || image->getWidth() < 2 || image->getHeight() < 2) {
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    unsigned char* data = image->getData();
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            COLOR_HSB hsb;
            hsb.hue = hue;
            hsb.saturation = static_cast<float>(column) / (width - 1);
            hsb.brightness = 1 - static_cast<float>(row) / (height - 1);
            eng::Color3B color;
            TZGraphics::hsb2rgb(hsb, color);
            putPixel(data + (size_t(row) * width + column) * 4, color);
        }
    }
    return true;
}

float ColorPadMath::hueBarDotY(float hue, float height) {
    // Hue 0 is at the top: on a height of 360, hue 90 gives 359 - 89.75 = 269.25.
    return (height - 1) - (height - 1) * hue / 360;
}

float ColorPadMath::hueFromBarDotY(float dotY, float height) {
    // The inverse of hueBarDotY; the height must not be 1, which would make the divisor zero.
    return std::clamp((height - 1 - dotY) / (height - 1) * 360, 0.0f, 360.0f);
}

std::string ColorPadMath::hexText(const eng::Color3B& color) {
    // Seven characters and the closing zero fill the buffer exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%.2x%.2x%.2x", color.r, color.g, color.b);
    return text;
}

eng::Color3B ColorPadMath::hexTextColor(const eng::Color3B& color) {
    COLOR_HSB hsb;
    TZGraphics::rgb2hsb(color, hsb);
    return hsb.brightness > 0.7f ? eng::Color3B{0, 0, 0} : eng::Color3B{255, 255, 255};
}

bool ColorPadMath::parseHexAnswer(const std::string& answer, eng::Color3B& color) {
    // The size test makes answer[1] readable below. "Y#" passes and gives black.
    if (answer.size() < 2 || answer[0] != 'Y') {
        return false;
    }
    size_t start = 1;
    if (answer[start] == '#') {
        ++start;
    }
    // Offsets are fixed, so "Y#f00" reads red from "f0" (240), green from "0" and blue from
    // nothing.
    color.r = hexComponent(answer, start);
    color.g = hexComponent(answer, start + 2);
    color.b = hexComponent(answer, start + 4);
    return true;
}
