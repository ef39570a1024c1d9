// Reading back a 1536 x 2048 render texture (the size the start-up GPU probe reads) with
// newImage() against a bare glReadPixels of the same framebuffer into a buffer made once (the
// peer). The engine adds the image allocation, the binding kept for the caller and the flip of
// the rows to top-first. Runs on its own headless ES context.

#include "engine/core/autorelease_pool.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_renderer.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "host/egl_pbuffer_context.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int64_t kBytes = int64_t(kWidth) * kHeight * 4;

// The context and the target live for the whole run, cleared to opaque white once.
eng::RenderTexture* target() {
    static eng::RenderTexture* made = [] {
        eng::setMainThread();
        auto* context = new host::EGLPbufferContext();
        if (!context->create(16, 16) || !eng::GLRenderer::getInstance()->start()) {
            return static_cast<eng::RenderTexture*>(nullptr);
        }
        eng::RenderTexture* rt = eng::RenderTexture::createWithoutSprite(kWidth, kHeight);
        if (rt) {
            rt->retain();
            rt->clear(1, 1, 1, 1);
        }
        return rt;
    }();
    return made;
}

void BM_NewImage(benchmark::State& state) {
    eng::RenderTexture* rt = target();
    if (!rt) {
        state.SkipWithError("no headless GL context or render texture");
        return;
    }
    for (auto _ : state) {
        eng::Image* image = rt->newImage();
        benchmark::DoNotOptimize(image->getData());
        eng::PoolManager::getInstance()->drainCurrent();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_NewImage)->Unit(benchmark::kMillisecond);

void BM_BareReadPixels(benchmark::State& state) {
    eng::RenderTexture* rt = target();
    if (!rt) {
        state.SkipWithError("no headless GL context or render texture");
        return;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(kBytes));
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFBO());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (auto _ : state) {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
