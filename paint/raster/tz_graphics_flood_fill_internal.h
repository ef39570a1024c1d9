#pragma once
// What the flood fill files share: input checks, the bounding box of painted pixels, colour
// arithmetic, the frame of every scan and the border scan that all border fills but the wide
// one run.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/image/image.h"
#include "paint/raster/tz_point.h"
#include "paint/raster/tz_stack.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace flood_fill_internal {

constexpr int kOpenAlpha = 80;

// An RGBA image with pixels to work on.
bool isRgba(const eng::Image* image);
// Both RGBA and of one size.
bool sameRgba(const eng::Image* first, const eng::Image* second);
// True when the seed, truncated toward zero, lies inside width x height; NaN never does.
bool seedInside(const eng::Point& seed, int width, int height, TZPoint& pixel);
// The checks every fill over raw buffers makes; logs one line naming the fill on failure.
bool checkBuffers(const char* fill, const unsigned char* source, const unsigned char* destination,
                  int width, int height, const eng::Point& seed, const unsigned char* visited,
                  TZPoint& pixel);
// The checks of the border fills: the border, the output and (when given) the canvas RGBA of
// one size, a visited map and the seed inside.
bool checkBorderImages(const char* fill, eng::Image* border, eng::Image* canvas, eng::Image* output,
                       bool canvasRequired, const eng::Point& seed, const unsigned char* visited,
                       TZPoint& pixel);
// Whether painting the output or canvas changes the border image the scan reads.
bool paintsBorder(const eng::Image* border, const eng::Image* canvas, const eng::Image* output);

// The smallest box holding every pixel added.
struct Bounds {
    int minX = INT_MAX;
    int minY = INT_MAX;
    int maxX = -1;
    int maxY = -1;

    void add(int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return maxX < 0; }
    eng::Rect rect() const {
        if (empty()) {
            return eng::Rect();
        }
        return eng::Rect(static_cast<float>(minX), static_cast<float>(minY),
                         static_cast<float>(maxX - minX + 1), static_cast<float>(maxY - minY + 1));
    }
};

// Channel x (alpha / 255) in single precision, truncated; alpha stays.
inline eng::Color4B premultiplyFloat(const eng::Color4B& color) {
    const float factor = static_cast<float>(color.a) / 255.0f;
    return {static_cast<uint8_t>(static_cast<float>(color.r) * factor),
            static_cast<uint8_t>(static_cast<float>(color.g) * factor),
            static_cast<uint8_t>(static_cast<float>(color.b) * factor), color.a};
}

// Channel x alpha / 255 in integers, truncated; alpha stays.
inline eng::Color4B premultiplyInt(const eng::Color4B& color) {
    return {static_cast<uint8_t>(color.r * color.a / 255),
            static_cast<uint8_t>(color.g * color.a / 255),
            static_cast<uint8_t>(color.b * color.a / 255), color.a};
}

inline void storeColor(unsigned char* pixel, const eng::Color4B& color) {
    static_assert(sizeof(eng::Color4B) == 4, "r, g, b, a bytes in order");
    std::memcpy(pixel, &color, 4);
}

// F + P x k / 255 on all four channels of the canvas pixel P. Inputs whose colour exceeds
// their alpha could pass 255; the sum is held there rather than wrapping.
inline eng::Color4B overBlend(const unsigned char* pixel, const eng::Color4B& color,
                              int inverseAlpha) {
    auto channel = [inverseAlpha](int fill, int under) {
        return static_cast<uint8_t>(std::min(255, fill + under * inverseAlpha / 255));
    };
    return {channel(color.r, pixel[0]), channel(color.g, pixel[1]), channel(color.b, pixel[2]),
            channel(color.a, pixel[3])};
}

// Writes the output pixel and the canvas pixel blended under it. The canvas is read first, so
// a canvas that is the output image itself gets the blend over its own old pixel.
inline void paintOver(unsigned char* output, unsigned char* canvas, const eng::Color4B& color,
                      int inverseAlpha) {
    if (canvas) {
        const eng::Color4B blended = overBlend(canvas, color, inverseAlpha);
        storeColor(output, color);
        storeColor(canvas, blended);
    } else {
        storeColor(output, color);
    }
}

// The frame of every scan: clears the visited map, pushes the seed and calls scanRow(point, row)
// for each popped point not yet visited, `row` being the index of its row's first pixel.
template <typename ScanRow>
void scanFromSeed(TZPoint seed, int width, int height, TZStack<TZPoint>& stack,
                  unsigned char* visited, ScanRow&& scanRow) {
    stack.reset();
    std::memset(visited, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    stack.push(seed);
    while (!stack.empty()) {
        const TZPoint point = stack.pop();
        const size_t row = static_cast<size_t>(point.y) * static_cast<size_t>(width);
        if (!visited[row + static_cast<size_t>(point.x)]) {
            scanRow(point, row);
        }
    }
}

// From an open pixel (x, y) at `index` of a width-wide RGBA border: pushes the open pixels
// above and below that are not visited yet.
inline void seedOpenNeighbours(const unsigned char* border, int width, int height, int x, int y,
                               size_t index, const unsigned char* visited,
                               TZStack<TZPoint>& stack) {
    const size_t stride = static_cast<size_t>(width);
    auto open = [border](size_t at) { return border[at * 4 + 3] <= kOpenAlpha; };
    if (y + 1 < height && !visited[index + stride] && open(index + stride)) {
        stack.push({x, y + 1});
    }
    if (y > 0 && !visited[index - stride] && open(index - stride)) {
        stack.push({x, y - 1});
    }
}

// The border scan: one pushed point per pixel; a run goes right from the popped pixel, then
// left from its left neighbour, while the alpha does not fall, stopping after an opaque pixel;
// rows above and below are seeded only from open pixels into open pixels. paint(index, x, y)
// is called once for each pixel the scan marks.
template <typename Paint>
void borderScan(const unsigned char* border, int width, int height, TZPoint seed,
                TZStack<TZPoint>& stack, unsigned char* visited, Bounds& bounds, Paint&& paint) {
    auto alphaAt = [border](size_t index) -> int { return border[index * 4 + 3]; };
    scanFromSeed(seed, width, height, stack, visited, [&](TZPoint point, size_t row) {
        const int y = point.y;
        int low = INT_MAX;
        int high = -1;
        auto visit = [&](int x, int alpha) {
            const size_t index = row + static_cast<size_t>(x);
            if (!visited[index]) {
                visited[index] = 1;
                paint(index, x, y);
                low = std::min(low, x);
                high = std::max(high, x);
            }
            if (alpha <= kOpenAlpha) {
                seedOpenNeighbours(border, width, height, x, y, index, visited, stack);
            }
        };
        int x = point.x;
        int alpha = alphaAt(row + static_cast<size_t>(x));
        for (;;) {
            visit(x, alpha);
            if (x + 1 >= width) {
                break;
            }
            const int next = alphaAt(row + static_cast<size_t>(x) + 1);
            if (next < alpha || alpha == 255) {
                break;
            }
            ++x;
            alpha = next;
        }
        if (point.x > 0) {
            x = point.x - 1;
            alpha = alphaAt(row + static_cast<size_t>(x));
            for (;;) {
                visit(x, alpha);
                if (x == 0) {
                    break;
                }
                const int next = alphaAt(row + static_cast<size_t>(x) - 1);
                if (next < alpha || alpha == 255) {
                    break;
                }
                --x;
                alpha = next;
            }
        }
        if (high >= 0) {
            bounds.add(low, y);
            bounds.add(high, y);
        }
    });
}

} // namespace flood_fill_internal
