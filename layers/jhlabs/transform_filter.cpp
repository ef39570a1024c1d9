/*
 * Produces an image by asking, for each output pixel, where in the source it comes from, and
 * blending the four source pixels around that position. filter checks the source and sets both
 * spaces through prepareSpaces, then has filterRegion fill the whole transformed space.
 * filterRegion does not check the source again, so prepareSpaces must have succeeded on the same
 * image first. The bands share the source and the mapping for reading only, and each writes its
 * own output rows.
 */
#include "layers/jhlabs/transform_filter.h"

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_pixels.h"

#include <cmath>
#include <vector>

namespace jhlabs {

void TransformFilter::transformSpace(Rectangle&) {}

bool TransformFilter::prepareSpaces(const eng::Image* src) {
    // The null tests must come first. The length test guarantees that reading the data as width *
    // height 32-bit pixels stays inside it. On failure both spaces keep their earlier values.
    if (!src || !src->getData() || !src->hasAlpha() ||
        src->getDataLen() != static_cast<size_t>(src->getWidth()) * src->getHeight() * 4) {
        eng::log("TransformFilter: the source is not an RGBA image");
        return false;
    }
    m_sourceSpace = Rectangle{0, 0, src->getWidth(), src->getHeight()};
    m_transformedSpace = m_sourceSpace;
    transformSpace(m_transformedSpace);
    return true;
}

eng::Image* TransformFilter::filter(const eng::Image* src, eng::Image* dst) {
    if (!prepareSpaces(src)) {
        return nullptr;
    }
    return filterRegion(src, dst, m_transformedSpace);
}

eng::Image* TransformFilter::filterRegion(const eng::Image* src, eng::Image* dst,
                                          const Rectangle& region) {
    // An empty region is no error for a caller with its own image, which comes back untouched;
    // without one the result is null.
    if (region.width < 1 || region.height < 1) {
        if (!dst) {
            eng::log("TransformFilter: the output is empty (%dx%d)", region.width, region.height);
        }
        return dst;
    }
    if (!dst) {
        // A quad dragged far away must not take gigabytes: no more pixels than a decoded
        // image may have.
        const uint64_t pixels = static_cast<uint64_t>(region.width) * region.height;
        // The product is taken in 64 bits because 50000 x 50000 = 2,500,000,000 does not fit an
        // int. A region over the limit leaves dst null and ends in the same failure as a refused
        // allocation.
        if (pixels <= eng::Image::getMaxPixelCount()) {
            dst = TZGraphicsPixels::createNewImage(region.width, region.height, 0);
        }
        if (!dst) {
            eng::log("TransformFilter: cannot allocate a %dx%d output", region.width,
                     region.height);
            return nullptr;
        }
    }
    if (dst->getDataLen() != static_cast<size_t>(dst->getWidth()) * dst->getHeight() * 4) {
        eng::log("TransformFilter: the destination is not an RGBA image");
        return nullptr;
    }
    const int width = src->getWidth();
    const int height = src->getHeight();
    const auto* in = reinterpret_cast<const uint32_t*>(src->getData());
    auto* out = reinterpret_cast<uint32_t*>(dst->getData());
    const int dstWidth = dst->getWidth();
    const int dstHeight = dst->getHeight();
    const int outWidth = region.width;
    // Only these positions have a neighbour inside the source; all others sample nothing.
    const float lastX = static_cast<float>(width);
    const float lastY = static_cast<float>(height);
    auto pixelAt = [&](int x, int y) -> uint32_t {
        return x >= 0 && y >= 0 && x < width && y < height ? in[static_cast<size_t>(y) * width + x]
                                                           : 0u;
    };
    TZRowBands::run(region.height, [&](int firstRow, int endRow) {
        // Reused for each row of the band; every x is assigned below, transparent ones too, so
        // nothing of the previous row remains.
        std::vector<uint32_t> row(static_cast<size_t>(outWidth));
        float position[2];
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < outWidth; ++x) {
                transformInverse(region.x + x, region.y + y, position);
                const float sx = position[0];
                const float sy = position[1];
                // Written as a negated test so that nan fails it as well, and placed before the
                // conversions because a float too large for an int must not be converted. With a
                // width of 4, sx = -0.5 passes and blends half of column 0 with transparency,
                // while sx = 4 is skipped.
                if (!(sx >= -1.0f && sx < lastX && sy >= -1.0f && sy < lastY)) {
                    row[x] = 0;
                    continue;
                }
                // floor, by truncation: the positions are known to be small here.
                int i = static_cast<int>(sx);
                int j = static_cast<int>(sy);
                // Truncation rounds towards zero, so negative positions need one less: sx = -0.25
                // gives 0, corrected to -1, and the weight sx - fx becomes 0.75.
                i -= sx < static_cast<float>(i);
                j -= sy < static_cast<float>(j);
                const float fx = static_cast<float>(i);
                const float fy = static_cast<float>(j);
                uint32_t nw, ne, sw, se;
                // With all four neighbours inside they are read directly. Otherwise each is tested
                // by itself, so edges fade into transparency; an image one pixel wide or high
                // always goes that way.
                if (i >= 0 && i < width - 1 && j >= 0 && j < height - 1) {
                    const uint32_t* p = in + static_cast<size_t>(j) * width + i;
                    nw = p[0];
                    ne = p[1];
                    sw = p[width];
                    se = p[width + 1];
                } else {
                    nw = pixelAt(i, j);
                    ne = pixelAt(i + 1, j);
                    sw = pixelAt(i, j + 1);
                    se = pixelAt(i + 1, j + 1);
                }
                row[x] = ImageMath::bilinearInterpolate(sx - fx, sy - fy, nw, ne, sw, se);
            }
            ImageMath::setRGB(out, dstWidth, dstHeight, 0, y, outWidth, 1, row.data());
        }
    });
    return dst;
}

} // namespace jhlabs
