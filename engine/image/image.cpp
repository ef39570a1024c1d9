/*
 * Holds decoded pixels in memory and fills them from a file, encoded bytes, raw RGBA or a blank
 * size. File and memory input pass through the optional decrypt hook and meet in decode(), which
 * picks the codec, applies the pixel cap and premultiplies if asked. Each init function starts
 * with reset(), so a failed one leaves an empty image and not the previous picture. The load
 * settings are shared by all images and are atomic or locked, since decodes also run on the
 * texture loader's thread.
 */
#include "engine/image/image.h"

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/image/image_codecs.h"
#include "engine/io/file_utils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace eng {

namespace {

constexpr int kJpegQuality = 90;

std::atomic<bool> s_premultiplyOnLoad{true};
std::atomic<uint64_t> s_maxPixelCount{Image::kDefaultMaxPixelCount};
// A decode copies the hook under the lock and calls the copy, so the main thread may replace
// it while a loader thread is decoding.
std::mutex s_hookMutex;
DecryptHook s_decryptHook;

DecryptHook currentDecryptHook() {
    std::lock_guard<std::mutex> lock(s_hookMutex);
    return s_decryptHook;
}

// c * a / 255, truncated.
void premultiply(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        unsigned alpha = pixels[3];
        // With alpha 255 the formula returns each value unchanged, so opaque pixels are skipped.
        if (alpha == 255) {
            continue;
        }
        // A value of 200 at alpha 128 becomes 25600 / 255 = 100. Alpha itself stays as it is, and
        // alpha 0 turns the colour black.
        pixels[0] = static_cast<unsigned char>(pixels[0] * alpha / 255);
        pixels[1] = static_cast<unsigned char>(pixels[1] * alpha / 255);
        pixels[2] = static_cast<unsigned char>(pixels[2] * alpha / 255);
    }
}

std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/shot" has no extension, while
    // "a.b/Shot.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Must pass before the sides are multiplied as size_t, where a negative one would turn into a huge
// number.
bool validSize(int width, int height) {
    return width > 0 && height > 0 && width <= Image::kMaxSide && height <= Image::kMaxSide;
}

} // namespace

void Image::reset() {
    m_data.reset();
    m_dataLen = 0;
    m_width = 0;
    m_height = 0;
    m_hasAlpha = false;
    m_premultiplied = false;
}

bool Image::initWithImageFile(const std::string& path, AlphaOnLoad alpha) {
    reset();
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    std::vector<unsigned char> bytes = files->getDataFromFile(fullPath);
    if (bytes.empty()) {
        log("image load error, cannot read %s", fullPath.c_str());
        return false;
    }
    // The hook rewrites the bytes in place and cannot change their count. For an asynchronous load
    // it runs on the loader thread.
    if (DecryptHook hook = currentDecryptHook()) {
        hook(bytes.data(), static_cast<unsigned long>(bytes.size()));
    }
    return decode(bytes.data(), bytes.size(), fullPath.c_str(), alpha);
}

bool Image::initWithImageData(const unsigned char* data, size_t length, AlphaOnLoad alpha) {
    reset();
    if (!data || length == 0) {
        log("image decode error, <data>: no bytes");
        return false;
    }
    DecryptHook hook = currentDecryptHook();
    if (!hook) {
        return decode(data, length, "<data>", alpha);
    }
    // The caller's bytes are const and the hook writes, so it gets a copy; without a hook that
    // copy is saved.
    std::vector<unsigned char> bytes(data, data + length);
    hook(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return decode(bytes.data(), bytes.size(), "<data>", alpha);
}

bool Image::decode(const unsigned char* bytes, size_t length, const char* origin,
                   AlphaOnLoad alpha) {
    // The shared settings are read once here, so a change made during the decode applies only to
    // later ones.
    const bool premultiplyOnLoad = alpha == AlphaOnLoad::AsSet ? s_premultiplyOnLoad.load()
                                                               : alpha == AlphaOnLoad::Premultiply;
    uint64_t maxPixels = s_maxPixelCount.load();
    codec::Pixels pixels;
    std::string error;
    bool decoded = false;
    // The format comes from the bytes and not from the file name, so a JPEG named .png still
    // loads.
    switch (codec::detectFormat(bytes, length)) {
    case codec::Format::Png:
        decoded = codec::decodePng(bytes, length, maxPixels, pixels, error);
        break;
    case codec::Format::Jpeg:
        decoded = codec::decodeJpeg(bytes, length, maxPixels, pixels, error);
        break;
    case codec::Format::Unknown:
        error = "neither PNG nor JPEG";
        break;
    }
    if (!decoded) {
        log("image decode error, %s: %s", origin, error.c_str());
        return false;
    }
    // The members are written only after a successful decode. m_premultiplied is set but never
    // cleared here, which relies on the reset() in the callers.
    m_hasAlpha = pixels.channels == 4;
    if (m_hasAlpha && premultiplyOnLoad) {
        premultiply(pixels.data.get(), size_t(pixels.width) * size_t(pixels.height));
        m_premultiplied = true;
    }
    m_data = std::move(pixels.data);
    m_dataLen = pixels.length;
    m_width = pixels.width;
    m_height = pixels.height;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, int width, int height, int bitsPerComponent,
                            bool premultiplied) {
    // This frees the old pixels, so data must not point into this image's own buffer.
    reset();
    if (!data || bitsPerComponent != 8 || !validSize(width, height)) {
        log("image error, raw data of %dx%d at %d bits per component refused", width, height,
            bitsPerComponent);
        return false;
    }
    if (!initWithSize(width, height, premultiplied)) {
        return false;
    }
    // The caller must supply width * height * 4 bytes: 8192 for a 64x32 image.
    std::memcpy(m_data.get(), data, m_dataLen);
    return true;
}

bool Image::initWithSize(int width, int height, bool premultiplied) {
    reset();
    if (!validSize(width, height)) {
        log("image error, size %dx%d refused", width, height);
        return false;
    }
    size_t length = size_t(width) * size_t(height) * 4;
    // The trailing parentheses zero the buffer, so the image starts fully transparent, and nothrow
    // turns a lack of memory into a null that can be logged.
    m_data.reset(new (std::nothrow) unsigned char[length]());
    if (!m_data) {
        log("image error, out of memory for %dx%d", width, height);
        return false;
    }
    m_dataLen = length;
    m_width = width;
    m_height = height;
    m_hasAlpha = true;
    m_premultiplied = premultiplied;
    return true;
}

// The extension alone picks the encoder, in any letter case, and toRGB reaches only the PNG one.
// Encoding finishes in memory first, so a failure there leaves an existing file at the path
// untouched.
bool Image::saveToFile(const std::string& path, bool toRGB) const {
    if (!m_data) {
        log("image save error, %s: the image is empty", path.c_str());
        return false;
    }
    std::string extension = lowerExtension(path);
    int channels = m_hasAlpha ? 4 : 3;
    std::vector<unsigned char> encoded;
    std::string error;
    bool ok;
    if (extension == ".png") {
        ok = codec::encodePng(m_data.get(), m_width, m_height, channels, toRGB, encoded, error);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        ok = codec::encodeJpeg(m_data.get(), m_width, m_height, channels, kJpegQuality, encoded,
                               error);
    } else {
        log("image save error, %s: only .png, .jpg and .jpeg are written", path.c_str());
        return false;
    }
    if (!ok) {
        log("image save error, %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return writeFileAtomically(path, encoded.data(), encoded.size());
}

// Shrinks the image to the smallest box around its pixels with nonzero alpha and reports that box
// in the old coordinates. Whenever the image is left as it was, box covers all of it.
void Image::cropToAlphaBounds(Rect& box) {
    box = Rect(0, 0, float(m_width), float(m_height));
    if (!m_data || !m_hasAlpha) {
        return;
    }
    int minX = m_width;
    int maxX = -1;
    int minY = m_height;
    int maxY = -1;
    const unsigned char* data = m_data.get();
    for (int y = 0; y < m_height; ++y) {
        const unsigned char* row = data + size_t(y) * size_t(m_width) * 4;
        int first = 0;
        while (first < m_width && row[first * 4 + 3] == 0) {
            ++first;
        }
        if (first == m_width) {
            continue;
        }
        int last = m_width - 1;
        // Needs no lower bound, because the scan from the left has found a visible pixel in this
        // row. Alphas 0, 0, 9, 0 give first = 2 and last = 2.
        while (row[last * 4 + 3] == 0) {
            --last;
        }
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    int x = 0;
    int y = 0;
    int width = 2;
    int height = 2;
    // No row had a visible pixel. Such an image becomes its top left 2x2 pixels, or stays
    // unchanged if it is smaller than that.
    if (maxY < 0) {
        if (m_width < 2 || m_height < 2) {
            return;
        }
    } else {
        x = minX;
        y = minY;
        // Both ends are inclusive, hence the + 1. In a 10x10 image a 9x9 box gives 405 > 400 and
        // is not cropped, while an 8x10 box gives exactly 400 and is.
        width = maxX - minX + 1;
        height = maxY - minY + 1;
        // Over 80 % of the area: cropping would save little.
        if (uint64_t(width) * uint64_t(height) * 5 > uint64_t(m_width) * uint64_t(m_height) * 4) {
            return;
        }
    }
    size_t rowBytes = size_t(width) * 4;
    size_t length = rowBytes * size_t(height);
    std::unique_ptr<unsigned char[]> cropped(new (std::nothrow) unsigned char[length]);
    if (!cropped) {
        log("image error, out of memory cropping to %dx%d", width, height);
        return;
    }
    for (int row = 0; row < height; ++row) {
        // In an image 10 pixels wide, a box at x = 3, y = 2 starts copying at byte (2 * 10 + 3) *
        // 4 = 92.
        std::memcpy(cropped.get() + size_t(row) * rowBytes,
                    data + (size_t(y + row) * size_t(m_width) + size_t(x)) * 4, rowBytes);
    }
    m_data = std::move(cropped);
    m_dataLen = length;
    m_width = width;
    m_height = height;
    box = Rect(float(x), float(y), float(width), float(height));
}

void Image::setPremultiplyOnLoad(bool premultiply) {
    s_premultiplyOnLoad.store(premultiply);
}

bool Image::getPremultiplyOnLoad() {
    return s_premultiplyOnLoad.load();
}

void Image::setDecryptHook(Object* target, SEL_DecryptHook selector) {
    if (!target || !selector) {
        setDecryptHook(DecryptHook());
        return;
    }
    // The function keeps the plain pointer and takes no reference, so the target must outlive the
    // hook.
    setDecryptHook([target, selector](unsigned char* bytes, unsigned long count) {
        (target->*selector)(bytes, count);
    });
}

void Image::setDecryptHook(DecryptHook hook) {
    // A decode that has already copied the old hook may still call it after this returns.
    std::lock_guard<std::mutex> lock(s_hookMutex);
    s_decryptHook = std::move(hook);
}

void Image::setMaxPixelCount(uint64_t count) {
    s_maxPixelCount.store(count);
}

uint64_t Image::getMaxPixelCount() {
    return s_maxPixelCount.load();
}

} // namespace eng
