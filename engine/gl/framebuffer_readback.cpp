/*
 * Copies a rectangle of the bound framebuffer into CPU memory, reverses the order of its rows and
 * wraps the result in an autoreleased image, which a caller must retain to keep.
 */
#include "engine/gl/framebuffer_readback.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/image/image.h"

#include <cstring>
#include <vector>

namespace eng {

Image* readFramebufferPixels(int x, int y, int width, int height) {
    ENG_ASSERT_MAIN_THREAD();
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        log("readFramebufferPixels: impossible size %dx%d", width, height);
        return nullptr;
    }
    const size_t rowBytes = size_t(width) * 4;
    std::vector<unsigned char> bottomFirst(rowBytes * size_t(height));
    // Rows of 4-byte pixels are already multiples of 4 long, so this alignment adds no padding and
    // rowBytes is exact.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    std::vector<unsigned char> topFirst(bottomFirst.size());
    for (int row = 0; row < height; ++row) {
        // glReadPixels delivers the bottom row first: with height 3, output rows 0, 1, 2 come from
        // input rows 2, 1, 0.
        std::memcpy(&topFirst[size_t(row) * rowBytes],
                    &bottomFirst[size_t(height - 1 - row) * rowBytes], rowBytes);
    }
    auto* image = new Image();
    // What the framebuffer holds is premultiplied, as everything drawn is.
    if (!image->initWithRawData(topFirst.data(), width, height, 8, true)) {
        delete image;
        return nullptr;
    }
    image->autorelease();
    return image;
}

} // namespace eng
