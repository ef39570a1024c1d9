#pragma once
// Images made from bytes, for the raster operation tests (flood and mask fills, conversions).

#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rastertest {

using Bytes = std::vector<uint8_t>;

struct ImageReleaser {
    void operator()(eng::Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<eng::Image, ImageReleaser>;

// RGBA, 8 bits a channel.
inline ImagePtr makeImage(int width, int height, const Bytes& rgba) {
    ImagePtr image(new eng::Image());
    EXPECT_TRUE(image->initWithRawData(rgba.data(), width, height, 8, true));
    return image;
}

inline ImagePtr blankImage(int width, int height) {
    return makeImage(width, height, Bytes(static_cast<size_t>(width) * height * 4, 0));
}

inline Bytes bytesOf(const eng::Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

} // namespace rastertest
