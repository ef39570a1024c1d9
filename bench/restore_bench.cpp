// Opening a saved picture of ten 1536 x 2048 layers (the default, the line art and eight custom
// layers, each image the whole canvas) against decoding its ten PNGs with libpng alone (the
// peer). Ours reads the property list, decodes each image without premultiplying, turns its
// rows for the texture and uploads it into its layer canvas; every iteration ends with
// glFinish, so llvmpipe's uploads are counted. Before the run, one layer as restored is
// checked against libpng's pixels of its file.

#include "bench/peer_run.h"
#include "coloring/coloring_scene.h"
#include "coloring/saving/saved_picture_files.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/array.h"
#include "engine/core/autorelease_pool.h"
#include "engine/core/dictionary.h"
#include "engine/core/main_thread.h"
#include "engine/core/ref.h"
#include "engine/core/string_object.h"
#include "engine/gl/gl_renderer.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "host/egl_pbuffer_context.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kCustomLayers = 8;
constexpr int kNumber = 100001;

// What opening() builds once and both benchmarks share: the temporary folder that main() removes,
// the scene, and the image paths in the order of the layer list, so images.back() is the last
// custom layer.
struct Opening {
    std::string folder;
    ColoringScene* scene = nullptr;
    std::vector<std::string> images;
};

eng::String* text(int value) {
    return eng::String::create(std::to_string(value));
}

// Layer k's pixels: strokes of colour over a transparent ground, premultiplied, different per
// layer so no two files are alike.
eng::Image* layerImage(int k) {
    // The caller owns the returned image and has to adopt or release it.
    auto* image = new eng::Image();
    image->initWithSize(kWidth, kHeight);
    unsigned char* p = image->getData();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x, p += 4) {
            // Blocks of 37 x 53 pixels, one in three left untouched; k shifts which ones. For k =
            // 0 the block at (0, 0) sums to 0 and is skipped, while the next one, from x = 37,
            // sums to 1 and is drawn.
            if (((x / 37 + y / 53 + k) % 3) == 0) {
                continue;
            }
            // Alpha runs from 128 to 255, and each colour is scaled by it, so no channel exceeds
            // alpha. At (37, 0) with k = 0, alpha is 128 + 259 % 128 = 131 and red is 37 * 131 /
            // 255 = 19.
            const unsigned a = 128 + (x * 7 + y * 3 + k * 11) % 128;
            p[0] = static_cast<unsigned char>((x + k * 40) % 256 * a / 255);
            p[1] = static_cast<unsigned char>((y + k * 20) % 256 * a / 255);
            p[2] = static_cast<unsigned char>((x ^ y) % 256 * a / 255);
            p[3] = static_cast<unsigned char>(a);
        }
    }
    return image;
}

// Numbers go into the entry as strings, through text(), and the four r keys are all "0".
eng::Dictionary* layerEntry(int type, int number) {
    eng::Dictionary* entry = eng::Dictionary::create();
    entry->setObject(text(type), "type");
    entry->setObject(text(number), "no");
    for (const char* key : {"rx", "ry", "rw", "rh"}) {
        entry->setObject(text(0), key);
    }
    return entry;
}

// The saved set in a folder of its own, and a scene with the canvases set-up makes.
Opening* opening() {
    // The set-up runs on the first call only. A failure is remembered too: the static then holds
    // null, and later calls return null without another try.
    static Opening* made = []() -> Opening* {
        eng::setMainThread();
        // Never deleted, because the GL work of the whole run needs the context to stay alive.
        auto* context = new host::EGLPbufferContext();
        if (!context->create(16, 16) || !eng::GLRenderer::getInstance()->start()) {
            return nullptr;
        }
        // mkdtemp() writes the unique name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/hueline-restore-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            return nullptr;
        }
        // Set before savedFolder() is asked for below, so that the saved set lands in the new
        // folder.
        eng::FileUtils::getInstance()->setWritablePath(std::string(folder) + "/");
        ColoringScene::s_coloringNo = kNumber;
        auto* made = new Opening();
        made->folder = folder;
        eng::Array* layers = eng::Array::create();
        const std::string saved = SavedPictureFiles::savedFolder();
        for (int k = 0; k < kCustomLayers + 2; ++k) {
            // k = 0 gives type 1 and k = 1 type 2, both with number -1. From k = 2 on the type is
            // 4 and the number k - 1, so k = 2 is custom layer 1 and k = 9 custom layer 8.
            const int type = k == 0 ? 1 : k == 1 ? 2 : 4;
            const int number = type == 4 ? k - 1 : -1;
            layers->addObject(layerEntry(type, number));
            const std::string name =
                saved + SavedPictureFiles::fileName(
                            "", kNumber,
                            type == 1   ? SavedPictureFiles::kDefaultLayer
                            : type == 2 ? SavedPictureFiles::kLineLayer
                                        : SavedPictureFiles::customLayerSuffix(number));
            // Adopting takes over the reference from new, so each image of about 12 MB is freed at
            // the end of its turn and the ten are never held together.
            eng::Ref<eng::Image> image = eng::adopted(layerImage(k));
            if (!image->saveToFile(name)) {
                return nullptr;
            }
            made->images.push_back(name);
        }
        // An eleventh entry, of type 3, which has no image file; images therefore holds ten paths
        // while the list holds eleven entries.
        layers->addObject(layerEntry(3, -1));
        eng::Dictionary* list = eng::Dictionary::create();
        list->setObject(eng::String::create("nil.png"), "bg");
        list->setObject(layers, "layer");
        if (!eng::writePlistToFile(list,
                                   saved + SavedPictureFiles::fileName("", kNumber, ".plist"))) {
            return nullptr;
        }

        ColoringScene* scene = new ColoringScene();
        scene->canvasSize = eng::Size(kWidth, kHeight);
        scene->maxCustomLayers = ColoringScene::kMaxCustomLayersLimit;
        scene->dataVersion = 229;
        scene->coloringLayer = TZLayer::create();
        // This layer has no parent here, so the extra reference is what carries it through the
        // pool drain below. The decoration layer is created the same way but is held as its child.
        scene->coloringLayer->retain();
        scene->defaultCanvas = scene->createCanvasLayer(nullptr);
        scene->lineArtLayerCanvas = scene->createCanvasLayer(nullptr);
        scene->decorationLayer = TZLayer::create();
        // Checked before the addChild() calls, which would otherwise be handed a null canvas.
        if (!scene->defaultCanvas || !scene->lineArtLayerCanvas) {
            return nullptr;
        }
        scene->coloringLayer->addChild(scene->defaultCanvas, ColoringScene::kZDefaultCanvas);
        scene->coloringLayer->addChild(scene->lineArtLayerCanvas, ColoringScene::kZLineArtCanvas);
        scene->coloringLayer->addChild(scene->decorationLayer, ColoringScene::kZDecorations);
        made->scene = scene;
        // Drops the temporary dictionaries, strings and arrays of the set-up now, so that the
        // first timed iteration does not pay for releasing them.
        eng::PoolManager::getInstance()->drainCurrent();
        return made;
    }();
    return made;
}

// The custom canvases an opening made go before the next one.
void removeCustomCanvases(ColoringScene* scene) {
    // Only custom canvases leave the scene; the default and line art canvases are made once in
    // opening() and serve every later restore. The list is cleared last because it is what leads
    // to the canvases.
    for (const CanvasLayerInfo& layer : scene->layers) {
        if (layer.type == CanvasLayerTypeCustom) {
            layer.canvas->removeFromParent();
        }
    }
    scene->layers.clear();
}

// Decodes into 8-bit RGBA with alpha not premultiplied, and returns false if either the header or
// the pixels cannot be read. The caller's buffer is resized to fit, so a buffer passed again for
// an image of the same size is not allocated anew.
bool decodeWithLibpng(const std::string& path, std::vector<unsigned char>& pixels) {
    png_image image;
    // libpng's simplified API requires the structure to be zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which works out the byte count from it: 1536
    // * 2048 * 4 = 12582912 for a layer. The row stride of 0 below means tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

bool resultsAgree() {
    Opening* open = opening();
    if (!open) {
        std::fprintf(stderr, "no headless GL context or saved picture\n");
        return false;
    }
    bool fromTemp = false;
    if (open->scene->restoreColoringSceneStatusFromFile(&fromTemp) !=
        ColoringScene::RestoreResult::Restored) {
        std::fprintf(stderr, "the saved picture did not open\n");
        return false;
    }
    std::vector<unsigned char> peer;
    // Index 9, the counterpart of images.back(). This is a reference into the scene's list, so it
    // must not be used after removeCustomCanvases() clears that list.
    const CanvasLayerInfo& last = open->scene->layers[kCustomLayers + 1];
    eng::Ref<eng::Image> ours =
        eng::adopted(static_cast<TZCanvas*>(last.canvas)->getCanvasImageNew(true, false));
    // The order matters: the decode fills peer before its size is used, and ours is tested before
    // its pixels are read. The comparison is exact, byte for byte, with no tolerance.
    const bool same = decodeWithLibpng(open->images.back(), peer) && ours &&
                      std::memcmp(peer.data(), ours->getData(), peer.size()) == 0;
    // Done whether or not the pixels matched, so the first timed opening starts with an empty
    // layer list.
    removeCustomCanvases(open->scene);
    eng::PoolManager::getInstance()->drainCurrent();
    if (!same) {
        std::fprintf(stderr, "the restored layer differs from libpng's pixels of its file\n");
    }
    return same;
}

void BM_OpenSavedPicture(benchmark::State& state) {
    Opening* open = opening();
    for (auto _ : state) {
        bool fromTemp = false;
        open->scene->restoreColoringSceneStatusFromFile(&fromTemp);
        glFinish();
        // Taking the custom canvases down and draining the pool is preparation for the next
        // opening, so it stays out of the measured time.
        state.PauseTiming();
        removeCustomCanvases(open->scene);
        eng::PoolManager::getInstance()->drainCurrent();
        state.ResumeTiming();
    }
    // Items are layers, ten per iteration in both benchmarks, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * (kCustomLayers + 2));
}
BENCHMARK(BM_OpenSavedPicture)->Unit(benchmark::kMillisecond);

void BM_LibpngDecodeTenLayers(benchmark::State& state) {
    Opening* open = opening();
    // Kept outside the loop so that the buffer is allocated for the first decode and then reused
    // by the others.
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        for (const std::string& path : open->images) {
            if (!decodeWithLibpng(path, pixels)) {
                state.SkipWithError("libpng could not decode a layer");
                return;
            }
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * (kCustomLayers + 2));
}
BENCHMARK(BM_LibpngDecodeTenLayers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchpeer::RatioReporter reporter([](benchpeer::BenchTimes& times) {
        const double peer = times["BM_LibpngDecodeTenLayers"];
        // Looking up a name that did not run, for instance because a filter left it out, yields 0;
        // the test then skips the line instead of dividing by zero.
        if (peer > 0) {
            std::printf("opening / libpng decoding: %.2f\n", times["BM_OpenSavedPicture"] / peer);
        }
    });
    // The result is kept rather than returned at once, because the folder must outlive the runs
    // that read it and be removed before the program ends.
    const int result = benchpeer::runAfterCheck(argc, argv, resultsAgree, reporter);
    // Null when the set-up failed, in which case there is no recorded folder to remove.
    if (Opening* open = opening()) {
        std::filesystem::remove_all(open->folder);
    }
    return result;
}
