// Premultiplying, opacity and compositing of RGBA images.

#include "paint/raster/tz_graphics_pixels.h"
#include "paint/raster/tz_graphics_pixels_internal.h"

#include <algorithm>

using namespace pixels_internal;

namespace {

// Rewrites RGBA pixels in place with byte arithmetic: converting between straight and
// premultiplied colour, scaling opacity, and compositing one image over another. Each public
// method hands a per-pixel lambda to one of the two walkers, which check the images first, so a
// rejected call changes no pixel. The pair methods put their result in the first image and only
// read the second. clamp255 limits the top alone, so the sums given to it must not be negative.
unsigned char clamp255(int value) {
    return static_cast<unsigned char>(std::min(255, value));
}

// `step(pixel)` on each pixel of an RGBA image; a missing or RGB image is logged and left.
template <class Step> void forEachPixel(eng::Image* image, const char* operation, Step step) {
    if (!requireRgba(image, operation)) {
        return;
    }
    unsigned char* p = image->getData();
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i, p += 4) {
        step(p);
    }
}

// `step(out, other)` on each pixel pair of two RGBA images of one size, writing into the first;
// anything else is logged and left.
template <class Step>
void forEachPixelPair(eng::Image* first, const eng::Image* second, const char* operation,
                      Step step) {
    if (!requireRgbaPair(first, second, operation)) {
        return;
    }
    unsigned char* out = first->getData();
    const unsigned char* other = second->getData();
    const size_t count = pixelCount(first);
    for (size_t i = 0; i < count; ++i, out += 4, other += 4) {
        step(out, other);
    }
}

} // namespace

void TZGraphicsPixels::unblendAlpha(eng::Image* image) {
    forEachPixel(image, "unblendAlpha", [](unsigned char* p) {
        const unsigned char alpha = p[3];
        // Zero alpha would mean dividing by zero, so any colour left in such a pixel saturates to
        // 255 and a zero channel stays 0.
        if (alpha == 0) {
            for (int c = 0; c < 3; ++c) {
                p[c] = p[c] == 0 ? 0 : 255;
            }
            return;
        }
        const float scale = static_cast<float>(alpha) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            // At alpha 128 the scale is about 0.502, so a stored 64 becomes 127. A channel larger
            // than its alpha gives a value above 255, which must be capped before the cast to a
            // byte.
            const float value = static_cast<float>(p[c]) / scale;
            p[c] = value >= 255.0f ? 255 : static_cast<unsigned char>(value);
        }
    });
}

// Multiplies colour by alpha and leaves alpha alone. The cast truncates, so unblendAlpha does not
// restore every value: 200 at alpha 128 becomes 100, which converts back to 199.
void TZGraphicsPixels::blendAlpha(eng::Image* image) {
    forEachPixel(image, "blendAlpha", [](unsigned char* p) {
        const float scale = static_cast<float>(p[3]) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            p[c] = static_cast<unsigned char>(static_cast<float>(p[c]) * scale);
        }
    });
}

// Multiplies the existing opacity instead of replacing it: 128 applied to a pixel of alpha 200
// gives 100. Colour is scaled along with alpha, which keeps premultiplied pixels premultiplied.
void TZGraphicsPixels::setImageAlpha(eng::Image* image, uint8_t alpha) {
    if (alpha == 255) {
        // Nothing to change; a wrong image is still logged.
        requireRgba(image, "setImageAlpha");
        return;
    }
    forEachPixel(image, "setImageAlpha", [alpha](unsigned char* p) {
        for (int c = 0; c < 4; ++c) {
            p[c] = static_cast<unsigned char>(p[c] * alpha / 255);
        }
    });
}

// Both images must be premultiplied, since the upper colour is added without being weighted by its
// alpha. The result goes into the first image whichever one is on top.
void TZGraphicsPixels::blendTwoImagePremultipliedAlpha(eng::Image* first, const eng::Image* second,
                                                       bool firstOnTop) {
    forEachPixelPair(first, second, "blendTwoImagePremultipliedAlpha",
                     [firstOnTop](unsigned char* out, const unsigned char* other) {
                         const unsigned char* upper = firstOnTop ? out : other;
                         const unsigned char* lower = firstOnTop ? other : out;
                         const int upperAlpha = upper[3];
                         if (upperAlpha == 0) {
                             // An empty upper pixel leaves the lower one as it is. That pixel is
                             // already in place when the first image is below, so a copy is needed
                             // only when the first is on top.
                             if (firstOnTop) {
                                 std::copy(lower, lower + 4, out);
                             }
                             return;
                         }
                         unsigned char result[4];
                         for (int c = 0; c < 4; ++c) {
                             // Alpha follows the same formula as colour: 128 over an opaque 255
                             // gives 128 + 127 = 255. The clamp matters when an upper colour
                             // exceeds its alpha, as 200 at alpha 100 over 255 sums to 355.
                             result[c] = clamp255(upper[c] + lower[c] * (255 - upperAlpha) / 255);
                         }
                         std::copy(result, result + 4, out);
                     });
}

void TZGraphicsPixels::blendTwoImage(eng::Image* first, const eng::Image* second) {
    forEachPixelPair(first, second, "blendTwoImage",
                     [](unsigned char* out, const unsigned char* top) {
                         const int alpha = top[3];
                         for (int c = 0; c < 3; ++c) {
                             // The top colour is straight and gets weighted by its alpha here,
                             // while the lower colour is only faded: 200 at alpha 128 over 100
                             // gives 100 + 49 = 149.
                             out[c] = clamp255(top[c] * alpha / 255 + out[c] * (255 - alpha) / 255);
                         }
                         out[3] = clamp255(alpha + out[3] * (255 - alpha) / 255);
                     });
}

void TZGraphicsPixels::blendTwoImageClippingMask(eng::Image* first, const eng::Image* second) {
    forEachPixelPair(first, second, "blendTwoImageClippingMask",
                     [](unsigned char* out, const unsigned char* top) {
                         const int alpha = top[3];
                         // The top shows only as far as the lower pixel covers: alpha 128 over
                         // alpha 128 leaves 64, and over an empty pixel nothing. The lower alpha
                         // is never written, so the mask keeps its shape.
                         const int clipped = alpha * out[3] / 255;
                         for (int c = 0; c < 3; ++c) {
                             out[c] =
                                 clamp255(top[c] * clipped / 255 + out[c] * (255 - alpha) / 255);
                         }
                     });
}

void TZGraphicsPixels::convertImageToTransparent(eng::Image* image) {
    forEachPixel(image, "convertImageToTransparent", [](unsigned char* p) {
        // Turns brightness into transparency, judged by green alone: an opaque white pixel ends at
        // alpha 0, and one with green 100 becomes black at alpha 155. Pixels that are not fully
        // opaque stay as they are.
        if (p[3] == 255 && (p[0] != 0 || p[1] != 0 || p[2] != 0)) {
            p[3] = static_cast<unsigned char>(255 - p[1]);
            p[0] = p[1] = p[2] = 0;
        }
    });
}
