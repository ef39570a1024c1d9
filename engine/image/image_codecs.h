#pragma once
// The PNG and JPEG codecs behind Image, usable on their own (the fuzzers and the benchmark call
// them directly). They keep no state between calls and may run on any thread at once. Failures
// come back as false with the reason in `error`; the codecs log nothing themselves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng::codec {

enum class Format { Unknown, Png, Jpeg };

// Looks at the leading signature only, never at a file name.
Format detectFormat(const unsigned char* bytes, size_t length);

// Decoded pixels: 8 bits per channel, 3 (RGB) or 4 (RGBA, straight alpha) channels, rows from
// the top, tightly packed.
struct Pixels {
    std::unique_ptr<unsigned char[]> data;
    size_t length = 0;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// Images whose sides pass 65535 or whose pixel count passes maxPixels are refused once the
// header is read, before the pixel memory is allocated. Bytes after the end of the image are
// ignored. A truncated or damaged stream fails; no partial image is ever returned.
bool decodePng(const unsigned char* bytes, size_t length, uint64_t maxPixels, Pixels& out,
               std::string& error);
// Greyscale and CMYK/YCCK come out as RGB.
bool decodeJpeg(const unsigned char* bytes, size_t length, uint64_t maxPixels, Pixels& out,
                std::string& error);

// `pixels` holds width * height * channels bytes (3 or 4 channels). With dropAlpha a 4-channel
// image is written as RGB.
bool encodePng(const unsigned char* pixels, int width, int height, int channels, bool dropAlpha,
               std::vector<unsigned char>& out, std::string& error);
// A 4th channel is always left out.
bool encodeJpeg(const unsigned char* pixels, int width, int height, int channels, int quality,
                std::vector<unsigned char>& out, std::string& error);

// Shared by both decoders: writes the reason into `message` and returns false when a width x
// height image may not be decoded.
bool checkImageSize(uint64_t width, uint64_t height, uint64_t maxPixels, char* message,
                    size_t messageSize);

} // namespace eng::codec
