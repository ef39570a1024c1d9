#pragma once
// Argument checks of the mask fills and conversions. Each refuses with one log line naming the
// operation, so a refused call is told apart from a fill that found nothing to change.

#include "engine/core/log.h"
#include "engine/image/image.h"

#include <initializer_list>

namespace tz_mask_fill {

inline int bytesPerPixel(const eng::Image& image) {
    return image.hasAlpha() ? 4 : 3;
}

// True when the image exists, holds pixels and, when alpha is required, is RGBA.
inline bool checkImage(const char* operation, const eng::Image* image, bool needAlpha) {
    if (image == nullptr || image->getData() == nullptr || image->getWidth() < 1 ||
        image->getHeight() < 1) {
        eng::log("%s: missing or empty image", operation);
        return false;
    }
    if (needAlpha && !image->hasAlpha()) {
        eng::log("%s: image must be RGBA", operation);
        return false;
    }
    return true;
}

// True when every image passes checkImage with alpha required and has the first one's size.
inline bool checkRGBAImages(const char* operation,
                            std::initializer_list<const eng::Image*> images) {
    const eng::Image* first = *images.begin();
    for (const eng::Image* image : images) {
        if (!checkImage(operation, image, true)) {
            return false;
        }
        if (image->getWidth() != first->getWidth() || image->getHeight() != first->getHeight()) {
            eng::log("%s: images differ in size (%dx%d, %dx%d)", operation, first->getWidth(),
                     first->getHeight(), image->getWidth(), image->getHeight());
            return false;
        }
    }
    return true;
}

} // namespace tz_mask_fill
