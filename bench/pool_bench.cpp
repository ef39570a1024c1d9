// The worker pool's hand-out and wait against starting and joining one thread per task, and a
// banded clear of a 2048 x 2048 RGBA image against one memset on the calling thread.

#include "app/utils/tz_utils_system.h"
#include "paint/pool/tz_multi_task_pool.h"
#include "paint/pool/tz_row_bands.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 2048;

void BM_PoolEmptyTasks(benchmark::State& state) {
    const int tasks = static_cast<int>(state.range(0));
    TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
    // Asked for before the loop, so that getting the workers ready is not part of the timed
    // hand-out.
    pool->ensureWorkers(tasks);
    for (auto _ : state) {
        // The tasks are empty, so an iteration measures only the queueing of the tasks and the
        // wait in runAndWait() for them.
        for (int j = 0; j < tasks; ++j) {
            pool->addTask([] {});
        }
        pool->runAndWait();
    }
}
BENCHMARK(BM_PoolEmptyTasks)->Arg(1)->Arg(4)->Arg(8);

void BM_ThreadPerTask(benchmark::State& state) {
    const int tasks = static_cast<int>(state.range(0));
    std::vector<std::thread> threads;
    for (auto _ : state) {
        for (int j = 0; j < tasks; ++j) {
            threads.emplace_back([] {});
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // The joined std::thread objects are still in the vector; left there, the next iteration
        // would join them a second time, which throws. clear() keeps the capacity, so only the
        // first iteration pays for growing the vector.
        threads.clear();
    }
}
BENCHMARK(BM_ThreadPerTask)->Arg(1)->Arg(4)->Arg(8);

void BM_BandedClear(benchmark::State& state) {
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    const size_t stride = static_cast<size_t>(kSide) * 4;
    TZMultiTaskPool::sharedInstance()->ensureWorkers(TZUtilsSystem::getDeviceCpuCoreCount());
    int fill = 0;
    for (auto _ : state) {
        ++fill;
        // A band is the rows from first up to but not including end. With a stride of 8192 bytes,
        // rows 512 to 1024 would start at byte 4194304 and cover 4194304 bytes.
        TZRowBands::run(kSide, [&](int first, int end) {
            std::memset(pixels.data() + first * stride, fill & 0xFF, (end - first) * stride);
        });
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_BandedClear);

void BM_SingleThreadClear(benchmark::State& state) {
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    int fill = 0;
    for (auto _ : state) {
        // The fill value changes with each pass and wraps to 0 after 255, as in the banded clear.
        std::memset(pixels.data(), ++fill & 0xFF, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_SingleThreadClear);

} // namespace

BENCHMARK_MAIN();
