// The layer compositor and the stroke canvas's grid on a 1536 x 2048 canvas.
//
// BM_CompositorVisit visits the compositor of an eight-layer stack (seven Normal layers below
// the current one) into a render texture: with its caches kept, the seven layers are one
// quad; with the caches made dirty every frame (the peer) they are drawn into the cache again
// first. BM_StrokeGrid composites a 200 x 200 dirty rectangle through the grid beside
// visitToRender of the whole stroke canvas (the peer). Every iteration ends with glFinish, so
// llvmpipe's work is counted. Nothing here gates anything.

#include "layers/canvas_layer_info.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"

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
    std::vector<CanvasLayerInfo> layers;
    int32_t currentLayer = kLayers - 1;
    int32_t magFilter = GL_LINEAR;
    bool clipAreaEnabled = false;
    ColoringCanvasLayersRenderSprite* compositor = nullptr;
    ColoringCanvasDrawing* strokeCanvas = nullptr;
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
        if (!scene->target) {
            return static_cast<LayersScene*>(nullptr);
        }
        scene->target->retain();
        for (int i = 0; i < kLayers; ++i) {
            TZCanvas* canvas = TZCanvas::create();
            canvas->retain();
            canvas->setCanvasSize(kWidth, kHeight);
            const float alpha = 0.5f;
            canvas->clear(0.05f * static_cast<float>(i) * alpha, 0.3f * alpha, 0.2f * alpha, alpha);
            canvas->getCanvasSprite()->setOpacityModifyRGB(true);
            CanvasLayerInfo layer;
            layer.type = i == 0 ? CanvasLayerTypeDefault : CanvasLayerTypeCustom;
            layer.canvas = canvas;
            scene->layers.push_back(layer);
        }
        auto* first = static_cast<TZCanvas*>(scene->layers.front().canvas);
        scene->compositor = ColoringCanvasLayersRenderSprite::create(
            first->getRender()->getTexture(), &scene->layers, &scene->currentLayer, false, nullptr,
            &scene->magFilter, &scene->clipAreaEnabled);
        scene->strokeCanvas = ColoringCanvasDrawing::create();
        if (!scene->compositor || !scene->strokeCanvas) {
            return static_cast<LayersScene*>(nullptr);
        }
        scene->compositor->retain();
        scene->compositor->setFlipY(true);
        scene->compositor->setBlendFunc(eng::kBlendAlphaPremultiplied);
        scene->compositor->setPosition(eng::Point(kWidth / 2.0f, kHeight / 2.0f));
        scene->compositor->setCanvasLayersIsDirty();
        scene->strokeCanvas->retain();
        scene->strokeCanvas->setCanvasSize(kWidth, kHeight);
        scene->strokeCanvas->clear(0, 0, 0.4f, 0.4f);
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
            scene->compositor->setCanvasLayersCacheIsDirty(true);
        }
        scene->target->begin();
        scene->compositor->visit();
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
            scene->strokeCanvas->visitToRender();
        } else {
            scene->strokeCanvas->visitRectGridToRender(dirty);
        }
        scene->target->end();
        glFinish();
        eng::PoolManager::getInstance()->drainCurrent();
    }
}
BENCHMARK(BM_StrokeGrid)->Arg(0)->Arg(1)->ArgName("whole_canvas")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
