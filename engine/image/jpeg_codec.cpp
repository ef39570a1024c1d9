// JPEG through libjpeg-turbo. Its default error handler calls exit(); ours formats the message
// and longjmps back to the setjmp in readJpeg/writeJpeg. As in the PNG codec, those functions
// keep nothing with a destructor in their own frame: what must be freed belongs to the reader or
// writer struct of the caller.

#include "engine/image/image_codecs.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h: the message list depends on the features jconfig.h declares.
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <new>

namespace eng::codec {

namespace {

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failJpeg(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void onJpegError(j_common_ptr cinfo) {
    failJpeg(cinfo);
}

// libjpeg reports lost image data only as warnings and goes on to fill the gap with grey; those
// fail the decode instead, so no damaged picture gets through. Warnings about metadata are
// ignored.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) {
        return;
    }
    switch (cinfo->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
        failJpeg(cinfo);
    default:
        break;
    }
}

struct JpegSource {
    jpeg_source_mgr base;
    const unsigned char* bytes;
    size_t length;
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The whole file is in the buffer from the start, so running dry means the file is truncated.
boolean fillInput(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) {
        return;
    }
    jpeg_source_mgr* source = cinfo->src;
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

struct JpegReader {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    JpegSource source;
    bool created = false;
    std::unique_ptr<unsigned char[]> pixels;
    std::unique_ptr<unsigned char[]> cmykRow;

    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

struct JpegWriter {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    bool created = false;
    // Allocated with malloc by jpeg_mem_dest, which also replaces it as it grows.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    JpegWriter() = default;
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;
    ~JpegWriter() {
        if (created) {
            jpeg_destroy_compress(&cinfo);
        }
        std::free(buffer);
    }
};

inline unsigned char mul255(unsigned a, unsigned b) {
    return static_cast<unsigned char>((a * b + 127) / 255);
}

// Adobe writes CMYK inverted (0 = full ink) and marks the file with its APP14 segment.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, size_t count, bool inverted) {
    for (size_t i = 0; i < count; ++i, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[0] = mul255(c, k);
        rgb[1] = mul255(m, k);
        rgb[2] = mul255(y, k);
    }
}

bool readJpeg(JpegReader& reader, uint64_t maxPixels, Pixels& out) {
    jpeg_decompress_struct& cinfo = reader.cinfo;
    cinfo.err = jpeg_std_error(&reader.errors.base);
    reader.errors.base.error_exit = onJpegError;
    reader.errors.base.emit_message = onJpegMessage;
    if (setjmp(reader.errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    reader.created = true;
    JpegSource& source = reader.source;
    source.base.next_input_byte = source.bytes;
    source.base.bytes_in_buffer = source.length;
    source.base.init_source = initSource;
    source.base.fill_input_buffer = fillInput;
    source.base.skip_input_data = skipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = termSource;
    cinfo.src = &source.base;

    jpeg_read_header(&cinfo, TRUE);
    if (!checkImageSize(cinfo.image_width, cinfo.image_height, maxPixels, reader.errors.message,
                        sizeof reader.errors.message)) {
        return false;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != (cmyk ? 4 : 3)) {
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    }
    size_t width = cinfo.output_width;
    size_t height = cinfo.output_height;
    size_t rowBytes = width * 3;
    reader.pixels.reset(new (std::nothrow) unsigned char[rowBytes * height]);
    if (cmyk) {
        reader.cmykRow.reset(new (std::nothrow) unsigned char[width * 4]);
    }
    if (!reader.pixels || (cmyk && !reader.cmykRow)) {
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    constexpr int kRowsPerCall = 8;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
        size_t first = cinfo.output_scanline;
        JDIMENSION read;
        if (cmyk) {
            rows[0] = reader.cmykRow.get();
            read = jpeg_read_scanlines(&cinfo, rows, 1);
            if (read == 1) {
                cmykToRgb(reader.cmykRow.get(), reader.pixels.get() + first * rowBytes, width,
                          cinfo.saw_Adobe_marker);
            }
        } else {
            int count = 0;
            for (; count < kRowsPerCall && first + count < height; ++count) {
                rows[count] = reader.pixels.get() + (first + count) * rowBytes;
            }
            read = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
        }
        if (read == 0) {
            ERREXIT(&cinfo, JERR_INPUT_EOF);
        }
    }
    // No jpeg_finish_decompress: it would read on to EOI, and what follows the last scan
    // (markers, EOI, any trailer) does not change the picture.
    out.data = std::move(reader.pixels);
    out.length = rowBytes * height;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = 3;
    return true;
}

bool writeJpeg(JpegWriter& writer, const unsigned char* pixels, int width, int height, int channels,
               int quality) {
    jpeg_compress_struct& cinfo = writer.cinfo;
    cinfo.err = jpeg_std_error(&writer.errors.base);
    writer.errors.base.error_exit = onJpegError;
    if (setjmp(writer.errors.jump)) {
        return false;
    }
    jpeg_create_compress(&cinfo);
    writer.created = true;
    jpeg_mem_dest(&cinfo, &writer.buffer, &writer.size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = channels;
    // libjpeg-turbo reads RGBA rows directly and skips the 4th byte.
    cinfo.in_color_space = channels == 4 ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t rowBytes = size_t(width) * size_t(channels);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

bool decodeJpeg(const unsigned char* bytes, size_t length, uint64_t maxPixels, Pixels& out,
                std::string& error) {
    JpegReader reader;
    reader.source.bytes = bytes;
    reader.source.length = length;
    if (!readJpeg(reader, maxPixels, out)) {
        error = std::string("jpeg: ") + reader.errors.message;
        return false;
    }
    return true;
}

bool encodeJpeg(const unsigned char* pixels, int width, int height, int channels, int quality,
                std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    JpegWriter writer;
    if (!writeJpeg(writer, pixels, width, height, channels, quality)) {
        error = std::string("jpeg: ") + writer.errors.message;
        return false;
    }
    try {
        out.assign(writer.buffer, writer.buffer + writer.size);
    } catch (const std::bad_alloc&) {
        error = "jpeg: out of memory";
        return false;
    }
    return true;
}

} // namespace eng::codec
