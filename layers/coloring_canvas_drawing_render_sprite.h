#pragma once
// ColoringCanvasDrawingRenderSprite: the sprite of the stroke canvas's render texture. Its own
// quad always covers the whole render target in normalised device coordinates, so the owner
// draws it into whatever target it has bound with an identity transform; the flips still
// choose the texture coordinates.
//
// It also cuts that full-target quad into a 10 x 10 grid, so a stroke's dirty rectangle is
// composited by drawing only the cells it meets. Grid row r runs down from the top of the
// target and column c from its left; quad (r, c) is at r * 10 + c. The grid's texture
// coordinates are interpolated from the sprite's own quad, so every texel lands on the same
// target pixel through the grid as through visitToRender, under any flip. The selected quads
// live in an atlas, refilled only when the selection, the flips or the colour change.

#include "engine/core/geometry.h"
#include "engine/core/vertex.h"
#include "engine/render/sprite.h"

#include <array>
#include <cstdint>

namespace eng {
class TextureAtlas;
} // namespace eng

class ColoringCanvasDrawingRenderSprite : public eng::Sprite {
public:
    static constexpr int kGridSide = 10;
    static constexpr int kGridQuads = kGridSide * kGridSide;

    // Null when the texture cannot be shown.
    static ColoringCanvasDrawingRenderSprite* createWithTexture(eng::Texture2D* texture);

    ColoringCanvasDrawingRenderSprite();
    ~ColoringCanvasDrawingRenderSprite() override;

    using eng::Sprite::initWithTexture;
    // The sprite's own initialisation, then the atlas on the texture and the grid's texture
    // coordinates and colours.
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, bool rotated) override;
    // The atlas draws the sprite's texture too.
    void setTexture(eng::Texture2D* texture) override;

    using eng::Sprite::setTextureRect;
    // The sprite's own behaviour, then the quad's corners go to (-1, -1) .. (1, 1) and the
    // grid takes the new texture coordinates.
    void setTextureRect(const eng::Rect& rect, bool rotated,
                        const eng::Size& untrimmedSize) override;
    // The sprite's own behaviour, then the grid takes the quad's colour.
    void setColor(const eng::Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;

    // Draws the quad once over the bound target: the sprite's program with an identity
    // transform, its blend function, its before-draw callback, its texture on unit 0, one
    // four-vertex strip, one draw counted.
    void visitToRender();
    // Draws the cells that meet `rect` (texture pixels, origin bottom left, as the canvas's
    // pixels) the same way, in one draw: the whole quad when that is every cell, nothing when
    // it is none. Cells outside the grid are never selected.
    void visitRectGridToRender(const eng::Rect& rect);

    void refreshGridQuadsTexCoords();
    void refreshGridQuadsColor();

    const std::array<eng::V3F_C4B_T2F_Quad, kGridQuads>& getGridQuads() const { return m_grid; }
    eng::TextureAtlas* getGridAtlas() const { return m_atlas; }
    // Times the atlas was filled with a new selection.
    unsigned getGridRefills() const { return m_gridRefills; }

private:
    // The cells of a canvas-pixel rectangle: first column and row, end column and row, in
    // canvas order (row 0 at the bottom of the texture), clamped to the grid.
    std::array<int32_t, 4> selectionOf(const eng::Rect& rect) const;
    // The grid row or column that shows a canvas row or column of cells, by the own quad.
    int gridRowOfCanvasRow(int row) const;
    int gridColumnOfCanvasColumn(int column) const;
    void refillAtlas(const std::array<int32_t, 4>& selection);
    void invalidateSelection() { m_selection[0] = -1; }
    // The sprite's program with an identity transform, its blend and its before-draw
    // callback; false without a usable program.
    bool prepareTargetDraw();

    std::array<eng::V3F_C4B_T2F_Quad, kGridQuads> m_grid;
    eng::TextureAtlas* m_atlas = nullptr;
    std::array<int32_t, 4> m_selection{{-1, -1, -1, -1}};
    unsigned m_gridRefills = 0;
};
