// The stroke canvas's 10 x 10 grid: its geometry, which cells a rectangle selects, that the
// cells draw exactly the texels visitToRender would put there under every flip, and when the
// atlas is refilled.

#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_drawing_render_sprite.h"
#include "layers/tests/layers_gl_fixture.h"

#include "engine/gl/texture_atlas.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using layerstest::Bytes;
using Sprite = ColoringCanvasDrawingRenderSprite;

// Width and height differ, so the cells are 10 x 8 pixels and a mix-up of the two axes changes the
// result.
constexpr int kWidth = 100;
constexpr int kHeight = 80;
constexpr int kCellWidth = kWidth / 10;
constexpr int kCellHeight = kHeight / 10;

// Every cell (in canvas order, row 0 at the bottom) its own opaque colour, and every pixel
// inside a cell a little different.
Bytes cellColours() {
    // The factors keep every value within a byte: the largest red is 9 * 25 + 9 = 234 and the
    // largest blue 7 * 18 = 126. The pixel at x = 34 lies in column 3 and gets red 3 * 25 + 4 =
    // 79.
    Bytes out;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int cx = x / kCellWidth;
            const int cy = y / kCellHeight;
            out.insert(out.end(), {static_cast<unsigned char>(cx * 25 + x % kCellWidth),
                                   static_cast<unsigned char>(cy * 25 + y % kCellHeight),
                                   static_cast<unsigned char>(7 * (cx + cy)), 255});
        }
    }
    return out;
}

// Holds a canvas filled with the cell colours, its sprite, and a target of the same size, so one
// canvas pixel lands on one target pixel and results can be compared byte for byte.
class GridTest : public layerstest::LayersGLTest {
protected:
    GridTest() {
        canvas = keep(ColoringCanvasDrawing::create());
        canvas->setCanvasSize(kWidth, kHeight);
        EXPECT_TRUE(canvas->replaceWithImage(source.data(), kWidth, kHeight));
        // The cast gives null for a sprite of another class; the first grid test asserts that it
        // is not.
        sprite = dynamic_cast<Sprite*>(canvas->getCanvasSprite());
        target = keep(eng::RenderTexture::create(kWidth, kHeight));
    }

    // Draws into the cleared target; GL row order. `draws` gets the draws counted.
    Bytes draw(const std::function<void()>& paint, unsigned* draws = nullptr) {
        target->beginWithClear(0, 0, 0, 0);
        // Read after the target is cleared and again right after paint, so the difference holds
        // only the draws that paint made.
        const unsigned before = director()->getDrawCallsInFrame();
        paint();
        if (draws) {
            *draws = director()->getDrawCallsInFrame() - before;
        }
        target->end();
        eng::Image* image = target->newImage(false);
        return Bytes(image->getData(), image->getData() + image->getDataLen());
    }
    Bytes grid(const eng::Rect& rect, unsigned* draws = nullptr) {
        return draw([&] { canvas->visitRectGridToRender(rect); }, draws);
    }

    // Its initialiser runs before the constructor's body, which already uploads these bytes to the
    // canvas.
    const Bytes source = cellColours();
    ColoringCanvasDrawing* canvas = nullptr;
    Sprite* sprite = nullptr;
    eng::RenderTexture* target = nullptr;
};

// Quads are stored row by row from the top in coordinates from -1 to 1, so each cell is 2 / 10 =
// 0.2 wide and high. Positions are checked with a tolerance, but shared edges must be equal to the
// bit, or gaps could show between neighbours.
TEST_F(GridTest, CellsShareTheirEdgesAndTheLastOnesEndExactlyOnTheBorder) {
    ASSERT_NE(sprite, nullptr);
    const auto& quads = sprite->getGridQuads();
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            const eng::V3F_C4B_T2F_Quad& q = quads[static_cast<size_t>(r * 10 + c)];
            EXPECT_NEAR(q.bl.vertices.x, -1 + 0.2 * c, 1e-5);
            EXPECT_NEAR(q.tl.vertices.y, 1 - 0.2 * r, 1e-5);
            // (left, bottom), (left, top), (right, bottom), (right, top).
            EXPECT_EQ(q.tl.vertices.x, q.bl.vertices.x);
            EXPECT_EQ(q.br.vertices.y, q.bl.vertices.y);
            EXPECT_EQ(q.tr.vertices.x, q.br.vertices.x);
            EXPECT_EQ(q.tr.vertices.y, q.tl.vertices.y);
            EXPECT_GT(q.tl.vertices.y, q.bl.vertices.y);
            EXPECT_GT(q.br.vertices.x, q.bl.vertices.x);
            if (c > 0) {
                EXPECT_EQ(q.bl.vertices.x,
                          quads[static_cast<size_t>(r * 10 + c - 1)].br.vertices.x);
            }
            if (r > 0) {
                EXPECT_EQ(q.tl.vertices.y,
                          quads[static_cast<size_t>((r - 1) * 10 + c)].bl.vertices.y);
            }
        }
        // Index r * 10 + 9 is the last column and 90 + r the last row. Both must end on exactly 1
        // and -1, with no rounding left over from adding up steps of 0.2.
        EXPECT_EQ(quads[static_cast<size_t>(r * 10 + 9)].br.vertices.x, 1.0f);
        EXPECT_EQ(quads[static_cast<size_t>(90 + r)].bl.vertices.y, -1.0f);
    }
    EXPECT_EQ(sprite->getGridAtlas()->getCapacity(), 100u);
    EXPECT_EQ(sprite->getGridAtlas()->getTexture(), sprite->getTexture());
}

// A rectangle that covers the canvas, even one reaching beyond it, takes the path of the single
// quad: one draw, and the atlas is neither refilled nor given any quads.
TEST_F(GridTest, ACoveringRectangleDrawsTheSingleFullQuad) {
    unsigned draws = 0;
    const Bytes whole = draw([&] { canvas->visitToRender(); });
    EXPECT_EQ(whole, source);
    for (const eng::Rect& rect : {eng::Rect(0, 0, kWidth, kHeight), eng::Rect(-5, -5, 200, 200)}) {
        EXPECT_EQ(grid(rect, &draws), whole);
        EXPECT_EQ(draws, 1u);
        EXPECT_EQ(sprite->getGridRefills(), 0u);
        EXPECT_EQ(sprite->getGridAtlas()->getTotalQuads(), 0u);
    }
}

// Right and top edges are exclusive. From x = 10 with width 10 the rectangle ends at 20 and stays
// in column 1; width 10.5 reaches 20.5 and adds column 2. Starting at 9.5 touches columns 0 and 1,
// and 30 x 16 pixels cover 3 x 2 = 6 cells.
TEST_F(GridTest, ARectangleInsideOneCellDrawsOneQuadAndABoundaryEdgeLeavesTheNextColumnOut) {
    const struct {
        eng::Rect rect;
        unsigned quads;
    } rows[] = {
        {{12, 9, 5, 5}, 1},
        // Right and top edges exactly on cell boundaries.
        {{10, 8, 10, 8}, 1},
        {{10, 8, 10.5f, 8}, 2},
        {{9.5f, 8, 10, 8}, 2},
        {{0, 0, 30, 16}, 6},
    };
    for (const auto& row : rows) {
        unsigned draws = 0;
        grid(row.rect, &draws);
        // However many cells are selected, they go out together in one draw.
        EXPECT_EQ(draws, 1u);
        EXPECT_EQ(sprite->getGridAtlas()->getTotalQuads(), row.quads)
            << row.rect.origin.x << "," << row.rect.origin.y << " " << row.rect.size.width;
    }
}

TEST_F(GridTest, SelectedCellsShowTheirTexelsWhereVisitToRenderPutsThemUnderEveryFlip) {
    const struct {
        const char* name;
        eng::Rect rect;
    } rows[] = {
        {"one cell", {31, 17, 4, 3}},
        {"a block", {15, 20, 33, 21}},
        {"the bottom-left cell", {0, 0, 3, 3}},
        {"the top-right cell", {kWidth - 4, kHeight - 4, 4, 4}},
        {"half outside", {85, 70, 40, 30}},
        {"wholly outside", {120, 10, 20, 20}},
        {"outside below and left", {-40, -30, 20, 20}},
    };
    for (const auto& [flipX, flipY] : {std::pair{false, true}, {false, false}, {true, true}}) {
        sprite->setFlipX(flipX);
        sprite->setFlipY(flipY);
        // The full draw under the same flip is the reference: a selected cell must equal it and
        // every other pixel must stay at the cleared zero.
        const Bytes whole = draw([&] { canvas->visitToRender(); });
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (flipX ? " flipX" : "") + (flipY ? " flipY" : ""));
            // The cells holding the rectangle's canvas pixels.
            std::set<std::pair<int, int>> cells;
            // Finds the cells pixel by pixel instead of with the grid's own arithmetic. For the
            // rectangle half outside, only x 85 to 99 and y 70 to 79 count, which gives columns 8
            // and 9 in rows 8 and 9.
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    if (x >= row.rect.origin.x && x < row.rect.origin.x + row.rect.size.width &&
                        y >= row.rect.origin.y && y < row.rect.origin.y + row.rect.size.height) {
                        cells.insert({x / kCellWidth, y / kCellHeight});
                    }
                }
            }
            unsigned draws = 0;
            const Bytes got = grid(row.rect, &draws);
            // A rectangle that touches no canvas pixel must not cost an empty draw.
            EXPECT_EQ(draws, cells.empty() ? 0u : 1u);
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    // The canvas pixel shown at target pixel (x, y).
                    const int cx = flipX ? kWidth - 1 - x : x;
                    // With flipY set the target rows match the canvas rows; without it they are
                    // mirrored, so target row 0 shows canvas row 79.
                    const int cy = flipY ? y : kHeight - 1 - y;
                    const bool selected = cells.count({cx / kCellWidth, cy / kCellHeight}) > 0;
                    const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
                    for (size_t c = 0; c < 4; ++c) {
                        wrong += got[i + c] != (selected ? whole[i + c] : 0);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    // Unflipped the whole draw is the source as it lies in the texture.
    sprite->setFlipX(false);
    sprite->setFlipY(true);
    EXPECT_EQ(draw([&] { canvas->visitToRender(); }), source);
}

// The refill count rises only when the selected cells or the quads change. The rectangle at (21,
// 21) selects column 2 in rows 2 and 3, just as the one at (20, 20) does, so the filled atlas is
// used again.
TEST_F(GridTest, AVerticalFlipChangesTheRowsEachGridRowShowsAndForcesARefill) {
    const eng::Rect rect(20, 20, 10, 10);
    grid(rect);
    EXPECT_EQ(sprite->getGridRefills(), 1u);
    grid(rect);
    grid(eng::Rect(21, 21, 5, 5));
    EXPECT_EQ(sprite->getGridRefills(), 1u);
    const float before = sprite->getGridQuads()[0].tl.texCoords.v;
    sprite->setFlipY(false);
    const float after = sprite->getGridQuads()[0].tl.texCoords.v;
    EXPECT_NE(before, after);
    // The flip mirrors the texture coordinate about the middle and leaves the cell where it is.
    EXPECT_FLOAT_EQ(before, 1 - after);
    grid(rect);
    EXPECT_EQ(sprite->getGridRefills(), 2u);
    // Column 5 in rows 6 and 7 is a new selection, so this refill comes from the rectangle alone.
    grid(eng::Rect(50, 50, 10, 10));
    EXPECT_EQ(sprite->getGridRefills(), 3u);
}

TEST_F(GridTest, AnOpacityOrColourChangeRecoloursEveryGridVertexAndForcesARefill) {
    grid(eng::Rect(20, 20, 10, 10));
    sprite->setOpacity(128);
    for (const eng::V3F_C4B_T2F_Quad& q : sprite->getGridQuads()) {
        for (const eng::V3F_C4B_T2F* v : {&q.bl, &q.tl, &q.br, &q.tr}) {
            EXPECT_EQ(v->colors.a, 128);
            // Red drops along with alpha because the colours are premultiplied: white at opacity
            // 128 gives 255 * 128 / 255 = 128.
            EXPECT_EQ(v->colors.r, 128);
        }
    }
    const Bytes half = grid(eng::Rect(20, 20, 10, 10));
    EXPECT_EQ(sprite->getGridRefills(), 2u);
    // Pixel (25, 25) lies in column 2 and row 3, inside the selection; the extra 3 below picks its
    // alpha byte.
    const size_t inside = (25 * static_cast<size_t>(kWidth) + 25) * 4;
    EXPECT_NEAR(half[inside + 3], 128, 1);
    sprite->setColor({0, 255, 255});
    EXPECT_EQ(sprite->getGridQuads()[57].tr.colors.r, 0);
    grid(eng::Rect(20, 20, 10, 10));
    EXPECT_EQ(sprite->getGridRefills(), 3u);
}

// The atlas has its own texture pointer, which must follow the sprite's when the canvas content is
// replaced, or the grid would go on drawing from the previous texture.
TEST_F(GridTest, ANewCanvasTextureReachesTheAtlas) {
    const Bytes red = layerstest::solid(kWidth, kHeight, {200, 0, 0, 255});
    ASSERT_TRUE(canvas->replaceWithImage(red.data(), kWidth, kHeight));
    EXPECT_EQ(sprite->getGridAtlas()->getTexture(), sprite->getTexture());
    const Bytes got = grid(eng::Rect(0, 0, 5, 5));
    EXPECT_EQ(got[0], 200);
}

} // namespace
