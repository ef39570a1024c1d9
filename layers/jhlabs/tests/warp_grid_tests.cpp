// The mesh and the mesh warp: points with and without margins, the sizes refused, the spline
// through its knots, and the warp's results (meshes that differ, identical meshes, a moved
// line, folded meshes, every band count).

#include "layers/jhlabs/tests/transform_test_support.h"
#include "layers/jhlabs/warp_filter.h"
#include "layers/jhlabs/warp_grid.h"

#include "engine/core/autorelease_pool.h"
#include "paint/pool/tz_row_bands.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using jhlabs::WarpGrid;
using jhlabstest::ImageRef;
using jhlabstest::rgba;

// Holds a grid past the autorelease pool's drain.
struct GridRef {
    // Null when creation was refused or failed; the wrapper then retains nothing and may still be
    // destroyed, but operator-> must not be used.
    WarpGrid* grid;
    // Takes a second reference beside the pool's. After drain() this one is the last left, which
    // is what the retain counts in the filter test build on.
    explicit GridRef(WarpGrid* autoreleased) : grid(autoreleased) {
        if (grid) {
            grid->retain();
        }
    }
    ~GridRef() { eng::safeRelease(grid); }
    // A copied pointer would be released twice. Functions such as Padded::mesh can still return a
    // GridRef by value, because the result is constructed directly in the caller's variable.
    GridRef(const GridRef&) = delete;
    GridRef& operator=(const GridRef&) = delete;
    WarpGrid* operator->() const { return grid; }
};

// Points are stored row by row, so in a mesh of 6 columns the point at row 2, column 3 has index 2
// * 6 + 3 = 15.
float xAt(const WarpGrid* grid, int r, int c) {
    return grid->getXGrid()[r * grid->getCols() + c];
}
float yAt(const WarpGrid* grid, int r, int c) {
    return grid->getYGrid()[r * grid->getCols() + c];
}

class WarpGridTest : public hltest::EngineTest {
protected:
    // Runs after the test body even when an ASSERT ended it early, so a core count forced by one
    // test does not carry over to the next. The body's GridRefs are gone by then, and the drain
    // drops the pool's references.
    ~WarpGridTest() override {
        TZRowBands::setCoreCountForTesting(0);
        drain();
    }
    // What a frame's end does: the autoreleased references go.
    static void drain() { eng::PoolManager::getInstance()->drainCurrent(); }
};

// One mesh and the lines expected of it: xs holds one value per column and ys one per row, so
// their lengths must match cols and rows.
struct PointsCase {
    const char* name;
    int rows, cols, width, height, marginX, marginY;
    std::vector<float> xs, ys;
};

TEST_F(WarpGridTest, PointsDivideTheImageWithAndWithoutMargins) {
    // With a margin the inner lines share what both margins leave. For 101 pixels, 6 columns and a
    // margin of 10 the step is (101 - 20 - 1) / 3 = 80 / 3, starting from the line at 10. For 61
    // pixels, 5 rows and a margin of 5 it is 50 / 2 = 25, giving 5, 30 and 55.
    const PointsCase cases[] = {
        {"no margins", 3, 4, 31, 21, 0, 0, {0, 10, 20, 30}, {0, 10, 20}},
        {"margins",
         5,
         6,
         101,
         61,
         10,
         5,
         {0, 10, 10 + 80 / 3.0f, 10 + 160 / 3.0f, 90, 100},
         {0, 5, 30, 55, 60}},
        {"margin on x only", 2, 5, 25, 9, 4, 0, {0, 4, 12, 20, 24}, {0, 8}},
        {"the smallest meshes", 2, 4, 7, 5, 1, 0, {0, 1, 5, 6}, {0, 4}},
    };
    for (const PointsCase& c : cases) {
        // create takes rows before columns but width before height, so the two pairs run in
        // opposite orders.
        GridRef grid(WarpGrid::create(c.rows, c.cols, c.width, c.height, c.marginX, c.marginY));
        ASSERT_NE(grid.grid, nullptr) << c.name;
        ASSERT_EQ(grid->getRows(), c.rows);
        ASSERT_EQ(grid->getCols(), c.cols);
        for (int r = 0; r < c.rows; ++r) {
            for (int col = 0; col < c.cols; ++col) {
                // Each line is the sum of the steps before it, so thirds of a pixel gather
                // rounding and need a tolerance.
                EXPECT_NEAR(xAt(grid.grid, r, col), c.xs[col], 1e-4) << c.name;
                EXPECT_NEAR(yAt(grid.grid, r, col), c.ys[r], 1e-4) << c.name;
            }
        }
    }
}

TEST_F(WarpGridTest, SizesThatWouldDivideByZeroAreRefused) {
    struct Case {
        int rows, cols, width, height, marginX, marginY;
    };
    // Without a margin the step divides by count - 1, so one line is refused; with a margin it
    // divides by count - 3, so three are. The last entry has a single pixel, where one line would
    // do, but still no lines at all.
    const Case refused[] = {
        {1, 4, 10, 10, 0, 0}, {4, 1, 10, 10, 0, 0}, {3, 4, 10, 10, 1, 1}, {4, 3, 10, 10, 1, 1},
        {1, 1, 10, 10, 1, 1}, {4, 4, 0, 10, 0, 0},  {4, 4, 10, -3, 1, 1}, {0, 0, 1, 1, 0, 0},
    };
    for (const Case& c : refused) {
        hltest::LogCapture log;
        EXPECT_EQ(WarpGrid::create(c.rows, c.cols, c.width, c.height, c.marginX, c.marginY),
                  nullptr)
            << c.rows << "x" << c.cols << " over " << c.width << "x" << c.height;
        EXPECT_TRUE(log.containsFragment("WarpGrid: a ")) << c.rows << "x" << c.cols;
    }
    // A margin only needs four lines on its own axis.
    EXPECT_NE(WarpGrid::create(2, 4, 10, 10, 1, 0), nullptr);
}

TEST_F(WarpGridTest, AOnePixelImageGivesAnyMeshAtTheOrigin) {
    // One column without a margin would divide by zero in the usual spacing. A 1 x 1 image takes a
    // separate path that puts all points at 0, so even this mesh is accepted.
    GridRef grid(WarpGrid::create(5, 1, 1, 1));
    ASSERT_NE(grid.grid, nullptr);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(xAt(grid.grid, r, 0), 0.0f);
        EXPECT_EQ(yAt(grid.grid, r, 0), 0.0f);
    }
}

TEST_F(WarpGridTest, ACloneIsAnIndependentCopy) {
    GridRef grid(WarpGrid::create(5, 6, 101, 61, 10, 5));
    GridRef copy(grid->clone());
    ASSERT_NE(copy.grid, nullptr);
    EXPECT_EQ(copy->getRows(), 5);
    EXPECT_EQ(copy->getCols(), 6);
    EXPECT_EQ(copy->getMarginX(), 10);
    EXPECT_EQ(copy->getMarginY(), 5);
    // 30 is the 5 x 6 points of the mesh.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(copy->getXGrid()[i], grid->getXGrid()[i]);
        EXPECT_EQ(copy->getYGrid()[i], grid->getYGrid()[i]);
    }
    // Index 7 is row 1, column 1, whose x starts at the margin, 10. The original must keep that
    // value after the copy is changed.
    copy->getXGrid()[7] = 55;
    EXPECT_NE(grid->getXGrid()[7], 55);
}

TEST_F(WarpGridTest, TheSplineIsCatmullRomThroughItsKnots) {
    // Knots (0, 0), (10, 10), (20, 30) placed at offset 2 of their arrays, sampled into
    // offset 3. Hand values: segment 0 has c = (0, 5, 5, 0), segment 1 (-15, 20, 15, 10).
    const float xs[] = {99, 99, 0, 10, 20};
    const float ys[] = {99, 99, 0, 10, 30};
    std::vector<float> spline(3 + 25, -1);
    WarpGrid::interpolateSpline(xs, ys, 2, 3, spline.data(), 3, 25);
    // At 12, t is 0.2 in segment 1: 10 + 15 * 0.2 + 20 * 0.04 - 15 * 0.008 = 13.68. Positions 21
    // and 24 lie past the last knot at 20 and repeat its value, 30.
    const struct {
        int i;
        float value;
    } expected[] = {{0, 0},        {1, 0.55f}, {5, 3.75f}, {10, 10}, {12, 13.68f},
                    {15, 20.625f}, {20, 30},   {21, 30},   {24, 30}};
    for (const auto& e : expected) {
        EXPECT_NEAR(spline[3 + e.i], e.value, 1e-4) << "at " << e.i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spline[i], -1) << "before the offset";
    }
    for (float value : spline) {
        EXPECT_TRUE(std::isfinite(value));
    }
}

TEST_F(WarpGridTest, KnotsOnTopOfEachOtherGiveFiniteValues) {
    const float xs[] = {0, 0, 0, 5};
    const float ys[] = {1, 2, 3, 4};
    std::vector<float> spline(12);
    // The first three knots share x = 0, so their segments have no width and must not be divided
    // by. The window moves one knot per sample: samples 1 and 2 give 1 and 2, sample 3 reaches the
    // segment from 0 to 5, and from sample 6 on the last knot's 4 is held.
    WarpGrid::interpolateSpline(xs, ys, 0, 4, spline.data(), 0, 12);
    for (float value : spline) {
        EXPECT_TRUE(std::isfinite(value));
    }
    EXPECT_NEAR(spline[11], 4, 1e-5);
}

constexpr int kMargin = 10;

// A transparent margin of one cell around a picture; meshes of 6 x 6 points whose inner
// lines are one cell apart too, as the layer editor pads an area.
struct Padded {
    // Declared before image because the painting lambda reads both sizes through this while image
    // is being constructed.
    int width, height;
    ImageRef image;
    // Three cells give 2 * 10 + 3 * 10 + 1 = 51 pixels. The extra pixel lets the lines fall on
    // whole coordinates: 0, 10, 20, 30, 40 and 50.
    Padded(int cellsX, int cellsY)
        : width(2 * kMargin + cellsX * kMargin + 1), height(2 * kMargin + cellsY * kMargin + 1),
          image(jhlabstest::makeImage(width, height, [this](int x, int y) {
              const bool inside =
                  x >= kMargin && y >= kMargin && x < width - kMargin && y < height - kMargin;
              return inside ? jhlabstest::smooth(x, y) : 0u;
          })) {}
    // n cells between the inner lines need n + 1 lines, and the two border lines make n + 3. The
    // cell counts may differ from the image's own, which gives meshes of different sizes over one
    // image.
    GridRef mesh(int cellsX, int cellsY) const {
        return GridRef(WarpGrid::create(cellsY + 3, cellsX + 3, width, height, kMargin, kMargin));
    }
    std::vector<uint32_t> warp(const WarpGrid* from, const WarpGrid* to, bool* done = nullptr) {
        // The fill pattern makes pixels that the warp never wrote recognisable.
        std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0x5a5a5a5au);
        const bool warped =
            WarpGrid::warp(jhlabstest::pixels(image.get()), width, height, from, to, out.data());
        if (done) {
            *done = warped;
        }
        return out;
    }
};

TEST_F(WarpGridTest, MeshesOfDifferentSizesLeaveTheOutputUntouched) {
    Padded padded(3, 3);
    GridRef a = padded.mesh(3, 3);
    GridRef b = padded.mesh(4, 3);
    // Starts as true so that the check below proves the warp reported failure.
    bool done = true;
    const std::vector<uint32_t> out = padded.warp(a.grid, b.grid, &done);
    EXPECT_FALSE(done);
    for (uint32_t pixel : out) {
        ASSERT_EQ(pixel, 0x5a5a5a5au);
    }
}

TEST_F(WarpGridTest, IdenticalMeshesLeaveTheInnerAreaUnchanged) {
    Padded padded(4, 3);
    GridRef mesh = padded.mesh(4, 3);
    GridRef same(mesh->clone());
    const std::vector<uint32_t> out = padded.warp(mesh.grid, same.grid);
    // The margin cells are left out because equal meshes do not give the identity there: the
    // spline counts the border knot twice, so halfway across a first cell from 0 to 10 it gives
    // 4.375 instead of 5. Between inner lines four evenly spaced knots make the cubic a straight
    // line.
    for (int y = kMargin; y < padded.height - kMargin; ++y) {
        for (int x = kMargin; x < padded.width - kMargin; ++x) {
            ASSERT_EQ(out[static_cast<size_t>(y) * padded.width + x],
                      jhlabstest::pixelAt(padded.image.get(), x, y))
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(WarpGridTest, MovingAnInnerLineMovesThePictureWithIt) {
    // A bright vertical stripe on the middle inner line; the destination moves that line by
    // half a cell to the right.
    const int cells = 4;
    const int side = 2 * kMargin + cells * kMargin + 1;
    // Column 3 of the mesh: lines lie at 0, 10, 20, 30 and so on, so the stripe covers columns 29
    // to 31.
    const int lineX = kMargin + 2 * kMargin;
    ImageRef image(jhlabstest::makeImage(side, side, [&](int x, int) {
        return std::abs(x - lineX) <= 1 ? rgba(250, 250, 250, 255) : rgba(20, 20, 20, 255);
    }));
    GridRef from(WarpGrid::create(cells + 3, cells + 3, side, side, kMargin, kMargin));
    GridRef to(from->clone());
    for (int r = 0; r < to->getRows(); ++r) {
        // The line goes from 30 to 35 in every row and stays left of the next one at 40, so the
        // mesh does not fold.
        to->getXGrid()[r * to->getCols() + 3] += kMargin / 2.0f;
    }
    std::vector<uint32_t> out(static_cast<size_t>(side) * side);
    ASSERT_TRUE(WarpGrid::warp(jhlabstest::pixels(image.get()), side, side, from.grid, to.grid,
                               out.data()));
    // Rows 15, 30 and 45, all between the inner lines and away from the margins.
    for (int y : {kMargin + 5, side / 2, side - kMargin - 5}) {
        int brightest = 0;
        for (int x = 0; x < side; ++x) {
            // The strict comparison keeps the leftmost of equally bright pixels. The stripe is
            // stretched on its left and squeezed on its right, hence the tolerance of one pixel.
            if (jhlabstest::laneOf(out[static_cast<size_t>(y) * side + x], 0) >
                jhlabstest::laneOf(out[static_cast<size_t>(y) * side + brightest], 0)) {
                brightest = x;
            }
        }
        EXPECT_NEAR(brightest, lineX + kMargin / 2, 1) << "row " << y;
    }
}

TEST_F(WarpGridTest, TheBandCountDoesNotChangeABit) {
    // Over 128 rows and 128 columns, so both passes are split.
    Padded padded(14, 13);
    ASSERT_GE(padded.width, 128);
    ASSERT_GE(padded.height, 128);
    GridRef from = padded.mesh(14, 13);
    GridRef to(from->clone());
    // Both axes are disturbed at one point and x alone at another, so the two passes have real
    // resampling to do instead of near copies.
    to->getXGrid()[3 * to->getCols() + 4] += 7.5f;
    to->getYGrid()[3 * to->getCols() + 4] -= 4.25f;
    to->getXGrid()[9 * to->getCols() + 11] -= 6;
    std::vector<uint32_t> first;
    // The run with one core comes first and is the reference; the later outputs must equal it in
    // every pixel, margins included.
    for (int cores : {1, 3, 4, 7}) {
        TZRowBands::setCoreCountForTesting(cores);
        const std::vector<uint32_t> out = padded.warp(from.grid, to.grid);
        if (first.empty()) {
            first = out;
        } else {
            EXPECT_EQ(out, first) << cores << " bands";
        }
    }
}

TEST_F(WarpGridTest, FoldedAndBrokenMeshesStillGiveAveragesOfTheSource) {
    // Lanes 40..200 everywhere: every output lane is an average of source lanes, so anything
    // outside that range (less one for truncation) would be garbage.
    const int side = 61;
    ImageRef image(jhlabstest::makeImage(side, side, [](int x, int y) {
        return rgba(40 + (x * 7) % 161, 40 + (y * 11) % 161, 120, 200);
    }));
    GridRef from(WarpGrid::create(7, 7, side, side, kMargin, kMargin));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int index;
        float dx, dy;
    } changes[] = {
        {"past its right neighbour", 2 * 7 + 2, 25, 0},
        {"past its lower neighbour", 3 * 7 + 3, 0, 30},
        {"onto its neighbour", 4 * 7 + 4, 10, 0},
        {"far away", 2 * 7 + 4, 1e9f, -1e9f},
        {"not a number", 4 * 7 + 2, nan, nan},
    };
    for (const auto& change : changes) {
        GridRef to(from->clone());
        to->getXGrid()[change.index] += change.dx;
        to->getYGrid()[change.index] += change.dy;
        // The damaged mesh is tried in both roles because they feed the spline differently: the
        // source mesh gives the knots' positions and the destination mesh their values.
        for (const auto& [source, dest] :
             {std::make_pair(from.grid, to.grid), std::make_pair(to.grid, from.grid)}) {
            std::vector<uint32_t> out(static_cast<size_t>(side) * side);
            ASSERT_TRUE(WarpGrid::warp(jhlabstest::pixels(image.get()), side, side, source, dest,
                                       out.data()));
            for (uint32_t pixel : out) {
                for (int lane = 0; lane < 4; ++lane) {
                    ASSERT_GE(jhlabstest::laneOf(pixel, lane), 39) << change.name;
                    ASSERT_LE(jhlabstest::laneOf(pixel, lane), 200) << change.name;
                }
            }
        }
    }
}

TEST_F(WarpGridTest, TheFilterWarpsWithItsRetainedGrids) {
    Padded padded(3, 3);
    GridRef from = padded.mesh(3, 3);
    GridRef to(from->clone());
    to->getXGrid()[2 * to->getCols() + 2] += 4;
    ImageRef dst(jhlabstest::makeImage(padded.width, padded.height, [](int, int) { return 0u; }));
    // Drops the pool's references now, so the counts below contain only the GridRefs and the
    // filter.
    drain();
    {
        // Scoped so that the filter's destructor runs before the last count is checked.
        jhlabs::WarpFilter filter(from.grid, to.grid);
        EXPECT_EQ(from->retainCount(), 2u);
        EXPECT_EQ(filter.getSourceGrid(), from.grid);
        EXPECT_EQ(filter.getDestGrid(), to.grid);
        ASSERT_EQ(filter.filter(padded.image.get(), dst.get()), dst.get());
        const std::vector<uint32_t> direct = padded.warp(from.grid, to.grid);
        EXPECT_EQ(std::vector<uint32_t>(jhlabstest::pixels(dst.get()),
                                        jhlabstest::pixels(dst.get()) + direct.size()),
                  direct);

        ImageRef wrongSize(jhlabstest::makeImage(5, 5, [](int, int) { return 0u; }));
        hltest::LogCapture log;
        EXPECT_EQ(filter.filter(padded.image.get(), wrongSize.get()), nullptr);
        EXPECT_TRUE(log.containsFragment("RGBA images of one size"));

        // The filter lets go of the old destination, leaving its GridRef alone. The source mesh
        // now has three owners: its GridRef and both of the filter's members.
        filter.setDestGrid(from.grid);
        EXPECT_EQ(to->retainCount(), 1u);
        EXPECT_EQ(from->retainCount(), 3u);
        // With one mesh missing the warp reports failure, and the filter must pass that on as
        // null.
        filter.setSourceGrid(nullptr);
        EXPECT_EQ(filter.filter(padded.image.get(), dst.get()), nullptr);
    }
    EXPECT_EQ(from->retainCount(), 1u);
}

} // namespace
