// Premultiplying, opacity and compositing of RGBA images.

#include "paint/tz_graphics_pixels.h"
#include "paint/tz_graphics_pixels_internal.h"

#include <algorithm>

using namespace pixels_internal;

namespace {

// Caps the top only; callers pass sums of non-negative terms.
unsigned char clamp255(int value) {
    return static_cast<unsigned char>(std::min(255, value));
}

} // namespace

// Divides colour by alpha, truncating: 64 at alpha 128 becomes 127. Colour above its alpha
// saturates at 255.
void TZGraphicsPixels::unblendAlpha(eng::Image* image) {
    if (!requireRgba(image, "unblendAlpha")) {
        return;
    }
    unsigned char* p = image->getData();
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i, p += 4) {
        const unsigned char alpha = p[3];
        // Alpha 0 would divide by zero, so any non-zero channel goes straight to 255, the limit of
        // that division.
        if (alpha == 0) {
            for (int c = 0; c < 3; ++c) {
                p[c] = p[c] == 0 ? 0 : 255;
            }
            continue;
        }
        const float scale = static_cast<float>(alpha) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            const float value = static_cast<float>(p[c]) / scale;
            p[c] = value >= 255.0f ? 255 : static_cast<unsigned char>(value);
        }
    }
}

// Truncation makes the round trip with unblendAlpha lossy: 200 at alpha 128 becomes 100, which
// comes back as 199.
void TZGraphicsPixels::blendAlpha(eng::Image* image) {
    if (!requireRgba(image, "blendAlpha")) {
        return;
    }
    unsigned char* p = image->getData();
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i, p += 4) {
        const float scale = static_cast<float>(p[3]) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            p[c] = static_cast<unsigned char>(static_cast<float>(p[c]) * scale);
        }
    }
}

void TZGraphicsPixels::setImageAlpha(eng::Image* image, uint8_t alpha) {
    if (!requireRgba(image, "setImageAlpha") || alpha == 255) {
        return;
    }
    unsigned char* p = image->getData();
    const size_t bytes = pixelCount(image) * 4;
    // Scales all four bytes, so premultiplied pixels stay premultiplied. An opacity of 255 has
    // already returned above, and 0 clears the image.
    for (size_t i = 0; i < bytes; ++i) {
        p[i] = static_cast<unsigned char>(p[i] * alpha / 255);
    }
}

// The result always lands in first; firstOnTop decides only which image covers the other.
void TZGraphicsPixels::blendTwoImagePremultipliedAlpha(eng::Image* first, const eng::Image* second,
                                                       bool firstOnTop) {
    if (!requireRgbaPair(first, second, "blendTwoImagePremultipliedAlpha")) {
        return;
    }
    unsigned char* out = first->getData();
    const unsigned char* other = second->getData();
    const size_t count = pixelCount(first);
    for (size_t i = 0; i < count; ++i, out += 4, other += 4) {
        const unsigned char* upper = firstOnTop ? out : other;
        const unsigned char* lower = firstOnTop ? other : out;
        const int upperAlpha = upper[3];
        // A fully transparent upper pixel leaves the lower one as the result, which needs copying
        // only when the lower one is in second.
        if (upperAlpha == 0) {
            if (firstOnTop) {
                std::copy(lower, lower + 4, out);
            }
            continue;
        }
        unsigned char result[4];
        for (int c = 0; c < 4; ++c) {
            // The clamp matters when a colour exceeds its alpha: upper 200 at alpha 100 over 255
            // gives 200 + 155 = 355, stored as 255.
            result[c] = clamp255(upper[c] + lower[c] * (255 - upperAlpha) / 255);
        }
        std::copy(result, result + 4, out);
    }
}

void TZGraphicsPixels::blendTwoImage(eng::Image* first, const eng::Image* second) {
    if (!requireRgbaPair(first, second, "blendTwoImage")) {
        return;
    }
    unsigned char* out = first->getData();
    const unsigned char* top = second->getData();
    const size_t count = pixelCount(first);
    for (size_t i = 0; i < count; ++i, out += 4, top += 4) {
        const int alpha = top[3];
        for (int c = 0; c < 3; ++c) {
            // The colour of second is multiplied by its alpha here, while that of first is used as
            // already premultiplied. Top 200 at alpha 128 over 100 gives 100 + 49 = 149.
            out[c] = clamp255(top[c] * alpha / 255 + out[c] * (255 - alpha) / 255);
        }
        out[3] = clamp255(alpha + out[3] * (255 - alpha) / 255);
    }
}

void TZGraphicsPixels::blendTwoImageClippingMask(eng::Image* first, const eng::Image* second) {
    if (!requireRgbaPair(first, second, "blendTwoImageClippingMask")) {
        return;
    }
    unsigned char* out = first->getData();
    const unsigned char* top = second->getData();
    const size_t count = pixelCount(first);
    for (size_t i = 0; i < count; ++i, out += 4, top += 4) {
        const int alpha = top[3];
        // The top's colour is also scaled by the alpha of first, so it adds nothing where first is
        // transparent. With both alphas at 128, clipped is 64 and a top of 200 adds 50. The alpha
        // of first is never written, which keeps its shape.
        const int clipped = alpha * out[3] / 255;
        for (int c = 0; c < 3; ++c) {
            out[c] = clamp255(top[c] * clipped / 255 + out[c] * (255 - alpha) / 255);
        }
    }
}

void TZGraphicsPixels::convertImageToTransparent(eng::Image* image) {
    if (!requireRgba(image, "convertImageToTransparent")) {
        return;
    }
    unsigned char* p = image->getData();
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i, p += 4) {
        // Turns brightness, read from green alone, into black of varying opacity: white becomes
        // fully transparent and green 100 gives alpha 155. Opaque black already has its final
        // value, and pixels below alpha 255 are left as they are, so a second call changes
        // nothing.
        if (p[3] == 255 && (p[0] != 0 || p[1] != 0 || p[2] != 0)) {
            p[3] = static_cast<unsigned char>(255 - p[1]);
            p[0] = p[1] = p[2] = 0;
        }
    }
}
