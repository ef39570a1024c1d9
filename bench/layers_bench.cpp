// The layer compositor and the stroke canvas's grid on a 1536 x 2048 canvas.
//
// BM_CompositorVisit visits the compositor of an eight-layer stack (seven Normal layers below
// the current one) into a render texture: with its caches kept, the seven layers are one
// quad; with the caches made dirty every frame (the peer) they are drawn into the cache again
// first. BM_StrokeGrid composites a 200 x 200 dirty rectangle through the grid beside
// visitToRender of the whole stroke canvas (the peer). Every iteration ends with glFinish, so
// llvmpipe's work is counted. Nothing here gates anything.

#include "bench/layer_stack.h"

#include "engine/core/autorelease_pool.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_renderer.h"
#include "engine/render/render_texture.h"
#include "host/egl_pbuffer_context.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kLayers = 8;

struct LayersScene {
    eng::RenderTexture* target = nullptr;
    benchlayers::LayerStack stack;
};

// The context, the layers, the compositor and the stroke canvas, made once for the run.
LayersScene* layersScene() {
    static LayersScene* made = [] {
        eng::setMainThread();
        auto* context = new host::EGLPbufferContext();
        if (!context->create(16, 16) || !eng::GLRenderer::getInstance()->start()) {
            return static_cast<LayersScene*>(nullptr);
        }
        auto* scene = new LayersScene();
        scene->target = eng::RenderTexture::create(kWidth, kHeight);
        if (!scene->target ||
            !benchlayers::makeLayerStack(scene->stack, kLayers, kWidth, kHeight)) {
            return static_cast<LayersScene*>(nullptr);
        }
        scene->target->retain();
        return scene;
    }();
    return made;
}

void BM_CompositorVisit(benchmark::State& state) {
    LayersScene* scene = layersScene();
    if (!scene) {
        state.SkipWithError("no headless GL context or canvases");
        return;
    }
    const bool dirtyEveryFrame = state.range(0) != 0;
    for (auto _ : state) {
        if (dirtyEveryFrame) {
            scene->stack.compositor->setCanvasLayersCacheIsDirty(true);
        }
        scene->target->begin();
        scene->stack.compositor->visit();
        scene->target->end();
        glFinish();
        eng::PoolManager::getInstance()->drainCurrent();
    }
    state.SetItemsProcessed(state.iterations() * kLayers);
}
BENCHMARK(BM_CompositorVisit)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("dirty_caches")
    ->Unit(benchmark::kMillisecond);

void BM_StrokeGrid(benchmark::State& state) {
    LayersScene* scene = layersScene();
    if (!scene) {
        state.SkipWithError("no headless GL context or canvases");
        return;
    }
    const bool whole = state.range(0) != 0;
    const eng::Rect dirty(700, 900, 200, 200);
    for (auto _ : state) {
        scene->target->begin();
        if (whole) {
            scene->stack.strokeCanvas->visitToRender();
        } else {
            scene->stack.strokeCanvas->visitRectGridToRender(dirty);
        }
        scene->target->end();
        glFinish();
        eng::PoolManager::getInstance()->drainCurrent();
    }
}
BENCHMARK(BM_StrokeGrid)->Arg(0)->Arg(1)->ArgName("whole_canvas")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
