// The radial gradient mask fill on a 2048 x 2048 picture whose whole area is the region: banded on
// the worker pool, the same rows on one thread (as the start-up speed test runs them), and a plain
// copy of the 16 MiB image as the floor any per-pixel pass is measured against.

#include "engine/image/image.h"
#include "paint/pool/tz_multi_task_pool.h"
#include "paint/tz_graphics.h"

#include "app/utils/tz_utils.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 2048;

struct Images {
    eng::Image* map = nullptr;
    eng::Image* canvas = nullptr;
    eng::Image* output = nullptr;
};

eng::Image* filledImage(unsigned char value) {
    auto* image = new eng::Image();
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 4, value);
    image->initWithRawData(pixels.data(), kSide, kSide, 8, true);
    return image;
}

// Made once and kept for the whole run.
const Images& images() {
    static const Images made = [] {
        TZMultiTaskPool::sharedInstance()->ensureWorkers(TZUtils::getDeviceCpuCoreCount());
        return Images{filledImage(255), filledImage(128), filledImage(0)};
    }();
    return made;
}

const eng::Color4B kKey{255, 255, 255, 255};
const eng::Color4B kStart{255, 200, 0, 160};
const eng::Color4B kEnd{0, 60, 255, 255};
const eng::Point kCentre{1024, 1024};
constexpr int kRadius = 1448;

void setPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}

void BM_FillColorGradientByMask(benchmark::State& state) {
    const Images& i = images();
    for (auto _ : state) {
        TZGraphics::fillColorGradientByMask(i.map, kKey, i.canvas, i.output, kStart, kEnd, kCentre,
                                            kRadius);
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_FillColorGradientByMask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillColorGradientByMaskOneThread(benchmark::State& state) {
    const Images& i = images();
    const TZGradientMaskFill fill(kKey, kStart, kEnd, kCentre, kRadius);
    for (auto _ : state) {
        fill.fillRows(i.map->getData(), i.canvas->getData(), i.output->getData(), kSide, 0, kSide);
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_FillColorGradientByMaskOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyImage(benchmark::State& state) {
    const Images& i = images();
    for (auto _ : state) {
        std::memcpy(i.output->getData(), i.canvas->getData(), i.canvas->getDataLen());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
