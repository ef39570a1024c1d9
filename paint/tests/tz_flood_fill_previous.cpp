// The flood fills as they were before they worked on bit planes and run records, kept as the
// reference the fast fills must match byte for byte. Only the scans are copied: input checks
// and colour arithmetic come from the library.

#include "paint/tests/tz_flood_fill_previous.h"

#include "engine/core/log.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"
#include "paint/pool/tz_multi_task_pool.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using flood_fill_internal::Bounds;
using flood_fill_internal::checkBorderImages;
using flood_fill_internal::checkBuffers;
using flood_fill_internal::isRgba;
using flood_fill_internal::kOpenAlpha;
using flood_fill_internal::paintOver;
using flood_fill_internal::premultiplyFloat;
using flood_fill_internal::premultiplyInt;
using flood_fill_internal::storeColor;

namespace previous_flood_fill {
namespace {

// The frame of every scan: clears the visited map, pushes the seed and calls scanRow(point, row)
// for each popped point not yet visited, `row` being the index of its row's first pixel.
template <typename ScanRow>
void previousScanFromSeed(TZPoint seed, int width, int height, TZStack<TZPoint>& stack,
                          unsigned char* visited, ScanRow&& scanRow) {
    // The stack and the visited map are the caller's and may still hold an earlier fill, so both
    // are cleared before the seed goes in. `visited` needs one byte per pixel, width * height in
    // all.
    stack.reset();
    std::memset(visited, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    stack.push(seed);
    while (!stack.empty()) {
        const TZPoint point = stack.pop();
        const size_t row = static_cast<size_t>(point.y) * static_cast<size_t>(width);
        // A pixel can be pushed from the row above and again from the row below before it is ever
        // scanned, and a run may cover it in between. Testing the mark at pop time drops those
        // leftovers. It also bounds the work, as long as scanRow marks the open points it is
        // given.
        if (!visited[row + static_cast<size_t>(point.x)]) {
            scanRow(point, row);
        }
    }
}

// From an open pixel (x, y) at `index` of a width-wide RGBA border: pushes the open pixels
// above and below that are not visited yet.
inline void previousSeedOpenNeighbours(const unsigned char* border, int width, int height, int x,
                                       int y, size_t index, const unsigned char* visited,
                                       TZStack<TZPoint>& stack) {
    // The caller has already found (x, y) itself open; only the two neighbours are tested here.
    // The row test comes first in both conditions because it guards the reads after it: on row 0
    // `index - stride` would wrap around, being unsigned, and on the last row `index + stride`
    // would lie past the buffer.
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
void previousBorderScan(const unsigned char* border, int width, int height, TZPoint seed,
                        TZStack<TZPoint>& stack, unsigned char* visited, Bounds& bounds,
                        Paint&& paint) {
    auto alphaAt = [border](size_t index) -> int { return border[index * 4 + 3]; };
    previousScanFromSeed(seed, width, height, stack, visited, [&](TZPoint point, size_t row) {
        const int y = point.y;
        int low = INT_MAX;
        int high = -1;
        // Marking and painting happen once per pixel, but an open pixel seeds its neighbours even
        // when it was marked before. `low` and `high` follow only the pixels newly marked in this
        // call, so they span what was painted here and not what was merely walked over.
        auto visit = [&](int x, int alpha) {
            const size_t index = row + static_cast<size_t>(x);
            if (!visited[index]) {
                visited[index] = 1;
                paint(index, x, y);
                low = std::min(low, x);
                high = std::max(high, x);
            }
            if (alpha <= kOpenAlpha) {
                previousSeedOpenNeighbours(border, width, height, x, y, index, visited, stack);
            }
        };
        int x = point.x;
        int alpha = alphaAt(row + static_cast<size_t>(x));
        // Going right over alphas 0, 0, 80, 200, 255, 255 the run paints the first five pixels:
        // the first 255 is still visited, then `alpha == 255` ends the run. Over 0, 80, 40 it
        // stops on the 80, because 40 is a fall. Equal alphas let it go on, so a flat
        // half-transparent stretch is crossed whole.
        for (;;) {
            visit(x, alpha);
            // The edge test has to come before the next alpha is read: one index past the end of a
            // row is the first pixel of the row below, and the run would leak into it.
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
        // The left walk begins with its own alpha and is not compared with the popped pixel. A
        // left neighbour of alpha 50 beside a popped pixel of alpha 200 is therefore still
        // visited, and the rule against falling alpha applies only from there on.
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
        // The pixels painted in this call share one row, so its two ends are enough to grow the
        // box; adding each pixel would give the same rectangle.
        if (high >= 0) {
            bounds.add(low, y);
            bounds.add(high, y);
        }
    });
}

} // namespace

// `changed` is emptied before the checks, so a rejected call reports no painted area. The canvas
// may be null here, and paintOver then gets a null canvas pixel; the gradient and pattern fills
// below read the canvas without such a test.
void PreviousFloodFill::floodFillBorderColor(eng::Image* border, eng::Image* canvas,
                                             eng::Image* output, const eng::Point& seed,
                                             const eng::Color4B& color, TZStack<TZPoint>& stack,
                                             unsigned char* visited, eng::Rect& changed) {
    changed = eng::Rect();
    TZPoint start;
    if (!checkBorderImages("floodFillBorderColor", border, canvas, output, false, seed, visited,
                           start)) {
        return;
    }
    const eng::Color4B fill = premultiplyFloat(color);
    // A transparent colour clears the canvas instead of leaving it as it was.
    const int inverse = color.a == 0 ? 0 : 255 - color.a;
    unsigned char* out = output->getData();
    unsigned char* canvasData = canvas ? canvas->getData() : nullptr;
    Bounds bounds;
    previousBorderScan(border->getData(), border->getWidth(), border->getHeight(), start, stack,
                       visited, bounds, [&](size_t index, int, int) {
                           paintOver(out + index * 4, canvasData ? canvasData + index * 4 : nullptr,
                                     fill, inverse);
                       });
    changed = bounds.rect();
}

// Colours each pixel the border scan marks by its distance from `center`. Both ends are
// premultiplied first and the mixing is done on the premultiplied channels. The alpha written is
// the start colour's for the whole fill, and `inverse` comes from it too. No rectangle is
// returned; `bounds` is there because the scan takes one.
void PreviousFloodFill::floodFillBorderColorGradient(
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
    // Differences may be negative, when the end channel is the darker one. They are 64-bit so that
    // `t * differences[c]` cannot overflow with a large radius.
    const int64_t differences[3] = {to.r - from.r, to.g - from.g, to.b - from.b};
    const int inverse = 255 - startColor.a;
    unsigned char* out = output->getData();
    unsigned char* canvasData = canvas->getData();
    Bounds bounds;
    previousBorderScan(border->getData(), border->getWidth(), border->getHeight(), start, stack,
                       visited, bounds, [&](size_t index, int x, int y) {
                           // Offsets truncated in single precision; doubles hold them exactly and
                           // keep a far-away centre from overflowing an int.
                           const double dx = std::trunc(static_cast<float>(x) - center.x);
                           const double dy = std::trunc(static_cast<float>(y) - center.y);
                           const double distance = std::sqrt(dx * dx + dy * dy);
                           // Distances past the radius are held at the radius, which gives exactly
                           // the end colour there. The cast drops the fraction, so the gradient
                           // moves in whole-pixel steps: an offset of (3, 4) gives t = 5, and a
                           // distance of 3.7 gives t = 3.
                           const int64_t t =
                               distance <= radius ? static_cast<int64_t>(distance) : radius;
                           // With base 200, end value 50, radius 10 and t = 3 the channel is 200 +
                           // 3 * -150 / 10 = 155. The product is taken before the division, since
                           // t / radius alone would be 0 in integers for t below the radius. A
                           // radius of 0 would divide by zero and gives the start colour
                           // everywhere instead.
                           auto channel = [&](int base, int c) {
                               return static_cast<uint8_t>(
                                   radius == 0 ? base : base + t * differences[c] / radius);
                           };
                           const eng::Color4B color{channel(from.r, 0), channel(from.g, 1),
                                                    channel(from.b, 2), startColor.a};
                           paintOver(out + index * 4, canvasData + index * 4, color, inverse);
                       });
}

// Paints with a pattern tiled from the image's own origin, not from the seed, so separate fills
// with one pattern line up. `changed` covers each pixel the scan marks, even where the pattern or
// the opacity leaves nothing to see.
void PreviousFloodFill::floodFillBorderImage(eng::Image* border, eng::Image* canvas,
                                             eng::Image* output, const eng::Point& seed,
                                             TZStack<TZPoint>& stack, unsigned char* visited,
                                             eng::Image* pattern, uint8_t opacity,
                                             eng::Rect& changed) {
    changed = eng::Rect();
    TZPoint start;
    if (!checkBorderImages("floodFillBorderImage", border, canvas, output, true, seed, visited,
                           start)) {
        return;
    }
    // Tested before the pattern's size and data are read, as the painting below takes four bytes
    // per sample. On failure nothing has been painted and `changed` is still empty.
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
    previousBorderScan(
        border->getData(), border->getWidth(), border->getHeight(), start, stack, visited, bounds,
        [&](size_t index, int x, int y) {
            // Pattern rows are taken from the last upward.
            const int row = patternHeight - 1 - y % patternHeight;
            // Both coordinates wrap by remainder. With a pattern 4 rows high, y = 0 reads row 3, y
            // = 3 reads row 0 and y = 4 starts again at row 3. Columns are not mirrored.
            const unsigned char* sample =
                patternData + (static_cast<size_t>(row) * patternWidth + x % patternWidth) * 4;
            // All four channels are scaled by the same opacity, which keeps their proportion to
            // the alpha. A sample alpha of 200 at opacity 128 becomes 200 * 128 / 255 = 100, and
            // the canvas is then passed an inverse of 155.
            const eng::Color4B color{static_cast<uint8_t>(sample[0] * opacity / 255),
                                     static_cast<uint8_t>(sample[1] * opacity / 255),
                                     static_cast<uint8_t>(sample[2] * opacity / 255),
                                     static_cast<uint8_t>(sample[3] * opacity / 255)};
            paintOver(out + index * 4, canvasData + index * 4, color, 255 - color.a);
        });
    changed = bounds.rect();
}

// Unlike the border scan, this fill does not end a run at the first opaque pixel. It walks on
// through the solid stretch until the alpha falls on the far side, then colours the half nearer to
// where it came from, so fills from both sides of a line meet in its middle. The colour is stored
// as given, with no premultiplying and no canvas beneath it.
void PreviousFloodFill::floodFillBorderColorWide(eng::Image* border, eng::Image* output,
                                                 const eng::Point& seed, const eng::Color4B& color,
                                                 TZStack<TZPoint>& stack, unsigned char* visited) {
    TZPoint start;
    if (!checkBorderImages("floodFillBorderColorWide", border, nullptr, output, false, seed,
                           visited, start)) {
        return;
    }
    const int width = border->getWidth();
    const int height = border->getHeight();
    const unsigned char* alphaData = border->getData();
    unsigned char* out = output->getData();
    auto alphaAt = [alphaData](size_t index) -> int { return alphaData[index * 4 + 3]; };

    previousScanFromSeed(start, width, height, stack, visited, [&](TZPoint point, size_t row) {
        const int y = point.y;
        // Start of the opaque stretch in the walk under way, or -1 while none has been met. Once
        // the alpha is 255 the next one can only be 255 or a fall, so the stretch runs unbroken
        // from here to the pixel where the walk ends.
        int solid = -1;
        // Opaque pixels are only remembered: the first of them starts the half line.
        auto visit = [&](int x, int alpha) {
            const size_t index = row + static_cast<size_t>(x);
            if (alpha == 255) {
                if (solid < 0) {
                    solid = x;
                }
                return;
            }
            if (!visited[index]) {
                visited[index] = 1;
                storeColor(out + index * 4, color);
            }
            if (alpha <= kOpenAlpha) {
                previousSeedOpenNeighbours(alphaData, width, height, x, y, index, visited, stack);
            }
        };
        // These pixels stay out of the visited map. Other runs can reach and store them again,
        // which changes nothing because the colour is the same.
        auto paintUnmarked = [&](int from, int to) {
            for (int x = from; x <= to; ++x) {
                storeColor(out + (row + static_cast<size_t>(x)) * 4, color);
            }
        };

        int x = point.x;
        int alpha = alphaAt(row + static_cast<size_t>(x));
        for (;;) {
            visit(x, alpha);
            // A walk that reaches the image edge inside a solid stretch has no far side to
            // measure, so it leaves without colouring any of that stretch.
            if (x + 1 >= width) {
                break;
            }
            const int next = alphaAt(row + static_cast<size_t>(x) + 1);
            if (next < alpha) {
                // The alpha falls at x + 1: the near half of the solid stretch is ours.
                if (solid >= 0) {
                    // For a solid stretch at 5 to 9 with the fall at 10, the middle is 5 + 5 / 2 =
                    // 7 and pixels 5 and 6 are painted. A line one pixel wide gives middle =
                    // solid, an empty range, and stays as it was.
                    const int middle = solid + (x + 1 - solid) / 2;
                    paintUnmarked(solid, middle - 1);
                }
                break;
            }
            ++x;
            alpha = next;
        }
        if (point.x > 0) {
            // The left walk measures its own stretch; keeping the value from the right walk would
            // have it colour pixels on the wrong side.
            solid = -1;
            x = point.x - 1;
            alpha = alphaAt(row + static_cast<size_t>(x));
            for (;;) {
                visit(x, alpha);
                if (x == 0) {
                    break;
                }
                const int next = alphaAt(row + static_cast<size_t>(x) - 1);
                if (next < alpha) {
                    if (solid >= 0) {
                        // Integer division truncates toward zero, as the half-way point must.
                        const int middle = solid + (x - 1 - solid) / 2;
                        // Coming from the right over the same stretch, `solid` is 9 and the fall
                        // is at 4: the middle is 9 + (-5) / 2 = 7, so 8 and 9 are painted. Pixel 7
                        // is left to neither side. Rounding down instead would give 6 and paint
                        // one pixel more than the right walk does.
                        paintUnmarked(middle + 1, solid);
                    }
                    break;
                }
                --x;
                alpha = next;
            }
        }
    });
}

// Fills the connected area whose pixels are close to the seed's colour. Each pixel is compared
// with the seed and not with its neighbour, so a slow gradient cannot carry the fill away from the
// starting colour.
void PreviousFloodFill::floodFillColorTolerance(const unsigned char* source,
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
    // The key is copied out by value before anything is painted, so storing the new colour cannot
    // alter what later pixels are compared with.
    const int keyChannels[4] = {key[0], key[1], key[2], key[3]};
    // Each of the four channels, alpha included, must lie within the tolerance by itself. With a
    // key channel of 100 and a tolerance of 10, values 90 to 110 match and 111 does not.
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
    previousScanFromSeed(start, width, height, stack, visited, [&](TZPoint point, size_t row) {
        const int y = point.y;
        int low = INT_MAX;
        int high = -1;
        // No visited test is needed before painting: the two loops below take the whole stretch of
        // matching pixels around the popped point at once, so if that point is unmarked, the rest
        // of its stretch is too.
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

namespace {

// The value a filled pixel gets depends only on its source pixel, the colour and the behind
// flag, so both passes of the combined fill write the same word to a pixel they share.
struct BucketPaint {
    eng::Color4B fill; // the colour premultiplied in integers
    bool behind = false;

    // With `behind` set, the fill shows only through what the source pixel leaves uncovered. For
    // source alpha 155 and red 60 under an opaque fill of red 200, the inverse is 100, red becomes
    // 60 + 200 * 100 / 255 = 138 and alpha becomes 255. A source alpha of 0 takes the plain fill,
    // whatever its colour bytes hold. The limit of 255 keeps a source channel larger than its
    // alpha from wrapping around.
    uint32_t pixel(const unsigned char* source) const {
        const int alpha = source[3];
        unsigned char bytes[4] = {fill.r, fill.g, fill.b, fill.a};
        if (behind && alpha != 0) {
            const int inverse = 255 - alpha;
            bytes[0] = static_cast<uint8_t>(std::min(255, source[0] + fill.r * inverse / 255));
            bytes[1] = static_cast<uint8_t>(std::min(255, source[1] + fill.g * inverse / 255));
            bytes[2] = static_cast<uint8_t>(std::min(255, source[2] + fill.b * inverse / 255));
            bytes[3] = static_cast<uint8_t>(std::min(255, alpha + fill.a * inverse / 255));
        }
        uint32_t word;
        std::memcpy(&word, bytes, 4);
        return word;
    }
};

// The two passes may store to one pixel at the same time from two threads, which for plain stores
// would be a data race. Relaxed order is enough, as both write the same word and neither reads the
// destination through it. The atomic form needs a 4-byte aligned destination; the memcpy form
// takes any address.
template <bool Atomic> void storeWord(unsigned char* destination, size_t index, uint32_t word) {
    if constexpr (Atomic) {
        __atomic_store_n(reinterpret_cast<uint32_t*>(destination) + index, word, __ATOMIC_RELAXED);
    } else {
        std::memcpy(destination + index * 4, &word, 4);
    }
}

// One pass of the layer bucket. Runs go along u (x for rows, y for columns) and spread across
// v; points on the stack are always (x, y).
template <bool Atomic>
void previousBucketScan(const unsigned char* source, unsigned char* destination, int width,
                        int height, TZPoint seed, const BucketPaint& paint, int threshold,
                        TZStack<TZPoint>& stack, unsigned char* visited, bool vertical,
                        Bounds& bounds) {
    const size_t stride = static_cast<size_t>(width);
    // These lengths and steps are all that differs between the passes: in the vertical one a step
    // along the run moves a whole row and a step across moves one pixel.
    const int runLength = vertical ? height : width;
    const int crossLength = vertical ? width : height;
    const size_t runStep = vertical ? stride : 1;
    const size_t crossStep = vertical ? 1 : stride;
    auto indexOf = [&](int u, int v) {
        return vertical ? static_cast<size_t>(u) * stride + static_cast<size_t>(v)
                        : static_cast<size_t>(v) * stride + static_cast<size_t>(u);
    };
    auto alphaAt = [source](size_t index) -> int { return source[index * 4 + 3]; };
    auto pushAt = [&](int u, int v) { stack.push(vertical ? TZPoint{v, u} : TZPoint{u, v}); };

    stack.reset();
    std::memset(visited, 0, stride * static_cast<size_t>(height));
    stack.push(seed);
    while (!stack.empty()) {
        const TZPoint point = stack.pop();
        const int u0 = vertical ? point.y : point.x;
        const int v = vertical ? point.x : point.y;
        if (visited[indexOf(u0, v)]) {
            continue;
        }
        // A run goes on through pixels already marked, but paints and spreads only from new ones.
        // That also bounds the stack, since each marked pixel pushes at most two points.
        auto run = [&](int u, int direction) {
            size_t index = indexOf(u, v);
            int alpha = alphaAt(index);
            for (;;) {
                if (!visited[index]) {
                    visited[index] = 1;
                    storeWord<Atomic>(destination, index, paint.pixel(source + index * 4));
                    bounds.add(vertical ? v : u, vertical ? u : v);
                    if (alpha <= threshold) {
                        // Spreading across needs both pixels at or below the threshold, and from a
                        // partly transparent pixel only uphill. At threshold 90, an alpha of 40
                        // spreads to 60 but not to 30, 40 or 100, while an alpha of 0 spreads to
                        // anything from 0 to 90.
                        auto spreads = [&](size_t next) {
                            const int nextAlpha = alphaAt(next);
                            return !visited[next] && nextAlpha <= threshold &&
                                   (alpha == 0 || nextAlpha > alpha);
                        };
                        if (v + 1 < crossLength && spreads(index + crossStep)) {
                            pushAt(u, v + 1);
                        }
                        if (v > 0 && spreads(index - crossStep)) {
                            pushAt(u, v - 1);
                        }
                    }
                }
                const int nextU = u + direction;
                if (nextU < 0 || nextU >= runLength) {
                    break;
                }
                const size_t nextIndex = direction > 0 ? index + runStep : index - runStep;
                const int nextAlpha = alphaAt(nextIndex);
                // The threshold plays no part along the run. Over alphas 0, 40, 120, 255 it paints
                // the first three and stops before the opaque pixel, which the border scan would
                // have painted. Equal alphas stop it too, unless they are 0: over 0, 40, 40 the
                // second 40 is not reached from this side.
                if (nextAlpha == 255 || (alpha != 0 && nextAlpha <= alpha)) {
                    break;
                }
                u = nextU;
                index = nextIndex;
                alpha = nextAlpha;
            }
        };
        // The popped point can be opaque, the seed above all. It is then neither painted nor
        // marked, yet the run in the other direction still starts from the pixel before it.
        if (alphaAt(indexOf(u0, v)) != 255) {
            run(u0, 1);
        }
        if (u0 > 0 && alphaAt(indexOf(u0 - 1, v)) != 255) {
            run(u0 - 1, -1);
        }
    }
}

BucketPaint makePaint(const eng::Color4B& color, bool behind) {
    return {premultiplyInt(color), behind};
}

// The vertical pass's own stack, kept from call to call: the tests run one fill at a time, and
// linking a fresh 262,144-node block per call would dominate them under the thread sanitizer.
// Each scan resets it, so the fill is the same as with a new stack.
TZStack<TZPoint>& verticalStack() {
    static TZStack<TZPoint> stack;
    return stack;
}

// Shared body of the two single-direction fills. It runs one pass on the calling thread with plain
// stores, using the caller's stack and visited map, and reads the source in place without the copy
// the combined fill can take.
void previousFillOneWay(const char* name, bool vertical, const unsigned char* source,
                        unsigned char* destination, int width, int height, const eng::Point& seed,
                        const eng::Color4B& color, uint8_t threshold, TZStack<TZPoint>& stack,
                        unsigned char* visited, eng::Rect& changed, bool behind) {
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers(name, source, destination, width, height, seed, visited, start)) {
        return;
    }
    Bounds bounds;
    previousBucketScan<false>(source, destination, width, height, start, makePaint(color, behind),
                              threshold, stack, visited, vertical, bounds);
    changed = bounds.rect();
}

} // namespace

void PreviousFloodFill::floodFillBorderColorLayerBucketHorizontal(
    const unsigned char* source, unsigned char* destination, int width, int height,
    const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
    TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind) {
    previousFillOneWay("floodFillBorderColorLayerBucketHorizontal", false, source, destination,
                       width, height, seed, color, alphaThreshold, stack, visited, changed, behind);
}

void PreviousFloodFill::floodFillBorderColorLayerBucketVertical(
    const unsigned char* source, unsigned char* destination, int width, int height,
    const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
    TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind) {
    previousFillOneWay("floodFillBorderColorLayerBucketVertical", true, source, destination, width,
                       height, seed, color, alphaThreshold, stack, visited, changed, behind);
}

// Runs the horizontal and the vertical pass from the same seed and joins their rectangles. The
// passes share only the source, the paint and the destination; each has its own stack, visited map
// and bounds, so they need no lock and neither stops at pixels the other has marked.
void PreviousFloodFill::floodFillBorderColorLayerBucketHV(
    const unsigned char* source, unsigned char* destination, int width, int height,
    const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
    TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind) {
    static const char* const kName = "floodFillBorderColorLayerBucketHV";
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers(kName, source, destination, width, height, seed, visited, start)) {
        return;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The passes write the destination while they read the source: read a copy when they are
    // one buffer.
    std::vector<unsigned char> sourceCopy;
    const unsigned char* reading = source;
    // Without the copy, a pass would take alphas painted by the other for original ones, and the
    // result would depend on timing. The vector is declared outside this block because both passes
    // read from it until they end.
    if (source == destination) {
        sourceCopy.assign(source, source + pixels * 4);
        reading = sourceCopy.data();
    }
    const BucketPaint paint = makePaint(color, behind);
    Bounds horizontal;
    Bounds vertical;

    if (reinterpret_cast<uintptr_t>(destination) % alignof(uint32_t) != 0) {
        // Word stores need an aligned buffer; this one gets the two passes one after the other.
        eng::log("%s: destination not 4-byte aligned, passes run one after the other", kName);
        // The order does not affect the pixels: both passes read the unchanged source and give a
        // shared pixel the same word, so this path matches the one on the pool.
        previousBucketScan<false>(reading, destination, width, height, start, paint, alphaThreshold,
                                  stack, visited, false, horizontal);
        TZStack<TZPoint>& ownStack = verticalStack();
        std::vector<unsigned char> ownVisited(pixels);
        previousBucketScan<false>(reading, destination, width, height, start, paint, alphaThreshold,
                                  ownStack, ownVisited.data(), true, vertical);
    } else {
        // The tasks capture locals by reference, the bounds and the source copy among them, so
        // this function must not return before both have ended; runAndWait is what holds it here.
        TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
        // A task must not throw: running out of memory ends that pass with a log line.
        pool->addTask([&] {
            try {
                previousBucketScan<true>(reading, destination, width, height, start, paint,
                                         alphaThreshold, stack, visited, false, horizontal);
            } catch (const std::bad_alloc&) {
                eng::log("%s: out of memory in the horizontal pass", kName);
            }
        });
        pool->addTask([&] {
            try {
                TZStack<TZPoint>& ownStack = verticalStack();
                // Allocated inside the try block, so a failure here ends the vertical pass before
                // it paints anything; its bounds stay empty and the horizontal rectangle is
                // reported alone.
                std::vector<unsigned char> ownVisited(pixels);
                previousBucketScan<true>(reading, destination, width, height, start, paint,
                                         alphaThreshold, ownStack, ownVisited.data(), true,
                                         vertical);
            } catch (const std::bad_alloc&) {
                eng::log("%s: out of memory in the vertical pass", kName);
            }
        });
        pool->runAndWait();
    }

    // Growing an empty rectangle by a corner would pull in the origin: an empty side gives way.
    if (horizontal.empty()) {
        changed = vertical.rect();
        return;
    }
    changed = horizontal.rect();
    // A horizontal box (10, 5, 20, 4) and a vertical one (15, 0, 3, 30) join to (10, 0, 20, 30).
    // The result is a box around both and can hold pixels that neither pass painted.
    if (!vertical.empty()) {
        changed = changed.unionWithRect(vertical.rect());
    }
}

} // namespace previous_flood_fill
