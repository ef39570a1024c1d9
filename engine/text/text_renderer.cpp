/*
 * Merges placed glyph bitmaps into an RGBA coverage image, and builds a blurred shadow from the
 * alpha of such an image. The shadow path copies alpha into a float plane with a border, blurs it
 * along rows and then columns with one kernel, and writes the scaled result back as alpha. Border
 * width and kernel radius are the same number, so the blur has room for its whole reach. No state
 * is kept between calls.
 */
#include "engine/text/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng {

namespace {

// A Gaussian kernel of 2 * radius + 1 taps, each the Gaussian's integral over its pixel (so a
// narrow blur stays a true Gaussian of the pixel squares), normalised after the cut.
std::vector<float> gaussianKernel(float sigma, int radius) {
    std::vector<float> kernel(size_t(2 * radius + 1));
    const double scale = 1.0 / (double(sigma) * std::sqrt(2.0));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float w = float(0.5 * (std::erf((i + 0.5) * scale) - std::erf((i - 0.5) * scale)));
        kernel[size_t(i + radius)] = w;
        sum += w;
    }
    // The cut tails leave the sum a little under 1; dividing by it keeps the inside of a large
    // solid area at full coverage.
    for (float& w : kernel) {
        w /= sum;
    }
    return kernel;
}

// One separable pass over a width x height plane, along rows or along columns. Samples outside
// the plane are 0.
void blurPass(const std::vector<float>& in, std::vector<float>& out, int width, int height,
              const std::vector<float>& kernel, bool horizontal) {
    const int radius = int(kernel.size() / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int along = horizontal ? x : y;
            const int length = horizontal ? width : height;
            // Clips the taps to the plane instead of testing each sample: at x = 1 in a width of
            // 10 with radius 3, k runs from -1 to 3.
            const int lo = std::max(-radius, -along);
            const int hi = std::min(radius, length - 1 - along);
            float sum = 0;
            for (int k = lo; k <= hi; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                sum += kernel[size_t(k + radius)] * in[size_t(sy) * size_t(width) + size_t(sx)];
            }
            out[size_t(y) * size_t(width) + size_t(x)] = sum;
        }
    }
}

} // namespace

bool renderText(const TextLayout& layout, Image& out) {
    if (layout.width <= 0 || layout.height <= 0) {
        return false;
    }
    if (!out.initWithSize(layout.width, layout.height, true)) {
        return false;
    }
    unsigned char* pixels = out.getData();
    for (const PlacedGlyph& placed : layout.glyphs) {
        const Glyph& glyph = *placed.glyph;
        const int left = placed.penX + glyph.left;
        const int top = placed.baseline - glyph.top;
        // Clips the glyph's rows to the box: with top = -3, 10 rows and a height of 5, rows 3 to 7
        // are drawn. A glyph wholly outside gives an empty range.
        const int y0 = std::max(0, -top);
        const int y1 = std::min(glyph.rows, layout.height - top);
        const int x0 = std::max(0, -left);
        const int x1 = std::min(glyph.width, layout.width - left);
        for (int y = y0; y < y1; ++y) {
            const unsigned char* src = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
            unsigned char* dst =
                pixels + (size_t(top + y) * size_t(layout.width) + size_t(left)) * 4;
            for (int x = x0; x < x1; ++x) {
                unsigned char* p = dst + size_t(x) * 4;
                const unsigned char c = std::max(p[3], src[x]);
                p[0] = p[1] = p[2] = p[3] = c;
            }
        }
    }
    return true;
}

float shadowBlurSigma(float blurRadius) {
    // Zero, negative and NaN radii all fail the comparison and mean no blur.
    return blurRadius > 0 ? blurRadius / 2 : 0;
}

int shadowBlurMargin(float blurRadius) {
    // A blur radius of 5 gives a deviation of 2.5 and a reach of 7.5, rounded up to 8 pixels.
    return int(std::ceil(3 * shadowBlurSigma(blurRadius)));
}

bool renderShadow(const Image& text, uint8_t opacity, float blurRadius, Image& out) {
    const int margin = shadowBlurMargin(blurRadius);
    const int width = text.getWidth() + 2 * margin;
    const int height = text.getHeight() + 2 * margin;
    // `out` is set up before the pixels of `text` are read, so the two must be different images.
    if (!text.getData() || !text.hasAlpha() || !out.initWithSize(width, height, true)) {
        return false;
    }
    std::vector<float> plane(size_t(width) * size_t(height), 0.0f);
    const unsigned char* src = text.getData();
    for (int y = 0; y < text.getHeight(); ++y) {
        for (int x = 0; x < text.getWidth(); ++x) {
            plane[size_t(y + margin) * size_t(width) + size_t(x + margin)] =
                src[(size_t(y) * size_t(text.getWidth()) + size_t(x)) * 4 + 3];
        }
    }
    // A zero deviation would divide by zero in gaussianKernel, so an unblurred shadow skips both
    // passes.
    if (margin > 0) {
        const std::vector<float> kernel = gaussianKernel(shadowBlurSigma(blurRadius), margin);
        // blurPass reads neighbours while it writes, so each pass needs a separate target.
        std::vector<float> pass(plane.size());
        blurPass(plane, pass, width, height, kernel, true);
        blurPass(pass, plane, width, height, kernel, false);
    }
    unsigned char* pixels = out.getData();
    for (size_t i = 0; i < plane.size(); ++i) {
        // Coverage 200 at opacity 128 gives 100.39, stored as 100. Only alpha is written, so black
        // relies on initWithSize leaving the colour channels zero.
        const long alpha = std::lround(plane[i] * float(opacity) / 255.0f);
        pixels[i * 4 + 3] = static_cast<unsigned char>(std::clamp(alpha, 0L, 255L));
    }
    return true;
}

} // namespace eng
