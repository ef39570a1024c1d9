// Fills of a region map's region: a plain colour, a radial gradient and a tiled pattern.

#include "paint/raster/tz_graphics_mask_fill.h"

#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_mask_fill_checks.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Integer premultiply: channel * alpha / 255, truncated.
int premultiplyInteger(int channel, int alpha) {
    // The product is taken first, in int, so nothing is lost before the one truncation: 200 at
    // alpha 128 gives 25600 / 255 = 100.
    return channel * alpha / 255;
}

// Single-precision premultiply: channel * (alpha / 255), truncated.
uint8_t premultiplyFloat(uint8_t channel, uint8_t alpha) {
    // The quotient is already rounded to float before the product is truncated, so do not assume
    // byte-for-byte agreement with premultiplyInteger when swapping one for the other.
    return static_cast<uint8_t>(static_cast<float>(channel) * (static_cast<float>(alpha) / 255.0f));
}

// F + P * k / 255 per channel, kept in 8 bits.
void overBlend(unsigned char* pixel, const unsigned char* color, int inverseAlpha) {
    // There is no clamp: the sum fits a byte as long as no colour channel exceeds 255 -
    // inverseAlpha. Colour 100 at alpha 128 over a pixel channel of 200 gives 100 + 200 * 127 /
    // 255 = 199. An inverseAlpha of 0 leaves just the colour.
    for (int c = 0; c < 4; ++c) {
        pixel[c] = static_cast<uint8_t>(color[c] + pixel[c] * inverseAlpha / 255);
    }
}

} // namespace

// Both ends are premultiplied before the difference is taken, so the ramp runs between
// premultiplied colours and the end alpha acts only through them. The radius is stored unchecked;
// callers ask isEmpty before using colorAt or fillRows.
TZGradientMaskFill::TZGradientMaskFill(const eng::Color4B& key, const eng::Color4B& start,
                                       const eng::Color4B& end, const eng::Point& centre,
                                       int radius)
    : m_key{key.r, key.g, key.b, key.a}, m_startAlpha(start.a), m_centreX(centre.x),
      m_centreY(centre.y), m_radius(radius) {
    const uint8_t starts[3] = {start.r, start.g, start.b};
    const uint8_t ends[3] = {end.r, end.g, end.b};
    for (int c = 0; c < 3; ++c) {
        m_start[c] = premultiplyInteger(starts[c], start.a);
        // Signed, because the end may be darker: start 200 at alpha 128 is 100, end 50 at alpha
        // 255 is 50, so the difference is -50.
        m_difference[c] = premultiplyInteger(ends[c], end.a) - m_start[c];
    }
}

// Divides by the radius, so it must not be reached when isEmpty is true.
eng::Color4B TZGradientMaskFill::colorAt(int x, int y) const {
    // Distances in double so a far-off centre cannot overflow; equal to the integer form inside
    // the image.
    const double dx = std::trunc(static_cast<float>(x) - m_centreX);
    // Truncation goes towards zero, so a centre at 10.5 gives both row 10 and row 11 an offset of
    // 0.
    const double dy = std::trunc(static_cast<float>(y) - m_centreY);
    const double distance = std::sqrt(dx * dx + dy * dy);
    // The comparison is made in double and only a distance within the radius is cast, so a huge
    // one never reaches the integer conversion. A NaN distance fails the test and takes the radius
    // too.
    const int64_t t = distance <= m_radius ? static_cast<int64_t>(distance) : m_radius;
    uint8_t channels[3];
    for (int c = 0; c < 3; ++c) {
        // The 64-bit t keeps the product from overflowing. With start 100, difference -50, radius
        // 30 and t 10 the step is -500 / 30 = -16, giving 84; at t = radius the result is exactly
        // the end colour.
        channels[c] = static_cast<uint8_t>(m_start[c] + t * m_difference[c] / m_radius);
    }
    return {channels[0], channels[1], channels[2], m_startAlpha};
}

// Touches no row outside firstRow .. endRow - 1 and changes no member, so several bands can share
// one object. The caller has to make sure that the buffers hold those rows.
void TZGradientMaskFill::fillRows(const unsigned char* regionMap, unsigned char* canvas,
                                  unsigned char* output, int width, int firstRow,
                                  int endRow) const {
    const bool replaceCanvas = m_startAlpha == 255;
    const int inverseAlpha = 255 - m_startAlpha;
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            // Only the map pixel at the same position decides, and it is tested before any write
            // there, so filling over the map itself cannot disturb later tests.
            if (std::memcmp(regionMap + i, m_key, 4) != 0) {
                continue;
            }
            const eng::Color4B g = colorAt(x, y);
            const unsigned char color[4] = {g.r, g.g, g.b, g.a};
            unsigned char canvasPixel[4];
            if (canvas != nullptr) {
                // Saved before the output is written: if the output is the canvas, the blend below
                // would otherwise mix the gradient with itself.
                std::memcpy(canvasPixel, canvas + i, 4);
            }
            // Output first, canvas second. With one shared buffer this order is what leaves the
            // canvas result in place.
            std::memcpy(output + i, color, 4);
            if (canvas == nullptr) {
                continue;
            }
            if (replaceCanvas) {
                std::memcpy(canvas + i, color, 4);
            } else {
                overBlend(canvasPixel, color, inverseAlpha);
                std::memcpy(canvas + i, canvasPixel, 4);
            }
        }
    }
}

void TZGraphicsMaskFill::fillColorByMask(const eng::Image* regionMap, const eng::Color4B& key,
                                         eng::Image* canvas, eng::Image* output,
                                         const eng::Color4B& color) {
    // The canvas is required here, since a null entry fails the check. Equal sizes are what let
    // one width and one index serve all three buffers.
    if (!tz_mask_fill::checkRGBAImages("fillColorByMask", {regionMap, canvas, output})) {
        return;
    }
    const int width = regionMap->getWidth();
    const unsigned char keyBytes[4] = {key.r, key.g, key.b, key.a};
    // Premultiplied once for the whole call. No channel exceeds the alpha, which keeps overBlend
    // within a byte.
    const unsigned char fill[4] = {premultiplyFloat(color.r, color.a),
                                   premultiplyFloat(color.g, color.a),
                                   premultiplyFloat(color.b, color.a), color.a};
    // For alpha 0 the fill is all zeros, and an inverse of 0 makes overBlend store those zeros.
    // The plain 255 - 0 would leave the canvas unchanged instead of clearing it.
    const int inverseAlpha = color.a == 0 ? 0 : 255 - color.a;
    const bool replaceCanvas = color.a == 255;
    const unsigned char* map = regionMap->getData();
    unsigned char* canvasData = canvas->getData();
    unsigned char* outputData = output->getData();
    TZRowBands::run(regionMap->getHeight(), [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                if (std::memcmp(map + i, keyBytes, 4) != 0) {
                    continue;
                }
                unsigned char canvasPixel[4];
                // Read ahead of the output write for the same reason as in fillRows: the two may
                // be one image.
                std::memcpy(canvasPixel, canvasData + i, 4);
                std::memcpy(outputData + i, fill, 4);
                if (replaceCanvas) {
                    std::memcpy(canvasData + i, fill, 4);
                } else {
                    overBlend(canvasPixel, fill, inverseAlpha);
                    std::memcpy(canvasData + i, canvasPixel, 4);
                }
            }
        }
    });
}

void TZGraphicsMaskFill::fillColorGradientByMask(const eng::Image* regionMap,
                                                 const eng::Color4B& key, eng::Image* canvas,
                                                 eng::Image* output, const eng::Color4B& start,
                                                 const eng::Color4B& end, const eng::Point& centre,
                                                 int radius) {
    const char* operation = "fillColorGradientByMask";
    // A null canvas is allowed, but a null in the list would be refused, so it is left out of the
    // list instead.
    if (!(canvas == nullptr
              ? tz_mask_fill::checkRGBAImages(operation, {regionMap, output})
              : tz_mask_fill::checkRGBAImages(operation, {regionMap, canvas, output}))) {
        return;
    }
    const TZGradientMaskFill fill(key, start, end, centre, radius);
    // Comes after the image check, so bad images are still logged when the radius is below 1, and
    // before the bands, where colorAt divides by the radius.
    if (fill.isEmpty()) {
        return;
    }
    const int width = regionMap->getWidth();
    const unsigned char* map = regionMap->getData();
    unsigned char* canvasData = canvas == nullptr ? nullptr : canvas->getData();
    unsigned char* outputData = output->getData();
    TZRowBands::run(regionMap->getHeight(), [&](int firstRow, int endRow) {
        fill.fillRows(map, canvasData, outputData, width, firstRow, endRow);
    });
}

void TZGraphicsMaskFill::fillImageByMask(const eng::Image* regionMap, const eng::Color4B& key,
                                         eng::Image* canvas, eng::Image* output,
                                         const eng::Image* pattern, uint8_t opacity,
                                         bool alwaysBlend) {
    const char* operation = "fillImageByMask";
    // The pattern is checked apart from the others because its size is free; a checked size of at
    // least 1 x 1 also keeps the modulo operations below from dividing by zero.
    if (!tz_mask_fill::checkRGBAImages(operation, {regionMap, canvas, output}) ||
        !tz_mask_fill::checkImage(operation, pattern, true)) {
        return;
    }
    const int width = regionMap->getWidth();
    const int patternWidth = pattern->getWidth();
    const int patternHeight = pattern->getHeight();
    const unsigned char keyBytes[4] = {key.r, key.g, key.b, key.a};
    // With opacity 255, alwaysBlend still matters: scaling changes nothing, but the sample is laid
    // over the canvas by its own alpha. Without blending, a transparent pattern pixel replaces the
    // canvas pixel.
    const bool blend = alwaysBlend || opacity != 255;
    const unsigned char* map = regionMap->getData();
    const unsigned char* patternData = pattern->getData();
    unsigned char* canvasData = canvas->getData();
    unsigned char* outputData = output->getData();
    TZRowBands::run(regionMap->getHeight(), [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            // Tiles upwards from the pattern's last row: with height 4, y = 0, 1, 2, 3, 4 read
            // rows 3, 2, 1, 0, 3.
            const int patternRow = patternHeight - 1 - y % patternHeight;
            const unsigned char* patternLine =
                patternData + static_cast<size_t>(patternRow) * patternWidth * 4;
            for (int x = 0; x < width; ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                if (std::memcmp(map + i, keyBytes, 4) != 0) {
                    continue;
                }
                unsigned char sample[4];
                std::memcpy(sample, patternLine + static_cast<size_t>(x % patternWidth) * 4, 4);
                unsigned char canvasPixel[4];
                std::memcpy(canvasPixel, canvasData + i, 4);
                if (!blend) {
                    std::memcpy(outputData + i, sample, 4);
                    std::memcpy(canvasData + i, sample, 4);
                    continue;
                }
                for (int c = 0; c < 4; ++c) {
                    // All four channels shrink together, so the sample stays premultiplied: at
                    // opacity 128, alpha 200 becomes 100 and colour 150 becomes 75.
                    sample[c] = static_cast<uint8_t>(sample[c] * opacity / 255);
                }
                std::memcpy(outputData + i, sample, 4);
                // Uses the scaled alpha, so it has to follow the loop above: a sample alpha of 100
                // keeps 155 / 255 of the canvas.
                overBlend(canvasPixel, sample, 255 - sample[3]);
                std::memcpy(canvasData + i, canvasPixel, 4);
            }
        }
    });
}
