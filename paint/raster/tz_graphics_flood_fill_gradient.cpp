// The border fill with a radial gradient.

#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"
#include "paint/raster/tz_graphics_flood_fill_runs.h"

#include <cmath>

using namespace flood_fill_internal;

void TZGraphicsFloodFill::floodFillBorderColorGradient(
    eng::Image* border, eng::Image* canvas, eng::Image* output, const eng::Point& seed,
    const eng::Color4B& startColor, const eng::Color4B& endColor, const eng::Point& center,
    int radius, TZStack<TZPoint>& stack, unsigned char* visited) {
    TZPoint start;
    if (!checkBorderImages("floodFillBorderColorGradient", border, canvas, output, true, seed,
                           visited, start)) {
        return;
    }
    const eng::Color4B from = premultiplyInt(startColor);
    const eng::Color4B to = premultiplyInt(endColor);
    const int64_t differences[3] = {to.r - from.r, to.g - from.g, to.b - from.b};
    const int inverse = 255 - startColor.a;
    unsigned char* out = output->getData();
    unsigned char* canvasData = canvas->getData();
    Bounds bounds;
    flood_fill_runs::borderFill(
        border->getData(), border->getWidth(), border->getHeight(), start, stack, visited, bounds,
        paintsBorder(border, canvas, output), [=](size_t index, int x, int y) {
            // Offsets truncated in single precision; doubles hold them exactly and keep
            // a far-away centre from overflowing an int.
            const double dx = std::trunc(static_cast<float>(x) - center.x);
            const double dy = std::trunc(static_cast<float>(y) - center.y);
            const double distance = std::sqrt(dx * dx + dy * dy);
            const int64_t t = distance <= radius ? static_cast<int64_t>(distance) : radius;
            auto channel = [&](int base, int c) {
                return static_cast<uint8_t>(radius == 0 ? base
                                                        : base + t * differences[c] / radius);
            };
            const eng::Color4B color{channel(from.r, 0), channel(from.g, 1), channel(from.b, 2),
                                     startColor.a};
            paintOver(out + index * 4, canvasData + index * 4, color, inverse);
        });
}
