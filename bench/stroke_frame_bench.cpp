// One frame of a stroke on a 1536 x 2048 HD canvas of five layers, on the headless context:
// the dirty rectangle of the current (top) layer restored from the snapshot frame buffer
// (ColoringScene::restoreCanvasToBeforeFromFbo), the stroke canvas's grid cells over that
// rectangle drawn into the layer, the compositor's draw of the five layers into a
// 1080 x 1920 screen target (the four below the current one cached, as the compositor keeps
// them while a stroke is drawn) and the interface drawn from its cache as one quad.
//
// Cases: dirty rectangles of 64 x 64, 512 x 512 and the whole canvas, each with the
// rectangle restored alone ("fboRect" on), the whole layer restored ("fboRect" off) and no
// frame buffers (the rectangle written back from the whole-canvas undo entry through the
// history's partial undo). The peer, BM_BareFrame: the same rectangle blitted between two
// frame buffers and five full-canvas textured quads drawn with (ONE, ONE_MINUS_SRC_ALPHA).
// Every frame ends with glFinish, so llvmpipe's work counts. Each case reports its median
// frame and that median's share of the 16.7 ms frame budget. Nothing here gates anything.

#include "bench/layer_stack.h"
#include "coloring/coloring_scene.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_visit_texture.h"

#include "app/base/app_globals.h"
#include "engine/core/autorelease_pool.h"
#include "engine/core/clock.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_renderer.h"
#include "engine/render/render_texture.h"
#include "host/egl_pbuffer_context.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kScreenWidth = 1080;
constexpr int kScreenHeight = 1920;
constexpr int kLayers = 5;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

enum RestoreMode { kRectangle = 0, kWholeLayer = 1, kNoFrameBuffers = 2 };

struct StrokeFrame {
    ColoringScene* scene = nullptr;
    benchlayers::LayerStack stack;
    eng::RenderTexture* screen = nullptr;
    eng::RenderTexture* uiCache = nullptr;
    TZVisitTexture* uiDrawer = nullptr;
    std::vector<unsigned char> scratch;
};

// The context, the scene's snapshot buffers, the layers, the compositor, the stroke canvas,
// the screen and the interface cache, made once for the run.
StrokeFrame* strokeFrame() {
    static StrokeFrame* made = [] {
        eng::setMainThread();
        auto* context = new host::EGLPbufferContext();
        if (!context->create(16, 16) || !eng::GLRenderer::getInstance()->start()) {
            return static_cast<StrokeFrame*>(nullptr);
        }
        const eng::GLCaps& caps = eng::GLCaps::get();
        OPENGL_VER =
            static_cast<float>(caps.majorVersion) + static_cast<float>(caps.minorVersion) / 10;
        auto* frame = new StrokeFrame();
        frame->scene = new ColoringScene();
        frame->scene->canvasSize = eng::Size(kWidth, kHeight);
        frame->scene->useFBO = true;
        frame->scene->initFBO();
        if (!benchlayers::makeLayerStack(frame->stack, kLayers, kWidth, kHeight)) {
            return static_cast<StrokeFrame*>(nullptr);
        }
        TZCanvas* target = frame->stack.canvas(frame->stack.currentLayer);
        frame->scene->targetCanvas = target;
        frame->scene->defaultCanvas = frame->stack.canvas(0);
        target->enableUndo(true, 3, nullptr, nullptr, nullptr);
        frame->screen = eng::RenderTexture::createWithoutSprite(kScreenWidth, kScreenHeight);
        frame->uiCache = eng::RenderTexture::createWithoutSprite(kScreenWidth, kScreenHeight);
        if (frame->scene->undoFbo == 0 || !target->pushUndo(nullptr, true) || !frame->screen ||
            !frame->uiCache) {
            return static_cast<StrokeFrame*>(nullptr);
        }
        frame->screen->retain();
        frame->uiCache->retain();
        frame->uiCache->clear(0, 0, 0, 0);
        frame->uiDrawer = TZVisitTexture::create(frame->uiCache->getTexture());
        frame->uiDrawer->retain();
        frame->uiDrawer->setBlendFunc(eng::kBlendAlphaPremultiplied);
        frame->scene->takeUndoSnapshot();
        frame->scratch.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        return frame;
    }();
    return made;
}

// A side of 0 is the whole canvas; other rectangles sit in the middle of it.
eng::Rect dirtyRectangle(int side) {
    if (side == 0) {
        return eng::Rect(0, 0, kWidth, kHeight);
    }
    return eng::Rect(static_cast<float>((kWidth - side) / 2),
                     static_cast<float>((kHeight - side) / 2), static_cast<float>(side),
                     static_cast<float>(side));
}

// Times every iteration with the engine's clock and reports the median and its budget share.
template <class Frame> void timeFrames(benchmark::State& state, Frame&& drawFrame) {
    std::vector<double> frames;
    for (auto _ : state) {
        const double start = eng::Clock::monoSeconds();
        drawFrame();
        glFinish();
        frames.push_back((eng::Clock::monoSeconds() - start) * 1000.0);
        eng::PoolManager::getInstance()->drainCurrent();
    }
    if (frames.empty()) {
        return;
    }
    std::nth_element(frames.begin(), frames.begin() + static_cast<long>(frames.size() / 2),
                     frames.end());
    const double median = frames[frames.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["budget_share"] = median / kFrameBudgetMs;
}

void BM_StrokeFrame(benchmark::State& state) {
    StrokeFrame* frame = strokeFrame();
    if (!frame) {
        state.SkipWithError("no headless GL context, canvases or snapshot frame buffer");
        return;
    }
    const eng::Rect dirty = dirtyRectangle(static_cast<int>(state.range(0)));
    const auto mode = static_cast<RestoreMode>(state.range(1));
    ColoringScene* scene = frame->scene;
    TZCanvas* target = scene->targetCanvas;
    scene->partialFboRestore = mode == kRectangle;
    const eng::Rect history = scene->historyRectOfCanvasRect(dirty);
    frame->stack.compositor->setCanvasLayersCacheIsDirty(true);
    timeFrames(state, [&] {
        if (mode == kNoFrameBuffers) {
            target->undo(false, false, &history, frame->scratch.data(), true, false);
        } else {
            scene->restoreCanvasToBeforeFromFbo(false, dirty);
        }
        target->beginRenderVisit();
        frame->stack.strokeCanvas->visitRectGridToRender(dirty);
        target->endRenderVisit(false);
        frame->screen->begin();
        frame->stack.compositor->visit();
        frame->uiDrawer->visit();
        frame->screen->end();
    });
}
BENCHMARK(BM_StrokeFrame)
    ->ArgsProduct({{64, 512, 0}, {kRectangle, kWholeLayer, kNoFrameBuffers}})
    ->ArgNames({"side", "restore"})
    ->Unit(benchmark::kMillisecond);

// The peer's own GL objects: two frame buffers for the blit and a textured-quad program.
struct BareFrame {
    GLuint source = 0;
    GLuint destination = 0;
    GLuint program = 0;
    std::vector<GLuint> textures;
};

GLuint compile(GLenum kind, const char* text) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

BareFrame* bareFrame() {
    static BareFrame* made = [] {
        StrokeFrame* frame = strokeFrame();
        if (!frame) {
            return static_cast<BareFrame*>(nullptr);
        }
        auto* bare = new BareFrame();
        bare->source = frame->scene->undoFbo;
        bare->destination = frame->stack.canvas(frame->stack.currentLayer)->getRender()->getFBO();
        for (int i = 0; i < kLayers; ++i) {
            bare->textures.push_back(frame->stack.canvas(i)->getRender()->getTexture()->getName());
        }
        const GLuint vertex = compile(GL_VERTEX_SHADER, "attribute vec2 a_position;\n"
                                                        "varying vec2 v_uv;\n"
                                                        "void main() {\n"
                                                        "  v_uv = a_position * 0.5 + 0.5;\n"
                                                        "  gl_Position = vec4(a_position, 0, 1);\n"
                                                        "}\n");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                            "uniform sampler2D u_texture;\n"
                                                            "varying vec2 v_uv;\n"
                                                            "void main() {\n"
                                                            "  gl_FragColor = texture2D("
                                                            "u_texture, v_uv);\n"
                                                            "}\n");
        bare->program = glCreateProgram();
        glAttachShader(bare->program, vertex);
        glAttachShader(bare->program, fragment);
        glBindAttribLocation(bare->program, 0, "a_position");
        glLinkProgram(bare->program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(bare->program, GL_LINK_STATUS, &linked);
        return linked ? bare : nullptr;
    }();
    return made;
}

void BM_BareFrame(benchmark::State& state) {
    StrokeFrame* frame = strokeFrame();
    BareFrame* bare = bareFrame();
    if (!frame || !bare) {
        state.SkipWithError("no headless GL context or program");
        return;
    }
    const eng::Rect dirty = dirtyRectangle(static_cast<int>(state.range(0)));
    const int x = static_cast<int>(dirty.origin.x);
    const int y = static_cast<int>(dirty.origin.y);
    const int x1 = x + static_cast<int>(dirty.size.width);
    const int y1 = y + static_cast<int>(dirty.size.height);
    const bool blit = eng::GLCaps::get().isES3();
    const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    timeFrames(state, [&] {
        if (blit) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, bare->source);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bare->destination);
            glBlitFramebuffer(x, y, x1, y1, x, y, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        frame->screen->begin();
        glViewport(0, 0, kScreenWidth, kScreenHeight);
        glUseProgram(bare->program);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glActiveTexture(GL_TEXTURE0);
        for (GLuint texture : bare->textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        frame->screen->end();
    });
}
BENCHMARK(BM_BareFrame)->Arg(64)->Arg(512)->Arg(0)->ArgName("side")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
