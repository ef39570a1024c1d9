// Plane layout and the visited map of the run-record scan.

#include "paint/tz_graphics_flood_fill_runs.h"

#include <array>
#include <cstring>

namespace flood_fill_runs {

namespace {

// Rounds up to whole words: 64 columns take one word, 65 take two.
size_t wordsPerRow(int width) {
    return (static_cast<size_t>(width) + kWordBits - 1) / kWordBits;
}

// Byte j of entry b is bit j of b.
const std::array<uint64_t, 256>& spreadTable() {
    // Entry 5 has bits 0 and 2 set, so it holds 0x10001: bytes 0 and 2 are 1, the rest 0. Copied
    // out in little-endian order, that puts the byte of the lowest column first.
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> entries{};
        for (size_t b = 0; b < entries.size(); ++b) {
            for (int j = 0; j < 8; ++j) {
                entries[b] |= static_cast<uint64_t>((b >> j) & 1u) << (j * 8);
            }
        }
        return entries;
    }();
    return table;
}

} // namespace

size_t planeWords(int width, int height) {
    const size_t words = wordsPerRow(width);
    // Four rule planes, the visited plane with a clear row either side, one fresh row.
    return words * (5 * static_cast<size_t>(height) + 3);
}

// For 100 x 10 a row is 2 words and a plane 20, so visited starts at word 80, fresh at 104, and
// the layout ends at planeWords = 106. Only visited is cleared: buildPlanes writes each word of
// the rule planes, and a run writes its fresh words before reading them.
Planes layPlanes(uint64_t* at, int width, int height) {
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
    return planes;
}

// Growing can move the buffer, so a pointer from an earlier call must not be used after a larger
// request. Old contents are left in place.
uint64_t* scratch(TZStack<TZPoint>& stack, size_t words) {
    std::vector<uint64_t>& scratchWords = stack.scratchWords();
    if (scratchWords.size() < words) {
        scratchWords.resize(words);
    }
    return scratchWords.data();
}

void expandVisited(const Planes& planes, unsigned char* visited) {
    const std::array<uint64_t, 256>& spread = spreadTable();
    TZRowBands::run(planes.height, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const uint64_t* bits = planes.visitedRow(y);
            unsigned char* out = visited + static_cast<size_t>(y) * planes.width;
            int x = 0;
            for (size_t word = 0; word < planes.words; ++word) {
                const uint64_t value = bits[word];
                for (int part = 0; part < 8 && x < planes.width; ++part, x += 8) {
                    const uint64_t bytes = spread[(value >> (part * 8)) & 0xFFu];
                    // The last group of a row may be partial: at width 70, the second word yields
                    // only 6 bytes. Copying 8 would spill into the next row, which another band
                    // may be writing.
                    if (x + 8 <= planes.width) {
                        std::memcpy(out + x, &bytes, 8);
                    } else {
                        std::memcpy(out + x, &bytes, static_cast<size_t>(planes.width - x));
                    }
                }
            }
        }
    });
}

} // namespace flood_fill_runs
