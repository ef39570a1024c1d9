// The grain filter's noise and the grid filter's lines.

#include "paint/raster/tz_graphics_mask_fill.h"

#include "engine/core/clock.h"
#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_mask_fill_checks.h"

#include <algorithm>
#include <cstddef>
#include <random>

namespace {

// The modulus of std::minstd_rand0, whose draws run from 1 to modulus - 1. The seed and scaling
// arithmetic below relies on that range.
constexpr int64_t kMinStdModulus = 2147483647;

// The engine clock's whole seconds modulo the generator's modulus, 0 becoming 1.
uint32_t noiseBaseSeed() {
    // Evaluated left to right: milliseconds to seconds, then the remainder. Calls within one clock
    // second therefore share a base seed.
    int64_t seconds = eng::Clock::wallMs() / 1000 % kMinStdModulus;
    // The remainder keeps the sign of a clock before the epoch, so -5 is moved up to modulus - 5.
    if (seconds < 0) {
        seconds += kMinStdModulus;
    }
    return seconds == 0 ? 1 : static_cast<uint32_t>(seconds);
}

// Each row gets a generator of its own, so bands never repeat each other's grain and the result
// does not depend on where the bands are cut. The seed stays within 1 .. modulus - 1.
uint32_t noiseRowSeed(uint32_t base, int row) {
    // Base and row fill separate halves of the word, so no two pairs start alike. The mixing is
    // unsigned and wraps by definition, and it spreads neighbouring rows apart.
    uint64_t z =
        (static_cast<uint64_t>(base) << 32 | static_cast<uint32_t>(row)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z % (kMinStdModulus - 1) + 1);
}

// Scales a draw of 1 .. modulus - 1 onto [-amount, amount] in fixed point: the same numbers with
// every standard library.
int noiseOffset(uint32_t draw, int amount) {
    // Widened before doubling, so a large amount cannot overflow. Amount 3 gives a span of 7
    // values.
    const uint64_t span = 2 * static_cast<uint64_t>(amount) + 1;
    // The quotient runs from 0 to span - 1. For amount 3, draw 1 gives 0 - 3 = -3 and the highest
    // draw gives 6 - 3 = 3. The signed cast must precede the subtraction.
    return static_cast<int>(static_cast<int64_t>((draw - 1) * span / (kMinStdModulus - 1)) -
                            amount);
}

} // namespace

void TZGraphicsMaskFill::filterAddNoise(eng::Image* image, int amount) {
    if (!tz_mask_fill::checkImage("filterAddNoise", image, true)) {
        return;
    }
    if (amount < 0) {
        eng::log("filterAddNoise: negative amount %d", amount);
        return;
    }
    // Read once for all bands; reading it per band could mix two seeds in one image if the second
    // changed midway.
    const uint32_t base = noiseBaseSeed();
    const int width = image->getWidth();
    unsigned char* data = image->getData();
    TZRowBands::run(image->getHeight(), [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            std::minstd_rand0 generator(noiseRowSeed(base, y));
            for (int x = 0; x < width; ++x) {
                unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 4;
                const int alpha = p[3];
                // Guards the division by alpha below. A skipped pixel draws no number, so the
                // grain further along the row depends on how many visible pixels came before.
                if (alpha == 0) {
                    continue;
                }
                // One draw serves all three channels, so they move by the same step.
                const int n = noiseOffset(static_cast<uint32_t>(generator()), amount);
                for (int c = 0; c < 3; ++c) {
                    const int straight = static_cast<uint8_t>(p[c] * 255 / alpha);
                    const int value = straight + n;
                    // Clamped while still un-premultiplied, then multiplied by alpha again, so no
                    // channel ends above it. Channel 50 at alpha 100 is 127; with n = 10 it
                    // becomes 137 and is stored as 53.
                    p[c] = value < 0 ? 0 : static_cast<uint8_t>(alpha * std::min(value, 255) / 255);
                }
            }
        }
    });
}

int TZGraphicsMaskFill::filterMakeGrid(eng::Image* image, int cellWidth, int cellHeight,
                                       int lineWidth, int horizontalGap, int verticalGap,
                                       int topMargin, int bottomMargin, int leftMargin,
                                       int rightMargin, bool fit, const eng::Color3B& color,
                                       uint8_t opacity) {
    if (!tz_mask_fill::checkImage("filterMakeGrid", image, true)) {
        return -1;
    }
    // 64 bits throughout: replayed records may carry any int.
    const int64_t a = cellWidth;
    const int64_t b = cellHeight;
    const int64_t c = lineWidth;
    const int64_t dx = horizontalGap;
    const int64_t dy = verticalGap;
    const int64_t repeatX = dx <= 0 ? a + c : c + a + c + dx;
    const int64_t repeatY = dy <= 0 ? b + c : c + b + c + dy;
    // Both repeats are divisors in the remainders below, so zero must not get past this point.
    if (repeatX <= 0 || repeatY <= 0) {
        eng::log("filterMakeGrid: repeat %lld x %lld draws nothing",
                 static_cast<long long>(repeatX), static_cast<long long>(repeatY));
        return -1;
    }
    const int64_t width = image->getWidth();
    const int64_t height = image->getHeight();
    const int64_t left = leftMargin;
    const int64_t top = topMargin;
    int64_t right = rightMargin;
    int64_t bottom = bottomMargin;
    if (fit) {
        const int64_t areaWidth = width - left - right;
        const int64_t areaHeight = height - top - bottom;
        if (dx == 0) {
            right += (areaWidth - c) % repeatX;
        } else if (areaWidth % repeatX < a + 2 * c) {
            // A remainder too short for a full frame is cut off. With repeat 18 and frame 14, an
            // area of 48 loses 12, while one of 50 keeps its last 14.
            right += areaWidth % repeatX;
        }
        if (dy == 0) {
            bottom += (areaHeight - c) % repeatY;
        } else if (areaHeight % repeatY < b + 2 * c) {
            bottom += areaHeight % repeatY;
        }
    }
    // The area keeps its corner (and so the grid its phase) while only its part inside the image
    // is visited.
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    const int64_t endColumn = std::min(width - right, width);
    const int64_t firstRow = std::max<int64_t>(top, 0);
    const int64_t endRow = std::min(height - bottom, height);
    const int keep = 255 - opacity;
    const int ink[3] = {color.r * opacity / 255, color.g * opacity / 255, color.b * opacity / 255};
    unsigned char* data = image->getData();
    int painted = 0;
    for (int64_t y = firstRow; y < endRow; ++y) {
        // y starts no higher than the area's top, so the remainder is not negative.
        const int64_t q = (y - top) % repeatY;
        const bool lineRow = q < c || (dy > 0 && c + b <= q && q < b + 2 * c);
        const bool framedRow = dy <= 0 || q < b + 2 * c;
        for (int64_t x = firstColumn; x < endColumn; ++x) {
            const int64_t p = (x - left) % repeatX;
            const bool lineColumn = p < c || (dx > 0 && c + a <= p && p < a + 2 * c);
            const bool framedColumn = dx <= 0 || p < a + 2 * c;
            // One test covers both directions, so a pixel where lines cross is blended once and
            // corners are no denser than the rest at partial opacity.
            if (!(lineRow && framedColumn) && !(lineColumn && framedRow)) {
                continue;
            }
            unsigned char* pixel = data + static_cast<size_t>(y * width + x) * 4;
            for (int ch = 0; ch < 3; ++ch) {
                pixel[ch] = static_cast<uint8_t>(ink[ch] + pixel[ch] * keep / 255);
            }
            pixel[3] = static_cast<uint8_t>(opacity + pixel[3] * keep / 255);
            // Counts pixels visited by a line, even if opacity 0 leaves their bytes unchanged.
            // Margins that leave no area give 0, not -1.
            ++painted;
        }
    }
    return painted;
}
