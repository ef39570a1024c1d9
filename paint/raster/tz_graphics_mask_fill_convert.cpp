// Conversions of whole images: line art, two grey modes and compositing over a solid colour.
// The single-precision formulas are evaluated in a fixed order, with std::fma where a fused
// multiply-add is wanted and contraction off elsewhere, so every compiler and CPU gives the same
// bytes.

#include "paint/raster/tz_graphics_mask_fill.h"

#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_mask_fill_checks.h"

#include <cmath>
#include <cstddef>

namespace {

// `step(pixel)` on every pixel of the image, `bytes` bytes each, one call per pixel from the
// row bands' threads.
template <class Step> void forEachPixelInBands(eng::Image* image, int bytes, const Step& step) {
    // The step runs on several threads at once, so it may write only the pixel it is handed and
    // must treat whatever it captures as read-only.
    const int width = image->getWidth();
    unsigned char* data = image->getData();
    TZRowBands::run(image->getHeight(), [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < width; ++x) {
                // Rows are taken as tightly packed, width * bytes apart. The cast comes first so
                // that the offset is computed in size_t, not int.
                step(data + (static_cast<size_t>(y) * width + x) * bytes);
            }
        }
    });
}

} // namespace

void TZGraphicsMaskFill::convertImageToBlackLine(const eng::Image* source, eng::Image* destination,
                                                 float threshold) {
    const char* operation = "convertImageToBlackLine";
    // The source may be RGB while the destination must be RGBA, so checkRGBAImages does not fit
    // and the sizes are compared by hand below.
    if (!tz_mask_fill::checkImage(operation, source, false) ||
        !tz_mask_fill::checkImage(operation, destination, true)) {
        return;
    }
    if (source->getWidth() != destination->getWidth() ||
        source->getHeight() != destination->getHeight()) {
        eng::log("%s: images differ in size (%dx%d, %dx%d)", operation, source->getWidth(),
                 source->getHeight(), destination->getWidth(), destination->getHeight());
        return;
    }
    const int width = source->getWidth();
    const int sourceBytes = tz_mask_fill::bytesPerPixel(*source);
    const bool sourceAlpha = source->hasAlpha();
    const unsigned char* in = source->getData();
    unsigned char* out = destination->getData();
    TZRowBands::run(source->getHeight(), [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t pixel = static_cast<size_t>(y) * width + x;
                const unsigned char* p = in + pixel * sourceBytes;
                // For a premultiplied pixel, compositing over white just adds 255 - alpha: black
                // at alpha 100 becomes 155 in each channel. An RGB source has nothing to add.
                const int white = sourceAlpha ? 255 - p[3] : 0;
                const float r = static_cast<uint8_t>(p[0] + white);
                const float g = static_cast<uint8_t>(p[1] + white);
                const float b = static_cast<uint8_t>(p[2] + white);
                // Green is multiplied first, then red and blue are fused in. Another order can
                // round differently and flip pixels that lie close to the threshold.
                const float luma = std::fma(b, 0.114f, std::fma(r, 0.299f, g * 0.587f));
                // The test is strict: a luma equal to the threshold comes out transparent.
                const uint8_t alpha = luma < threshold ? 255 : 0;
                // When both images are the same, q is p; the source channels have all been read by
                // now.
                unsigned char* q = out + pixel * 4;
                q[0] = 0;
                q[1] = 0;
                q[2] = 0;
                q[3] = alpha;
            }
        }
    });
}

void TZGraphicsMaskFill::convertImageToGrayMode2(eng::Image* image) {
    if (!tz_mask_fill::checkImage("convertImageToGrayMode2", image, false)) {
        return;
    }
    // Every stored value's 2.2 power, once for all bands.
    float power[256];
    // Filled before the bands start and only read afterwards, so the threads share it without
    // locking, and each pixel needs one pow call instead of four.
    for (int v = 0; v < 256; ++v) {
        power[v] = std::pow(static_cast<float>(v), 2.2f);
    }
    forEachPixelInBands(image, tz_mask_fill::bytesPerPixel(*image), [&](unsigned char* p) {
        float sum = power[p[1]] * 0.7152f;
        sum = std::fma(power[p[0]], 0.2126f, sum);
        sum = std::fma(power[p[2]], 0.0722f, sum);
        // The exponent undoes the 2.2 power. The weights add up to 1, so white lands close to 255,
        // and rounding may put it slightly to either side; hence the range tests before the cast.
        const float grey = std::pow(sum, 0.45454544f);
        uint8_t value;
        if (grey < 0) {
            value = 0;
        } else if (grey > 255) {
            value = 255;
        } else {
            value = static_cast<uint8_t>(grey);
        }
        p[0] = value;
        p[1] = value;
        p[2] = value;
    });
}

void TZGraphicsMaskFill::setImageBackgroundColor(eng::Image* image,
                                                 const eng::Color3B& background) {
    if (!tz_mask_fill::checkImage("setImageBackgroundColor", image, true)) {
        return;
    }
    const int ground[3] = {background.r, background.g, background.b};
    forEachPixelInBands(image, 4, [&](unsigned char* p) {
        // Taken before alpha is overwritten with 255. Channel 100 at alpha 128 over ground 200
        // gives 100 + 200 * 127 / 255 = 199; at alpha 255 the ground adds nothing.
        const int cover = 255 - p[3];
        for (int c = 0; c < 3; ++c) {
            p[c] = static_cast<uint8_t>(p[c] + ground[c] * cover / 255);
        }
        p[3] = 255;
    });
}

void TZGraphicsMaskFill::convertImageToGray(eng::Image* image, float factor) {
    if (!tz_mask_fill::checkImage("convertImageToGray", image, false)) {
        return;
    }
    forEachPixelInBands(image, tz_mask_fill::bytesPerPixel(*image), [&](unsigned char* p) {
        // The factor is applied before the cap: (100, 150, 50) has luma 123.65, so factor 1.5
        // stores 185 and factor 2.5 stores 255. A NaN fails both tests below and gives 0.
        const float luma = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) * factor;
        // A negative factor would make the cast undefined: such lumas count as black.
        const uint8_t value = luma >= 255 ? 255 : luma > 0 ? static_cast<uint8_t>(luma) : 0;
        p[0] = value;
        p[1] = value;
        p[2] = value;
    });
}
