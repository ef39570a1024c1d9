#pragma once
// The run-record scan of the fast flood fills: the same pixels, in the same order, as a
// stack of one point per pixel, without the points.
//
// A row visit marks a run right from its column s and a run left from s - 1, pushing the
// neighbours above and below of every run pixel in turn (right run in increasing columns, each
// pixel's lower neighbour before its upper one, then the left run in decreasing columns), and
// a pushed point is scanned when popped only if it is not marked yet. Marks only grow, so the
// unmarked test can wait until the pop: a run's pushes are its row and its two ends, and the
// stack holds one record per run whose cursor walks the columns in pop order (the left run's
// from its far end up, then the right run's from its far end down; per column the upper
// neighbour first). Each record is two stack points: {row, 0} below {cursor, end}.
//
// The open and run-stop tests of every pixel are precomputed as 64-bit words per row (built
// in row bands on the worker pool), so a run end is a find-first-set and the next point of a
// record is a set bit of (up & ~visited above) | (down & ~visited below). The visited bits
// become the caller's byte map at the end, and the painting runs afterwards in row bands.

#include "paint/tz_graphics_flood_fill_internal.h"
#include "paint/tz_point.h"
#include "paint/tz_row_bands.h"
#include "paint/tz_stack.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flood_fill_runs {

constexpr int kWordBits = 64;

// The planes of one scan over a width x height field (for a column scan, the field is the
// image transposed). Each plane row holds `words` words; bit x of a row is column x.
struct Planes {
    int width = 0;
    int height = 0;
    size_t words = 0;
    uint64_t* stopRight = nullptr; // a run going right ends here
    uint64_t* stopLeft = nullptr;  // a run going left ends here
    uint64_t* down = nullptr;      // the pixel below is pushed from here
    uint64_t* up = nullptr;        // the pixel above is pushed from here
    uint64_t* visited = nullptr;   // height + 2 rows: the first and last stay clear
    uint64_t* fresh = nullptr;     // one row: what the last run marked first

    uint64_t* row(uint64_t* plane, int y) const { return plane + static_cast<size_t>(y) * words; }
    uint64_t* visitedRow(int y) const { return visited + static_cast<size_t>(y + 1) * words; }
    bool isVisited(int x, int y) const {
        return (visitedRow(y)[x / kWordBits] >> (x % kWordBits)) & 1u;
    }
};

// The words the planes of one scan take.
size_t planeWords(int width, int height);
// Lays the planes of a scan out at `at` (planeWords(width, height) words) and clears the
// visited plane.
Planes layPlanes(uint64_t* at, int width, int height);
// The scratch words of the stack, grown to hold `words`; kept from fill to fill.
uint64_t* scratch(TZStack<TZPoint>& stack, size_t words);

// The four rule bits of one pixel.
struct RuleBits {
    bool stopRight;
    bool stopLeft;
    bool down;
    bool up;
};

// Fills the rule planes in row bands on the worker pool; rules(x, y) answers RuleBits.
template <typename Rules> void buildPlanes(const Planes& planes, const Rules& rules);

// Expands the visited bits into a width x height byte map of 0 and 1 (row-major).
void expandVisited(const Planes& planes, unsigned char* visited);

// The scan from the seed. startsRight(s, y) / startsLeft(x, y) say whether the right run from
// s / the left run from x = s - 1 happens at all. With FreshOnly, a run pushes only from the
// pixels it marked first; otherwise from all of them. bounds gets every marked pixel.
template <bool FreshOnly, typename StartsRight, typename StartsLeft>
void scanRuns(const Planes& planes, TZPoint seed, TZStack<TZPoint>& stack,
              flood_fill_internal::Bounds& bounds, const StartsRight& startsRight,
              const StartsLeft& startsLeft);

// Calls paint(index, x, y) for every visited pixel of a plane laid over the image rows, in row
// bands on the worker pool; index = y * width + x.
template <typename Paint> void paintVisited(const Planes& planes, const Paint& paint);

// The border scan of flood_fill_internal::borderScan, with the same visited map, bounds and
// painted pixels. With inPlace (the painting changes what the scan reads: the border image is
// the output or the canvas) it is that per-pixel scan, painting as it goes; otherwise paint
// runs in row bands after the scan and must depend only on the pixel and the inputs.
template <typename Paint>
void borderFill(const unsigned char* border, int width, int height, TZPoint seed,
                TZStack<TZPoint>& stack, unsigned char* visited,
                flood_fill_internal::Bounds& bounds, bool inPlace, const Paint& paint);

// Template bodies.

inline uint64_t rangeMask(int word, int from, int to) {
    const int low = std::max(from - word * kWordBits, 0);
    const int high = std::min(to - word * kWordBits, kWordBits - 1);
    const uint64_t upTo = high == kWordBits - 1 ? ~0ull : (1ull << (high + 1)) - 1;
    return upTo & (~0ull << low);
}

// The first column in [from, to] whose bit in wordAt(word) is set, or to + 1.
template <typename WordAt> int nextSet(int from, int to, const WordAt& wordAt) {
    for (int word = from / kWordBits; word <= to / kWordBits; ++word) {
        const uint64_t bits = wordAt(word) & rangeMask(word, from, to);
        if (bits) {
            return word * kWordBits + __builtin_ctzll(bits);
        }
    }
    return to + 1;
}

// The last column in [from, to] whose bit in wordAt(word) is set, or from - 1.
template <typename WordAt> int previousSet(int from, int to, const WordAt& wordAt) {
    for (int word = to / kWordBits; word >= from / kWordBits; --word) {
        const uint64_t bits = wordAt(word) & rangeMask(word, from, to);
        if (bits) {
            return word * kWordBits + kWordBits - 1 - __builtin_clzll(bits);
        }
    }
    return from - 1;
}

template <typename Rules> void buildPlanes(const Planes& planes, const Rules& rules) {
    TZRowBands::run(planes.height, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            uint64_t* stopRight = planes.row(planes.stopRight, y);
            uint64_t* stopLeft = planes.row(planes.stopLeft, y);
            uint64_t* down = planes.row(planes.down, y);
            uint64_t* up = planes.row(planes.up, y);
            for (size_t word = 0; word < planes.words; ++word) {
                const int first = static_cast<int>(word) * kWordBits;
                const int count = std::min(kWordBits, planes.width - first);
                uint64_t right = 0;
                uint64_t left = 0;
                uint64_t below = 0;
                uint64_t above = 0;
                for (int bit = 0; bit < count; ++bit) {
                    const RuleBits r = rules(first + bit, y);
                    right |= static_cast<uint64_t>(r.stopRight) << bit;
                    left |= static_cast<uint64_t>(r.stopLeft) << bit;
                    below |= static_cast<uint64_t>(r.down) << bit;
                    above |= static_cast<uint64_t>(r.up) << bit;
                }
                stopRight[word] = right;
                stopLeft[word] = left;
                down[word] = below;
                up[word] = above;
            }
        }
    });
}

template <bool FreshOnly, typename StartsRight, typename StartsLeft>
void scanRuns(const Planes& planes, TZPoint seed, TZStack<TZPoint>& stack,
              flood_fill_internal::Bounds& bounds, const StartsRight& startsRight,
              const StartsLeft& startsLeft) {
    auto pushRecord = [&stack](int y, int cursor, int end) {
        stack.push({y, 0});
        stack.push({cursor, end});
    };
    // Marks [from, to] of row y and pushes its record; `rising` for the left run, whose record
    // walks up from its far end.
    auto markRun = [&](int y, int from, int to, bool rising) {
        bounds.add(from, y);
        bounds.add(to, y);
        uint64_t* visited = planes.visitedRow(y);
        uint64_t* fresh = planes.fresh;
        for (int word = from / kWordBits; word <= to / kWordBits; ++word) {
            const uint64_t mask = rangeMask(word, from, to);
            if (FreshOnly) {
                fresh[word] = mask & ~visited[word];
            }
            visited[word] |= mask;
        }
        if (!FreshOnly) {
            pushRecord(y, rising ? from : to, rising ? to : from);
            return;
        }
        // One record per stretch of first marks, pushed so that the stretch popped first is on
        // top: the lowest for the left run, the highest for the right run.
        auto freshAt = [fresh](int word) { return fresh[word]; };
        auto staleAt = [fresh](int word) { return ~fresh[word]; };
        if (rising) {
            for (int x = to; x >= from;) {
                const int high = previousSet(from, x, freshAt);
                if (high < from) {
                    break;
                }
                const int low = previousSet(from, high, staleAt) + 1;
                pushRecord(y, low, high);
                x = low - 1;
            }
        } else {
            for (int x = from; x <= to;) {
                const int low = nextSet(x, to, freshAt);
                if (low > to) {
                    break;
                }
                const int high = nextSet(low, to, staleAt) - 1;
                pushRecord(y, high, low);
                x = high + 1;
            }
        }
    };
    auto visitRow = [&](int s, int y) {
        if (startsRight(s, y)) {
            const uint64_t* stops = planes.row(planes.stopRight, y);
            const int end = nextSet(s, planes.width - 1, [stops](int word) { return stops[word]; });
            markRun(y, s, end, false);
        }
        if (s > 0 && startsLeft(s - 1, y)) {
            const uint64_t* stops = planes.row(planes.stopLeft, y);
            const int end = previousSet(0, s - 1, [stops](int word) { return stops[word]; });
            markRun(y, end, s - 1, true);
        }
    };

    stack.reset();
    visitRow(seed.x, seed.y);
    while (!stack.empty()) {
        const TZPoint range = stack.pop();
        const int y = stack.pop().x;
        const int cursor = range.x;
        const int end = range.y;
        const uint64_t* up = planes.row(planes.up, y);
        const uint64_t* down = planes.row(planes.down, y);
        const uint64_t* above = planes.visitedRow(y - 1);
        const uint64_t* below = planes.visitedRow(y + 1);
        auto candidates = [=](int word) {
            return (up[word] & ~above[word]) | (down[word] & ~below[word]);
        };
        const bool rising = end >= cursor;
        const int x =
            rising ? nextSet(cursor, end, candidates) : previousSet(end, cursor, candidates);
        if (rising ? x > end : x < end) {
            continue;
        }
        const int word = x / kWordBits;
        const uint64_t bit = 1ull << (x % kWordBits);
        if (up[word] & ~above[word] & bit) {
            // Back to this column afterwards: its upper neighbour is marked by then.
            pushRecord(y, x, end);
            visitRow(x, y - 1);
        } else {
            if (x != end) {
                pushRecord(y, rising ? x + 1 : x - 1, end);
            }
            visitRow(x, y + 1);
        }
    }
}

template <typename Paint> void paintVisited(const Planes& planes, const Paint& paint) {
    TZRowBands::run(planes.height, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const uint64_t* visited = planes.visitedRow(y);
            const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(planes.width);
            for (size_t word = 0; word < planes.words; ++word) {
                uint64_t bits = visited[word];
                while (bits) {
                    const int first = __builtin_ctzll(bits);
                    const uint64_t rest = bits >> first;
                    const int length = ~rest == 0 ? kWordBits : __builtin_ctzll(~rest);
                    const int x0 = static_cast<int>(word) * kWordBits + first;
                    for (int x = x0; x < x0 + length; ++x) {
                        paint(rowStart + static_cast<size_t>(x), x, y);
                    }
                    bits = first + length >= kWordBits ? 0 : bits & (~0ull << (first + length));
                }
            }
        }
    });
}

template <typename Paint>
void borderFill(const unsigned char* border, int width, int height, TZPoint seed,
                TZStack<TZPoint>& stack, unsigned char* visited,
                flood_fill_internal::Bounds& bounds, bool inPlace, const Paint& paint) {
    using flood_fill_internal::kOpenAlpha;
    if (inPlace) {
        flood_fill_internal::borderScan(border, width, height, seed, stack, visited, bounds, paint);
        return;
    }
    const Planes planes = layPlanes(scratch(stack, planeWords(width, height)), width, height);
    const size_t stride = static_cast<size_t>(width);
    buildPlanes(planes, [=](int x, int y) {
        const unsigned char* alpha = border + (static_cast<size_t>(y) * stride + x) * 4 + 3;
        const int a = *alpha;
        const bool open = a <= kOpenAlpha;
        return RuleBits{a == 255 || x + 1 == width || alpha[4] < a,
                        a == 255 || x == 0 || alpha[-4] < a,
                        open && y + 1 < height && alpha[stride * 4] <= kOpenAlpha,
                        open && y > 0 && alpha[-static_cast<ptrdiff_t>(stride * 4)] <= kOpenAlpha};
    });
    auto always = [](int, int) { return true; };
    scanRuns<false>(planes, seed, stack, bounds, always, always);
    expandVisited(planes, visited);
    paintVisited(planes, paint);
}

} // namespace flood_fill_runs
