#pragma once
// A mesh of rows x cols points over an image, and the two-pass mesh warp between two such
// meshes on Catmull-Rom splines. Point (r, c) is (x, y) in image pixels, y downwards; the
// meshes of a warp must agree in rows and columns.

#include "engine/core/object.h"

#include <cstdint>
#include <memory>

namespace jhlabs {

class WarpGrid : public eng::Object {
public:
    // Null and a log line for a width or height below 1, or fewer than 2 rows or columns (4 on
    // an axis with a margin of 1 or more). Without margins the points divide the image evenly,
    // its first and last ones on the border. With a margin, the first and last lines still lie
    // on the border and the inner ones divide the image without its margins. A 1 x 1 image
    // gives any mesh of points all at (0, 0).
    static WarpGrid* create(int rows, int cols, int width, int height, int marginX = 0,
                            int marginY = 0);
    bool init(int rows, int cols, int width, int height, int marginX, int marginY);
    // An autoreleased copy; null when there is no memory for it.
    WarpGrid* clone() const;

    int getRows() const { return m_rows; }
    int getCols() const { return m_cols; }
    int getMarginX() const { return m_marginX; }
    int getMarginY() const { return m_marginY; }
    // rows x cols coordinates, point (r, c) at r * cols + c.
    float* getXGrid() { return m_xGrid.get(); }
    float* getYGrid() { return m_yGrid.get(); }
    const float* getXGrid() const { return m_xGrid.get(); }
    const float* getYGrid() const { return m_yGrid.get(); }

    // Catmull-Rom interpolation through the knots (xKnots[k], yKnots[k]) for k = offset ..
    // offset + length - 1 (at least two, x increasing), sampled at i = 0 .. splineLength - 1
    // into splineY[splineOffset + i]. The end knots count twice; past the last knot the curve
    // stays at its value.
    static void interpolateSpline(const float* xKnots, const float* yKnots, int offset, int length,
                                  float* splineY, int splineOffset, int splineLength);

    // Warps a cols x rows image so that the source mesh's points move to the destination
    // mesh's: a horizontal pass into an intermediate image, then a vertical one. Each pass is
    // banded on the worker pool. Meshes that differ in size (or have fewer than two rows or
    // columns) leave the output untouched; so does a failed allocation, with a log line. True
    // when the output was written.
    static bool warp(const uint32_t* inPixels, int cols, int rows, const WarpGrid* sourceGrid,
                     const WarpGrid* destGrid, uint32_t* outPixels);

private:
    int m_rows = 0;
    int m_cols = 0;
    int m_marginX = 0;
    int m_marginY = 0;
    std::unique_ptr<float[]> m_xGrid;
    std::unique_ptr<float[]> m_yGrid;
};

} // namespace jhlabs
