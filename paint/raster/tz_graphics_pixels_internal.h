#pragma once
// Checks and pixel addressing the pixel utilities share.

#include "engine/core/log.h"
#include "engine/image/image.h"

#include <cstddef>

namespace pixels_internal {

inline int bytesPerPixel(const eng::Image* image) {
    return image->hasAlpha() ? 4 : 3;
}

inline size_t pixelCount(const eng::Image* image) {
    return static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
}

// True for an RGBA image with pixels; logs the operation's name otherwise.
inline bool requireRgba(const eng::Image* image, const char* operation) {
    if (!image || !image->getData()) {
        eng::log("TZGraphics::%s: no image", operation);
        return false;
    }
    if (!image->hasAlpha()) {
        eng::log("TZGraphics::%s: image is not RGBA", operation);
        return false;
    }
    return true;
}

// True for two RGBA images of one size; logs the operation's name otherwise.
inline bool requireRgbaPair(const eng::Image* first, const eng::Image* second,
                            const char* operation) {
    if (!requireRgba(first, operation) || !requireRgba(second, operation)) {
        return false;
    }
    if (first->getWidth() != second->getWidth() || first->getHeight() != second->getHeight()) {
        eng::log("TZGraphics::%s: images differ in size (%dx%d, %dx%d)", operation,
                 first->getWidth(), first->getHeight(), second->getWidth(), second->getHeight());
        return false;
    }
    return true;
}

} // namespace pixels_internal
