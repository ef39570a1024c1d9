#pragma once
// An inverse-mapping image transform: every output pixel takes the bilinear sample of the
// source at the position transformInverse gives, and pixels outside the source count as
// transparent black. Images are RGBA, four bytes a pixel, rows top first; the output rows are
// split into bands on the worker pool (TZRowBands), each with its own row buffer, so the
// result does not depend on the number of bands. Main thread; one filter at a time.

#include "layers/jhlabs/image_math.h"

namespace eng {
class Image;
} // namespace eng

namespace jhlabs {

class TransformFilter {
public:
    TransformFilter() = default;
    TransformFilter(const TransformFilter&) = delete;
    TransformFilter& operator=(const TransformFilter&) = delete;
    virtual ~TransformFilter() = default;

    // The source position of output pixel (x, y): out[0], out[1]. Called from the pool's
    // workers at once, so it only reads. A position that is not finite gives a transparent
    // pixel.
    virtual void transformInverse(int x, int y, float* out) const = 0;
    // Adjusts the output rectangle (initially the source's); nothing by default.
    virtual void transformSpace(Rectangle& rect);
    // Filters src into dst, or into a new transparent image of the transformed space's size
    // when dst is null (the caller owns it). Output row y goes to row y of dst, so dst's origin
    // is the transformed space's origin; rows and columns beyond dst are dropped. Null and a log
    // line for a source that is not RGBA or an output that cannot be allocated, or has more
    // pixels than eng::Image::getMaxPixelCount().
    virtual eng::Image* filter(const eng::Image* src, eng::Image* dst);

    const Rectangle& getTransformedSpace() const { return m_transformedSpace; }
    const Rectangle& getSourceSpace() const { return m_sourceSpace; }

protected:
    // Sets both spaces from the source and runs transformSpace; false for an unusable source.
    bool prepareSpaces(const eng::Image* src);
    // Filters the part `region` of the transformed space into dst (or a new image of the
    // region's size): dst's origin is the region's origin.
    eng::Image* filterRegion(const eng::Image* src, eng::Image* dst, const Rectangle& region);

    Rectangle m_transformedSpace;
    Rectangle m_sourceSpace;
};

} // namespace jhlabs
