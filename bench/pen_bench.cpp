// The stamp path and the start-up fill speed test.
//
// BM_FillSpeedTest runs TZGraphics::testPerformanceFillColorGradientByMask as start-up does (a
// 1536 x 2048 white image as region map, canvas and output) beside BM_MemcpyImage, a memcpy of
// that image (the peer); "budget_share" is the fill's time over the 200 ms start-up allows, so
// a fill slow enough to deny the HD canvas shows as a share above 1. BM_StampLine stamps a
// 2000-pixel line every 2 pixels with a 16 x 16 tip into a render texture, batched (one draw
// a pass) and one draw per stamp. Nothing here gates anything.

#include "paint/pen/tz_pen.h"
#include "paint/tz_graphics.h"

#include "engine/core/autorelease_pool.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_renderer.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "host/egl_pbuffer_context.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;
constexpr double kBudgetMs = 200;

void BM_FillSpeedTest(benchmark::State& state) {
    const std::vector<unsigned char> white(kBytes, 255);
    auto* image = new eng::Image();
    image->initWithRawData(white.data(), kWidth, kHeight, 8, true);
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->getData(), white.data(), kBytes);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool inTime = TZGraphics::testPerformanceFillColorGradientByMask(
            image, {255, 255, 255, 255}, image, image, {20, 100, 200, 255}, {200, 20, 100, 255},
            eng::Point(768, 1024), 1024, 1000000);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        benchmark::DoNotOptimize(inTime);
    }
    state.counters["budget_share"] = totalMs / static_cast<double>(state.iterations()) / kBudgetMs;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    image->release();
}
BENCHMARK(BM_FillSpeedTest)->Unit(benchmark::kMillisecond);

void BM_MemcpyImage(benchmark::State& state) {
    const std::vector<unsigned char> source(kBytes, 255);
    std::vector<unsigned char> copy(kBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMillisecond);

// The context, a target and a pen on a 16 x 16 tip, made once for the run.
struct StampScene {
    eng::RenderTexture* target = nullptr;
    TZPen* pen = nullptr;
};

StampScene* stampScene() {
    static StampScene* made = [] {
        eng::setMainThread();
        auto* context = new host::EGLPbufferContext();
        if (!context->create(16, 16) || !eng::GLRenderer::getInstance()->start()) {
            return static_cast<StampScene*>(nullptr);
        }
        const std::string tip = "/tmp/hueline_pen_bench_tip.png";
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        auto* image = new eng::Image();
        image->initWithRawData(pixels.data(), 16, 16, 8, false);
        image->saveToFile(tip);
        image->release();
        auto* scene = new StampScene();
        scene->target = eng::RenderTexture::create(2048, 64);
        scene->pen = TZPen::create(tip);
        if (!scene->target || !scene->pen) {
            return static_cast<StampScene*>(nullptr);
        }
        scene->target->retain();
        scene->pen->retain();
        scene->pen->setPenRender(scene->target);
        scene->pen->setDrawStep(2);
        return scene;
    }();
    return made;
}

void BM_StampLine(benchmark::State& state) {
    StampScene* scene = stampScene();
    if (!scene) {
        state.SkipWithError("no headless GL context, target or pen");
        return;
    }
    scene->pen->setSupportBatchDraw(state.range(0) != 0);
    for (auto _ : state) {
        scene->pen->drawLine(eng::Point(10, 32), eng::Point(2010, 32));
        glFinish();
        eng::PoolManager::getInstance()->drainCurrent();
    }
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_StampLine)->Arg(1)->Arg(0)->ArgName("batched")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
