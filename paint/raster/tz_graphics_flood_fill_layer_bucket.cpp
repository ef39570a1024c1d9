// The layer-bucket fills: along rows, along columns, and both at once (one pass after the
// other on one stack, painting together in row bands).

#include "engine/core/log.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_handout.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace flood_fill_internal;

namespace {

// The value a filled pixel gets depends only on its source pixel, the colour and the behind
// flag, so both passes of the combined fill write the same word to a pixel they share.
struct BucketPaint {
    eng::Color4B fill; // the colour premultiplied in integers
    bool behind = false;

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

void storeWord(unsigned char* destination, size_t index, uint32_t word) {
    std::memcpy(destination + index * 4, &word, 4);
}

// One pass of the layer bucket, a point per pixel, painting as it goes: the form for a source
// that is the destination, whose runs read what they painted. Runs go along u (x for rows, y
// for columns) and spread across v; points on the stack are always (x, y).
void bucketScan(const unsigned char* source, unsigned char* destination, int width, int height,
                TZPoint seed, const BucketPaint& paint, int threshold, TZStack<TZPoint>& stack,
                unsigned char* visited, bool vertical, Bounds& bounds) {
    const size_t stride = static_cast<size_t>(width);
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
        auto run = [&](int u, int direction) {
            size_t index = indexOf(u, v);
            int alpha = alphaAt(index);
            for (;;) {
                if (!visited[index]) {
                    visited[index] = 1;
                    storeWord(destination, index, paint.pixel(source + index * 4));
                    bounds.add(vertical ? v : u, vertical ? u : v);
                    if (alpha <= threshold) {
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
                if (nextAlpha == 255 || (alpha != 0 && nextAlpha <= alpha)) {
                    break;
                }
                u = nextU;
                index = nextIndex;
                alpha = nextAlpha;
            }
        };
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

// The field a pass scans: the image for rows, the image transposed for columns.
struct BucketField {
    const unsigned char* source;
    int width;
    int height;
    bool vertical;

    int fieldWidth() const { return vertical ? height : width; }
    int fieldHeight() const { return vertical ? width : height; }
    int alpha(int u, int v) const {
        const size_t x = static_cast<size_t>(vertical ? v : u);
        const size_t y = static_cast<size_t>(vertical ? u : v);
        return source[(y * static_cast<size_t>(width) + x) * 4 + 3];
    }
};

// The alphas of the column pass's field rows (image columns): read sixteen image columns at a
// time along the image rows and kept transposed, since reading one column down the image takes
// a cache line per byte. Each band holds a block of its own.
class ColumnAlphas {
public:
    ColumnAlphas(const unsigned char* source, int width, int height)
        : m_source(source), m_width(width), m_height(height) {}

    // Field row v (image column v), field columns u0 .. u0 + count - 1 (image rows).
    void operator()(int v, int u0, int count, uint8_t* out) {
        const int block = v - v % kColumns;
        if (block != m_block || u0 < m_from || u0 + count > m_from + m_rows) {
            load(block, u0);
        }
        std::memcpy(out, m_bytes[v - block] + (u0 - m_from), static_cast<size_t>(count));
    }

private:
    static constexpr int kColumns = 16;
    // The builder asks for at most a segment and a column either side.
    static constexpr int kRows = flood_fill_runs::kSegment + 2;

    void load(int block, int u0) {
        m_block = block;
        m_from = u0;
        m_rows = std::min(kRows, m_height - u0);
        const int columns = std::min(kColumns, m_width - block);
        for (int i = 0; i < m_rows; ++i) {
            const unsigned char* pixels =
                m_source + (static_cast<size_t>(u0 + i) * static_cast<size_t>(m_width) +
                            static_cast<size_t>(block)) *
                               4;
            uint8_t alphas[kColumns];
            if (columns == kColumns) {
                const flood_fill_runs::Bytes16 row = flood_fill_runs::alphas16(pixels);
                std::memcpy(alphas, &row, sizeof alphas);
            } else {
                for (int j = 0; j < columns; ++j) {
                    alphas[j] = pixels[j * 4 + 3];
                }
            }
            for (int j = 0; j < columns; ++j) {
                m_bytes[j][i] = alphas[j];
            }
        }
    }

    const unsigned char* m_source;
    int m_width;
    int m_height;
    int m_block = -1;
    int m_from = 0;
    int m_rows = 0;
    uint8_t m_bytes[kColumns][kRows];
};

// The scan of bucketScan on planes laid out at `at`; bounds in image pixels.
flood_fill_runs::Planes bucketRuns(const BucketField& field, uint64_t* at, TZPoint seed,
                                   int threshold, TZStack<TZPoint>& stack, Bounds& bounds) {
    using namespace flood_fill_runs;
    const Planes planes = layPlanes(at, field.fieldWidth(), field.fieldHeight());
    auto rules = [threshold](Bytes16 a, Bytes16 left, Bytes16 right, Bytes16 above, Bytes16 below) {
        const Bytes16 limit = splat(static_cast<uint8_t>(threshold));
        const Bytes16 rising = mask(a != 0);
        const Bytes16 clear = mask(a == 0);
        const Bytes16 spreads = mask(a <= limit);
        return RuleMasks{mask(right == 255) | (rising & mask(right <= a)),
                         mask(left == 255) | (rising & mask(left <= a)),
                         spreads & mask(below <= limit) & (clear | mask(below > a)),
                         spreads & mask(above <= limit) & (clear | mask(above > a))};
    };
    auto notOpaque = [&field](int u, int v) { return field.alpha(u, v) != 255; };
    Bounds fieldBounds;
    const TZPoint start = field.vertical ? TZPoint{seed.y, seed.x} : seed;
    if (field.vertical) {
        buildAndScan<true>(planes, ColumnAlphas(field.source, field.width, field.height), rules,
                           start, stack, fieldBounds, notOpaque, notOpaque);
    } else {
        buildAndScan<true>(planes, alphaExtract(field.source, field.width), rules, start, stack,
                           fieldBounds, notOpaque, notOpaque);
    }
    bounds = fieldBounds;
    if (field.vertical && !fieldBounds.empty()) {
        bounds = {fieldBounds.minY, fieldBounds.minX, fieldBounds.maxY, fieldBounds.maxX};
    }
    return planes;
}

// Paints every pixel a pass marked and writes the visited map: the row pass's when there is
// one (rows may be null for a column pass alone, columns for a row pass alone).
void paintPasses(const flood_fill_runs::Planes* rows, const flood_fill_runs::Planes* columns,
                 const unsigned char* source, unsigned char* destination, int width, int height,
                 const BucketPaint& paint, unsigned char* visited) {
    auto paintPixel = [source, destination, paint](size_t index, int, int) {
        storeWord(destination, index, paint.pixel(source + index * 4));
    };
    if (!columns) {
        flood_fill_runs::finishFill(*rows, visited, paintPixel);
        return;
    }
    // The column plane is read 64 x 64 pixels at a time and transposed into image rows.
    TZRowBands::run(height, [&](int firstRow, int endRow) {
        const auto paintCopy = paintPixel;
        uint64_t across[flood_fill_runs::kWordBits];
        constexpr int kBits = flood_fill_runs::kWordBits;
        for (int y0 = firstRow - firstRow % kBits; y0 < endRow; y0 += kBits) {
            for (int x0 = 0; x0 < width; x0 += kBits) {
                const int inRow = std::min(kBits, width - x0);
                for (int i = 0; i < kBits; ++i) {
                    // A column plane's rows are the image columns.
                    across[i] = i < inRow ? columns->visitedRow(x0 + i)[y0 / kBits] : 0;
                }
                flood_fill_runs::transpose64(across);
                for (int y = std::max(y0, firstRow); y < std::min(y0 + kBits, endRow); ++y) {
                    const uint64_t acrossBits = across[y - y0];
                    const uint64_t along = rows ? rows->visitedRow(y)[x0 / kBits] : 0;
                    flood_fill_runs::finishWord(
                        visited, static_cast<size_t>(y) * static_cast<size_t>(width), x0, inRow, y,
                        rows ? along : acrossBits, along | acrossBits, paintCopy);
                }
            }
        }
    });
}

void fillOneWay(const char* name, bool vertical, const unsigned char* source,
                unsigned char* destination, int width, int height, const eng::Point& seed,
                const eng::Color4B& color, uint8_t threshold, TZStack<TZPoint>& stack,
                unsigned char* visited, eng::Rect& changed, bool behind) {
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers(name, source, destination, width, height, seed, visited, start)) {
        return;
    }
    const BucketPaint paint = makePaint(color, behind);
    Bounds bounds;
    if (source == destination) {
        bucketScan(source, destination, width, height, start, paint, threshold, stack, visited,
                   vertical, bounds);
    } else {
        const BucketField field{source, width, height, vertical};
        uint64_t* at = flood_fill_runs::scratch(
            stack, flood_fill_runs::planeWords(field.fieldWidth(), field.fieldHeight()));
        const flood_fill_runs::Planes planes =
            bucketRuns(field, at, start, threshold, stack, bounds);
        paintPasses(vertical ? nullptr : &planes, vertical ? &planes : nullptr, source, destination,
                    width, height, paint, visited);
    }
    changed = bounds.rect();
}

} // namespace

void TZGraphicsFloodFill::floodFillBorderColorLayerBucketHorizontal(
    const unsigned char* source, unsigned char* destination, int width, int height,
    const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
    TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind) {
    fillOneWay("floodFillBorderColorLayerBucketHorizontal", false, source, destination, width,
               height, seed, color, alphaThreshold, stack, visited, changed, behind);
}

void TZGraphicsFloodFill::floodFillBorderColorLayerBucketVertical(
    const unsigned char* source, unsigned char* destination, int width, int height,
    const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
    TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind) {
    fillOneWay("floodFillBorderColorLayerBucketVertical", true, source, destination, width, height,
               seed, color, alphaThreshold, stack, visited, changed, behind);
}

void TZGraphicsFloodFill::floodFillBorderColorLayerBucketHV(
    const unsigned char* source, unsigned char* destination, int width, int height,
    const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
    TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind) {
    static const char* const kName = "floodFillBorderColorLayerBucketHV";
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers(kName, source, destination, width, height, seed, visited, start)) {
        return;
    }
    // Both passes scan before anything is painted, and a pixel's paint reads only its own
    // source pixel: a source that is the destination needs no copy.
    const BucketField rowField{source, width, height, false};
    const BucketField columnField{source, width, height, true};
    const size_t rowWords = flood_fill_runs::planeWords(width, height);
    uint64_t* at =
        flood_fill_runs::scratch(stack, rowWords + flood_fill_runs::planeWords(height, width));
    Bounds horizontal;
    Bounds vertical;
    const flood_fill_runs::Planes rows =
        bucketRuns(rowField, at, start, alphaThreshold, stack, horizontal);
    const flood_fill_runs::Planes columns =
        bucketRuns(columnField, at + rowWords, start, alphaThreshold, stack, vertical);
    paintPasses(&rows, &columns, source, destination, width, height, makePaint(color, behind),
                visited);

    // Growing an empty rectangle by a corner would pull in the origin: an empty side gives way.
    if (horizontal.empty()) {
        changed = vertical.rect();
        return;
    }
    changed = horizontal.rect();
    if (!vertical.empty()) {
        changed = changed.unionWithRect(vertical.rect());
    }
}
