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
// neighbour first). Each record is two stack points: {row, whether the cursor column's upper
// neighbour has had its turn} below {cursor, end}.
//
// The open and run-stop tests of every pixel are precomputed as 64-bit words per row, so a run
// end is a find-first-set and the next point of a record is a set bit of
// (up & ~visited above) | (down & ~visited below). The visited bits become the caller's byte
// map at the end, and the painting runs afterwards. How the building, the scan and the
// finishing share the worker pool is tz_graphics_flood_fill_handout.h.

#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"
#include "paint/raster/tz_point.h"
#include "paint/raster/tz_stack.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace flood_fill_runs {

constexpr int kWordBits = 64;
// The rows the build hands out at a time.
constexpr int kChunkRows = 16;
constexpr uint64_t kChunkTaken = 1;
constexpr uint64_t kChunkDone = 2;
constexpr uint64_t kChunkSeen = 3;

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
    // One word per chunk of kChunkRows rows: kChunkTaken while its rule words are being
    // built, kChunkDone (stored with release) once they are, kChunkSeen once the scan has
    // asked for them from the builders' caches.
    uint64_t* built = nullptr;
    // One word per chunk: kChunkTaken while the caller's visited map of its rows is being
    // cleared, kChunkDone (stored with release) once it is.
    uint64_t* cleared = nullptr;
    // Only for the wide scan: opaque pixels, which runs cross without marking, and the near
    // halves of solid stretches, painted but not marked.
    uint64_t* solid = nullptr;
    uint64_t* half = nullptr;

    uint64_t* row(uint64_t* plane, int y) const { return plane + static_cast<size_t>(y) * words; }
    uint64_t* visitedRow(int y) const { return visited + static_cast<size_t>(y + 1) * words; }
    bool isVisited(int x, int y) const {
        return (visitedRow(y)[x / kWordBits] >> (x % kWordBits)) & 1u;
    }
};

// The words the planes of one scan take (with the two planes of the wide scan).
size_t planeWords(int width, int height, bool wide = false);
// Lays the planes of a scan out at `at` (planeWords(width, height, wide) words) and clears the
// visited and half planes and the built and cleared words.
Planes layPlanes(uint64_t* at, int width, int height, bool wide = false);
// The scratch words of the stack, grown to hold `words`; kept from fill to fill.
uint64_t* scratch(TZStack<TZPoint>& stack, size_t words);

// The rule planes are computed sixteen pixels at a time from one byte per pixel, taken from
// the image by an extractor: extract(y, x0, count, out) writes the bytes of field row y,
// columns x0 .. x0 + count - 1 (all inside the field); each band calls a copy of its own, which
// may keep state. rules(a, left, right, above, below)
// gets the bytes of sixteen pixels and of their neighbours as vectors (0 outside the field)
// and answers the four rule masks (all bits of a byte set, or none). The field edges are the
// builder's: runs stop at the first and last column, and nothing is pushed past the first and
// last row. buildRows builds rows [firstRow, endRow) with one extractor.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
struct RuleMasks {
    Bytes16 stopRight;
    Bytes16 stopLeft;
    Bytes16 down;
    Bytes16 up;
    Bytes16 solid{}; // kept only when the planes have a solid plane
};
template <typename Extract, typename Rules>
void buildRows(const Planes& planes, Extract& extract, const Rules& rules, int firstRow,
               int endRow);

// A vector comparison as a byte mask, and a byte in every lane.
template <typename Comparison> Bytes16 mask(Comparison comparison) {
    return reinterpret_cast<const Bytes16&>(comparison);
}
inline Bytes16 splat(uint8_t value) {
    return Bytes16{} + value;
}

// The alpha bytes of sixteen RGBA pixels.
inline Bytes16 alphas16(const unsigned char* pixels) {
#if defined(__SSE2__)
    auto word = [pixels](int i) {
        return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 16)),
                              24);
    };
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(word(0), word(1)), _mm_packs_epi32(word(2), word(3)));
    return reinterpret_cast<const Bytes16&>(bytes);
#elif defined(__ARM_NEON)
    const uint8x16_t alpha = vld4q_u8(pixels).val[3];
    return reinterpret_cast<const Bytes16&>(alpha);
#else
    Bytes16 alpha;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = pixels[i * 4 + 3];
    }
    return alpha;
#endif
}

// The extractor of the alpha bytes of a width-wide RGBA image.
inline auto alphaExtract(const unsigned char* pixels, int width) {
    return [pixels, width](int y, int x0, int count, uint8_t* out) {
        const unsigned char* from =
            pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + x0) * 4;
        int i = 0;
        for (; i + 16 <= count; i += 16) {
#if defined(__SSE2__)
            // The reads come in stretches between the rule work: asking ahead keeps them from
            // waiting on memory.
            _mm_prefetch(reinterpret_cast<const char*>(from + static_cast<size_t>(i) * 4 + 1024),
                         _MM_HINT_T0);
#endif
            const Bytes16 alphas = alphas16(from + static_cast<size_t>(i) * 4);
            std::memcpy(out + i, &alphas, sizeof alphas);
        }
        for (; i < count; ++i) {
            out[i] = from[static_cast<size_t>(i) * 4 + 3];
        }
    };
}

// The scan from the seed. startsRight(s, y) / startsLeft(x, y) say whether the right run from
// s / the left run from x = s - 1 happens at all. With FreshOnly, a run pushes only from the
// pixels it marked first; otherwise from all of them. bounds gets every pixel of every run.
// ready(y) returns once the rule words of row y are built.
template <bool FreshOnly, typename StartsRight, typename StartsLeft, typename Ready>
void scanRuns(const Planes& planes, TZPoint seed, TZStack<TZPoint>& stack,
              flood_fill_internal::Bounds& bounds, const StartsRight& startsRight,
              const StartsLeft& startsLeft, const Ready& ready);

// Expands the visited bits into the width x height byte map of 0 and 1 (row-major) and calls
// paint(index, x, y) for every visited pixel (index = y * width + x), in row bands on the
// worker pool. The plane must lie over the image rows.
template <typename Paint>
void finishFill(const Planes& planes, unsigned char* visitedMap, const Paint& paint);
// That work in rows, for buildAndScan: clear(firstRow, endRow) zeroes the visited map of the
// rows, and finisher(firstRow, endRow, cleared) finishes them, leaving alone the words that
// hold nothing when the map is cleared already.
template <typename Paint> struct RowFinisher {
    const Planes& planes;
    unsigned char* visitedMap;
    Paint paint;

    void clear(int firstRow, int endRow) const;
    void operator()(int firstRow, int endRow, bool cleared) const;
};
template <typename Paint>
RowFinisher<Paint> finishRows(const Planes& planes, unsigned char* visitedMap, const Paint& paint) {
    return {planes, visitedMap, paint};
}
// One word of that: the visited bytes of the inRow columns from base of row y (rowStart is
// its first index), and the pixels whose bits are set in `painted`.
template <typename Paint>
void finishWord(unsigned char* visitedMap, size_t rowStart, int base, int inRow, int y,
                uint64_t visited, uint64_t painted, const Paint& paint);
// Bit i of word j becomes bit j of word i.
void transpose64(uint64_t* bits);

// Template bodies.

inline uint64_t rangeMask(int word, int from, int to) {
    const int low = std::max(from - word * kWordBits, 0);
    const int high = std::min(to - word * kWordBits, kWordBits - 1);
    const uint64_t upTo = high == kWordBits - 1 ? ~0ull : (1ull << (high + 1)) - 1;
    return upTo & (~0ull << low);
}

// The first column in [from, to] whose bit in wordAt(word) is set, or to + 1.
template <typename WordAt> int nextSet(int from, int to, const WordAt& wordAt) {
    const int first = from / kWordBits;
    const int last = to / kWordBits;
    uint64_t bits = wordAt(first) & (~0ull << (from % kWordBits));
    for (int word = first;;) {
        if (word == last) {
            bits &= ~0ull >> (kWordBits - 1 - to % kWordBits);
            return bits ? word * kWordBits + __builtin_ctzll(bits) : to + 1;
        }
        if (bits) {
            return word * kWordBits + __builtin_ctzll(bits);
        }
        bits = wordAt(++word);
    }
}

// The last column in [from, to] whose bit in wordAt(word) is set, or from - 1.
template <typename WordAt> int previousSet(int from, int to, const WordAt& wordAt) {
    const int first = from / kWordBits;
    const int last = to / kWordBits;
    uint64_t bits = wordAt(last) & (~0ull >> (kWordBits - 1 - to % kWordBits));
    for (int word = last;;) {
        if (word == first) {
            bits &= ~0ull << (from % kWordBits);
            return bits ? word * kWordBits + kWordBits - 1 - __builtin_clzll(bits) : from - 1;
        }
        if (bits) {
            return word * kWordBits + kWordBits - 1 - __builtin_clzll(bits);
        }
        bits = wordAt(--word);
    }
}

// Packs 16 byte masks (all bits set or none) into 16 bits, byte j to bit j.
inline uint64_t packBits(Bytes16 masks) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<const __m128i&>(masks)));
#else
    uint64_t halves[2];
    const Bytes16 ones = masks & splat(1);
    std::memcpy(halves, &ones, sizeof halves);
    constexpr uint64_t kGather = 0x0102040810204080ull;
    return ((halves[0] * kGather) >> 56) | (((halves[1] * kGather) >> 56) << 8);
#endif
}

inline Bytes16 loadBytes(const uint8_t* at) {
    Bytes16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Columns a band works through at a time: whole rows of most images, so that the reads run
// along the image and the hardware prefetcher keeps up.
constexpr int kSegment = 32 * kWordBits;

template <typename Extract, typename Rules>
void buildRows(const Planes& planes, Extract& extract, const Rules& rules, int firstRow,
               int endRow) {
    const int width = planes.width;
    const int height = planes.height;
    // Three field rows of one segment of columns with the column either side: byte 0 is
    // column x0 - 1.
    constexpr int kRowBytes = kSegment + 2 + kWordBits;
    uint8_t rows[3][kRowBytes];
    for (int x0 = 0; x0 < width; x0 += kSegment) {
        const int count = std::min(kSegment, width - x0);
        const int from = std::max(x0 - 1, 0);
        const int to = std::min(x0 + count + 1, width);
        const int words = (count + kWordBits - 1) / kWordBits;
        // Bytes no extraction writes stay zero: the column before the first and those
        // after the last.
        std::memset(rows, 0, sizeof rows);
        auto load = [&](uint8_t* row, int y, int fromColumn, int toColumn) {
            if (toColumn > fromColumn) {
                extract(y, fromColumn, toColumn - fromColumn, row + (fromColumn - (x0 - 1)));
            }
        };
        uint8_t* above = rows[0];
        uint8_t* here = rows[1];
        uint8_t* below = rows[2];
        if (firstRow > 0) {
            load(above, firstRow - 1, from, to);
        }
        load(here, firstRow, from, to);
        for (int y = firstRow; y < endRow; ++y) {
            // The row below is read a word ahead of the rules that need it, so that its
            // reads from memory overlap the work on the words before.
            const bool belowInside = y + 1 < height;
            if (!belowInside) {
                std::memset(below, 0, kRowBytes);
            }
            int loaded = from;
            auto loadBelowTo = [&](int column) {
                if (belowInside) {
                    load(below, y + 1, loaded, column);
                    loaded = std::max(loaded, column);
                }
            };
            const size_t firstWord = static_cast<size_t>(x0 / kWordBits);
            uint64_t* stopRight = planes.row(planes.stopRight, y) + firstWord;
            uint64_t* stopLeft = planes.row(planes.stopLeft, y) + firstWord;
            uint64_t* down = planes.row(planes.down, y) + firstWord;
            uint64_t* up = planes.row(planes.up, y) + firstWord;
            uint64_t* solid = planes.solid ? planes.row(planes.solid, y) + firstWord : nullptr;
            // Each word is gathered in registers and stored once. Bytes past the segment
            // are zero and give bits past the last column, which are cleared below.
            for (int word = 0; word < words; ++word) {
                loadBelowTo(std::min(to, x0 + (word + 1) * kWordBits));
                uint64_t bits[5] = {};
                for (int part = 0; part < kWordBits / 16; ++part) {
                    const int i = word * kWordBits + part * 16;
                    const RuleMasks m =
                        rules(loadBytes(here + i + 1), loadBytes(here + i), loadBytes(here + i + 2),
                              loadBytes(above + i + 1), loadBytes(below + i + 1));
                    const int shift = part * 16;
                    bits[0] |= packBits(m.stopRight) << shift;
                    bits[1] |= packBits(m.stopLeft) << shift;
                    bits[2] |= packBits(m.down) << shift;
                    bits[3] |= packBits(m.up) << shift;
                    bits[4] |= packBits(m.solid) << shift;
                }
                const uint64_t inside = (word + 1) * kWordBits <= count
                                            ? ~0ull
                                            : ~(~0ull << (count - word * kWordBits));
                stopRight[word] = bits[0] & inside;
                stopLeft[word] = bits[1] & inside;
                down[word] = bits[2] & inside;
                up[word] = bits[3] & inside;
                if (solid) {
                    solid[word] = bits[4] & inside;
                }
            }
            loadBelowTo(to);
            const int last = count - 1;
            if (x0 + count == width) {
                // Nothing past the last column is pushed, and a run going right ends there.
                const uint64_t inside = ~0ull >> (kWordBits - 1 - last % kWordBits);
                down[last / kWordBits] &= inside;
                up[last / kWordBits] &= inside;
                stopRight[last / kWordBits] |= 1ull << (last % kWordBits);
            }
            if (x0 == 0) {
                stopLeft[0] |= 1;
            }
            if (y == 0) {
                std::memset(up, 0, sizeof(uint64_t) * words);
            }
            if (y + 1 == height) {
                std::memset(down, 0, sizeof(uint64_t) * words);
            }
            uint8_t* spent = above;
            above = here;
            here = below;
            below = spent;
        }
    }
}

template <bool FreshOnly, typename StartsRight, typename StartsLeft, typename Ready>
void scanRuns(const Planes& planes, TZPoint seed, TZStack<TZPoint>& stack,
              flood_fill_internal::Bounds& bounds, const StartsRight& startsRight,
              const StartsLeft& startsLeft, const Ready& ready) {
    // upperDone: the cursor column's upper neighbour has had its turn.
    auto pushRecord = [&stack](int y, int cursor, int end, bool upperDone) {
        stack.push({y, upperDone ? 1 : 0});
        stack.push({cursor, end});
    };
    // The points a record of row y would yield in [from, to], unmarked now.
    auto candidatesOf = [&planes](int y) {
        const uint64_t* up = planes.row(planes.up, y);
        const uint64_t* down = planes.row(planes.down, y);
        const uint64_t* above = planes.visitedRow(y - 1);
        const uint64_t* below = planes.visitedRow(y + 1);
        return [=](int word) { return (up[word] & ~above[word]) | (down[word] & ~below[word]); };
    };
    // A new record with nothing to yield now never will: marks only grow.
    auto pushNewRecord = [&](int y, int cursor, int end) {
        const int low = std::min(cursor, end);
        const int high = std::max(cursor, end);
        if (nextSet(low, high, candidatesOf(y)) <= high) {
            pushRecord(y, cursor, end, false);
        }
    };
    // Marks [from, to] of row y and pushes its record; `rising` for the left run, whose record
    // walks up from its far end.
    auto markRun = [&](int y, int from, int to, bool rising) {
        bounds.add(from, y);
        bounds.add(to, y);
        uint64_t* visited = planes.visitedRow(y);
        uint64_t* fresh = planes.fresh;
        const uint64_t* solid = planes.solid ? planes.row(planes.solid, y) : nullptr;
        for (int word = from / kWordBits; word <= to / kWordBits; ++word) {
            const uint64_t mask = rangeMask(word, from, to) & ~(solid ? solid[word] : 0);
            if (FreshOnly) {
                fresh[word] = mask & ~visited[word];
            }
            visited[word] |= mask;
        }
        if (!FreshOnly) {
            pushNewRecord(y, rising ? from : to, rising ? to : from);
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
                pushNewRecord(y, low, high);
                x = low - 1;
            }
        } else {
            for (int x = from; x <= to;) {
                const int low = nextSet(x, to, freshAt);
                if (low > to) {
                    break;
                }
                const int high = nextSet(low, to, staleAt) - 1;
                pushNewRecord(y, high, low);
                x = high + 1;
            }
        }
    };
    // The wide scan: a run that ends where the alpha falls, not at the field edge, paints the
    // near half of its first solid stretch, from the first solid pixel it met.
    auto paintHalf = [&](int y, int from, int to) {
        uint64_t* half = planes.row(planes.half, y);
        for (int word = from / kWordBits; word <= to / kWordBits; ++word) {
            half[word] |= rangeMask(word, from, to);
        }
    };
    auto solidAt = [&](int y) {
        const uint64_t* solid = planes.row(planes.solid, y);
        return [solid](int word) { return solid[word]; };
    };
    auto visitRow = [&](int s, int y) {
        ready(y);
        if (startsRight(s, y)) {
            const uint64_t* stops = planes.row(planes.stopRight, y);
            const int end = nextSet(s, planes.width - 1, [stops](int word) { return stops[word]; });
            markRun(y, s, end, false);
            if (planes.half && end + 1 < planes.width) {
                const int solid = nextSet(s, end, solidAt(y));
                if (solid <= end) {
                    const int middle = solid + (end + 1 - solid) / 2;
                    if (middle > solid) {
                        paintHalf(y, solid, middle - 1);
                    }
                }
            }
        }
        if (s > 0 && startsLeft(s - 1, y)) {
            const uint64_t* stops = planes.row(planes.stopLeft, y);
            const int end = previousSet(0, s - 1, [stops](int word) { return stops[word]; });
            markRun(y, end, s - 1, true);
            if (planes.half && end > 0) {
                const int solid = previousSet(end, s - 1, solidAt(y));
                if (solid >= end) {
                    // Integer division truncates toward zero, as the half-way point must.
                    const int middle = solid + (end - 1 - solid) / 2;
                    if (middle < solid) {
                        paintHalf(y, middle + 1, solid);
                    }
                }
            }
        }
    };

    stack.reset();
    visitRow(seed.x, seed.y);
    while (!stack.empty()) {
        const TZPoint range = stack.pop();
        const TZPoint where = stack.pop();
        const int y = where.x;
        const int cursor = range.x;
        const int end = range.y;
        const int step = end >= cursor ? 1 : -1;
        const uint64_t* up = planes.row(planes.up, y);
        const uint64_t* down = planes.row(planes.down, y);
        const uint64_t* above = planes.visitedRow(y - 1);
        const uint64_t* below = planes.visitedRow(y + 1);
        auto bitOf = [](const uint64_t* plane, int x) {
            return (plane[x / kWordBits] >> (x % kWordBits)) & 1u;
        };
        // The lower neighbour of x, after which the record goes on past x.
        auto goDown = [&](int x) {
            if (x != end) {
                pushRecord(y, x + step, end, false);
            }
            visitRow(x, y + 1);
        };
        int from = cursor;
        if (where.y != 0) {
            // The cursor column's upper neighbour has had its turn.
            if (bitOf(down, cursor) && !bitOf(below, cursor)) {
                goDown(cursor);
                continue;
            }
            if (cursor == end) {
                continue;
            }
            from = cursor + step;
        }
        auto candidates = [=](int word) {
            return (up[word] & ~above[word]) | (down[word] & ~below[word]);
        };
        const int x =
            step > 0 ? nextSet(from, end, candidates) : previousSet(end, from, candidates);
        if (step > 0 ? x > end : x < end) {
            continue;
        }
        if (bitOf(up, x) && !bitOf(above, x)) {
            // Back to this column afterwards, for its lower neighbour.
            pushRecord(y, x, end, true);
            visitRow(x, y - 1);
        } else {
            goDown(x);
        }
    }
}

// Byte j of entry b is bit j of b.
extern const std::array<uint64_t, 256> kSpreadBits;

template <typename Paint>
void finishWord(unsigned char* visitedMap, size_t rowStart, int base, int inRow, int y,
                uint64_t visited, uint64_t painted, const Paint& paintOfCaller) {
    // A copy of its own, which the pixel stores cannot alias: what it holds stays in registers.
    const Paint paint = paintOfCaller;
    unsigned char* map = visitedMap + rowStart + static_cast<size_t>(base);
    if (inRow == kWordBits) {
        for (int part = 0; part < 8; ++part) {
            std::memcpy(map + part * 8, &kSpreadBits[(visited >> (part * 8)) & 0xFFu], 8);
        }
    } else {
        for (int x = 0; x < inRow; ++x) {
            map[x] = static_cast<unsigned char>((visited >> x) & 1u);
        }
    }
    uint64_t bits = painted;
    while (bits) {
        const int first = __builtin_ctzll(bits);
        const uint64_t rest = bits >> first;
        const int length = ~rest == 0 ? kWordBits : __builtin_ctzll(~rest);
        const int x0 = base + first;
        for (int x = x0; x < x0 + length; ++x) {
            paint(rowStart + static_cast<size_t>(x), x, y);
        }
        bits = first + length >= kWordBits ? 0 : bits & (~0ull << (first + length));
    }
}

template <typename Paint> void RowFinisher<Paint>::clear(int firstRow, int endRow) const {
    const size_t width = static_cast<size_t>(planes.width);
    std::memset(visitedMap + static_cast<size_t>(firstRow) * width, 0,
                static_cast<size_t>(endRow - firstRow) * width);
}

template <typename Paint>
void RowFinisher<Paint>::operator()(int firstRow, int endRow, bool cleared) const {
    for (int y = firstRow; y < endRow; ++y) {
        const uint64_t* visited = planes.visitedRow(y);
        const uint64_t* half = planes.half ? planes.row(planes.half, y) : nullptr;
        const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(planes.width);
        for (size_t word = 0; word < planes.words; ++word) {
            const uint64_t painted = visited[word] | (half ? half[word] : 0);
            if (cleared && painted == 0) {
                continue;
            }
            const int base = static_cast<int>(word) * kWordBits;
            finishWord(visitedMap, rowStart, base, std::min(kWordBits, planes.width - base), y,
                       visited[word], painted, paint);
        }
    }
}

template <typename Paint>
void finishFill(const Planes& planes, unsigned char* visitedMap, const Paint& paint) {
    const RowFinisher<Paint> finisher = finishRows(planes, visitedMap, paint);
    TZRowBands::run(planes.height,
                    [&finisher](int firstRow, int endRow) { finisher(firstRow, endRow, false); });
}

} // namespace flood_fill_runs
