#pragma once
// How a fast fill shares the worker pool: the builders take chunks of rule rows nearest the
// seed first while the scan runs on the calling thread, which builds a chunk it is about to
// visit itself when no builder has taken it yet; the builders clear the caller's visited map
// meanwhile, and once the scan has ended they and the calling thread finish the rows chunk
// by chunk. The border fill of the run-record scan is built on it.

#include "paint/pool/tz_multi_task_pool.h"
#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_flood_fill_runs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace flood_fill_runs {

// Builds the rule planes (each builder with a copy of extract of its own) on the worker pool
// while scanRuns runs over them on the calling thread; returns when both are done. Given a
// finisher (a RowFinisher), the builders clear the visited map while the scan runs, and they
// and the calling thread then finish every row, in chunks, once the scan has ended.
struct NoFinish {};
template <bool FreshOnly, typename Extract, typename Rules, typename StartsRight,
          typename StartsLeft, typename Finish = NoFinish>
void buildAndScan(const Planes& planes, const Extract& extract, const Rules& rules, TZPoint seed,
                  TZStack<TZPoint>& stack, flood_fill_internal::Bounds& bounds,
                  const StartsRight& startsRight, const StartsLeft& startsLeft,
                  const Finish& finish = {});

// The border scan of flood_fill_internal::borderScan, with the same visited map, bounds and
// painted pixels. With inPlace (the painting changes what the scan reads: the border image is
// the output or the canvas) it is that per-pixel scan, painting as it goes; otherwise paint
// runs in chunks of rows after the scan, on several threads, and must depend only on the pixel
// and the inputs.
template <typename Paint>
void borderFill(const unsigned char* border, int width, int height, TZPoint seed,
                TZStack<TZPoint>& stack, unsigned char* visited,
                flood_fill_internal::Bounds& bounds, bool inPlace, const Paint& paint);

// Template bodies.

// The i-th chunk of `chunks` the build hands out: the seed's, then alternately the one above
// and the one below, nearest first, then the rest of the longer side.
inline int chunkInOrder(int i, int seedChunk, int chunks) {
    const int both = std::min(seedChunk, chunks - 1 - seedChunk);
    if (i <= 2 * both) {
        const int distance = (i + 1) / 2;
        return i % 2 ? seedChunk - distance : seedChunk + distance;
    }
    const int distance = i - both;
    return seedChunk > chunks - 1 - seedChunk ? seedChunk - distance : seedChunk + distance;
}

template <bool FreshOnly, typename Extract, typename Rules, typename StartsRight,
          typename StartsLeft, typename Finish>
void buildAndScan(const Planes& planes, const Extract& extract, const Rules& rules, TZPoint seed,
                  TZStack<TZPoint>& stack, flood_fill_internal::Bounds& bounds,
                  const StartsRight& startsRight, const StartsLeft& startsLeft,
                  const Finish& finish) {
    constexpr bool kFinishing = !std::is_same<Finish, NoFinish>::value;
    const int chunks = (planes.height + kChunkRows - 1) / kChunkRows;
    const int seedChunk = seed.y / kChunkRows;
    auto rowsOf = [&planes](int chunk) {
        return std::make_pair(chunk * kChunkRows,
                              std::min((chunk + 1) * kChunkRows, planes.height));
    };
    // Builds the chunk unless someone has taken it; answers whether it did.
    auto buildIfFree = [&planes, &rules, &rowsOf](int chunk, Extract& chunkExtract) {
        uint64_t expected = 0;
        if (!__atomic_compare_exchange_n(&planes.built[chunk], &expected, kChunkTaken, false,
                                         __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
            return false;
        }
        const auto rows = rowsOf(chunk);
        buildRows(planes, chunkExtract, rules, rows.first, rows.second);
        __atomic_store_n(&planes.built[chunk], kChunkDone, __ATOMIC_RELEASE);
        return true;
    };
    // Clearing the visited map and finishing take the chunks one at a time too. A chunk whose
    // map no builder has taken to clear is finished whole.
    std::atomic<int> nextCleared{0};
    std::atomic<int> nextFinished{0};
    auto clearChunks = [&] {
        if constexpr (kFinishing) {
            for (int chunk = nextCleared.fetch_add(1, std::memory_order_relaxed); chunk < chunks;
                 chunk = nextCleared.fetch_add(1, std::memory_order_relaxed)) {
                uint64_t expected = 0;
                if (__atomic_compare_exchange_n(&planes.cleared[chunk], &expected, kChunkTaken,
                                                false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
                    const auto rows = rowsOf(chunk);
                    finish.clear(rows.first, rows.second);
                    __atomic_store_n(&planes.cleared[chunk], kChunkDone, __ATOMIC_RELEASE);
                }
            }
        }
    };
    auto finishChunks = [&] {
        if constexpr (kFinishing) {
            for (int chunk = nextFinished.fetch_add(1, std::memory_order_relaxed); chunk < chunks;
                 chunk = nextFinished.fetch_add(1, std::memory_order_relaxed)) {
                uint64_t* cleared = &planes.cleared[chunk];
                uint64_t expected = 0;
                const bool whole = __atomic_compare_exchange_n(
                    cleared, &expected, kChunkTaken, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
                while (!whole && __atomic_load_n(cleared, __ATOMIC_ACQUIRE) != kChunkDone) {
                    std::this_thread::yield();
                }
                const auto rows = rowsOf(chunk);
                finish(rows.first, rows.second, !whole);
            }
        }
    };
    // Set under the mutex once the scan has ended: the visited plane is final.
    std::mutex scannedMutex;
    std::condition_variable scannedCondition;
    bool scanned = false;
    std::atomic<int> next{0};
    std::function<void()> build = [&] {
        Extract builderExtract = extract;
        for (int i = next.fetch_add(1, std::memory_order_relaxed); i < chunks;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            buildIfFree(chunkInOrder(i, seedChunk, chunks), builderExtract);
        }
        clearChunks();
        if constexpr (kFinishing) {
            {
                std::unique_lock<std::mutex> lock(scannedMutex);
                scannedCondition.wait(lock, [&scanned] { return scanned; });
            }
            finishChunks();
        }
    };
    std::function<void()> scan = [&] {
        Extract scanExtract = extract;
        auto ready = [&](int y) {
            const int chunk = y / kChunkRows;
            uint64_t* built = &planes.built[chunk];
            const uint64_t state = __atomic_load_n(built, __ATOMIC_ACQUIRE);
            if (state == kChunkSeen) {
                return;
            }
            if (state != kChunkDone && !buildIfFree(chunk, scanExtract)) {
                while (__atomic_load_n(built, __ATOMIC_ACQUIRE) != kChunkDone) {
                    std::this_thread::yield();
                }
            }
            // The words were written on other cores: ask for the whole chunk at once rather
            // than wait on each line the runs reach.
            __atomic_store_n(built, kChunkSeen, __ATOMIC_RELAXED);
            const auto rows = rowsOf(chunk);
            for (uint64_t* plane : {planes.stopRight, planes.stopLeft, planes.up, planes.down}) {
                const uint64_t* from = planes.row(plane, rows.first);
                const uint64_t* to = planes.row(plane, rows.second);
                for (const uint64_t* at = from; at < to; at += 8) {
                    __builtin_prefetch(at);
                }
            }
        };
        scanRuns<FreshOnly>(planes, seed, stack, bounds, startsRight, startsLeft, ready);
        if constexpr (kFinishing) {
            {
                std::lock_guard<std::mutex> lock(scannedMutex);
                scanned = true;
            }
            scannedCondition.notify_all();
            finishChunks();
        }
    };
    // The scan takes one core of the bands' count; the builders the rest.
    const int builders = TZRowBands::bandCount(planes.height) - 1;
    TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
    for (int i = 0; i < builders; ++i) {
        pool->addTask(build);
    }
    pool->runAndWait(scan);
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
    auto always = [](int, int) { return true; };
    buildAndScan<false>(
        planes, alphaExtract(border, width),
        [](Bytes16 a, Bytes16 left, Bytes16 right, Bytes16 above, Bytes16 below) {
            const Bytes16 limit = splat(kOpenAlpha);
            const Bytes16 solid = mask(a == 255);
            const Bytes16 open = mask(a <= limit);
            return RuleMasks{solid | mask(right < a), solid | mask(left < a),
                             open & mask(below <= limit), open & mask(above <= limit)};
        },
        seed, stack, bounds, always, always, finishRows(planes, visited, paint));
}

} // namespace flood_fill_runs
