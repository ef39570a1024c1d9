// The border fill with a radial gradient.

#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_handout.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace flood_fill_internal;

namespace {

// The colours of the gradient steps from `first` on: three divisions per step, made once per
// step rather than once per pixel.
struct StepTable {
    int64_t first = 0;
    std::vector<eng::Color4B> colors;
};

// Steps of one image lie between the distances of its nearest and farthest points from the
// centre; the table spans those (a pixel off by the truncations either side or beyond the table's
// longest span takes its colour directly).
template <typename ColorAt>
StepTable stepTable(const eng::Point& center, int width, int height, int radius,
                    const ColorAt& colorAt) {
    constexpr int64_t kLongest = 1 << 16;
    auto nearest = [](double c, int size) { return std::max({0.0, -c, c - (size - 1)}); };
    auto farthest = [](double c, int size) {
        return std::max(std::fabs(c), std::fabs(c - (size - 1)));
    };
    const double nearX = std::max(0.0, nearest(center.x, width) - 1);
    const double nearY = std::max(0.0, nearest(center.y, height) - 1);
    const double farX = farthest(center.x, width) + 1;
    const double farY = farthest(center.y, height) + 1;
    StepTable table;
    if (radius < 0 || !std::isfinite(farX + farY)) {
        return table;
    }
    const double low = std::min<double>(std::sqrt(nearX * nearX + nearY * nearY), radius);
    const double high = std::min<double>(std::sqrt(farX * farX + farY * farY) + 1, radius);
    table.first = static_cast<int64_t>(low);
    const int64_t last = std::min(static_cast<int64_t>(high), table.first + kLongest - 1);
    for (int64_t t = table.first; t <= last; ++t) {
        table.colors.push_back(colorAt(t));
    }
    return table;
}

} // namespace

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
    // The colour at gradient step t: the distance, up to the radius.
    auto colorAt = [=](int64_t t) {
        auto channel = [&](int base, int c) {
            return static_cast<uint8_t>(radius == 0 ? base : base + t * differences[c] / radius);
        };
        return eng::Color4B{channel(from.r, 0), channel(from.g, 1), channel(from.b, 2),
                            startColor.a};
    };
    const int width = border->getWidth();
    const int height = border->getHeight();
    const StepTable steps = stepTable(center, width, height, radius, colorAt);
    const int inverse = 255 - startColor.a;
    unsigned char* out = output->getData();
    unsigned char* canvasData = canvas->getData();
    const eng::Color4B* table = steps.colors.data();
    const int64_t first = steps.first;
    const int64_t count = static_cast<int64_t>(steps.colors.size());
    Bounds bounds;
    flood_fill_runs::borderFill(
        border->getData(), width, height, start, stack, visited, bounds,
        paintsBorder(border, canvas, output), [=](size_t index, int x, int y) {
            // Offsets truncated in single precision; doubles hold them exactly and keep
            // a far-away centre from overflowing an int.
            const double dx = std::trunc(static_cast<float>(x) - center.x);
            const double dy = std::trunc(static_cast<float>(y) - center.y);
            const double distance = std::sqrt(dx * dx + dy * dy);
            const int64_t t = distance <= radius ? static_cast<int64_t>(distance) : radius;
            const uint64_t slot = static_cast<uint64_t>(t - first);
            const eng::Color4B color =
                slot < static_cast<uint64_t>(count) ? table[slot] : colorAt(t);
            paintOver(out + index * 4, canvasData + index * 4, color, inverse);
        });
}
