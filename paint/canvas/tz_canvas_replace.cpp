// TZCanvas: putting images in place of, or into, the canvas texture.
#include "paint/canvas/tz_canvas.h"

#include "engine/core/log.h"
#include "engine/image/image.h"

// The frame buffer is rebuilt only after the new pixels are in, and listeners are told last, so
// they find texture and frame buffer matching.
bool TZCanvas::replaceWithImage(const unsigned char* pixels, int width, int height, bool /*flag*/) {
    if (!render || !pixels) {
        return false;
    }
    if (!render->replaceTextureWithData(pixels, width, height)) {
        return false;
    }
    render->recreateFBO();
    notifyTextureSwap();
    return true;
}

// The overload above takes bare pixels and cannot check their format, so images without data or
// alpha are turned away here.
bool TZCanvas::replaceWithImage(eng::Image* image, bool flag) {
    if (!image || !image->getData() || !image->hasAlpha()) {
        eng::log("TZCanvas: replaceWithImage needs an RGBA image");
        return false;
    }
    return replaceWithImage(image->getData(), image->getWidth(), image->getHeight(), flag);
}

bool TZCanvas::updateWithImageData(const unsigned char* pixels, int x, int y, int w, int h,
                                   GLuint textureUnit, bool /*flagA*/, GLuint pixelBuffer,
                                   bool swapFirst, bool /*flagB*/) {
    if (!render) {
        return false;
    }
    // The swap comes before the upload, so the pixels go into the texture that has just become
    // current.
    const bool swapped = swapFirst && render->canSwapTexture() && render->swapTexture();
    const bool uploaded = render->updateWithData(pixels, x, y, w, h, textureUnit, pixelBuffer);
    // A swap is announced even when the upload failed, because the current texture has changed
    // either way.
    if (swapped) {
        notifyTextureSwap();
    }
    return uploaded;
}
