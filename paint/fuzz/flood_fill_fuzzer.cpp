// Every flood fill on arbitrary small images, seeds (inside and outside) and parameters: none may
// crash or touch memory outside its buffers, changed rectangles stay inside the image, and the
// combined layer-bucket fill equals its two forms run one after the other, whether or not the
// source is the destination.
//
// Images are at most 16 x 16 and their pixels are two bits each, indices into four colours the
// input chooses: a couple of hundred bytes hold all four images, with regions and borders for
// the fills to find, and each mutation changes a shape rather than noise in one channel. The
// seed corpus (make_flood_fill_corpus.py) starts from such images.

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/tz_graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxSide = 16;

// Reads the input front to back; past its end it answers zeros.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t next() { return at < size ? data[at++] : 0; }
    eng::Color4B color() { return {next(), next(), next(), next()}; }
};

// The four colours the images' pixels are drawn from.
struct Palette {
    eng::Color4B colors[4];
};

bool inside(const eng::Rect& rect, int width, int height) {
    if (rect.size.width == 0 && rect.size.height == 0) {
        return rect.origin.x == 0 && rect.origin.y == 0;
    }
    return rect.origin.x >= 0 && rect.origin.y >= 0 && rect.size.width >= 1 &&
           rect.size.height >= 1 && rect.getMaxX() <= width && rect.getMaxY() <= height;
}

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

eng::Image* imageOf(Reader& in, const Palette& palette, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    uint8_t indices = 0;
    for (size_t i = 0; i < pixels.size() / 4; ++i) {
        if (i % 4 == 0) {
            indices = in.next();
        }
        const eng::Color4B& color = palette.colors[(indices >> (2 * (i % 4))) & 3];
        pixels[i * 4] = color.r;
        pixels[i * 4 + 1] = color.g;
        pixels[i * 4 + 2] = color.b;
        pixels[i * 4 + 3] = color.a;
    }
    auto* image = new eng::Image();
    image->initWithRawData(pixels.data(), width, height);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        eng::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    Reader in{data, size};
    const int width = 1 + in.next() % kMaxSide;
    const int height = 1 + in.next() % kMaxSide;
    // Seeds reach a few pixels beyond every edge, fractions included.
    const eng::Point seed(static_cast<float>(static_cast<int8_t>(in.next()) % (width + 4)) +
                              static_cast<float>(in.next() % 4) / 4.0f,
                          static_cast<float>(static_cast<int8_t>(in.next()) % (height + 4)));
    const eng::Color4B color = in.color();
    const eng::Color4B endColor = in.color();
    const uint8_t parameter = in.next();
    const bool behind = in.next() & 1;
    const int patternWidth = 1 + in.next() % 5;
    const int patternHeight = 1 + in.next() % 12;

    const Palette palette{{in.color(), in.color(), in.color(), in.color()}};

    eng::Image* border = imageOf(in, palette, width, height);
    eng::Image* canvas = imageOf(in, palette, width, height);
    eng::Image* output = imageOf(in, palette, width, height);
    eng::Image* pattern = imageOf(in, palette, patternWidth, patternHeight);
    // Kept from run to run, as a scene keeps its own.
    static TZStack<TZPoint> stack;
    std::vector<unsigned char> visited(static_cast<size_t>(width) * height);
    eng::Rect changed;

    TZGraphics::floodFillBorderColor(border, canvas, output, seed, color, stack, visited.data(),
                                     changed);
    check(inside(changed, width, height));
    TZGraphics::floodFillBorderColor(output, nullptr, output, seed, color, stack, visited.data(),
                                     changed);
    check(inside(changed, width, height));
    TZGraphics::floodFillBorderColorWide(border, output, seed, color, stack, visited.data());
    TZGraphics::floodFillBorderColorGradient(border, canvas, canvas, seed, color, endColor,
                                             eng::Point(seed.y, seed.x), parameter - 64, stack,
                                             visited.data());
    TZGraphics::floodFillBorderImage(border, canvas, output, seed, stack, visited.data(), pattern,
                                     parameter, changed);
    check(inside(changed, width, height));

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const unsigned char* source = border->getData();
    std::vector<unsigned char> destination(canvas->getData(), canvas->getData() + bytes);
    TZGraphics::floodFillColorTolerance(source, destination.data(), width, height, seed, color,
                                        parameter, stack, visited.data(), changed);
    check(inside(changed, width, height));

    std::vector<unsigned char> sequential(destination);
    eng::Rect horizontal, vertical;
    TZGraphics::floodFillBorderColorLayerBucketHorizontal(source, sequential.data(), width, height,
                                                          seed, color, parameter, stack,
                                                          visited.data(), horizontal, behind);
    TZGraphics::floodFillBorderColorLayerBucketVertical(source, sequential.data(), width, height,
                                                        seed, color, parameter, stack,
                                                        visited.data(), vertical, behind);
    check(inside(horizontal, width, height) && inside(vertical, width, height));
    std::vector<unsigned char> combined(destination);
    TZGraphics::floodFillBorderColorLayerBucketHV(source, combined.data(), width, height, seed,
                                                  color, parameter, stack, visited.data(), changed,
                                                  behind);
    check(combined == sequential);
    eng::Rect expected = horizontal.size.width == 0 ? vertical : horizontal;
    if (horizontal.size.width != 0 && vertical.size.width != 0) {
        expected = horizontal.unionWithRect(vertical);
    }
    check(changed == expected);

    std::vector<unsigned char> aliased(source, source + bytes);
    std::vector<unsigned char> aliasedExpected(source, source + bytes);
    TZGraphics::floodFillBorderColorLayerBucketHorizontal(source, aliasedExpected.data(), width,
                                                          height, seed, color, parameter, stack,
                                                          visited.data(), horizontal, behind);
    TZGraphics::floodFillBorderColorLayerBucketVertical(source, aliasedExpected.data(), width,
                                                        height, seed, color, parameter, stack,
                                                        visited.data(), vertical, behind);
    TZGraphics::floodFillBorderColorLayerBucketHV(aliased.data(), aliased.data(), width, height,
                                                  seed, color, parameter, stack, visited.data(),
                                                  changed, behind);
    check(aliased == aliasedExpected);

    border->release();
    canvas->release();
    output->release();
    pattern->release();
    return 0;
}
