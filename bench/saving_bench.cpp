// A full save of a 1536 x 2048 picture whose default layer and four custom layers changed,
// against libpng encoding the same five layer images to files with its default settings (the
// peer). The save adds the read-back of each layer, the alpha crop, the thumbnail, the property
// list, the replay file, the flushes, the commit record and the renames. Runs on its own
// headless ES context with the packaged resources and a writable folder of its own.

#include "coloring/coloring_scene.h"
#include "paint/canvas/tz_canvas.h"

#include "engine/core/autorelease_pool.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_renderer.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "host/egl_pbuffer_context.h"
#include "host/headless_gl_view.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
// The same number is spelled out in the replay file name that savingScene() passes to
// writeCanvasFacts(), so the two have to change together.
constexpr int kNumber = 150000;
// Counts layer 0 as well as the added ones, so the set-up loop that adds layers starts at 1 and
// adds four.
constexpr int kChangedLayers = 5;

// Built once by savingScene() and shared by both benchmarks. Entry i of images holds the pixels of
// the layer whose index is entry i of changed.
struct SavingScene {
    std::string folder;
    ColoringScene* scene = nullptr;
    std::vector<int> changed;
    std::vector<eng::Image*> images;
};

// Writes 28 bytes, a 16-byte head and a 12-byte size block, with every byte not set here left at
// zero.
void writeCanvasFacts(const std::string& path) {
    unsigned char head[16] = {0, 'Z', 'M', '5'};
    unsigned char size[12] = {54};
    // Width and height are stored low byte first: 1536 is 0x0600, giving 0x00 then 0x06, and 2048
    // is 0x0800, giving 0x00 then 0x08.
    size[4] = kWidth & 0xff;
    size[5] = kWidth >> 8;
    size[8] = kHeight & 0xff;
    size[9] = kHeight >> 8;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(head, 1, sizeof head, file);
    std::fwrite(size, 1, sizeof size, file);
    std::fclose(file);
}

// A layer that fills the canvas with a soft pattern of its own, so neither the crop nor the
// encoder has it easy.
void paintLayer(TZCanvas* canvas, int seed) {
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            // Alpha runs from 55 to 254, so no pixel is fully transparent and an alpha crop finds
            // no empty border to remove. The seed shifts the pattern from layer to layer.
            const int a = ((x / 7 + y / 5 + seed * 31) % 200) + 55;
            // Colours are premultiplied, so none exceeds its alpha. With x = 100, y = 50 and seed
            // = 1, alpha is (14 + 10 + 31) % 200 + 55 = 110 and red is 200 * 110 / 255 = 86.
            p[0] = static_cast<unsigned char>((x * (seed + 1)) % 256 * a / 255);
            p[1] = static_cast<unsigned char>((y + seed * 40) % 256 * a / 255);
            p[2] = static_cast<unsigned char>(((x ^ y) + seed) % 256 * a / 255);
            p[3] = static_cast<unsigned char>(a);
        }
    }
    canvas->replaceWithImage(pixels.data(), kWidth, kHeight);
}

// The static initialiser runs on the first call only. A null result is kept too, so after a failed
// set-up every later caller gets null without another attempt.
SavingScene* savingScene() {
    static SavingScene* made = [] {
        eng::setMainThread();
        auto* context = new host::EGLPbufferContext();
        if (!context->create(768, 1024) || !eng::GLRenderer::getInstance()->start()) {
            return static_cast<SavingScene*>(nullptr);
        }
        host::HeadlessGLView* view = host::HeadlessGLView::create(context);
        if (!view) {
            return static_cast<SavingScene*>(nullptr);
        }
        view->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
        eng::Director* director = eng::Director::getInstance();
        director->setOpenGLView(view);
        director->setFrameRenderer(eng::GLRenderer::getInstance());
        auto* made = new SavingScene();
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/hueline-saving-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            return static_cast<SavingScene*>(nullptr);
        }
        made->folder = folder;
        eng::FileUtils::getInstance()->setResourceRoot(HUELINE_PACKAGED_RES);
        eng::FileUtils::getInstance()->setWritablePath(made->folder + "/");
        ::mkdir((made->folder + "/saved").c_str(), 0755);
        // The size file and the picture number are in place before the scene is created. The width
        // check further down turns a scene with a different canvas width into a null result.
        writeCanvasFacts(made->folder + "/saved/150000_replay.data");
        ColoringScene::s_coloringNo = kNumber;
        eng::Scene* scene = ColoringScene::scene();
        director->runWithScene(scene);
        director->stepFrame(1.0f / 60);
        made->scene = dynamic_cast<ColoringScene*>(scene->getChildren()->objectAtIndex(0));
        if (!made->scene || made->scene->canvasSize.width != kWidth) {
            return static_cast<SavingScene*>(nullptr);
        }
        made->changed.push_back(0);
        for (int i = 1; i < kChangedLayers; ++i) {
            // The returned index is stored as it comes and later used both to look up the layer
            // and to mark it dirty.
            made->changed.push_back(
                made->scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, nullptr));
        }
        for (size_t i = 0; i < made->changed.size(); ++i) {
            auto* canvas = dynamic_cast<TZCanvas*>(made->scene->layers[made->changed[i]].canvas);
            paintLayer(canvas, static_cast<int>(i));
            // Taken once during set-up, so the libpng benchmark times encoding and file writing
            // without the read-back.
            made->images.push_back(canvas->getCanvasImageNew(true, false));
        }
        return made;
    }();
    return made;
}

void BM_FullSaveOfFiveChangedLayers(benchmark::State& state) {
    SavingScene* s = savingScene();
    if (!s) {
        state.SkipWithError("no headless GL context or no 1536 x 2048 canvas");
        return;
    }
    for (auto _ : state) {
        // All five layers are marked again in each pass, so no iteration relies on flags left by
        // the one before.
        for (int index : s->changed) {
            s->scene->setCanvasDirty(index);
        }
        if (!s->scene->saveColoringForce(false)) {
            state.SkipWithError("the save failed");
            return;
        }
        // No frame loop runs here, so the pool is drained by hand. This happens inside the timed
        // loop, and releasing the objects counts towards the save.
        eng::PoolManager::getInstance()->drainCurrent();
    }
    state.SetItemsProcessed(state.iterations() * kChangedLayers);
}
BENCHMARK(BM_FullSaveOfFiveChangedLayers)->Unit(benchmark::kMillisecond);

bool libpngWrite(const eng::Image* image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    // With null handlers libpng uses its default error handling, which jumps back to the setjmp
    // below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and non-zero when a later libpng call fails. It has to come before
    // those calls, and png and info stay unchanged after it so that the clean-up can still use
    // them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image->getWidth(), image->getHeight(), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const unsigned char* pixels = image->getData();
    for (int y = 0; y < image->getHeight(); ++y) {
        // Rows are tightly packed at four bytes a pixel, 6144 bytes for a width of 1536.
        png_write_row(png, pixels + static_cast<size_t>(y) * image->getWidth() * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a write that fails only at this point is also
    // reported as false.
    return std::fclose(file) == 0;
}

void BM_LibpngEncodeFiveImages(benchmark::State& state) {
    SavingScene* s = savingScene();
    if (!s) {
        state.SkipWithError("no headless GL context or no 1536 x 2048 canvas");
        return;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < s->images.size(); ++i) {
            // The names depend only on i, so each iteration overwrites the same five files.
            if (!libpngWrite(s->images[i], s->folder + "/peer-" + std::to_string(i) + ".png")) {
                state.SkipWithError("libpng could not write");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kChangedLayers);
}
BENCHMARK(BM_LibpngEncodeFiveImages)->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of BENCHMARK_MAIN so that the folder, with the saves and the peer files in
// it, can be removed after the last benchmark has used it.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The writable folder goes with the run.
    if (SavingScene* s = savingScene()) {
        std::filesystem::remove_all(s->folder);
    }
    return 0;
}
