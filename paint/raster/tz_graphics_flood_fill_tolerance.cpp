// The layer fill over the pixels within a tolerance of the seed's colour.

#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_handout.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <cstdlib>

using namespace flood_fill_internal;

// Paints the connected area around the seed whose source pixels are close to the seed's colour,
// and reports the painted bounds in changed. When source and destination are the same buffer, it
// walks rows pixel by pixel, with visited and stack keeping track of what is done and what is
// pending. Otherwise it turns the match test into bit planes and scans those in runs. Both ways
// share the matches test and the premultiplied fill colour.
void TZGraphicsFloodFill::floodFillColorTolerance(const unsigned char* source,
                                                  unsigned char* destination, int width, int height,
                                                  const eng::Point& seed, const eng::Color4B& color,
                                                  uint8_t tolerance, TZStack<TZPoint>& stack,
                                                  unsigned char* visited, eng::Rect& changed) {
    // Cleared first, so a rejected call does not leave the caller with old bounds.
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers("floodFillColorTolerance", source, destination, width, height, seed, visited,
                      start)) {
        return;
    }
    const size_t stride = static_cast<size_t>(width);
    const unsigned char* key = source + (static_cast<size_t>(start.y) * stride + start.x) * 4;
    // Copied by value, since an in-place fill overwrites the seed pixel that key points to.
    const int keyChannels[4] = {key[0], key[1], key[2], key[3]};
    auto matches = [&](size_t index) {
        const unsigned char* pixel = source + index * 4;
        for (int c = 0; c < 4; ++c) {
            // Each channel is held against the seed's colour, not the neighbouring pixel's, so a
            // gradient cannot drift away from it. With a seed value of 100 and tolerance 10, 90 to
            // 110 match and 111 does not.
            if (std::abs(pixel[c] - keyChannels[c]) > tolerance) {
                return false;
            }
        }
        return true;
    };
    const eng::Color4B fill = premultiplyFloat(color);

    Bounds bounds;
    if (source == destination) {
        // The runs read what they paint: one point per pixel, painting as it goes.
        scanFromSeed(start, width, height, stack, visited, [&](TZPoint point, size_t row) {
            const int y = point.y;
            int low = INT_MAX;
            int high = -1;
            auto visit = [&](int x) {
                const size_t index = row + static_cast<size_t>(x);
                // The mark is needed besides the paint: a fill colour within tolerance still
                // matches, and the checks below would push the pixel again.
                visited[index] = 1;
                storeColor(destination + index * 4, fill);
                low = std::min(low, x);
                high = std::max(high, x);
                // The row limit comes first, because index + stride lies outside the buffers on
                // the last row.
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
            // Starts one to the left because the first walk has painted point.x, which may no
            // longer match.
            for (int x = point.x - 1; x >= 0 && matches(row + static_cast<size_t>(x)); --x) {
                visit(x);
            }
            // high stays at -1 when the point no longer matches, so no false extent is added.
            if (high >= 0) {
                bounds.add(low, y);
                bounds.add(high, y);
            }
        });
        changed = bounds.rect();
        return;
    }

    using namespace flood_fill_runs;
    const Planes planes = layPlanes(scratch(stack, planeWords(width, height)), width, height);
    // One byte per pixel: all bits set where it matches.
    auto extract = [&](int y, int x0, int count, uint8_t* out) {
        const size_t first = static_cast<size_t>(y) * stride + static_cast<size_t>(x0);
        for (int i = 0; i < count; ++i) {
            // Full-byte values let the rule below use the above and below bytes directly as masks.
            out[i] = matches(first + static_cast<size_t>(i)) ? 0xFF : 0;
        }
    };
    auto matchesAt = [&](int x, int y) {
        return matches(static_cast<size_t>(y) * stride + static_cast<size_t>(x));
    };
    buildAndScan<false>(
        planes, extract,
        [](Bytes16, Bytes16 left, Bytes16 right, Bytes16 above, Bytes16 below) {
            // The first two masks mark pixels whose right or left neighbour does not match, which
            // is where a run ends.
            return RuleMasks{mask(right == 0), mask(left == 0), below, above};
        },
        start, stack, bounds, matchesAt, matchesAt,
        finishRows(planes, visited, [destination, fill](size_t index, int, int) {
            // Matching reads source while this writes destination, so the two buffers must not
            // partly overlap.
            storeColor(destination + index * 4, fill);
        }));
    changed = bounds.rect();
}
