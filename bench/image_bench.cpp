// Decoding a 1536 x 2048 picture, the HD canvas size, through Image against the libraries' own
// read loops on the same bytes. Image adds the decryption-hook check, the size checks and, for
// the PNG with alpha, premultiplication.

#include "engine/image/image.h"
#include "engine/image/image_codecs.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// One decoded frame is 1536 * 2048 * 4 = 12,582,912 bytes as RGBA, or 9,437,184 as RGB. The read
// loops below size their buffers from these constants, not from the file header, so they suit only
// files made from this picture.
constexpr int kWidth = 1536;
constexpr int kHeight = 2048;

// Smooth colour with some noise and varying alpha: compresses like a painted layer.
std::vector<unsigned char> makePicture() {
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The fixed seed and wrapping 32-bit arithmetic give the same noise on every run. The
            // first step leaves 87628868, whose bits 24 to 27 give a noise of 5.
            seed = seed * 1664525u + 1013904223u;
            unsigned noise = (seed >> 24) & 15;
            unsigned char* p = &pixels[(size_t(y) * kWidth + x) * 4];
            // The division binds tighter than the XOR, so noise changes only the low four bits of
            // the ramp: x = 768 gives 127, and noise 5 turns it into 122.
            p[0] = static_cast<unsigned char>(x * 255 / kWidth ^ noise);
            p[1] = static_cast<unsigned char>(y * 255 / kHeight ^ noise);
            p[2] = static_cast<unsigned char>((x + y) % 256);
            // The left half is opaque. On the right, alpha cycles through 0 to 255, so
            // premultiplying has real work there.
            p[3] = static_cast<unsigned char>(x < kWidth / 2 ? 255 : (x + y) % 256);
        }
    }
    return pixels;
}

struct Encoded {
    std::vector<unsigned char> png;
    std::vector<unsigned char> jpeg;
};

const Encoded& encoded() {
    // Built on the first call and then shared. Each benchmark calls this before its loop, which
    // keeps encoding out of the timings.
    static const Encoded files = [] {
        std::vector<unsigned char> pixels = makePicture();
        Encoded result;
        std::string error;
        if (!eng::codec::encodePng(pixels.data(), kWidth, kHeight, 4, false, result.png, error) ||
            !eng::codec::encodeJpeg(pixels.data(), kWidth, kHeight, 4, 90, result.jpeg, error)) {
            std::fprintf(stderr, "encoding the benchmark picture failed: %s\n", error.c_str());
        }
        return result;
    }();
    return files;
}

void BM_ImagePng(benchmark::State& state) {
    const std::vector<unsigned char>& png = encoded().png;
    for (auto _ : state) {
        eng::Image image;
        bool ok = image.initWithImageData(png.data(), png.size());
        benchmark::DoNotOptimize(ok);
    }
    // Counts decoded bytes, not file bytes, so the rate compares directly with the libpng loop.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ImagePng)->Unit(benchmark::kMillisecond);

struct MemoryInput {
    const unsigned char* bytes;
    size_t length;
    size_t offset;
};

void readMemory(png_structp png, png_bytep out, size_t count) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // The subtraction cannot wrap, as offset never passes length. png_error does not return: it
    // jumps back to the setjmp in libpngDecode.
    if (count > input->length - input->offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, input->bytes + input->offset, count);
    input->offset += count;
}

// libpng's plain read loop: header, rows into one buffer, nothing else.
bool libpngDecode(const std::vector<unsigned char>& file, unsigned char* pixels, png_bytep* rows) {
    MemoryInput input{file.data(), file.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Errors raised while reading land here with a nonzero value. The caller owns pixels and rows,
    // so the jump skips no destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, readMemory);
    png_read_info(png, info);
    // No transforms are set, so this is the file's own row size: 6144 bytes for 8-bit RGBA, which
    // the caller's buffer must hold.
    size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < kHeight; ++y) {
        rows[y] = pixels + size_t(y) * rowBytes;
    }
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_LibpngReadLoop(benchmark::State& state) {
    const std::vector<unsigned char>& png = encoded().png;
    for (auto _ : state) {
        // Allocated inside the loop so its cost is timed, and left uninitialised so no zero fill
        // is added.
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t(kWidth) * kHeight * 4]);
        std::unique_ptr<png_bytep[]> rows(new png_bytep[kHeight]);
        bool ok = libpngDecode(png, pixels.get(), rows.get());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_LibpngReadLoop)->Unit(benchmark::kMillisecond);

void BM_ImageJpeg(benchmark::State& state) {
    const std::vector<unsigned char>& jpeg = encoded().jpeg;
    for (auto _ : state) {
        eng::Image image;
        bool ok = image.initWithImageData(jpeg.data(), jpeg.size());
        benchmark::DoNotOptimize(ok);
    }
    // Three bytes a pixel, since JPEG carries no alpha.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_ImageJpeg)->Unit(benchmark::kMillisecond);

// libjpeg's plain read loop from memory with its default error manager (the input is valid).
void libjpegDecode(const std::vector<unsigned char>& file, unsigned char* pixels) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    // Must be set before jpeg_create_decompress, which may already report errors. The default
    // handler exits the process on a fatal one, so there is no failure result.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Must follow jpeg_read_header, which resets this to a default, and precede
    // jpeg_start_decompress, which fixes the output format.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    size_t rowBytes = size_t(cinfo.output_width) * 3;
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places each row:
    // row 2 starts at byte 9216.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_LibjpegReadLoop(benchmark::State& state) {
    const std::vector<unsigned char>& jpeg = encoded().jpeg;
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t(kWidth) * kHeight * 3]);
        libjpegDecode(jpeg, pixels.get());
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_LibjpegReadLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
