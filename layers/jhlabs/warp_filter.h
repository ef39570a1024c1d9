#pragma once
// The mesh warp as a whole-image filter: moves the source mesh's points to the destination
// mesh's (WarpGrid::warp).

#include "layers/jhlabs/warp_grid.h"
#include "layers/jhlabs/whole_image_filter.h"

namespace jhlabs {

class WarpFilter : public WholeImageFilter {
public:
    // Retains both grids (either may be null: nothing is then written).
    WarpFilter(WarpGrid* sourceGrid, WarpGrid* destGrid);
    ~WarpFilter() override;

    virtual WarpGrid* getSourceGrid() const { return m_sourceGrid; }
    virtual void setSourceGrid(WarpGrid* grid);
    virtual WarpGrid* getDestGrid() const { return m_destGrid; }
    virtual void setDestGrid(WarpGrid* grid);

    bool filterPixels(int width, int height, const uint32_t* inPixels,
                      const Rectangle& transformedSpace, uint32_t* outPixels) override;

private:
    WarpGrid* m_sourceGrid = nullptr;
    WarpGrid* m_destGrid = nullptr;
};

} // namespace jhlabs
