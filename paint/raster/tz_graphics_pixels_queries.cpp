// Reading and writing single pixels, and measuring how blank or transparent an image is.

#include "paint/raster/tz_graphics_pixels.h"
#include "paint/raster/tz_graphics_pixels_internal.h"

#include <cstdlib>

using namespace pixels_internal;

namespace {

// Reads and writes single pixels after a bounds check, and scans whole images to measure blankness
// or transparency or to recolour matching pixels. Pixels are found at (y * width + x) times the
// bytes per pixel, so rows are taken to have no padding. The reading methods accept RGB as well as
// RGBA, whereas setImagePointColor needs RGBA. Bad input is logged and answered with a default
// result.
bool insideImage(const eng::Image* image, int x, int y, const char* operation) {
    if (!image || !image->getData()) {
        eng::log("TZGraphics::%s: no image", operation);
        return false;
    }
    if (x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight()) {
        eng::log("TZGraphics::%s: (%d, %d) outside %dx%d", operation, x, y, image->getWidth(),
                 image->getHeight());
        return false;
    }
    return true;
}

} // namespace

eng::Color4B TZGraphicsPixels::getImagePointColor(const eng::Image* image, int x, int y) {
    eng::Color4B color;
    getImagePointColor(image, x, y, color);
    return color;
}

// Returns the alpha as well as filling in the colour. A result of 0 can mean either a fully
// transparent pixel or a rejected call.
uint8_t TZGraphicsPixels::getImagePointColor(const eng::Image* image, int x, int y,
                                             eng::Color4B& color) {
    // Resetting first means that a rejected call does not leave the caller's old colour in place.
    color = eng::Color4B();
    if (!insideImage(image, x, y, "getImagePointColor")) {
        return 0;
    }
    const int bpp = bytesPerPixel(image);
    const unsigned char* p =
        image->getData() +
        (static_cast<size_t>(y) * static_cast<size_t>(image->getWidth()) + x) * bpp;
    // An RGB pixel has no fourth byte and is reported as opaque; p[3] would belong to the next
    // pixel.
    color = {p[0], p[1], p[2], bpp == 4 ? p[3] : static_cast<uint8_t>(255)};
    return color.a;
}

void TZGraphicsPixels::setImagePointColor(eng::Image* image, int x, int y,
                                          const eng::Color4B& color) {
    // The format check comes first because the address below uses a fixed four bytes per pixel.
    if (!requireRgba(image, "setImagePointColor") ||
        !insideImage(image, x, y, "setImagePointColor")) {
        return;
    }
    unsigned char* p = image->getData() +
                       (static_cast<size_t>(y) * static_cast<size_t>(image->getWidth()) + x) * 4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

// A pixel counts as drawn when any colour channel is more than 5 away from the background; alpha
// is ignored. The share of drawn pixels must stay strictly below fraction: at 0.25, 24 drawn out
// of 100 is blank and 25 is not.
bool TZGraphicsPixels::checkImageIsBlank(const eng::Image* image, const eng::Color3B& background,
                                         float fraction) {
    if (!image || !image->getData()) {
        eng::log("TZGraphics::checkImageIsBlank: no image");
        return true;
    }
    const int bpp = bytesPerPixel(image);
    const size_t count = pixelCount(image);
    const unsigned char* p = image->getData();
    size_t drawn = 0;
    for (size_t i = 0; i < count; ++i, p += bpp) {
        if (std::abs(p[0] - background.r) > 5 || std::abs(p[1] - background.g) > 5 ||
            std::abs(p[2] - background.b) > 5) {
            ++drawn;
        }
    }
    // Without this, an empty image would compute 0 / 0, and comparing that NaN would report it as
    // not blank.
    if (count == 0) {
        return true;
    }
    return static_cast<float>(drawn) / static_cast<float>(count) < fraction;
}

// The result is a share from 0 to 1, so 25 clear pixels out of 100 give 0.25. Only alpha 0 counts,
// and a pixel of alpha 1 does not.
float TZGraphicsPixels::getImageTransparentPercent(const eng::Image* image) {
    if (!image || !image->getData()) {
        eng::log("TZGraphics::getImageTransparentPercent: no image");
        return 0;
    }
    const size_t count = pixelCount(image);
    if (!image->hasAlpha() || count == 0) {
        return 0;
    }
    const unsigned char* p = image->getData();
    size_t transparent = 0;
    for (size_t i = 0; i < count; ++i, p += 4) {
        transparent += p[3] == 0 ? 1 : 0;
    }
    return static_cast<float>(transparent) / static_cast<float>(count);
}

// Paints color wherever the two images agree and keeps the pixels that differ. Alpha is neither
// compared nor changed.
void TZGraphicsPixels::replaceSubImageAsColor(eng::Image* image, const eng::Image* other,
                                              int tolerance, const eng::Color3B& color) {
    if (!image || !other || !image->getData() || !other->getData()) {
        eng::log("TZGraphics::replaceSubImageAsColor: no image");
        return;
    }
    if (image->getWidth() != other->getWidth() || image->getHeight() != other->getHeight() ||
        image->hasAlpha() != other->hasAlpha()) {
        eng::log("TZGraphics::replaceSubImageAsColor: images differ in size or format");
        return;
    }
    const int bpp = bytesPerPixel(image);
    const size_t count = pixelCount(image);
    unsigned char* p = image->getData();
    const unsigned char* q = other->getData();
    for (size_t i = 0; i < count; ++i, p += bpp, q += bpp) {
        // The limit is inclusive and applies to each channel separately: at tolerance 5, 100
        // matches 105 but not 106. A negative tolerance matches nothing.
        if (std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
            std::abs(p[2] - q[2]) <= tolerance) {
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
        }
    }
}
