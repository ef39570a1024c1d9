/*
 * Runs a subclass's pixel routine between two images of one size: filter checks both, resets the
 * source and output rectangles, lets transformSpace adjust the output one, then hands the raw
 * pixels to filterPixels.
 */
#include "layers/jhlabs/whole_image_filter.h"

#include "engine/core/log.h"
#include "engine/image/image.h"

namespace jhlabs {

namespace {

bool isRgba(const eng::Image* image) {
    // The cast to size_t comes first so that the product is not computed in int; a 2 x 3 image
    // must hold 24 bytes.
    return image && image->getData() && image->hasAlpha() &&
           image->getDataLen() == static_cast<size_t>(image->getWidth()) * image->getHeight() * 4;
}

} // namespace

void WholeImageFilter::transformSpace(Rectangle&) {}

eng::Image* WholeImageFilter::filter(const eng::Image* src, eng::Image* dst) {
    if (!isRgba(src) || !isRgba(dst) || dst->getWidth() != src->getWidth() ||
        dst->getHeight() != src->getHeight()) {
        eng::log("WholeImageFilter: the source and destination must be RGBA images of one size");
        return nullptr;
    }
    const int width = src->getWidth();
    const int height = src->getHeight();
    m_sourceSpace = Rectangle{0, 0, width, height};
    m_transformedSpace = m_sourceSpace;
    transformSpace(m_transformedSpace);
    const bool written =
        filterPixels(width, height, reinterpret_cast<const uint32_t*>(src->getData()),
                     m_transformedSpace, reinterpret_cast<uint32_t*>(dst->getData()));
    return written ? dst : nullptr;
}

} // namespace jhlabs
