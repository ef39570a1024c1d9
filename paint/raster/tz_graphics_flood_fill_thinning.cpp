// Hilditch-style thinning of line art on 0/1 maps, used to make region maps.

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <vector>

using namespace flood_fill_internal;

namespace {

// The eight neighbours of (x, y) clockwise from the one above: p2 (up), p3, p4 (right), p5,
// p6 (down), p7, p8 (left), p9.
void neighbours(const unsigned char* map, size_t stride, int x, int y, int p[8]) {
    // Nothing is bounds-checked here, so (x, y) must lie at least one pixel inside every edge of
    // the map.
    const unsigned char* above = map + static_cast<size_t>(y - 1) * stride;
    const unsigned char* here = map + static_cast<size_t>(y) * stride;
    const unsigned char* below = map + static_cast<size_t>(y + 1) * stride;
    p[0] = above[x];
    p[1] = above[x + 1];
    p[2] = here[x + 1];
    p[3] = below[x + 1];
    p[4] = below[x];
    p[5] = below[x - 1];
    p[6] = here[x - 1];
    p[7] = above[x - 1];
}

// The 0-to-1 transitions once around the neighbours.
int transitions(const int p[8]) {
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        // The modulo closes the ring from p9 back to p2. With only p2, p3 and p6 set the count is
        // 2, for two separate groups; with all eight set or all clear it is 0.
        if (p[i] == 0 && p[(i + 1) % 8] != 0) {
            ++count;
        }
    }
    return count;
}

int transitionsAt(const unsigned char* map, size_t stride, int x, int y) {
    int p[8];
    neighbours(map, stride, x, y, p);
    return transitions(p);
}

// Decides from the 3x3 surroundings whether a set pixel can go without breaking the line. It also
// looks at the surroundings of the upper and left neighbours, so x and y must both be at least 2.
bool clearable(const unsigned char* map, size_t stride, int x, int y) {
    int p[8];
    neighbours(map, stride, x, y, p);
    int set = 0;
    for (const int value : p) {
        set += value != 0;
    }
    // Fewer than two set neighbours means a line end or a lone pixel, which must stay or lines
    // would shrink from their tips. More than six means the pixel is inside a solid area. A
    // transition count other than 1 means that its neighbours do not form one group, so clearing
    // it could split them.
    if (set < 2 || set > 6 || transitions(p) != 1) {
        return false;
    }
    const bool up = p[0] != 0;
    const bool right = p[2] != 0;
    const bool down = p[4] != 0;
    const bool left = p[6] != 0;
    // Clearing must not cut a line that runs on through the upper or the left neighbour.
    if (up && right && left && transitionsAt(map, stride, x, y - 1) == 1) {
        return false;
    }
    // The upper-neighbour test turned on its side, for vertical strokes: it keeps the pixel when
    // the left neighbour's own ring has a single transition.
    if (up && down && left && transitionsAt(map, stride, x - 1, y) == 1) {
        return false;
    }
    return true;
}

// Only the pointer and the size are checked; the map must really hold width * height bytes.
bool validMap(const char* name, const unsigned char* map, int width, int height) {
    if (!map || width < 1 || height < 1) {
        eng::log("%s: no map or an empty size %dx%d", name, width, height);
        return false;
    }
    return true;
}

// Clears the pixel at `index` when its outer neighbour is set and its inner one is not.
void clearEdge(unsigned char* map, size_t index, size_t outer, size_t inner) {
    if (map[index] && map[outer] && !map[inner]) {
        map[index] = 0;
    }
}

} // namespace

void TZGraphicsFloodFill::thresholding(const eng::Image* image, uint8_t threshold,
                                       unsigned char* map) {
    if (!isRgba(image) || !map) {
        eng::log("thresholding: needs an RGBA image and a map");
        return;
    }
    const size_t pixels =
        static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    const unsigned char* data = image->getData();
    for (size_t i = 0; i < pixels; ++i) {
        // Only alpha counts, and the comparison is strict: with a threshold of 128, alpha 128
        // gives 0 and 129 gives 1. A threshold of 255 gives an empty map.
        map[i] = data[i * 4 + 3] > threshold ? 1 : 0;
    }
}

// Repeats whole passes until one clears nothing. It must end, since each repeat needs at least one
// pixel cleared and none is ever set. In a horizontal line two pixels thick, away from its ends,
// the upper row is cleared first; each lower pixel then has just its left and right neighbours,
// two transitions, and stays.
void TZGraphicsFloodFill::thinning(unsigned char* map, int width, int height) {
    if (!validMap("thinning", map, width, height)) {
        return;
    }
    const size_t stride = static_cast<size_t>(width);
    // Passes clear in place, one pixel at a time, so each test sees the pixels cleared before.
    bool cleared = true;
    while (cleared) {
        cleared = false;
        // The margin of two keeps the reads of clearable inside the map, as it also examines the
        // ring around the upper and left neighbours. The two outermost rows and columns are never
        // changed, and a map under 5 pixels in either direction stays as it is.
        for (int y = 2; y < height - 2; ++y) {
            for (int x = 2; x < width - 2; ++x) {
                unsigned char& pixel = map[static_cast<size_t>(y) * stride + x];
                if (pixel && clearable(map, stride, x, y)) {
                    pixel = 0;
                    cleared = true;
                }
            }
        }
    }
}

// Treats column 1, which thinning skips. A row starting 1, 1, 0 becomes 1, 0, 0, while 1, 1, 1 is
// kept because the line runs on inwards. Column 0 itself is never cleared.
void TZGraphicsFloodFill::thinningLeft(unsigned char* map, int width, int height) {
    if (!validMap("thinningLeft", map, width, height) || width < 3) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        clearEdge(map, row + 1, row, row + 2);
    }
}

void TZGraphicsFloodFill::thinningRight(unsigned char* map, int width, int height) {
    if (!validMap("thinningRight", map, width, height) || width < 3) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        // With a width of 10, column 8 is cleared when 9 is set and 7 is not.
        clearEdge(map, row + width - 2, row + width - 1, row + width - 3);
    }
}

void TZGraphicsFloodFill::thinningTop(unsigned char* map, int width, int height) {
    if (!validMap("thinningTop", map, width, height) || height < 3) {
        return;
    }
    const size_t stride = static_cast<size_t>(width);
    for (size_t x = 0; x < stride; ++x) {
        // Row 1 is tested against row 0 outside and row 2 inside, hence the minimum height of 3.
        clearEdge(map, stride + x, x, 2 * stride + x);
    }
}

void TZGraphicsFloodFill::thinningBottom(unsigned char* map, int width, int height) {
    if (!validMap("thinningBottom", map, width, height) || height < 3) {
        return;
    }
    const size_t stride = static_cast<size_t>(width);
    const size_t last = static_cast<size_t>(height - 1) * stride;
    for (size_t x = 0; x < stride; ++x) {
        // With width 10 and height 5, last is 40: row 3 is cleared where row 4 is set and row 2 is
        // not. A height of at least 3 keeps the unsigned subtraction from wrapping.
        clearEdge(map, last - stride + x, last + x, last - 2 * stride + x);
    }
}

// Overwrites the picture with the map: opaque black where set, fully transparent elsewhere. The
// map must have one byte per image pixel.
void TZGraphicsFloodFill::updateThinningDataToImage(const unsigned char* map, eng::Image* image) {
    if (!isRgba(image) || !map) {
        eng::log("updateThinningDataToImage: needs an RGBA image and a map");
        return;
    }
    const size_t pixels =
        static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    unsigned char* data = image->getData();
    for (size_t i = 0; i < pixels; ++i) {
        unsigned char* pixel = data + i * 4;
        if (map[i]) {
            // The original colour and any soft alpha are lost here.
            storeColor(pixel, {0, 0, 0, 255});
        } else if (pixel[3] != 0) {
            storeColor(pixel, {0, 0, 0, 0});
        }
    }
}

// Runs threshold, thinning and write-back on a temporary map. The edge passes are not part of it,
// so the outermost two rows and columns keep their thresholded shape.
void TZGraphicsFloodFill::thinningImage(eng::Image* image, uint8_t threshold) {
    if (!isRgba(image)) {
        eng::log("thinningImage: the image must be RGBA");
        return;
    }
    std::vector<unsigned char> map(static_cast<size_t>(image->getWidth()) *
                                   static_cast<size_t>(image->getHeight()));
    thresholding(image, threshold, map.data());
    thinning(map.data(), image->getWidth(), image->getHeight());
    updateThinningDataToImage(map.data(), image);
}
