/*
 * Draws guide lines in the node's own space, either along the edges of a warp mesh or as evenly
 * stepped rows and columns with a frame. draw() sets blend mode, line width and colour once and
 * then takes one of the two paths; both send their segments through drawLine, which breaks them
 * into dashes when dotted. The setters here only store values that the next draw reads, so their
 * order does not matter.
 */
#include "layers/grid_line_layer.h"

#include "layers/jhlabs/warp_grid.h"

#include "engine/gl/gl_state.h"
#include "engine/render/draw_primitives.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxLineWidth = 10;

// Dashes from `from` towards `to` along one axis: [from, from + dash] every 4 dashes, the last
// one cut at `to`. Counted by index, so a dash too short to move a float on still ends.
template <class DrawDash> void dashes(float from, float to, float dash, DrawDash drawDash) {
    // The sign lets one loop serve both directions: from 10 to 0 with a dash of 1, count is
    // floor(10 / 4) = 2 and the dashes run 10 to 9, 6 to 5 and 2 to 1.
    const float direction = to >= from ? 1.0f : -1.0f;
    const double count = std::floor((to - from) * direction / (4.0 * dash));
    for (double k = 0; k <= count; ++k) {
        const float start = from + static_cast<float>(k * 4.0 * dash) * direction;
        const float end = start + dash * direction;
        drawDash(start, (to - end) * direction < 0 ? to : end);
    }
}

} // namespace

GridLineLayer* GridLineLayer::create() {
    return eng::create<GridLineLayer>();
}

// Gives up the reference that setDrawGridPoints took on the mesh.
GridLineLayer::~GridLineLayer() {
    eng::safeRelease(m_mesh);
}

void GridLineLayer::setDrawDottedLine(bool dotted, float dashLength) {
    m_dotted = dotted;
    m_dashLength = dashLength;
}

void GridLineLayer::setDrawGridPoints(jhlabs::WarpGrid* mesh) {
    eng::assignRetained(m_mesh, mesh);
}

void GridLineLayer::drawLine(const eng::Point& from, const eng::Point& to) {
    // Without a length the dashes would never advance.
    if (!m_dotted || !(m_dashLength > 0)) {
        eng::draw::drawLine(from, to);
        return;
    }
    // Equal spans, a zero-length line included, take the vertical branch.
    if (std::fabs(to.x - from.x) > std::fabs(to.y - from.y)) {
        dashes(from.x, to.x, m_dashLength, [&](float start, float end) {
            eng::draw::drawLine(eng::Point(start, from.y), eng::Point(end, from.y));
        });
    } else {
        dashes(from.y, to.y, m_dashLength, [&](float start, float end) {
            eng::draw::drawLine(eng::Point(from.x, start), eng::Point(from.x, end));
        });
    }
}

void GridLineLayer::draw() {
    eng::Layer::draw();
    if (!m_showGridLines) {
        return;
    }
    eng::gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    const eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    const float displayScale = view ? view->getScaleX() : 1.0f;
    // The clamp bounds the product, not the factors: a view scale of 2.5 with a width scale of 6
    // asks for 15 and gets 10, and 0.5 with 1 gets 1.
    eng::draw::lineWidth(std::clamp(displayScale * m_lineWidthScale, 1.0f, kMaxLineWidth));
    eng::draw::drawColor4F(m_lineColor.r, m_lineColor.g, m_lineColor.b, m_lineColor.a);
    if (m_mesh) {
        drawMesh();
    } else {
        drawRowsAndColumns();
    }
    // The nodes drawn after this one get the default width back.
    eng::draw::lineWidth(1);
}

void GridLineLayer::drawMesh() {
    const int rows = m_mesh->getRows();
    const int cols = m_mesh->getCols();
    const float* xs = m_mesh->getXGrid();
    const float* ys = m_mesh->getYGrid();
    // With margins on both axes the outer ring lies on the padding: only the inner points.
    const int ring = m_mesh->getMarginX() > 0 && m_mesh->getMarginY() > 0 ? 1 : 0;
    // The mesh's y runs downwards.
    const float top = static_cast<float>(static_cast<int>(getContentSize().height - 1));
    // Points are stored row by row. With a content height of 101, top is 100 and a mesh y of 30 is
    // drawn at 70.
    auto point = [&](int r, int c) {
        const int i = r * cols + c;
        return eng::Point(xs[i], top - ys[i]);
    };
    // Each point draws only towards the next column and the next row, so a shared edge is drawn
    // once. With ring 1 a 5 x 5 mesh uses indices 1 to 3 on both axes, and the inner tests stop
    // edges from reaching the ring.
    for (int r = ring; r < rows - ring; ++r) {
        for (int c = ring; c < cols - ring; ++c) {
            if (c + 1 < cols - ring) {
                drawLine(point(r, c), point(r, c + 1));
            }
            if (r + 1 < rows - ring) {
                drawLine(point(r, c), point(r + 1, c));
            }
        }
    }
}

void GridLineLayer::drawRowsAndColumns() {
    const float w = getContentSize().width;
    const float h = getContentSize().height;
    if (m_rows > 1) {
        // The cut to a whole step leaves the remainder in the last band: a height of 100 over 3
        // rows gives step 33, lines at 33 and 66, and a last band of 34.
        const int step = static_cast<int>(h / static_cast<float>(m_rows));
        for (int k = 1; k < m_rows; ++k) {
            const float y = static_cast<float>(k * step);
            drawLine(eng::Point(0, y), eng::Point(w, y));
        }
    }
    if (m_cols > 1) {
        const int step = static_cast<int>(w / static_cast<float>(m_cols));
        for (int k = 1; k < m_cols; ++k) {
            const float x = static_cast<float>(k * step);
            drawLine(eng::Point(x, 0), eng::Point(x, h));
        }
    }
    if (m_drawRect) {
        // The sides run head to tail round the area, so a dotted frame starts a new dash at each
        // corner.
        drawLine(eng::Point(0, 0), eng::Point(0, h));
        drawLine(eng::Point(0, h), eng::Point(w, h));
        drawLine(eng::Point(w, h), eng::Point(w, 0));
        drawLine(eng::Point(w, 0), eng::Point(0, 0));
    }
}
