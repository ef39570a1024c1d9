// Region maps: line art turned into a map of regions, each in a colour of its own.

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <utility>
#include <vector>

using namespace flood_fill_internal;

namespace {

// The scanline walk of one region: each popped point grows to its whole span of walkable
// pixels, which are taken, and the first pixel of every walkable stretch above and below the
// span is pushed. take(index) must leave the pixel not walkable.
template <typename Walkable, typename Take>
int spanWalk(int width, int height, int x, int y, TZStack<TZPoint>& stack, Walkable&& walkable,
             Take&& take) {
    const size_t stride = static_cast<size_t>(width);
    // A start that is not walkable yields 0, which callers get for a line pixel or one already
    // taken.
    if (!walkable(static_cast<size_t>(y) * stride + static_cast<size_t>(x))) {
        return 0;
    }
    int count = 0;
    // Callers reuse one stack for many walks, so points left from earlier use must not leak into
    // this one.
    stack.reset();
    stack.push({x, y});
    while (!stack.empty()) {
        const TZPoint point = stack.pop();
        const size_t row = static_cast<size_t>(point.y) * stride;
        // The same span can be pushed from the row above and the row below, or several times from
        // one row; whichever point is popped first takes it, and the others are dropped here.
        if (!walkable(row + static_cast<size_t>(point.x))) {
            continue;
        }
        int left = point.x;
        while (left > 0 && walkable(row + static_cast<size_t>(left) - 1)) {
            --left;
        }
        int right = point.x;
        while (right + 1 < width && walkable(row + static_cast<size_t>(right) + 1)) {
            ++right;
        }
        // The whole span is taken before any further point is popped. Otherwise the neighbouring
        // rows would keep pushing this span back and the walk would not end.
        for (int column = left; column <= right; ++column) {
            take(row + static_cast<size_t>(column));
        }
        count += right - left + 1;
        // Only the rows directly above and below are searched, over the span's own columns, so
        // regions that touch just at a corner stay separate.
        for (const int next : {point.y - 1, point.y + 1}) {
            if (next < 0 || next >= height) {
                continue;
            }
            const size_t nextRow = static_cast<size_t>(next) * stride;
            bool inStretch = false;
            for (int column = left; column <= right; ++column) {
                const bool open = walkable(nextRow + static_cast<size_t>(column));
                // If the neighbouring row reads open, open, closed, open from left, the points
                // pushed are left and left + 3. A stretch that reaches beyond the span is still
                // covered, because its point grows both ways when popped.
                if (open && !inStretch) {
                    stack.push({column, next});
                }
                inStretch = open;
            }
        }
    }
    return count;
}

bool checkMap(const char* name, const unsigned char* map, int width, int height) {
    if (!map || width < 1 || height < 1) {
        eng::log("%s: no map or an empty size %dx%d", name, width, height);
        return false;
    }
    return true;
}

} // namespace

// Returns the pixel count of the region of zeros around (x, y). Without close, the map stays as it
// is and only visited is marked; with close, the region is set to 1 in the map and visited may be
// null.
int TZGraphicsFloodFill::scanHoleSize(unsigned char* map, int width, int height, int x, int y,
                                      TZStack<TZPoint>& stack, unsigned char* visited, bool close) {
    if (!checkMap("scanHoleSize", map, width, height)) {
        return 0;
    }
    if (x < 0 || x >= width || y < 0 || y >= height || (!close && !visited)) {
        eng::log("scanHoleSize: start (%d, %d) outside %dx%d or no visited map", x, y, width,
                 height);
        return 0;
    }
    if (close) {
        // This walk tests the map alone and ignores visited, so it can go again over a region that
        // a measuring walk has just marked.
        return spanWalk(
            width, height, x, y, stack, [map](size_t index) { return map[index] == 0; },
            [map, visited](size_t index) {
                map[index] = 1;
                if (visited) {
                    visited[index] = 1;
                }
            });
    }
    return spanWalk(
        width, height, x, y, stack,
        [map, visited](size_t index) { return map[index] == 0 && !visited[index]; },
        [visited](size_t index) { visited[index] = 1; });
}

// Closes regions of fewer than minSize pixels and returns how many remain. With minSize 10, a
// region of 9 is closed and one of 10 is kept; a minSize of 1 or less closes nothing.
int TZGraphicsFloodFill::fillSmallHole(unsigned char* map, int width, int height, int minSize) {
    if (!checkMap("fillSmallHole", map, width, height)) {
        return 0;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> visited(pixels, 0);
    TZStack<TZPoint> stack;
    int kept = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t index = static_cast<size_t>(y) * width + x;
            // The measuring walk marks its whole region, so each region is measured once, from its
            // first pixel in row order.
            if (map[index] != 0 || visited[index]) {
                continue;
            }
            if (scanHoleSize(map, width, height, x, y, stack, visited.data(), false) < minSize) {
                scanHoleSize(map, width, height, x, y, stack, visited.data(), true);
            } else {
                ++kept;
            }
        }
    }
    return kept;
}

// Paints one region and returns its pixel count. The visited map is not cleared here: the caller
// must supply it zeroed before the first region and may then share it between regions.
int TZGraphicsFloodFill::fillAsColor(const unsigned char* map, int width, int height, int x, int y,
                                     const eng::Color4B& color, eng::Image* image,
                                     TZStack<TZPoint>& stack, unsigned char* visited) {
    if (!checkMap("fillAsColor", map, width, height)) {
        return 0;
    }
    if (!isRgba(image) || image->getWidth() != width || image->getHeight() != height || !visited ||
        x < 0 || x >= width || y < 0 || y >= height) {
        eng::log("fillAsColor: needs an RGBA image of %dx%d, a visited map and a start inside",
                 width, height);
        return 0;
    }
    unsigned char* pixels = image->getData();
    return spanWalk(
        width, height, x, y, stack,
        [map, visited](size_t index) { return map[index] == 0 && !visited[index]; },
        [pixels, visited, color](size_t index) {
            // The map is read-only here, so this mark is what stops the walk from coming back to
            // the pixel.
            visited[index] = 1;
            storeColor(pixels + index * 4, color);
        });
}

// Returns the number of regions painted. Pixels that are not 0 in the map keep whatever the image
// held.
int TZGraphicsFloodFill::fillAsRandomColor(const unsigned char* map, int width, int height,
                                           eng::Image* image) {
    if (!checkMap("fillAsRandomColor", map, width, height)) {
        return 0;
    }
    if (!isRgba(image) || image->getWidth() != width || image->getHeight() != height) {
        eng::log("fillAsRandomColor: needs an RGBA image of %dx%d", width, height);
        return 0;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> visited(pixels, 0);
    TZStack<TZPoint> stack;
    // One walk counts the regions, so that the colours can be made, the second paints them.
    std::vector<TZPoint> starts;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t index = static_cast<size_t>(y) * width + x;
            if (map[index] == 0 && !visited[index]) {
                starts.push_back({x, y});
                spanWalk(
                    width, height, x, y, stack,
                    [map, &visited](size_t i) { return map[i] == 0 && !visited[i]; },
                    [&visited](size_t i) { visited[i] = 1; });
            }
        }
    }
    const std::vector<eng::Color4B> colors = makeRandomColors(static_cast<int>(starts.size()));
    // The counting walks marked every region; without this reset each fillAsColor call would find
    // its start visited and paint nothing.
    std::fill(visited.begin(), visited.end(), 0);
    for (size_t region = 0; region < starts.size(); ++region) {
        fillAsColor(map, width, height, starts[region].x, starts[region].y, colors[region], image,
                    stack, visited.data());
    }
    return static_cast<int>(starts.size());
}

// Returns at least count opaque colours, the full grid of side levels per channel, in shuffled
// order. A count of 10 needs side 3, since 2 * 2 * 2 = 8 is too few, and gives 27 colours.
std::vector<eng::Color4B> TZGraphicsFloodFill::makeRandomColors(int count) {
    if (count < 1) {
        return {};
    }
    int side = 1;
    // The product is taken in 64 bits because a cube near the largest int would overflow.
    while (static_cast<int64_t>(side) * side * side < count) {
        ++side;
    }
    const int step = 235 / side;
    eng::Random& random = eng::Random::instance();
    auto levels = [&] {
        std::vector<int> values(static_cast<size_t>(side));
        for (int i = 0; i < side; ++i) {
            // For side 3 the step is 78, so the levels start at 10, 88 and 166, each raised by at
            // most 38. Neighbouring levels therefore stay at least 40 apart and the highest is
            // 204. A step below 2 leaves no room for an offset.
            const int offset = step / 2 > 0 ? random.nextInt(0, step / 2 - 1) : 0;
            values[static_cast<size_t>(i)] = 10 + i * step + offset;
        }
        return values;
    };
    const std::vector<int> reds = levels();
    const std::vector<int> greens = levels();
    const std::vector<int> blues = levels();
    std::vector<eng::Color4B> colors;
    colors.reserve(static_cast<size_t>(side) * side * side);
    for (const int r : reds) {
        for (const int g : greens) {
            for (const int b : blues) {
                colors.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                  static_cast<uint8_t>(b), 255});
            }
        }
    }
    // Unshuffled, colours next to each other in the list would mostly differ in blue alone, and
    // regions found one after another would look alike. The list has at least one entry here, so
    // size() - 1 cannot wrap.
    for (size_t i = colors.size() - 1; i > 0; --i) {
        const size_t j = static_cast<size_t>(random.nextInt(0, static_cast<int>(i)));
        std::swap(colors[i], colors[j]);
    }
    return colors;
}

// Replaces the line art in the image with its coloured regions and returns their number, or -1 if
// the image is not RGBA.
int TZGraphicsFloodFill::fillDelineationDiffColor(eng::Image* image, uint8_t threshold,
                                                  int minHoleSize) {
    if (!isRgba(image)) {
        eng::log("fillDelineationDiffColor: the image must be RGBA");
        return -1;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    std::vector<unsigned char> map(static_cast<size_t>(width) * static_cast<size_t>(height));
    thresholding(image, threshold, map.data());
    thinning(map.data(), width, height);
    fillSmallHole(map.data(), width, height, minHoleSize);
    // Closing small holes turned them into solid patches of ones, so the map is thinned once more.
    thinning(map.data(), width, height);
    thinningLeft(map.data(), width, height);
    thinningRight(map.data(), width, height);
    thinningTop(map.data(), width, height);
    thinningBottom(map.data(), width, height);
    // The image may be cleared only now, after thresholding has read it. Line pixels stay fully
    // transparent, because the colouring paints only the zeros of the map.
    std::memset(image->getData(), 0, map.size() * 4);
    return fillAsRandomColor(map.data(), width, height, image);
}
