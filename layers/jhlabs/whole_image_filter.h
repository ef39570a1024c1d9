#pragma once
// A filter that computes its whole output from the whole input at once, into an image of the
// source's size. Images are RGBA, four bytes a pixel, rows top first.

#include "layers/jhlabs/image_math.h"

namespace eng {
class Image;
} // namespace eng

namespace jhlabs {

class WholeImageFilter {
public:
    WholeImageFilter() = default;
    WholeImageFilter(const WholeImageFilter&) = delete;
    WholeImageFilter& operator=(const WholeImageFilter&) = delete;
    virtual ~WholeImageFilter() = default;

    // Adjusts the output rectangle (initially the source's); nothing by default.
    virtual void transformSpace(Rectangle& rect);
    // Writes the output pixels from the width x height input; false when nothing was written.
    virtual bool filterPixels(int width, int height, const uint32_t* inPixels,
                              const Rectangle& transformedSpace, uint32_t* outPixels) = 0;
    // Overwrites dst, an RGBA image of the source's size, and returns it. Null and a log line
    // for images that do not fit that, or when the filter wrote nothing.
    virtual eng::Image* filter(const eng::Image* src, eng::Image* dst);

protected:
    Rectangle m_transformedSpace;
    Rectangle m_sourceSpace;
};

} // namespace jhlabs
