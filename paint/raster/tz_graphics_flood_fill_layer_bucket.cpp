// The layer-bucket fills: along rows, along columns, and both at once on two pool workers.

#include "engine/core/log.h"
#include "paint/pool/tz_multi_task_pool.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

#include <cstdint>
#include <memory>
#include <new>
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
                    storeWord<Atomic>(destination, index, paint.pixel(source + index * 4));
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

void fillOneWay(const char* name, bool vertical, const unsigned char* source,
                unsigned char* destination, int width, int height, const eng::Point& seed,
                const eng::Color4B& color, uint8_t threshold, TZStack<TZPoint>& stack,
                unsigned char* visited, eng::Rect& changed, bool behind) {
    changed = eng::Rect();
    TZPoint start;
    if (!checkBuffers(name, source, destination, width, height, seed, visited, start)) {
        return;
    }
    Bounds bounds;
    bucketScan<false>(source, destination, width, height, start, makePaint(color, behind),
                      threshold, stack, visited, vertical, bounds);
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
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The passes write the destination while they read the source: read a copy when they are
    // one buffer.
    std::vector<unsigned char> sourceCopy;
    const unsigned char* reading = source;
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
        bucketScan<false>(reading, destination, width, height, start, paint, alphaThreshold, stack,
                          visited, false, horizontal);
        TZStack<TZPoint> ownStack;
        std::vector<unsigned char> ownVisited(pixels);
        bucketScan<false>(reading, destination, width, height, start, paint, alphaThreshold,
                          ownStack, ownVisited.data(), true, vertical);
    } else {
        TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
        // A task must not throw: running out of memory ends that pass with a log line.
        pool->addTask([&] {
            try {
                bucketScan<true>(reading, destination, width, height, start, paint, alphaThreshold,
                                 stack, visited, false, horizontal);
            } catch (const std::bad_alloc&) {
                eng::log("%s: out of memory in the horizontal pass", kName);
            }
        });
        pool->addTask([&] {
            try {
                TZStack<TZPoint> ownStack;
                std::vector<unsigned char> ownVisited(pixels);
                bucketScan<true>(reading, destination, width, height, start, paint, alphaThreshold,
                                 ownStack, ownVisited.data(), true, vertical);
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
    if (!vertical.empty()) {
        changed = changed.unionWithRect(vertical.rect());
    }
}
