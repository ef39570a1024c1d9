// The full-screen capture of the last screenshot at 1080 x 2160 (a tall phone) against a bare
// glReadPixels of the same frame into a buffer made once (the peer). The capture adds its own
// frame buffer and render buffers, the scene's draw, the image allocation and the bindings
// kept for the caller. Runs on its own headless ES context.

#include "app/utils/tz_utils.h"
#include "engine/core/autorelease_pool.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_renderer.h"
#include "engine/render/layer_color.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "host/egl_pbuffer_context.h"
#include "host/headless_gl_view.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 2160;
constexpr int64_t kBytes = int64_t(kWidth) * kHeight * 4;

// The context, the view and a scene of two colour layers live for the whole run.
eng::Scene* scene() {
    static eng::Scene* made = [] {
        eng::setMainThread();
        auto* context = new host::EGLPbufferContext();
        if (!context->create(kWidth, kHeight) || !eng::GLRenderer::getInstance()->start()) {
            return static_cast<eng::Scene*>(nullptr);
        }
        host::HeadlessGLView* view = host::HeadlessGLView::create(context);
        if (!view) {
            return static_cast<eng::Scene*>(nullptr);
        }
        view->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
        eng::Director::getInstance()->setOpenGLView(view);
        eng::Scene* s = eng::Scene::create();
        s->retain();
        s->addChild(eng::LayerColor::create(eng::Color4B{30, 90, 200, 255}));
        eng::LayerColor* half = eng::LayerColor::create(eng::Color4B{240, 40, 40, 255}, 768, 512);
        half->setPosition(0, 512);
        s->addChild(half);
        return s;
    }();
    return made;
}

void BM_CaptureScreenFull(benchmark::State& state) {
    eng::Scene* s = scene();
    if (!s) {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state) {
        TZUtils::captureScreenFull(s, false, false);
        benchmark::DoNotOptimize(TZUtils::getLastScreenShotImage());
        eng::PoolManager::getInstance()->drainCurrent();
    }
    TZUtils::releaseLastScreenShot();
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_CaptureScreenFull)->Unit(benchmark::kMillisecond);

void BM_BareReadPixels(benchmark::State& state) {
    eng::Scene* s = scene();
    if (!s) {
        state.SkipWithError("no headless GL context");
        return;
    }
    eng::Director::getInstance()->setupFrame();
    s->visit();
    std::vector<unsigned char> pixels(static_cast<size_t>(kBytes));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (auto _ : state) {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
