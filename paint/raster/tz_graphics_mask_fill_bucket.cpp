// The gradient mode of the layer bucket: a radial gradient over the pixels a bucket fill marked.

#include "paint/raster/tz_graphics_mask_fill.h"

#include "engine/core/log.h"
#include "paint/pool/tz_row_bands.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Takes its colours from TZGradientMaskFill::colorAt, one pixel at a time. A pixel with region
// alpha 0 is skipped without a write, so the destination keeps its own bytes there and the source
// is not copied over.
void TZGraphicsMaskFill::fillColorGradientLayerBucket(
    const unsigned char* region, const unsigned char* source, unsigned char* destination, int width,
    int height, const eng::Color4B& start, const eng::Color4B& end, const eng::Point& centre,
    int radius, bool behind) {
    if (region == nullptr || source == nullptr || destination == nullptr) {
        eng::log("fillColorGradientLayerBucket: missing buffer");
        return;
    }
    if (width < 1 || height < 1) {
        eng::log("fillColorGradientLayerBucket: empty size %dx%d", width, height);
        return;
    }
    // The key plays no part here: the region is read by its alpha.
    const TZGradientMaskFill gradient({}, start, end, centre, radius);
    // colorAt divides by the radius, so this return has to come before the bands start. It is
    // silent, unlike the two refusals above.
    if (gradient.isEmpty()) {
        return;
    }
    const int startAlpha = start.a;
    TZRowBands::run(height, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 4;
                if (region[i + 3] == 0) {
                    continue;
                }
                const eng::Color4B g = gradient.colorAt(x, y);
                const int sourceAlpha = source[i + 3];
                // G goes in as it is, start alpha included, with no blending against the source
                // pixel.
                if (!behind || sourceAlpha == 0) {
                    const unsigned char color[4] = {g.r, g.g, g.b, g.a};
                    std::memcpy(destination + i, color, 4);
                    continue;
                }
                // The share the source leaves uncovered. Source alpha 200 leaves 55: G red 100
                // adds 100 * 55 / 255 = 21 to source red 150, giving 171, and start alpha 128 adds
                // 27, giving alpha 227.
                const int cover = 255 - sourceAlpha;
                const unsigned char result[4] = {
                    static_cast<uint8_t>(std::min(255, source[i] + g.r * cover / 255)),
                    static_cast<uint8_t>(std::min(255, source[i + 1] + g.g * cover / 255)),
                    static_cast<uint8_t>(std::min(255, source[i + 2] + g.b * cover / 255)),
                    static_cast<uint8_t>(std::min(255, sourceAlpha + startAlpha * cover / 255))};
                std::memcpy(destination + i, result, 4);
            }
        }
    });
}
