// The layer fill over the pixels within a tolerance of the seed's colour.

#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <cstdlib>

using namespace flood_fill_internal;

void TZGraphicsFloodFill::floodFillColorTolerance(const unsigned char* source,
                                                  unsigned char* destination, int width, int height,
                                                  const eng::Point& seed, const eng::Color4B& color,
                                                  uint8_t tolerance, TZStack<TZPoint>& stack,
                                                  unsigned char* visited, eng::Rect& changed) {
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers("floodFillColorTolerance", source, destination, width, height, seed, visited,
                      start)) {
        return;
    }
    const size_t stride = static_cast<size_t>(width);
    const unsigned char* key = source + (static_cast<size_t>(start.y) * stride + start.x) * 4;
    const int keyChannels[4] = {key[0], key[1], key[2], key[3]};
    auto matches = [&](size_t index) {
        const unsigned char* pixel = source + index * 4;
        for (int c = 0; c < 4; ++c) {
            if (std::abs(pixel[c] - keyChannels[c]) > tolerance) {
                return false;
            }
        }
        return true;
    };
    const eng::Color4B fill = premultiplyFloat(color);

    Bounds bounds;
    scanFromSeed(start, width, height, stack, visited, [&](TZPoint point, size_t row) {
        const int y = point.y;
        int low = INT_MAX;
        int high = -1;
        auto visit = [&](int x) {
            const size_t index = row + static_cast<size_t>(x);
            visited[index] = 1;
            storeColor(destination + index * 4, fill);
            low = std::min(low, x);
            high = std::max(high, x);
            if (y + 1 < height && !visited[index + stride] && matches(index + stride)) {
                stack.push({x, y + 1});
            }
            if (y > 0 && !visited[index - stride] && matches(index - stride)) {
                stack.push({x, y - 1});
            }
        };
        for (int x = point.x; x < width && matches(row + static_cast<size_t>(x)); ++x) {
            visit(x);
        }
        for (int x = point.x - 1; x >= 0 && matches(row + static_cast<size_t>(x)); --x) {
            visit(x);
        }
        if (high >= 0) {
            bounds.add(low, y);
            bounds.add(high, y);
        }
    });
    changed = bounds.rect();
}
