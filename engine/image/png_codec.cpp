// PNG through libpng. libpng reports errors by longjmp to the setjmp of the caller, so every
// call into it happens inside one function (readPng, writePng) whose frame holds no object with
// a destructor; whatever must be freed lives in a reader or writer struct owned by the caller,
// whose destructor runs whether or not the jump happened.

#include "engine/image/image_codecs.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace eng::codec {

namespace {

// onPngError gets only a bare char pointer and assumes this much room behind it, so the message
// arrays of both structs must keep exactly this size. Longer texts are cut, with the terminator
// kept.
constexpr size_t kMessageSize = 256;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// One decode's state, owned by decodePng so that it outlives a jump out of readPng. offset never
// passes length; readFromMemory relies on that.
struct PngReader {
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<unsigned char[]> pixels;
    std::unique_ptr<png_bytep[]> rows;
    char message[kMessageSize] = "";

    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() {
        if (png) {
            // An info struct exists only once its creation succeeded, so a failure before that
            // passes null here.
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
    }
};

// One encode's state. out is borrowed from the caller of encodePng, while libpng's structs and the
// row table are freed here.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char>* out = nullptr;
    std::unique_ptr<png_bytep[]> rows;
    char message[kMessageSize] = "";

    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() {
        if (png) {
            png_destroy_write_struct(&png, info ? &info : nullptr);
        }
    }
};

// libpng's default handler prints to stderr and, without a setjmp, aborts the process.
void onPngError(png_structp png, png_const_charp message) {
    // The error pointer is the message array handed over when the png struct was created, not the
    // reader or writer itself.
    char* target = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(target, kMessageSize, "%s", message);
    // libpng requires its error handler not to return. The jump lands in the setjmp of readPng or
    // writePng, which then returns false.
    png_longjmp(png, 1);
}

// Warnings (a questionable colour profile, a damaged ancillary chunk) do not stop a decode.
void onPngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    // Comparing with the remainder avoids the overflow that offset + count could have. With length
    // 100 and offset 90, a request for 10 bytes succeeds and one for 12 fails.
    if (count > reader->length - reader->offset) {
        png_error(png, "truncated file");
    }
    std::memcpy(out, reader->bytes + reader->offset, count);
    reader->offset += count;
}

void writeToMemory(png_structp png, png_bytep data, size_t count) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        writer->out->insert(writer->out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // The error is raised after the catch block has ended, because a longjmp out of a handler
    // would skip the cleanup of the caught exception.
    if (!grown) {
        png_error(png, "out of memory");
    }
}

// Nothing is buffered, but the function has to exist: given null, libpng would fall back to its
// default flush, which treats the io pointer as a FILE.
void flushMemory(png_structp) {}

bool readPng(PngReader& reader, uint64_t maxPixels, Pixels& out) {
    reader.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, reader.message, onPngError, onPngWarning);
    if (!reader.png) {
        std::snprintf(reader.message, sizeof reader.message, "out of memory");
        return false;
    }
    // This has to come before any call that may fail, but after the null check, since the jump
    // buffer lives inside the png struct.
    if (setjmp(png_jmpbuf(reader.png))) {
        return false;
    }
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) {
        png_error(reader.png, "out of memory");
    }
    png_set_read_fn(reader.png, &reader, readFromMemory);
    // Reads up to the start of the image data, so the palette and transparency chunks are already
    // known when the transforms are chosen below.
    png_read_info(reader.png, reader.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(reader.png, reader.info, &width, &height, &bitDepth, &colorType, nullptr, nullptr,
                 nullptr);
    if (!checkImageSize(width, height, maxPixels, reader.message, sizeof reader.message)) {
        return false;
    }
    // No gamma or colour-profile correction: the stored values are the pixels.
    if (bitDepth == 16) {
        // Keeps the high byte of each sample: 0x80FF becomes 0x80.
        png_set_strip_16(reader.png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(reader.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        // Scales to the full range as well as unpacking: a 2-bit sample of 2 becomes 170, and 3
        // becomes 255.
        png_set_expand_gray_1_2_4_to_8(reader.png);
    }
    if (png_get_valid(reader.png, reader.info, PNG_INFO_tRNS)) {
        // Transparency stored as a separate chunk becomes a real fourth channel, so a palette
        // image with it comes out as RGBA and one without as RGB.
        png_set_tRNS_to_alpha(reader.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(reader.png);
    }
    png_set_interlace_handling(reader.png);
    // Must follow all the png_set calls: it makes the info struct describe the transformed rows,
    // which the channel count and row size below are read from.
    png_read_update_info(reader.png, reader.info);

    int channels = png_get_channels(reader.png, reader.info);
    size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    // The buffer is sized from these values and callers expect tightly packed rows. A 16-bit grey
    // image with alpha, 10 pixels wide, arrives here as 4 channels and 40 bytes a row.
    if ((channels != 3 && channels != 4) || rowBytes != size_t(width) * size_t(channels)) {
        png_error(reader.png, "unexpected pixel layout");
    }
    size_t length = rowBytes * height;
    reader.pixels.reset(new (std::nothrow) unsigned char[length]);
    reader.rows.reset(new (std::nothrow) png_bytep[height]);
    if (!reader.pixels || !reader.rows) {
        png_error(reader.png, "out of memory");
    }
    // libpng gets the whole row table at once because an interlaced image visits its rows in
    // several passes.
    for (png_uint_32 y = 0; y < height; ++y) {
        reader.rows[y] = reader.pixels.get() + size_t(y) * rowBytes;
    }
    // Reading stops at the last row: chunks after the image data, IEND and any trailer are
    // never looked at.
    png_read_image(reader.png, reader.rows.get());

    // out is filled only after the last row has been read, so a failed decode leaves it untouched.
    out.data = std::move(reader.pixels);
    out.length = length;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = channels;
    return true;
}

bool writePng(PngWriter& writer, const unsigned char* pixels, int width, int height, int channels,
              bool dropAlpha) {
    writer.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, writer.message, onPngError, onPngWarning);
    if (!writer.png) {
        std::snprintf(writer.message, sizeof writer.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(writer.png))) {
        return false;
    }
    writer.info = png_create_info_struct(writer.png);
    writer.rows.reset(new (std::nothrow) png_bytep[height]);
    if (!writer.info || !writer.rows) {
        png_error(writer.png, "out of memory");
    }
    png_set_write_fn(writer.png, &writer, writeToMemory, flushMemory);
    bool withAlpha = channels == 4 && !dropAlpha;
    // The header already declares RGB when alpha is to be dropped, although the input rows still
    // have 4 bytes a pixel.
    png_set_IHDR(writer.png, writer.info, png_uint_32(width), png_uint_32(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    if (channels == 4 && dropAlpha) {
        // On writing, a filler means "drop the 4th byte of every input pixel".
        png_set_filler(writer.png, 0, PNG_FILLER_AFTER);
    }
    // The stride follows the input, not the file: 100 RGBA pixels advance 400 bytes even when only
    // 300 are encoded.
    size_t rowBytes = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y) {
        // libpng copies each row before transforming it; the input is never written.
        writer.rows[y] = const_cast<png_bytep>(pixels + size_t(y) * rowBytes);
    }
    png_write_image(writer.png, writer.rows.get());
    // Writes the closing IEND chunk, without which the file would be incomplete.
    png_write_end(writer.png, nullptr);
    return true;
}

} // namespace

Format detectFormat(const unsigned char* bytes, size_t length) {
    // The length is tested first, so a short or empty buffer is never read past its end.
    if (length >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, 8) == 0) {
        return Format::Png;
    }
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return Format::Jpeg;
    }
    return Format::Unknown;
}

bool checkImageSize(uint64_t width, uint64_t height, uint64_t maxPixels, char* message,
                    size_t messageSize) {
    if (width == 0 || height == 0) {
        std::snprintf(message, messageSize, "empty image (%llux%llu)",
                      static_cast<unsigned long long>(width),
                      static_cast<unsigned long long>(height));
        return false;
    }
    // The product is evaluated only when both sides are at most 65535, so it cannot overflow 64
    // bits. With a limit of 100000000, 10000 x 10000 just passes and 40000 x 3000 is refused.
    if (width > 65535 || height > 65535 || width * height > maxPixels) {
        std::snprintf(
            message, messageSize, "%llux%llu is too large (sides up to 65535, at most %llu pixels)",
            static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
            static_cast<unsigned long long>(maxPixels));
        return false;
    }
    return true;
}

bool decodePng(const unsigned char* bytes, size_t length, uint64_t maxPixels, Pixels& out,
               std::string& error) {
    PngReader reader;
    reader.bytes = bytes;
    reader.length = length;
    if (!readPng(reader, maxPixels, out)) {
        // The text is copied out before the reader, which holds it, is destroyed.
        error = std::string("png: ") + reader.message;
        return false;
    }
    return true;
}

bool encodePng(const unsigned char* pixels, int width, int height, int channels, bool dropAlpha,
               std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    PngWriter writer;
    writer.out = &out;
    if (!writePng(writer, pixels, width, height, channels, dropAlpha)) {
        // Chunks written before the failure are already in out, so they are discarded and the
        // caller never sees half a file.
        out.clear();
        error = std::string("png: ") + writer.message;
        return false;
    }
    return true;
}

} // namespace eng::codec
