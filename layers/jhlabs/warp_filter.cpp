/*
 * Keeps a reference to each of two meshes and hands them to WarpGrid::warp for every image
 * filtered.
 */
#include "layers/jhlabs/warp_filter.h"

namespace jhlabs {

WarpFilter::WarpFilter(WarpGrid* sourceGrid, WarpGrid* destGrid) {
    eng::assignRetained(m_sourceGrid, sourceGrid);
    eng::assignRetained(m_destGrid, destGrid);
}

WarpFilter::~WarpFilter() {
    eng::safeRelease(m_sourceGrid);
    eng::safeRelease(m_destGrid);
}

void WarpFilter::setSourceGrid(WarpGrid* grid) {
    eng::assignRetained(m_sourceGrid, grid);
}

void WarpFilter::setDestGrid(WarpGrid* grid) {
    eng::assignRetained(m_destGrid, grid);
}

// The warp keeps the image's size, so the transformed space is not needed.
bool WarpFilter::filterPixels(int width, int height, const uint32_t* inPixels, const Rectangle&,
                              uint32_t* outPixels) {
    return WarpGrid::warp(inPixels, width, height, m_sourceGrid, m_destGrid, outPixels);
}

} // namespace jhlabs
