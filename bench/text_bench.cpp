// Rendering a 200-character CJK label (the size of a tip or a consent paragraph) through the
// text layout and rasteriser against FreeType's bare loop over the same glyphs. The engine adds
// the fallback chain, wrapping, the glyph cache and the copy into a premultiplied RGBA image;
// the cold case purges the cache first, as after purgeCachedData.

#include "engine/image/image.h"
#include "engine/text/font_cache.h"
#include "engine/text/font_locator.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_renderer.h"
#include "engine/text/utf8.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace {

constexpr int kFontSize = 32;

// Twenty code points, ten times over.
const std::string& cjkText() {
    static const std::string text = [] {
        std::string result;
        for (int i = 0; i < 10; ++i) {
            result += "欢迎使用涂色画板请选择一张图片开始创作。";
        }
        return result;
    }();
    return text;
}

eng::TextStyle labelStyle() {
    eng::TextStyle style;
    style.fontSize = kFontSize;
    style.boxWidth = 700;
    return style;
}

void BM_EngineLabelWarm(benchmark::State& state) {
    eng::Image image;
    for (auto _ : state) {
        eng::renderText(eng::layoutText(cjkText(), labelStyle()), image);
        benchmark::DoNotOptimize(image.getData());
    }
}
BENCHMARK(BM_EngineLabelWarm)->Unit(benchmark::kMillisecond);

void BM_EngineLabelCold(benchmark::State& state) {
    eng::Image image;
    for (auto _ : state) {
        eng::FontCache::getInstance()->purge();
        eng::renderText(eng::layoutText(cjkText(), labelStyle()), image);
        benchmark::DoNotOptimize(image.getData());
    }
}
BENCHMARK(BM_EngineLabelCold)->Unit(benchmark::kMillisecond);

// The peer: the CJK face opened once, each glyph loaded and rendered, its coverage summed.
void BM_FreeTypeBare(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, eng::FontLocator::getInstance()->getCjkFontPath().c_str(), 0, &face) !=
            0) {
        state.SkipWithError("the CJK face does not open");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kFontSize);
    std::u32string codePoints;
    eng::decodeUtf8(cjkText(), codePoints);
    for (auto _ : state) {
        unsigned sum = 0;
        for (char32_t c : codePoints) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                for (unsigned y = 0; y < bitmap.rows; ++y) {
                    for (unsigned x = 0; x < bitmap.width; ++x) {
                        sum += bitmap.buffer[y * unsigned(bitmap.pitch) + x];
                    }
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeBare)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
