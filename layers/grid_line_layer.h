#pragma once
// Guide lines over an editing area, drawn with the engine's line primitives in the node's own
// space (its content size is the area): rows x columns lines at whole-point steps with an
// optional frame, plain or dotted, or the lines of a warp mesh. The import wizard's crop
// guides, the dotted frame of free transform and the perspective and warp meshes use it.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/render/layer.h"

namespace jhlabs {
class WarpGrid;
} // namespace jhlabs

class GridLineLayer : public eng::Layer {
public:
    static GridLineLayer* create();
    ~GridLineLayer() override;

    virtual bool getDrawRect() const { return m_drawRect; }
    virtual void setDrawRect(bool drawRect) { m_drawRect = drawRect; }
    virtual int32_t getRows() const { return m_rows; }
    virtual void setRows(int32_t rows) { m_rows = rows; }
    virtual int32_t getCols() const { return m_cols; }
    virtual void setCols(int32_t cols) { m_cols = cols; }
    virtual float getLineWidthScale() const { return m_lineWidthScale; }
    virtual void setLineWidthScale(float scale) { m_lineWidthScale = scale; }
    virtual eng::Color4F getLineColor() const { return m_lineColor; }
    virtual void setLineColor(const eng::Color4F& color) { m_lineColor = color; }
    virtual bool getShowGridLines() const { return m_showGridLines; }
    virtual void setShowGridLines(bool show) { m_showGridLines = show; }
    virtual eng::BlendFunc getBlendFunc() const { return m_blendFunc; }
    virtual void setBlendFunc(const eng::BlendFunc& blendFunc) { m_blendFunc = blendFunc; }

    // Dashes of `dashLength` points with gaps of three dash lengths; a length of 0 or less
    // draws solid lines.
    void setDrawDottedLine(bool dotted, float dashLength);
    bool isDrawDottedLine() const { return m_dotted; }
    float getDashLength() const { return m_dashLength; }
    // Draws the mesh instead of rows and columns (retained; null goes back to them).
    void setDrawGridPoints(jhlabs::WarpGrid* mesh);
    jhlabs::WarpGrid* getDrawGridPoints() const { return m_mesh; }

    // One guide line, plain or dotted. A dotted line runs along its longer axis at the
    // starting point's height (or x): dotted lines are for axis-aligned frames.
    void drawLine(const eng::Point& from, const eng::Point& to);
    void draw() override;

private:
    void drawMesh();
    void drawRowsAndColumns();

    bool m_dotted = false;
    float m_dashLength = 4;
    jhlabs::WarpGrid* m_mesh = nullptr;
    bool m_drawRect = true;
    int32_t m_rows = 3;
    int32_t m_cols = 3;
    float m_lineWidthScale = 1;
    eng::Color4F m_lineColor{1, 1, 1, 1};
    bool m_showGridLines = true;
    eng::BlendFunc m_blendFunc = eng::kBlendAlphaPremultiplied;
};
