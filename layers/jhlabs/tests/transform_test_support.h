/*
 * Builds the source images of the transform tests and reads results back as packed 32-bit pixels
 * or raw bytes. A pattern function gives each pixel's value, makeImage copies the values into a
 * new image, and ImageRef holds the reference until the test ends. The pixel readers do no bounds
 * checks, so callers keep x and y inside the image.
 */
#pragma once
// Images for the transform tests: owned references, generated patterns, pixel access.

#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace jhlabstest {

// Owns one reference to an image.
class ImageRef {
public:
    explicit ImageRef(eng::Image* owned = nullptr) : m_image(owned) {}
    ~ImageRef() { reset(); }
    // A copy would release the same single reference a second time.
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
    // Takes over the caller's reference without adding one, after giving up the old one; do not
    // pass the image already held.
    void reset(eng::Image* owned = nullptr) {
        if (m_image) {
            m_image->release();
        }
        m_image = owned;
    }
    eng::Image* get() const { return m_image; }
    eng::Image* operator->() const { return m_image; }
    explicit operator bool() const { return m_image != nullptr; }

private:
    eng::Image* m_image;
};

using PixelFn = std::function<uint32_t(int x, int y)>;

// Red is the lowest byte: rgba(1, 2, 3, 4) is 0x04030201. Each value must lie in 0..255, or it
// spills into its neighbours.
inline uint32_t rgba(int r, int g, int b, int a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(a) << 24;
}

inline int laneOf(uint32_t pixel, int lane) {
    return static_cast<int>((pixel >> (8 * lane)) & 0xffu);
}

// The caller owns the returned reference, usually by wrapping it in an ImageRef.
inline eng::Image* makeImage(int width, int height, const PixelFn& pixel) {
    std::vector<uint32_t> words(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            words[static_cast<size_t>(y) * width + x] = pixel(x, y);
        }
    }
    auto* image = new eng::Image();
    EXPECT_TRUE(image->initWithRawData(reinterpret_cast<const unsigned char*>(words.data()), width,
                                       height));
    return image;
}

// Smooth in every lane, so bilinear samples of two implementations differ only by rounding.
inline uint32_t smooth(int x, int y) {
    // The amplitudes keep each lane within a byte: 128 plus or minus 100 is 28..228, and the last
    // lane, raised by 60, spans 128..248.
    const auto wave = [](double v, double amplitude) {
        return static_cast<int>(std::lround(128 + amplitude * std::sin(v)));
    };
    return rgba(wave(x / 9.0, 100), wave(y / 11.0 + 1, 100), wave((x + y) / 15.0, 90),
                wave((x - y) / 17.0, 60) + 60);
}

inline const uint32_t* pixels(const eng::Image* image) {
    return reinterpret_cast<const uint32_t*>(image->getData());
}

inline uint32_t pixelAt(const eng::Image* image, int x, int y) {
    return pixels(image)[static_cast<size_t>(y) * image->getWidth() + x];
}

inline std::string bytesOf(const eng::Image* image) {
    return std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
}

} // namespace jhlabstest
