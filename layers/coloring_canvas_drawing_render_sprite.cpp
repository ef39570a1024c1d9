/*
 * Draws the stroke texture over the bound target, whole as one strip or as the grid cells that
 * meet a rectangle. The constructor fixes the cells' positions once. Later changes of texture
 * rectangle, colour or opacity run the base sprite first, then carry the result from its own quad
 * into the grid and mark the atlas selection stale. A partial draw turns its rectangle into a
 * range of cells and refills the atlas only if that range differs from the one it holds. Both
 * draws share prepareTargetDraw, so they use the same program, blend and callback.
 */
#include "layers/coloring_canvas_drawing_render_sprite.h"

#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/texture_atlas.h"
#include "engine/scene/director.h"

#include <algorithm>
#include <cmath>

namespace {

eng::Tex2F lerp(const eng::Tex2F& a, const eng::Tex2F& b, float t) {
    return {a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// The texture coordinates of a clip-space point of the full-target quad.
eng::Tex2F texCoordAt(const eng::V3F_C4B_T2F_Quad& quad, const eng::Vertex3F& point) {
    // Clip space -1..1 becomes 0..1 on each axis. The point (-0.6, 1) gives s = 0.2 and t = 1, a
    // fifth of the way from the top left to the top right coordinates.
    const float s = (point.x + 1) / 2;
    const float t = (point.y + 1) / 2;
    return lerp(lerp(quad.bl.texCoords, quad.br.texCoords, s),
                lerp(quad.tl.texCoords, quad.tr.texCoords, s), t);
}

} // namespace

ColoringCanvasDrawingRenderSprite*
ColoringCanvasDrawingRenderSprite::createWithTexture(eng::Texture2D* texture) {
    // Until autorelease is called the sprite belongs to this method alone, so a failed
    // initialisation can delete it directly.
    auto* sprite = new ColoringCanvasDrawingRenderSprite();
    if (!sprite->initWithTexture(texture)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

ColoringCanvasDrawingRenderSprite::ColoringCanvasDrawingRenderSprite() {
    // Edges accumulated in single precision, the last ones pinned to the target's border, so
    // neighbouring cells share their edges exactly.
    float left = -1;
    for (int c = 0; c < kGridSide; ++c) {
        const float right = c == kGridSide - 1 ? 1.0f : left + 0.2f;
        float top = 1;
        for (int r = 0; r < kGridSide; ++r) {
            const float bottom = r == kGridSide - 1 ? -1.0f : top - 0.2f;
            eng::V3F_C4B_T2F_Quad& quad = m_grid[static_cast<size_t>(r * kGridSide + c)];
            quad.bl.vertices = {left, bottom, 0};
            quad.tl.vertices = {left, top, 0};
            quad.br.vertices = {right, bottom, 0};
            quad.tr.vertices = {right, top, 0};
            top = bottom;
        }
        left = right;
    }
}

ColoringCanvasDrawingRenderSprite::~ColoringCanvasDrawingRenderSprite() {
    eng::safeRelease(m_atlas);
}

bool ColoringCanvasDrawingRenderSprite::initWithTexture(eng::Texture2D* texture,
                                                        const eng::Rect& rect, bool rotated) {
    if (!eng::Sprite::initWithTexture(texture, rect, rotated)) {
        return false;
    }
    // A second initialisation keeps the atlas and only points it at the new texture. The reference
    // taken on the first one is dropped in the destructor.
    if (!m_atlas) {
        m_atlas = eng::TextureAtlas::createWithTexture(texture, kGridQuads);
        if (!m_atlas) {
            return false;
        }
        m_atlas->retain();
    } else {
        m_atlas->initWithTexture(texture, kGridQuads);
    }
    refreshGridQuadsTexCoords();
    refreshGridQuadsColor();
    return true;
}

void ColoringCanvasDrawingRenderSprite::setTexture(eng::Texture2D* texture) {
    eng::Sprite::setTexture(texture);
    // The atlas is null until initWithTexture has made it, and a texture can be set before that.
    if (m_atlas) {
        m_atlas->setTexture(texture);
    }
}

void ColoringCanvasDrawingRenderSprite::setTextureRect(const eng::Rect& rect, bool rotated,
                                                       const eng::Size& untrimmedSize) {
    eng::Sprite::setTextureRect(rect, rotated, untrimmedSize);
    eng::V3F_C4B_T2F_Quad& quad = getQuad();
    quad.bl.vertices = {-1, -1, 0};
    quad.tl.vertices = {-1, 1, 0};
    quad.br.vertices = {1, -1, 0};
    quad.tr.vertices = {1, 1, 0};
    refreshGridQuadsTexCoords();
}

void ColoringCanvasDrawingRenderSprite::setColor(const eng::Color3B& color) {
    eng::Sprite::setColor(color);
    refreshGridQuadsColor();
}

void ColoringCanvasDrawingRenderSprite::setOpacity(uint8_t opacity) {
    eng::Sprite::setOpacity(opacity);
    refreshGridQuadsColor();
}

void ColoringCanvasDrawingRenderSprite::setOpacityModifyRGB(bool modify) {
    eng::Sprite::setOpacityModifyRGB(modify);
    refreshGridQuadsColor();
}

void ColoringCanvasDrawingRenderSprite::refreshGridQuadsTexCoords() {
    const eng::V3F_C4B_T2F_Quad& own = getQuad();
    for (eng::V3F_C4B_T2F_Quad& quad : m_grid) {
        for (eng::V3F_C4B_T2F* vertex : {&quad.bl, &quad.tl, &quad.br, &quad.tr}) {
            vertex->texCoords = texCoordAt(own, vertex->vertices);
        }
    }
    invalidateSelection();
}

void ColoringCanvasDrawingRenderSprite::refreshGridQuadsColor() {
    // The bottom left corner stands for the whole quad. It is read after the base class has
    // applied colour, opacity and the RGB setting, so the setters must call the base first.
    const eng::Color4B color = getQuad().bl.colors;
    for (eng::V3F_C4B_T2F_Quad& quad : m_grid) {
        quad.bl.colors = quad.tl.colors = quad.br.colors = quad.tr.colors = color;
    }
    invalidateSelection();
}

int ColoringCanvasDrawingRenderSprite::gridRowOfCanvasRow(int row) const {
    // Texture rows are the canvas's rows from the bottom; grid rows run from the top.
    const eng::V3F_C4B_T2F_Quad& own = getQuad();
    // If v grows upwards on the quad, canvas row 0 shows at the bottom, which is grid row 9;
    // otherwise it shows at the top, which is grid row 0.
    return own.tl.texCoords.v > own.bl.texCoords.v ? kGridSide - 1 - row : row;
}

int ColoringCanvasDrawingRenderSprite::gridColumnOfCanvasColumn(int column) const {
    const eng::V3F_C4B_T2F_Quad& own = getQuad();
    return own.br.texCoords.u > own.bl.texCoords.u ? column : kGridSide - 1 - column;
}

std::array<int32_t, 4> ColoringCanvasDrawingRenderSprite::selectionOf(const eng::Rect& rect) const {
    const eng::Texture2D* texture = getTexture();
    if (!texture) {
        return {0, 0, 0, 0};
    }
    const float cellWidth = static_cast<float>(texture->getPixelsWide()) / kGridSide;
    const float cellHeight = static_cast<float>(texture->getPixelsHigh()) / kGridSide;
    // Written so that a NaN lands on 0 too: no rectangle can index past the grid.
    const auto clamp = [](float cell) {
        if (!(cell > 0)) {
            return 0;
        }
        return cell < kGridSide ? static_cast<int32_t>(cell) : kGridSide;
    };
    // The start is rounded down and the end up, so a partly covered cell counts. On a 1000 x 500
    // texture cells are 100 x 50: a rectangle at (150, 60) of 120 x 30 spans 1.5 to 2.7 and 1.2 to
    // 1.8, giving {1, 1, 3, 2}, columns 1 and 2 of row 1.
    const float left = rect.origin.x / cellWidth;
    const float bottom = rect.origin.y / cellHeight;
    const float right = std::ceil((rect.origin.x + rect.size.width) / cellWidth);
    const float top = std::ceil((rect.origin.y + rect.size.height) / cellHeight);
    return {clamp(std::trunc(left)), clamp(std::trunc(bottom)), clamp(right), clamp(top)};
}

// Each quad is written at the current count, which appends it; the atlas has room for all 100
// cells, so the widest selection fits. With v growing upwards and u to the right, canvas row 1,
// column 2 is grid row 8, index 82.
void ColoringCanvasDrawingRenderSprite::refillAtlas(const std::array<int32_t, 4>& selection) {
    m_atlas->removeAllQuads();
    for (int row = selection[1]; row < selection[3]; ++row) {
        const int gridRow = gridRowOfCanvasRow(row);
        for (int column = selection[0]; column < selection[2]; ++column) {
            const int index = gridRow * kGridSide + gridColumnOfCanvasColumn(column);
            m_atlas->updateQuad(m_grid[static_cast<size_t>(index)], m_atlas->getTotalQuads());
        }
    }
    m_selection = selection;
    ++m_gridRefills;
}

bool ColoringCanvasDrawingRenderSprite::prepareTargetDraw() {
    eng::GLProgram* program = getShaderProgram();
    if (!program || !program->isLinked()) {
        return false;
    }
    // The program must be current before its uniforms are set. The callback comes last, so what it
    // changes is not overwritten by the settings here.
    program->use();
    program->setUniformsForBuiltinsIdentity();
    eng::gl::blendFunc(getBlendFunc().src, getBlendFunc().dst);
    onBeforeDraw();
    return true;
}

void ColoringCanvasDrawingRenderSprite::visitToRender() {
    if (!prepareTargetDraw()) {
        return;
    }
    // The texture goes on unit 0 after the before-draw callback, so one the callback binds there
    // does not replace it. Without a texture, name 0 is bound.
    eng::gl::bindTexture2DN(0, getTexture() ? getTexture()->getName() : 0);
    eng::gl::texturedVertexPointers(&getQuad().bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}

void ColoringCanvasDrawingRenderSprite::visitRectGridToRender(const eng::Rect& rect) {
    const std::array<int32_t, 4> selection = selectionOf(rect);
    if (selection[0] >= selection[2] || selection[1] >= selection[3]) {
        return;
    }
    // A rectangle over every cell needs no atlas, so the single strip is drawn and the atlas keeps
    // its earlier selection for the next partial draw.
    if (selection == std::array<int32_t, 4>{0, 0, kGridSide, kGridSide}) {
        visitToRender();
        return;
    }
    // A stale selection starts with -1, which selectionOf never returns, so this test then forces
    // a refill even for the same rectangle.
    if (selection != m_selection) {
        refillAtlas(selection);
    }
    if (prepareTargetDraw()) {
        m_atlas->drawQuads();
    }
}
