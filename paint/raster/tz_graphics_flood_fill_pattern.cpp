// The border fill with a tiled pattern image.

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_handout.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

using namespace flood_fill_internal;

// Paints a repeated pattern image, scaled by an opacity, over the pixels that a border fill from
// the seed reaches. The images and the pattern are checked first, then the scan calls the painter
// with each pixel's index and position, and the bounds it gathered become the changed rectangle.
void TZGraphicsFloodFill::floodFillBorderImage(eng::Image* border, eng::Image* canvas,
                                               eng::Image* output, const eng::Point& seed,
                                               TZStack<TZPoint>& stack, unsigned char* visited,
                                               eng::Image* pattern, uint8_t opacity,
                                               eng::Rect& changed) {
    // Reset before the checks, so that a refused call does not leave the caller an old rectangle.
    changed = eng::Rect();
    TZPoint start;
    if (!checkBorderImages("floodFillBorderImage", border, canvas, output, true, seed, visited,
                           start)) {
        return;
    }
    // The sampling below reads four bytes per pattern pixel, so another format cannot be used.
    if (!isRgba(pattern)) {
        eng::log("floodFillBorderImage: the pattern must be an RGBA image");
        return;
    }
    const int patternWidth = pattern->getWidth();
    const int patternHeight = pattern->getHeight();
    const unsigned char* patternData = pattern->getData();
    unsigned char* out = output->getData();
    unsigned char* canvasData = canvas->getData();
    Bounds bounds;
    // A pattern that is the output or canvas changes under the painting too.
    const bool inPlace = paintsBorder(border, canvas, output) || pattern->getData() == out ||
                         pattern->getData() == canvasData;
    flood_fill_runs::borderFill(
        border->getData(), border->getWidth(), border->getHeight(), start, stack, visited, bounds,
        inPlace, [=](size_t index, int x, int y) {
            // Pattern rows are taken from the last upward.
            const int row = patternHeight - 1 - y % patternHeight;
            // With a pattern 4 rows high, y = 0 samples row 3, y = 3 samples row 0 and y = 4
            // starts again at row 3; columns repeat from the left without mirroring.
            const unsigned char* sample =
                patternData + (static_cast<size_t>(row) * patternWidth + x % patternWidth) * 4;
            // Alpha is scaled together with the colours, and the division rounds down: a sample of
            // 200 at opacity 128 gives 25600 / 255 = 100, while opacity 255 leaves it unchanged.
            const eng::Color4B color{static_cast<uint8_t>(sample[0] * opacity / 255),
                                     static_cast<uint8_t>(sample[1] * opacity / 255),
                                     static_cast<uint8_t>(sample[2] * opacity / 255),
                                     static_cast<uint8_t>(sample[3] * opacity / 255)};
            paintOver(out + index * 4, canvasData + index * 4, color, 255 - color.a);
        });
    changed = bounds.rect();
}
