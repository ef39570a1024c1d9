// The older seed-line fill over an image's own colours, bounded by a list of border colours.

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <cstdlib>

using namespace flood_fill_internal;

namespace {

// Fills a connected region of an RGBA image in place, one horizontal span at a time, and returns
// the number of pixels painted. Both public fills hand over to seedLineFill, which pops a point,
// has fillLine paint the open span around it, then has searchNewSeed push points for the rows
// above and below. No visited map is kept: a painted pixel equals the fill colour, so fillable
// turns it down, and this is what ends the loop. For the same reason, pixels that held the fill
// colour beforehand act as borders.
bool sameColor(const unsigned char* pixel, const eng::Color4B& color) {
    return pixel[0] == color.r && pixel[1] == color.g && pixel[2] == color.b && pixel[3] == color.a;
}

// Neither a border pixel nor one that already holds the fill colour.
bool fillable(const unsigned char* pixel, const eng::Color4B& color,
              const std::vector<eng::Color4B>& borderColors, int tolerance) {
    if (sameColor(pixel, color)) {
        return false;
    }
    for (const eng::Color4B& border : borderColors) {
        // The four channel differences are summed, alpha included, and the limit is inclusive.
        // With a tolerance of 10, differences of 3, 3, 3 and 0 make 9 and count as border, while
        // 4, 4, 4 and 0 make 12 and do not.
        const int difference = std::abs(pixel[0] - border.r) + std::abs(pixel[1] - border.g) +
                               std::abs(pixel[2] - border.b) + std::abs(pixel[3] - border.a);
        if (difference <= tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace

int TZGraphicsFloodFill::fillLine(eng::Image* image, int x, int y, const eng::Color4B& color,
                                  const std::vector<eng::Color4B>& borderColors, int tolerance,
                                  int& left, int& right) {
    // An empty span, set before any check so that a call returning 0 still leaves left greater
    // than right: x = 5 gives 6 and 5.
    left = x + 1;
    right = x;
    if (!isRgba(image) || x < 0 || x >= image->getWidth() || y < 0 || y >= image->getHeight()) {
        return 0;
    }
    const int width = image->getWidth();
    unsigned char* row = image->getData() + static_cast<size_t>(y) * width * 4;
    auto open = [&](int column) {
        return fillable(row + static_cast<size_t>(column) * 4, color, borderColors, tolerance);
    };
    if (!open(x)) {
        return 0;
    }
    left = x;
    // The bound is tested before the pixel, so column -1 is never read.
    while (left > 0 && open(left - 1)) {
        --left;
    }
    right = x;
    while (right + 1 < width && open(right + 1)) {
        ++right;
    }
    // Painting closes the span, so a later seed that lands in it makes fillLine return 0.
    for (int column = left; column <= right; ++column) {
        storeColor(row + static_cast<size_t>(column) * 4, color);
    }
    return right - left + 1;
}

// Pushes the rightmost pixel of each open stretch between left and right, which is enough because
// fillLine widens a seed both ways. With left 2, right 8 and columns 2, 3, 4, 6 and 7 open, it
// pushes 4 and 7.
void TZGraphicsFloodFill::searchNewSeed(eng::Image* image, int y, int left, int right,
                                        const eng::Color4B& color,
                                        const std::vector<eng::Color4B>& borderColors,
                                        int tolerance, TZStack<TZPoint>& stack) {
    // Rows -1 and height are turned down here, which lets seedLineFill pass point.y - 1 and
    // point.y + 1 unchecked.
    if (!isRgba(image) || y < 0 || y >= image->getHeight()) {
        return;
    }
    const int width = image->getWidth();
    left = std::max(left, 0);
    right = std::min(right, width - 1);
    const unsigned char* row = image->getData() + static_cast<size_t>(y) * width * 4;
    for (int x = left; x <= right; ++x) {
        const bool open =
            fillable(row + static_cast<size_t>(x) * 4, color, borderColors, tolerance);
        // Testing x == right first keeps the look-ahead from reading past the end of the row.
        const bool lastOfStretch = x == right || !fillable(row + static_cast<size_t>(x + 1) * 4,
                                                           color, borderColors, tolerance);
        if (open && lastOfStretch) {
            stack.push({x, y});
        }
    }
}

namespace {

int seedLineFill(const char* name, eng::Image* image, const eng::Point& seed,
                 const eng::Color4B& color, const std::vector<eng::Color4B>& borderColors,
                 int tolerance, TZStack<TZPoint>& stack) {
    TZPoint start;
    if (!isRgba(image)) {
        eng::log("%s: the image must be RGBA", name);
        return 0;
    }
    if (!seedInside(seed, image->getWidth(), image->getHeight(), start)) {
        eng::log("%s: seed (%g, %g) outside the %dx%d image", name, seed.x, seed.y,
                 image->getWidth(), image->getHeight());
        return 0;
    }
    int painted = 0;
    // Points left over from an earlier fill would otherwise be taken as seeds of this one.
    stack.reset();
    stack.push(start);
    while (!stack.empty()) {
        const TZPoint point = stack.pop();
        int left = 0;
        int right = 0;
        const int count = TZGraphicsFloodFill::fillLine(image, point.x, point.y, color,
                                                        borderColors, tolerance, left, right);
        // Expected for a start on a border, and for a stretch that was seeded twice and is already
        // painted.
        if (count == 0) {
            continue;
        }
        painted += count;
        // Both rows are searched, even the one this seed came from, because the span may reach
        // further sideways than the span that pushed it.
        TZGraphicsFloodFill::searchNewSeed(image, point.y - 1, left, right, color, borderColors,
                                           tolerance, stack);
        TZGraphicsFloodFill::searchNewSeed(image, point.y + 1, left, right, color, borderColors,
                                           tolerance, stack);
    }
    return painted;
}

} // namespace

int TZGraphicsFloodFill::fillColor2(eng::Image* image, const eng::Point& seed,
                                    const eng::Color4B& color,
                                    const std::vector<eng::Color4B>& borderColors, int tolerance,
                                    TZStack<TZPoint>& stack) {
    return seedLineFill("fillColor2", image, seed, color, borderColors, tolerance, stack);
}

int TZGraphicsFloodFill::fillColor(eng::Image* image, const eng::Point& seed,
                                   const eng::Color4B& color,
                                   const std::vector<eng::Color4B>& borderColors,
                                   TZStack<TZPoint>& stack) {
    // Tolerance 0 means that only an exact match in all four channels is a border.
    return seedLineFill("fillColor", image, seed, color, borderColors, 0, stack);
}
