/*
 * Builds meshes of points over an image and moves pixels from one mesh to another in two
 * one-dimensional passes. warp turns the mesh columns into tables of where they cross each image
 * row, and resamples every row into an intermediate image. It then does the same with the mesh
 * rows and resamples the intermediate's columns into the output. The second pass reads whole
 * columns, so the first must be complete before it starts. Within a pass the bands share the
 * tables for reading and have their own working arrays.
 */
#include "layers/jhlabs/warp_grid.h"

#include "layers/jhlabs/image_math.h"

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/pool/tz_row_bands.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace jhlabs {

namespace {

// Gives null instead of throwing when memory runs out, so callers must test the result. The
// elements of number arrays start uninitialised.
template <class T> std::unique_ptr<T[]> checkedArray(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// The coordinates of the lines of one axis: evenly spread over 0 .. size - 1, or, with a
// margin, the first and last line on the border and the inner ones spread over the rest.
void axisLines(float* lines, int count, int size, int margin) {
    float position = 0.0f;
    if (margin < 1) {
        // 31 pixels and 4 lines give a step of 30 / 3 = 10. sizeUsable has ensured at least two
        // lines, so the divisor is not zero.
        const float step = static_cast<float>(size - 1) / static_cast<float>(count - 1);
        for (int i = 0; i < count; ++i) {
            lines[i] = position;
            position += step;
        }
        return;
    }
    // The count - 2 inner lines have count - 3 gaps between them, which is why a margin needs at
    // least four lines.
    const float step = static_cast<float>(size - 2 * margin - 1) / static_cast<float>(count - 3);
    for (int i = 0; i < count; ++i) {
        lines[i] = position;
        // The margin is the distance after the first line and before the last one; the gaps
        // between are equal.
        position += i == 0 || i == count - 2 ? static_cast<float>(margin) : step;
    }
}

bool sizeUsable(int count, int margin) {
    return count >= (margin >= 1 ? 4 : 2) && count <= eng::Image::kMaxSide;
}

} // namespace

WarpGrid* WarpGrid::create(int rows, int cols, int width, int height, int marginX, int marginY) {
    return eng::create<WarpGrid>(rows, cols, width, height, marginX, marginY);
}

bool WarpGrid::init(int rows, int cols, int width, int height, int marginX, int marginY) {
    // A single pixel has no extent to divide, so one row or column is enough there.
    const bool single = width == 1 && height == 1;
    const bool usable = width >= 1 && height >= 1 &&
                        (single ? rows >= 1 && cols >= 1 && rows <= eng::Image::kMaxSide &&
                                      cols <= eng::Image::kMaxSide
                                : sizeUsable(rows, marginY) && sizeUsable(cols, marginX));
    if (!usable) {
        eng::log("WarpGrid: a %dx%d mesh over %dx%d pixels with margins %d, %d refused", rows, cols,
                 width, height, marginX, marginY);
        return false;
    }
    const size_t count = static_cast<size_t>(rows) * cols;
    m_xGrid = checkedArray<float>(count);
    m_yGrid = checkedArray<float>(count);
    if (!m_xGrid || !m_yGrid) {
        eng::log("WarpGrid: no memory for a %dx%d mesh", rows, cols);
        return false;
    }
    // Set only once both arrays exist, so the counts never describe points that could not be
    // allocated.
    m_rows = rows;
    m_cols = cols;
    m_marginX = marginX;
    m_marginY = marginY;
    // Must come before axisLines, which would divide by zero for a single line.
    if (single) {
        std::fill_n(m_xGrid.get(), count, 0.0f);
        std::fill_n(m_yGrid.get(), count, 0.0f);
        return true;
    }
    std::vector<float> xs(static_cast<size_t>(cols));
    std::vector<float> ys(static_cast<size_t>(rows));
    axisLines(xs.data(), cols, width, marginX);
    axisLines(ys.data(), rows, height, marginY);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            m_xGrid[static_cast<size_t>(r) * cols + c] = xs[c];
            m_yGrid[static_cast<size_t>(r) * cols + c] = ys[r];
        }
    }
    return true;
}

WarpGrid* WarpGrid::clone() const {
    // Made without init, so the points are copied where they now are, including any that were
    // moved, instead of being spaced afresh.
    auto* copy = new WarpGrid();
    const size_t count = static_cast<size_t>(m_rows) * m_cols;
    copy->m_xGrid = checkedArray<float>(count);
    copy->m_yGrid = checkedArray<float>(count);
    if (!copy->m_xGrid || !copy->m_yGrid) {
        eng::log("WarpGrid: no memory for a copy of a %dx%d mesh", m_rows, m_cols);
        delete copy;
        return nullptr;
    }
    std::copy_n(m_xGrid.get(), count, copy->m_xGrid.get());
    std::copy_n(m_yGrid.get(), count, copy->m_yGrid.get());
    copy->m_rows = m_rows;
    copy->m_cols = m_cols;
    copy->m_marginX = m_marginX;
    copy->m_marginY = m_marginY;
    // The caller does not own the copy and must retain it to keep it past the pool's drain.
    copy->autorelease();
    return copy;
}

// Samples the curve at the whole positions 0 to splineLength - 1. At least two knots are needed,
// since the second is read at once, and their positions should increase. The window moves at most
// one knot per sample, so knots less than a pixel apart are followed late.
void WarpGrid::interpolateSpline(const float* xKnots, const float* yKnots, int offset, int length,
                                 float* splineY, int splineOffset, int splineLength) {
    int index = offset;
    const int end = offset + length - 1;
    float x0 = xKnots[index];
    float x1 = xKnots[index + 1];
    float k0 = yKnots[index];
    float k1 = k0;
    float k2 = k0;
    float k3 = yKnots[index + 1];
    for (int i = 0; i < splineLength; ++i) {
        const float position = static_cast<float>(i);
        // Past a knot the window of four moves on by one; until the first move the start values
        // stand (the first knot counted twice).
        if (index <= end && position > xKnots[index]) {
            k0 = k1;
            k1 = k2;
            k2 = k3;
            x0 = xKnots[index];
            ++index;
            // After the last knot x1 keeps that knot's position and x0 reaches it too. The span
            // becomes zero and the remaining samples repeat the last value.
            if (index <= end) {
                x1 = xKnots[index];
            }
            // The last segment has no knot after it, so its end knot counts twice.
            k3 = index < end ? yKnots[index + 1] : k2;
        }
        // Knots on top of each other (or past the last one) span nothing: the segment's start.
        const float span = x1 - x0;
        const float t = span != 0.0f ? (position - x0) / span : 0.0f;
        // The four coefficients add up to k2, so the curve starts at k1 for t = 0 and ends at k2
        // for t = 1, passing through the knots.
        const float c3 = -0.5f * k0 + 1.5f * k1 - 1.5f * k2 + 0.5f * k3;
        const float c2 = k0 - 2.5f * k1 + 2.0f * k2 - 0.5f * k3;
        const float c1 = -0.5f * k0 + 0.5f * k2;
        const float c0 = k1;
        splineY[splineOffset + i] = ((c3 * t + c2) * t + c1) * t + c0;
    }
}

bool WarpGrid::warp(const uint32_t* inPixels, int cols, int rows, const WarpGrid* sourceGrid,
                    const WarpGrid* destGrid, uint32_t* outPixels) {
    // Points are paired by index, so both meshes need the same shape. This refusal is silent and
    // leaves the output untouched.
    if (!sourceGrid || !destGrid || sourceGrid->m_rows != destGrid->m_rows ||
        sourceGrid->m_cols != destGrid->m_cols) {
        return false;
    }
    const int gridRows = sourceGrid->m_rows;
    const int gridCols = sourceGrid->m_cols;
    // Offsets into the image and the spline tables are ints.
    const auto fitsInt = [](int a, int b) {
        return static_cast<size_t>(a) * static_cast<size_t>(b) <= static_cast<size_t>(INT_MAX);
    };
    // The sign tests come before the products because a negative int would turn into a huge
    // size_t.
    if (gridRows < 2 || gridCols < 2 || cols < 1 || rows < 1 || !fitsInt(cols, rows) ||
        !fitsInt(rows, gridCols) || !fitsInt(gridRows, cols)) {
        eng::log("WarpGrid: cannot warp %dx%d pixels with a %dx%d mesh", cols, rows, gridRows,
                 gridCols);
        return false;
    }
    const int pixels = cols * rows;
    // Every line of either pass, and every mesh line, fits the working arrays.
    const int size = std::max({cols, rows, gridRows, gridCols});
    auto intermediate = checkedArray<uint32_t>(static_cast<size_t>(pixels));
    auto verticalX = checkedArray<float>(static_cast<size_t>(rows) * gridCols);
    auto verticalY = checkedArray<float>(static_cast<size_t>(rows) * gridCols);
    auto horizontalX = checkedArray<float>(static_cast<size_t>(gridRows) * cols);
    auto horizontalY = checkedArray<float>(static_cast<size_t>(gridRows) * cols);
    if (!intermediate || !verticalX || !verticalY || !horizontalX || !horizontalY) {
        eng::log("WarpGrid: no memory to warp %dx%d pixels", cols, rows);
        return false;
    }

    // The splines of the mesh columns: for every image row, where each column's line crosses
    // it in the source (x of the table) and in the destination (y of the table).
    {
        std::vector<float> xrow(static_cast<size_t>(size));
        std::vector<float> yrow(static_cast<size_t>(size));
        std::vector<float> interpolated(static_cast<size_t>(size) + 1);
        for (const auto& [grid, table] : {std::make_pair(sourceGrid, verticalX.get()),
                                          std::make_pair(destGrid, verticalY.get())}) {
            for (int u = 0; u < gridCols; ++u) {
                for (int v = 0; v < gridRows; ++v) {
                    xrow[v] = grid->m_xGrid[static_cast<size_t>(v) * gridCols + u];
                    yrow[v] = grid->m_yGrid[static_cast<size_t>(v) * gridCols + u];
                }
                // The points' y values are the knots and their x values the curve, giving the
                // column's x at each image row.
                interpolateSpline(yrow.data(), xrow.data(), 0, gridRows, interpolated.data(), 0,
                                  rows);
                for (int y = 0; y < rows; ++y) {
                    table[static_cast<size_t>(y) * gridCols + u] = interpolated[y];
                }
            }
        }
    }
    TZRowBands::run(rows, [&](int firstRow, int endRow) {
        std::vector<float> scale(static_cast<size_t>(size) + 1);
        std::vector<float> resampling(static_cast<size_t>(size) + 2);
        for (int y = firstRow; y < endRow; ++y) {
            // Source crossings are the knots and destination crossings the values, so scale[x]
            // says where source column x goes: a line moved from 30 to 35 gives scale[30] = 35.
            interpolateSpline(verticalX.get(), verticalY.get(), y * gridCols, gridCols,
                              scale.data(), 0, cols);
            // scale has one entry more than the row has pixels; the last is pinned to the row's
            // end, whatever the spline does near the border.
            scale[cols] = static_cast<float>(cols);
            ImageMath::resample(inPixels, pixels, intermediate.get(), cols, y * cols, 1,
                                scale.data(), resampling.data());
        }
    });

    // The splines of the mesh rows: for every image column, where each row's line crosses it.
    for (int v = 0; v < gridRows; ++v) {
        // Here x gives the knots and y the curve, the reverse of the mesh columns. Each mesh row
        // fills its own stretch of cols entries.
        interpolateSpline(sourceGrid->m_xGrid.get(), sourceGrid->m_yGrid.get(), v * gridCols,
                          gridCols, horizontalX.get(), v * cols, cols);
        interpolateSpline(destGrid->m_xGrid.get(), destGrid->m_yGrid.get(), v * gridCols, gridCols,
                          horizontalY.get(), v * cols, cols);
    }
    // Split by columns this time: a column's pixels lie cols apart in the output, so no two bands
    // write the same one.
    TZRowBands::run(cols, [&](int firstColumn, int endColumn) {
        std::vector<float> xrow(static_cast<size_t>(size));
        std::vector<float> yrow(static_cast<size_t>(size));
        std::vector<float> scale(static_cast<size_t>(size) + 1);
        std::vector<float> resampling(static_cast<size_t>(size) + 2);
        for (int x = firstColumn; x < endColumn; ++x) {
            for (int v = 0; v < gridRows; ++v) {
                xrow[v] = horizontalX[static_cast<size_t>(v) * cols + x];
                yrow[v] = horizontalY[static_cast<size_t>(v) * cols + x];
            }
            interpolateSpline(xrow.data(), yrow.data(), 0, gridRows, scale.data(), 0, rows);
            scale[rows] = static_cast<float>(rows);
            // Starts at pixel x and steps by cols, which walks down one column; the row pass
            // started at y * cols and stepped by 1.
            ImageMath::resample(intermediate.get(), pixels, outPixels, rows, x, cols, scale.data(),
                                resampling.data());
        }
    });
    return true;
}

} // namespace jhlabs
