// Plane layout and the visited map of the run-record scan.

#include "paint/raster/tz_graphics_flood_fill_runs.h"

#include <array>
#include <cstring>

namespace flood_fill_runs {

namespace {

size_t wordsPerRow(int width) {
    return (static_cast<size_t>(width) + kWordBits - 1) / kWordBits;
}

size_t chunkCount(int height) {
    return (static_cast<size_t>(height) + kChunkRows - 1) / kChunkRows;
}

constexpr std::array<uint64_t, 256> spreadTable() {
    std::array<uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned j = 0; j < 8; ++j) {
            table[b] |= static_cast<uint64_t>((b >> j) & 1u) << (j * 8);
        }
    }
    return table;
}

} // namespace

constexpr std::array<uint64_t, 256> kSpreadBits = spreadTable();

size_t planeWords(int width, int height, bool wide) {
    const size_t words = wordsPerRow(width);
    // Four rule planes, the visited plane with a clear row either side, one fresh row, the
    // solid and half planes of the wide scan, and the built and cleared words.
    return words * ((wide ? 7 : 5) * static_cast<size_t>(height) + 3) + 2 * chunkCount(height);
}

Planes layPlanes(uint64_t* at, int width, int height, bool wide) {
    Planes planes;
    planes.width = width;
    planes.height = height;
    planes.words = wordsPerRow(width);
    const size_t plane = planes.words * static_cast<size_t>(height);
    planes.stopRight = at;
    planes.stopLeft = at + plane;
    planes.down = at + 2 * plane;
    planes.up = at + 3 * plane;
    planes.visited = at + 4 * plane;
    planes.fresh = planes.visited + plane + 2 * planes.words;
    std::memset(planes.visited, 0, (plane + 2 * planes.words) * sizeof(uint64_t));
    uint64_t* end = planes.fresh + planes.words;
    if (wide) {
        planes.solid = end;
        planes.half = planes.solid + plane;
        std::memset(planes.half, 0, plane * sizeof(uint64_t));
        end = planes.half + plane;
    }
    planes.built = end;
    planes.cleared = end + chunkCount(height);
    std::memset(planes.built, 0, 2 * chunkCount(height) * sizeof(uint64_t));
    return planes;
}

void transpose64(uint64_t* bits) {
    // Swaps ever smaller blocks across the diagonal: the upper right and lower left halves of
    // every 2j x 2j block.
    uint64_t low = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, low ^= low << j) {
        for (int k = 0; k < kWordBits; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((bits[k] >> j) ^ bits[k | j]) & low;
            bits[k] ^= t << j;
            bits[k | j] ^= t;
        }
    }
}

uint64_t* scratch(TZStack<TZPoint>& stack, size_t words) {
    std::vector<uint64_t>& scratchWords = stack.scratchWords();
    if (scratchWords.size() < words) {
        scratchWords.resize(words);
    }
    return scratchWords.data();
}

} // namespace flood_fill_runs
