// The grid-line overlay drawn into a render texture and read back: the whole-point steps of
// rows and columns, the frame, dotted lines and their dashes, a warp mesh with and without
// margins, the line width's clamp, the colour and the blend function.

#include "layers/grid_line_layer.h"
#include "layers/jhlabs/warp_grid.h"

#include "engine/core/autorelease_pool.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Ten pixels more than the 100-point overlay, so lines at 100 and any drawing just past the edge
// still land inside the target and can be checked.
constexpr int kTarget = 110;

// Holds one overlay and one render texture per test. Tests configure grid, call render(), then
// inspect image for pixels and m_draws and m_widths for the GL calls behind them.
class GridLineLayerTest : public hltest::GLTest {
protected:
    GridLineLayerTest() {
        grid = GridLineLayer::create();
        grid->retain();
        grid->setContentSize(eng::Size(100, 100));
        // Half a pixel in, every line at a whole point runs through pixel centres.
        grid->setPosition(eng::Point(0.5f, 0.5f));
        target = eng::RenderTexture::create(kTarget, kTarget);
        target->retain();
        // The line width is sampled at draw time, because the overlay sets it back before render()
        // returns and a later query would miss it.
        director()->setDrawObserver([this] {
            ++m_draws;
            GLfloat width = 0;
            glGetFloatv(GL_LINE_WIDTH, &width);
            m_widths.insert(width);
            // glGetError clears the flag it returns, so errors are tallied here per draw and
            // judged once in the destructor.
            m_errors += glGetError() != GL_NO_ERROR;
        });
    }
    ~GridLineLayerTest() override {
        // The observer captures this, so it is removed before the fixture's members go away.
        director()->setDrawObserver(nullptr);
        EXPECT_EQ(m_errors, 0u) << "draws that left a GL error";
        eng::safeRelease(grid);
        eng::safeRelease(target);
    }

    // Draws the overlay into the cleared target and keeps the read-back.
    void render() {
        // Counts and widths restart here, so they describe the latest render only, even when a
        // test renders several times.
        m_draws = 0;
        m_widths.clear();
        // Clearing to zero alpha is what lets lit() treat any non-zero alpha as a drawn line.
        target->beginWithClear(0, 0, 0, 0);
        grid->visit();
        target->end();
        image = target->newImage();
    }

    // Target pixel (x, y), row 0 at the bottom.
    eng::Color4B at(int x, int y) const { return hltest::pixelOf(image, x, kTarget - 1 - y); }
    bool lit(int x, int y) const { return at(x, y).a != 0; }
    // The rows of column x, and the columns of row y, that hold a line.
    std::set<int> litRows(int x) const {
        std::set<int> rows;
        for (int y = 0; y < kTarget; ++y) {
            if (lit(x, y)) {
                rows.insert(y);
            }
        }
        return rows;
    }
    std::set<int> litColumns(int y) const {
        std::set<int> columns;
        for (int x = 0; x < kTarget; ++x) {
            if (lit(x, y)) {
                columns.insert(x);
            }
        }
        return columns;
    }

    GridLineLayer* grid = nullptr;
    eng::RenderTexture* target = nullptr;
    eng::Image* image = nullptr;
    unsigned m_draws = 0;
    // A set, so a single entry after render() proves that every draw used the same width.
    std::set<float> m_widths;

private:
    unsigned m_errors = 0;
};

TEST_F(GridLineLayerTest, DefaultsAreAThreeByThreeWhiteGridWithItsFrame) {
    EXPECT_EQ(grid->getRows(), 3);
    EXPECT_EQ(grid->getCols(), 3);
    EXPECT_TRUE(grid->getDrawRect());
    EXPECT_TRUE(grid->getShowGridLines());
    EXPECT_FALSE(grid->isDrawDottedLine());
    EXPECT_EQ(grid->getDashLength(), 4);
    EXPECT_EQ(grid->getLineWidthScale(), 1);
    EXPECT_EQ(grid->getLineColor(), (eng::Color4F{1, 1, 1, 1}));
    EXPECT_EQ(grid->getBlendFunc(), (eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(grid->getDrawGridPoints(), nullptr);
}

TEST_F(GridLineLayerTest, AThreeByThreeGridHasLinesAtWholePointSteps) {
    // Without the frame, rows and columns 0 and 100 stay empty and only the inner lines remain.
    grid->setDrawRect(false);
    render();
    // 100 / 3 is 33.3, so the lines fall at 33 and 66: the second is not rounded up to 67, and no
    // extra line appears at 99.
    EXPECT_EQ(litRows(50), (std::set<int>{33, 66})) << saveArtefact(image, "grid");
    EXPECT_EQ(litColumns(50), (std::set<int>{33, 66}));
    EXPECT_EQ(at(20, 33), (eng::Color4B{255, 255, 255, 255}));
}

TEST_F(GridLineLayerTest, OneRowAndOneColumnWithTheFrameDrawOnlyTheFrame) {
    grid->setRows(1);
    grid->setCols(1);
    render();
    EXPECT_EQ(litRows(50), (std::set<int>{0, 100})) << saveArtefact(image, "frame");
    EXPECT_EQ(litColumns(50), (std::set<int>{0, 100}));
    // One draw for each edge of the frame, since a single row and column have no inner lines.
    EXPECT_EQ(m_draws, 4u);
}

TEST_F(GridLineLayerTest, DottedLinesRepeatEveryFourDashes) {
    grid->setRows(1);
    grid->setCols(1);
    grid->setDrawDottedLine(true, 4);
    render();
    // The top edge runs right from x = 0, the left edge up from y = 0: dashes [16k, 16k + 4].
    for (int p = 0; p < 96; ++p) {
        const int phase = p % 16;
        if (phase == 1 || phase == 2) {
            EXPECT_TRUE(lit(p, 100)) << "top edge at " << p << saveArtefact(image, "dotted");
            EXPECT_TRUE(lit(0, p)) << "left edge at " << p;
        } else if (phase >= 6 && phase <= 14) {
            EXPECT_FALSE(lit(p, 100)) << "top edge at " << p;
            EXPECT_FALSE(lit(0, p)) << "left edge at " << p;
        }
    }
}

TEST_F(GridLineLayerTest, ALineShorterThanADashIsOneDashCutAtItsEnd) {
    grid->setContentSize(eng::Size(3, 100));
    grid->setRows(1);
    grid->setCols(1);
    grid->setDrawDottedLine(true, 8);
    render();
    // The first dash would run to x = 8, but the edge ends at x = 3. Pixels 3 and 4 are skipped
    // because the right edge stands there; 5 to 11 would catch an uncut dash.
    EXPECT_TRUE(lit(1, 100)) << saveArtefact(image, "short");
    EXPECT_TRUE(lit(2, 100));
    for (int x = 5; x < 12; ++x) {
        EXPECT_FALSE(lit(x, 100)) << "past the end at " << x;
    }
}

TEST_F(GridLineLayerTest, ADashLengthOfZeroDrawsSolidLines) {
    grid->setRows(1);
    grid->setCols(1);
    grid->setDrawDottedLine(true, 0);
    render();
    for (int p = 1; p < 100; ++p) {
        EXPECT_TRUE(lit(p, 100)) << "top edge at " << p << saveArtefact(image, "solid");
        EXPECT_TRUE(lit(0, p)) << "left edge at " << p;
    }
    // Still one draw per edge, so a solid line is not broken into pieces.
    EXPECT_EQ(m_draws, 4u);
}

TEST_F(GridLineLayerTest, AMeshWithMarginsDrawsOnlyItsInnerLinesUpsideUp) {
    grid->setContentSize(eng::Size(101, 101));
    // A size of 101 puts the last mesh point at 100. The margins of 10 leave an inner area from 10
    // to 90, split into three steps of 26.7.
    jhlabs::WarpGrid* mesh = jhlabs::WarpGrid::create(6, 6, 101, 101, 10, 10);
    ASSERT_NE(mesh, nullptr);
    // Inner rows at y 10, 36.7, 63.3, 90 of the mesh; move the first down to 20. On screen
    // (y up, from 100) they are 80, 63.3, 36.7, 10.
    for (int c = 0; c < 6; ++c) {
        // Points are stored row by row, six to a row, so 6 + c walks the second row, the first one
        // inside the margin.
        mesh->getYGrid()[6 + c] = 20;
    }
    grid->setDrawGridPoints(mesh);
    render();
    EXPECT_TRUE(lit(50, 80)) << saveArtefact(image, "mesh");
    // Row 90 is where the moved line would have been, at 100 - 10. It would also be lit if the
    // mesh were drawn without the flip, as the last inner row sits at 90.
    EXPECT_FALSE(lit(50, 90));
    EXPECT_TRUE(lit(50, 10));
    EXPECT_TRUE(lit(10, 50));
    EXPECT_TRUE(lit(90, 50));
    // Nothing of the outer ring, nor beyond the inner points.
    for (int p = 0; p <= 100; ++p) {
        EXPECT_FALSE(lit(0, p)) << "left ring at " << p;
        EXPECT_FALSE(lit(100, p)) << "right ring at " << p;
        EXPECT_FALSE(lit(p, 0)) << "bottom ring at " << p;
        EXPECT_FALSE(lit(p, 100)) << "top ring at " << p;
    }
    EXPECT_FALSE(lit(5, 50));
    EXPECT_FALSE(lit(95, 50));
    // 4 rows of 3 segments and 4 columns of 3.
    EXPECT_EQ(m_draws, 24u);
}

TEST_F(GridLineLayerTest, AMeshWithoutMarginsDrawsEveryLine) {
    grid->setContentSize(eng::Size(101, 101));
    grid->setDrawGridPoints(jhlabs::WarpGrid::create(3, 3, 101, 101));
    render();
    EXPECT_EQ(litRows(25), (std::set<int>{0, 50, 100})) << saveArtefact(image, "mesh");
    EXPECT_EQ(litColumns(25), (std::set<int>{0, 50, 100}));
    // Three rows of 2 segments and three columns of 2.
    EXPECT_EQ(m_draws, 12u);
}

TEST_F(GridLineLayerTest, TheMeshIsRetainedUntilReplaced) {
    jhlabs::WarpGrid* mesh = jhlabs::WarpGrid::create(3, 3, 10, 10);
    ASSERT_NE(mesh, nullptr);
    // Keeps the mesh alive for the counts below, once the pool has dropped its own reference.
    mesh->retain();
    // Only the references held here remain, the layer's and the mesh's.
    eng::PoolManager::getInstance()->drainCurrent();
    const unsigned before = mesh->retainCount();
    grid->setDrawGridPoints(mesh);
    EXPECT_EQ(grid->getDrawGridPoints(), mesh);
    EXPECT_EQ(mesh->retainCount(), before + 1);
    grid->setDrawGridPoints(nullptr);
    EXPECT_EQ(mesh->retainCount(), before);
    grid->setDrawGridPoints(mesh);
    // With the pool drained this is the layer's last reference, so it is destroyed here and must
    // give up the mesh. The fixture's destructor releases grid again and relies on this call
    // having reset the pointer.
    eng::safeRelease(grid);
    EXPECT_EQ(mesh->retainCount(), before);
    mesh->release();
}

TEST_F(GridLineLayerTest, TheLineWidthIsTheDisplayScaleTimesItsScaleWithin1To10) {
    useFrame(1536, 2048);
    ASSERT_EQ(director()->getOpenGLView()->getScaleX(), 2.0f);
    const float maximum = eng::GLCaps::get().aliasedLineWidthMax;
    const struct {
        float scale;
        float width;
    } cases[] = {{8, 10}, {2, 4}, {0.25f, 1}, {0, 1}};
    for (const auto& c : cases) {
        grid->setLineWidthScale(c.scale);
        render();
        // GL reports the width as it was set, not as rasterised, so the driver's maximum has to be
        // applied by the layer itself.
        EXPECT_EQ(m_widths, (std::set<float>{std::min(c.width, maximum)})) << "scale " << c.scale;
    }
    // The nodes drawn after the overlay get the default width.
    GLfloat after = 0;
    glGetFloatv(GL_LINE_WIDTH, &after);
    EXPECT_EQ(after, 1.0f);
}

TEST_F(GridLineLayerTest, LinesTakeTheColourAndTheBlendFunction) {
    grid->setDrawRect(false);
    grid->setLineColor(eng::Color4F{1, 0, 0, 0.5f});
    render();
    // Column 50 lies between the vertical lines, so this pixel is blended once. With GL_ONE over a
    // clear target the colour is stored unchanged: red 255, alpha 0.5 * 255, about 128.
    const eng::Color4B premultipliedBlend = at(50, 33);
    EXPECT_EQ(premultipliedBlend.r, 255);
    EXPECT_EQ(premultipliedBlend.g, 0);
    EXPECT_NEAR(premultipliedBlend.a, 128, 1);
    grid->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    render();
    const eng::Color4B straightBlend = at(50, 33);
    // GL_SRC_ALPHA scales the source alpha as well: red is 1 * 0.5, about 128, and alpha 0.5 *
    // 0.5, about 64.
    EXPECT_NEAR(straightBlend.r, 128, 1);
    EXPECT_NEAR(straightBlend.a, 64, 1);
}

TEST_F(GridLineLayerTest, HiddenLinesDrawNothing) {
    grid->setShowGridLines(false);
    render();
    // The frame is still switched on by default, so zero draws shows that hiding the lines covers
    // it too.
    EXPECT_EQ(m_draws, 0u);
    EXPECT_TRUE(litRows(50).empty());
}

} // namespace
