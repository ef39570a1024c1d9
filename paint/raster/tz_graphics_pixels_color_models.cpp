// RGB to and from HSL, HSB and CMYK, in single precision.

#include "paint/raster/tz_graphics_pixels.h"

#include <algorithm>

namespace {

// Scales a 0..1 channel to a byte, clamped to 0..255 and truncated.
uint8_t toByte(float unit) {
    const float value = std::min(255.0f, std::max(0.0f, unit * 255.0f));
    return static_cast<uint8_t>(value);
}

// Gives one channel for a position t on the hue circle, counted in turns. The value climbs from p
// to q over the first sixth, holds q up to one half, falls back to p by two thirds and stays
// there. Wrapping adds or subtracts one turn at most, which is enough for the third-of-a-turn
// offsets hsl2rgb applies to hues of 0..360.
float hueToChannel(float p, float q, float t) {
    if (t < 0.0f) {
        t += 1.0f;
    }
    if (t > 1.0f) {
        t -= 1.0f;
    }
    if (6.0f * t < 1.0f) {
        return p + (q - p) * 6.0f * t;
    }
    if (2.0f * t < 1.0f) {
        return q;
    }
    if (3.0f * t < 2.0f) {
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    }
    return p;
}

// The channels scaled to 0..1, with their largest and smallest.
struct UnitRgb {
    float r, g, b, max, min;
};

UnitRgb unitRgb(const eng::Color3B& rgb) {
    const float r = rgb.r / 255.0f;
    const float g = rgb.g / 255.0f;
    const float b = rgb.b / 255.0f;
    return {r, g, b, std::max(r, std::max(g, b)), std::min(r, std::min(g, b))};
}

} // namespace

void TZGraphicsPixels::rgb2hsl(const eng::Color3B& rgb, COLOR_HSL& hsl) {
    const auto [r, g, b, max, min] = unitRgb(rgb);
    const float l = (max + min) / 2.0f;
    float h = 0.0f;
    float s = 0.0f;
    // Greys skip this block, which avoids dividing by a zero d and leaves hue and saturation at 0.
    if (max != min) {
        const float d = max - min;
        if (max == r) {
            // Adding 360 keeps hues between magenta and red positive: (255, 0, 128) gives about
            // -30, stored as 330.
            h = (g - b) * 60.0f / d + (g < b ? 360.0f : 0.0f);
        } else if (max == g) {
            h = (b - r) * 60.0f / d + 120.0f;
        } else {
            h = (r - g) * 60.0f / d + 240.0f;
        }
        // Divides by the widest spread possible at this lightness, so the pale (255, 128, 128)
        // still counts as fully saturated.
        s = l <= 0.5f ? d / (max + min) : d / (2.0f - max - min);
    }
    hsl.hue = std::min(360.0f, std::max(0.0f, h));
    // Saturation and lightness are stored as percentages, unlike the 0..1 fractions that rgb2hsb
    // stores.
    hsl.saturation = std::min(100.0f, std::max(0.0f, s * 100.0f));
    hsl.lightness = std::min(100.0f, std::max(0.0f, l * 100.0f));
}

void TZGraphicsPixels::hsl2rgb(const COLOR_HSL& hsl, eng::Color3B& rgb) {
    const float l = hsl.lightness / 100.0f;
    const float s = hsl.saturation / 100.0f;
    if (s == 0.0f) {
        rgb.r = rgb.g = rgb.b = toByte(l);
        return;
    }
    // q is the largest channel and p the smallest, with l midway between them: l = 0.5 and s = 1
    // give q = 1 and p = 0.
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    const float h = hsl.hue / 360.0f;
    // Red and blue read the same curve a third of a turn ahead of green and behind it. At hue 0
    // red gets q while green and blue get p.
    rgb.r = toByte(hueToChannel(p, q, h + 1.0f / 3.0f));
    rgb.g = toByte(hueToChannel(p, q, h));
    rgb.b = toByte(hueToChannel(p, q, h - 1.0f / 3.0f));
}

void TZGraphicsPixels::rgb2hsb(const eng::Color3B& rgb, COLOR_HSB& hsb) {
    const auto [r, g, b, max, min] = unitRgb(rgb);
    const float d = max - min;
    hsb.brightness = max;
    // Catches greys, whose hue is undefined, and black, whose max of 0 would otherwise be the
    // divisor below.
    if (d < 0.00001f) {
        hsb.saturation = 0.0f;
        hsb.hue = 0.0f;
        return;
    }
    hsb.saturation = d / max;
    float h;
    if (max == r) {
        h = 60.0f * ((g - b) / d);
    } else if (max == g) {
        h = 60.0f * ((b - r) / d + 2.0f);
    } else {
        h = 60.0f * ((r - g) / d + 4.0f);
    }
    // Only the red case can go negative, when blue exceeds green.
    hsb.hue = h < 0.0f ? h + 360.0f : h;
}

void TZGraphicsPixels::hsb2rgb(const COLOR_HSB& hsb, eng::Color3B& rgb) {
    const float v = hsb.brightness;
    const float s = hsb.saturation;
    if (s <= 0.0f) {
        rgb.r = rgb.g = rgb.b = toByte(v);
        return;
    }
    // A hue of 360 is the same red as 0. Larger hues also end here and are not wrapped round.
    if (hsb.hue >= 360.0f) {
        rgb.r = toByte(v);
        rgb.g = rgb.b = toByte(v * (1.0f - s));
        return;
    }
    // Hue 90 gives sector 1.5, so i = 1 and f = 0.5. Row 1 then picks q, v, p, which at full
    // saturation and brightness is (127, 255, 0).
    const float sector = hsb.hue / 60.0f;
    const int i = static_cast<int>(sector);
    const float f = sector - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    // Which of v, t, p, q red, green and blue take in each sector; the last sector also takes
    // any hue outside 0..300.
    const float values[] = {v, t, p, q};
    static constexpr int kSectorChannels[6][3] = {{0, 1, 2}, {3, 0, 2}, {2, 0, 1},
                                                  {2, 3, 0}, {1, 2, 0}, {0, 2, 3}};
    const int* channels = kSectorChannels[i >= 0 && i < 5 ? i : 5];
    rgb.r = toByte(values[channels[0]]);
    rgb.g = toByte(values[channels[1]]);
    rgb.b = toByte(values[channels[2]]);
}

// Takes percentages and packs red into the lowest byte, then green, then blue. Inputs above 100
// count as 100, and toByte bounds the result for negative ones.
int TZGraphicsPixels::cmyk2rgb(int cyan, int magenta, int yellow, int black) {
    const float k = std::min(black, 100) / 100.0f;
    const auto channel = [k](int percent) {
        const float c = std::min(percent, 100) / 100.0f;
        return static_cast<int>(toByte(1.0f - (c * (1.0f - k) + k)));
    };
    return channel(cyan) | channel(magenta) << 8 | channel(yellow) << 16;
}

// Packs whole percentages with cyan in the lowest byte, then magenta, yellow and black. No part
// exceeds 100, so the top byte never reaches the sign bit.
int TZGraphicsPixels::rgb2cmyk(const eng::Color3B& rgb) {
    const float r = rgb.r / 255.0f;
    const float g = rgb.g / 255.0f;
    const float b = rgb.b / 255.0f;
    const float k = 1.0f - std::max(r, std::max(g, b));
    const auto percent = [](float unit) { return static_cast<int>(unit * 100.0f + 0.5f); };
    // Pure black leaves nothing to share among the inks, and left would be a zero divisor.
    if (k >= 1.0f) {
        return percent(1.0f) << 24;
    }
    const float left = 1.0f - k;
    // Black is taken out first and the rest is measured against what remains: (255, 128, 0) gives
    // k = 0, c = 0, m = 50, y = 100.
    const int c = percent((1.0f - r - k) / left);
    const int m = percent((1.0f - g - k) / left);
    const int y = percent((1.0f - b - k) / left);
    return c | m << 8 | y << 16 | percent(k) << 24;
}
