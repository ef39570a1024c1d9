// TZCanvas: reading the canvas back into memory.
#include "paint/canvas/tz_canvas.h"

#include "paint/gpu/tz_graphics_gpu.h"
#include "paint/raster/tz_graphics_pixels.h"

#include "engine/core/log.h"
#include "engine/image/image.h"

#include <cstddef>

// Copies pixels from the canvas's render into caller memory, four bytes each. The pointer overload
// does the actual read and cannot check the buffer, so its caller must provide w x h x 4 bytes
// after zero sizes are resolved. The image overload checks that capacity first, and
// getCanvasImageNew allocates an image for the whole canvas and can turn its rows over.
bool TZCanvas::readCanvasImage(unsigned char* pixels, bool /*flag*/, bool usePixelBuffer, int x,
                               int y, int w, int h) {
    if (!render || !pixels) {
        return false;
    }
    if (w == 0) {
        w = canvasWidth;
    }
    if (h == 0) {
        h = canvasHeight;
    }
    // Zero sizes are already expanded, so a width of 0 passes only with x = 0: x = 10 on a canvas
    // 100 wide would end at 110 and be refused.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > canvasWidth || y + h > canvasHeight) {
        eng::log("TZCanvas: read of (%d, %d, %d, %d) outside the %d x %d canvas", x, y, w, h,
                 canvasWidth, canvasHeight);
        return false;
    }
    // The whole framebuffer goes into the pixel buffer and the rectangle is cut out of it. If that
    // fails, the direct read below takes over.
    if (usePixelBuffer && pixelBufferObject != 0) {
        TZGraphicsGPU::glCopyFrameBufferToPBO(render->getFBO(), pixelBufferObject, canvasWidth,
                                              canvasHeight);
        if (TZGraphicsGPU::glReadPBOToImage(pixelBufferObject, pixels, x, y, w, h, canvasWidth,
                                            canvasHeight)) {
            return true;
        }
    }
    render->begin();
    // RGBA rows are multiples of 4 bytes, so this alignment adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    render->end();
    return true;
}

bool TZCanvas::readCanvasImage(eng::Image* image, bool flag, bool usePixelBuffer, int x, int y,
                               int w, int h) {
    if (!image || !image->getData()) {
        return false;
    }
    // Zero means the full side here too; widening before multiplying keeps the product out of int
    // range limits.
    const size_t needed = static_cast<size_t>(w == 0 ? canvasWidth : w) *
                          static_cast<size_t>(h == 0 ? canvasHeight : h) * 4;
    if (image->getDataLen() < needed) {
        eng::log("TZCanvas: an image of %zu bytes cannot hold a read of %zu bytes",
                 image->getDataLen(), needed);
        return false;
    }
    return readCanvasImage(image->getData(), flag, usePixelBuffer, x, y, w, h);
}

eng::Image* TZCanvas::getCanvasImageNew(bool flipY, bool /*flag*/) {
    if (!render) {
        return nullptr;
    }
    eng::Image* image = TZGraphicsPixels::createNewImage(canvasWidth, canvasHeight, 0);
    if (!image) {
        return nullptr;
    }
    readCanvasImage(image->getData(), false, true);
    if (!flipY) {
        return image;
    }
    // The flip copies between two images, so the first is released whether or not the second could
    // be created; null is returned if it could not.
    eng::Image* flipped = TZGraphicsPixels::createNewImage(canvasWidth, canvasHeight, 0);
    if (flipped) {
        TZGraphicsPixels::copyImageFlipY(flipped->getData(), image->getData(), canvasWidth,
                                         canvasHeight);
    }
    image->release();
    return flipped;
}
