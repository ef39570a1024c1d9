// Textures on the headless GL context (Mesa llvmpipe through an EGL pbuffer).
// - Drawing 10,000 quads (the largest stamp batch of a brush stroke) through
//   TextureAtlas::drawQuads() against a bare glDrawElements of the same client arrays: the
//   atlas adds the unbinding of buffers, the attribute set-up and the draw count.
// - Loading 50 PNGs through TextureCache::addImageAsync (decode on the loader thread, upload
//   in the main-thread queue) against addImage of the same files. Real time is the
//   latency of the whole set; the CPU column is the main thread's own work.
// Each iteration ends with glFinish, so the GPU work is inside the measurement.

#include "engine/core/main_thread.h"
#include "engine/core/vertex.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_atlas.h"
#include "engine/gl/texture_cache.h"
#include "engine/gl/texture_loader.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "host/egl_pbuffer_context.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kQuads = 10000;
constexpr int kFiles = 50;
constexpr int kImageSide = 256;

// The context and the renderer, made once for the process; false when there is no GL.
bool startGL(benchmark::State& state) {
    static const bool ready = [] {
        // Mesa copies client arrays into a new heap block at each draw. Whether glibc then
        // hands it back to the kernel depends on what else lies at the top of the heap, so
        // without this the comparison would measure the heap's layout.
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        eng::setMainThread();
        static host::EGLPbufferContext context;
        return context.create(512, 512) && eng::GLRenderer::getInstance()->start();
    }();
    if (!ready) {
        state.SkipWithError("no headless GL context");
    }
    return ready;
}

eng::Texture2D* tipTexture() {
    static eng::Texture2D* texture = [] {
        std::vector<unsigned char> texels(32 * 32 * 4);
        for (size_t i = 0; i < texels.size(); ++i) {
            texels[i] = static_cast<unsigned char>(i * 13);
        }
        auto* made = new eng::Texture2D();
        made->initWithData(texels.data(), eng::Texture2D::PixelFormat::RGBA8888, 32, 32,
                           eng::Size(32, 32), true);
        return made;
    }();
    return texture;
}

// A 100 x 100 grid of quads covering clip space.
eng::TextureAtlas* gridAtlas() {
    static eng::TextureAtlas* atlas = [] {
        auto* made = new eng::TextureAtlas();
        made->initWithTexture(tipTexture(), kQuads);
        for (int i = 0; i < kQuads; ++i) {
            const float x = -1 + 0.02f * float(i % 100);
            const float y = -1 + 0.02f * float(i / 100);
            const eng::Color4B colour{255, uint8_t(i), uint8_t(i / 40), 200};
            eng::V3F_C4B_T2F_Quad quad;
            quad.bl = {{x, y, 0}, colour, {0, 1}};
            quad.tl = {{x, y + 0.02f, 0}, colour, {0, 0}};
            quad.br = {{x + 0.02f, y, 0}, colour, {1, 1}};
            quad.tr = {{x + 0.02f, y + 0.02f, 0}, colour, {1, 0}};
            made->insertQuad(quad, made->getTotalQuads());
        }
        return made;
    }();
    return atlas;
}

void useStampProgram() {
    eng::GLProgram* program =
        eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionTextureColor);
    program->use();
    program->setUniformsForBuiltinsIdentity();
    eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void BM_AtlasDrawQuads(benchmark::State& state) {
    if (!startGL(state)) {
        return;
    }
    eng::TextureAtlas* atlas = gridAtlas();
    useStampProgram();
    for (auto _ : state) {
        atlas->drawQuads();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_AtlasDrawQuads)->Unit(benchmark::kMillisecond);

// The peer: the same quads and the same index pattern, fed and drawn by hand.
void BM_BareDrawElements(benchmark::State& state) {
    if (!startGL(state)) {
        return;
    }
    eng::TextureAtlas* atlas = gridAtlas();
    std::vector<GLushort> indices;
    for (int i = 0; i < kQuads; ++i) {
        const auto base = static_cast<GLushort>(i * 4);
        indices.insert(indices.end(), {base, GLushort(base + 1), GLushort(base + 2),
                                       GLushort(base + 3), GLushort(base + 2), GLushort(base + 1)});
    }
    useStampProgram();
    eng::gl::bindTexture2DN(0, tipTexture()->getName());
    eng::gl::enableVertexAttribs(eng::kVertexAttribFlagPosColorTex);
    const auto* base = reinterpret_cast<const unsigned char*>(atlas->getQuads());
    constexpr GLsizei kStride = sizeof(eng::V3F_C4B_T2F);
    for (auto _ : state) {
        glVertexAttribPointer(eng::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(eng::V3F_C4B_T2F, vertices));
        glVertexAttribPointer(eng::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                              base + offsetof(eng::V3F_C4B_T2F, colors));
        glVertexAttribPointer(eng::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(eng::V3F_C4B_T2F, texCoords));
        glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, indices.data());
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BareDrawElements)->Unit(benchmark::kMillisecond);

// A fresh folder, removed with its files at exit.
struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/hueline-texture-bench-XXXXXX";
        if (mkdtemp(pattern)) {
            path = pattern;
        }
    }
    ~TempFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

// 50 different 256 x 256 PNGs in a fresh folder, which becomes the resource root.
const std::vector<std::string>& pngFiles() {
    static TempFolder temp;
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names;
        if (temp.path.empty()) {
            return names;
        }
        const std::string& folder = temp.path;
        eng::FileUtils::getInstance()->setResourceRoot(folder);
        for (int i = 0; i < kFiles; ++i) {
            std::vector<unsigned char> pixels(size_t(kImageSide) * kImageSide * 4);
            for (size_t p = 0; p < pixels.size(); ++p) {
                pixels[p] = static_cast<unsigned char>((p * 7 + size_t(i) * 31) ^ (p >> 9));
            }
            eng::Image image;
            image.initWithRawData(pixels.data(), kImageSide, kImageSide);
            const std::string name = "bench_" + std::to_string(i) + ".png";
            if (image.saveToFile(folder + "/" + name)) {
                names.push_back(name);
            }
        }
        return names;
    }();
    return files;
}

bool prepareFiles(benchmark::State& state) {
    if (pngFiles().size() != size_t(kFiles)) {
        state.SkipWithError("the PNG files could not be written");
        return false;
    }
    return true;
}

void BM_AsyncLoad50Pngs(benchmark::State& state) {
    if (!startGL(state) || !prepareFiles(state)) {
        return;
    }
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        cache->removeAllTextures();
        state.ResumeTiming();
        int done = 0;
        for (const std::string& file : pngFiles()) {
            cache->addImageAsync(file, nullptr, [&done](eng::Texture2D*) { ++done; });
        }
        // Short frames: each runs the main-thread queue, as the director does first, and the
        // main thread rests between them, so the CPU column is its own share of the work.
        while (done < kFiles) {
            eng::MainThreadQueue::getInstance()->runPending();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        glFinish();
    }
    eng::TextureLoader::getInstance()->shutdown();
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_AsyncLoad50Pngs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same files through the synchronous load.
void BM_SyncAddImage50Pngs(benchmark::State& state) {
    if (!startGL(state) || !prepareFiles(state)) {
        return;
    }
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        cache->removeAllTextures();
        state.ResumeTiming();
        for (const std::string& file : pngFiles()) {
            benchmark::DoNotOptimize(cache->addImage(file));
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_SyncAddImage50Pngs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
