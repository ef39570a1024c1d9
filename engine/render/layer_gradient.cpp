/*
 * Draws a linear gradient by giving each corner of the content box its own colour and letting the
 * rasteriser blend between them. The base layer is initialised opaque white, which makes the
 * node's colour and opacity neutral multipliers over the two ends kept here. draw asks cornerColor
 * for all four corners each time, so a changed end, vector, tint or opacity shows at the next draw
 * without a refresh call.
 */
#include "engine/render/layer_gradient.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/scene/director.h"

#include <cmath>

namespace eng {

namespace {

template <class Init> LayerGradient* make(Init init) {
    auto* layer = new LayerGradient();
    if (!init(layer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

} // namespace

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return make([&](LayerGradient* layer) { return layer->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end,
                                     const Point& vector) {
    return make([&](LayerGradient* layer) { return layer->initWithColor(start, end, vector); });
}

bool LayerGradient::init() {
    return initWithColor(Color4B{0, 0, 0, 0}, Color4B{0, 0, 0, 0});
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Point(0, -1));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Point& vector) {
    // 255 in each channel is the neutral value: cornerColor multiplies by it and divides by 255,
    // leaving the ends as given.
    if (!LayerColor::initWithColor(Color4B{255, 255, 255, 255})) {
        return false;
    }
    m_startColor = Color3B{start.r, start.g, start.b};
    m_endColor = Color3B{end.r, end.g, end.b};
    m_startOpacity = start.a;
    m_endOpacity = end.a;
    m_vector = vector;
    return true;
}

Color4F LayerGradient::cornerColor(float x, float y) const {
    // Where the corner lies along the vector, 0 (start) to 1 (end), over the box normalised to
    // a unit square: the projection divided by the extent of the square along the vector.
    const float extent = std::fabs(m_vector.x) + std::fabs(m_vector.y);
    // For the vector (1, 1) the extent is 2, so corner (0,0) gives 0.5 - 1/2 = 0, (1,0) gives 0.5
    // and (1,1) gives 1. The vector's length cancels between projection and extent. The test on
    // extent keeps a zero vector from dividing by zero.
    const float t =
        extent > 0 ? 0.5f + ((x - 0.5f) * m_vector.x + (y - 0.5f) * m_vector.y) / extent : 0.0f;
    const Color3B& tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.0f;
    // The bytes are promoted to int, so a falling channel does not wrap: from 200 to 100 at t =
    // 0.5 gives 150 / 255.
    const auto channel = [t](uint8_t from, uint8_t to) {
        return (from + (to - from) * t) / 255.0f;
    };
    const float alpha = channel(m_startOpacity, m_endOpacity) * opacity;
    // The factor goes on the colour channels alone; putting it on alpha too would square the
    // alpha.
    const float factor = isOpacityModifyRGB() ? alpha : 1.0f;
    return {channel(m_startColor.r, m_endColor.r) * tint.r / 255.0f * factor,
            channel(m_startColor.g, m_endColor.g) * tint.g / 255.0f * factor,
            channel(m_startColor.b, m_endColor.b) * tint.b / 255.0f * factor, alpha};
}

void LayerGradient::draw() {
    ENG_ASSERT_MAIN_THREAD();
    Director* director = Director::getInstance();
    GLProgram* program = programForDraw("LayerGradient");
    if (!program) {
        return;
    }
    const Size& size = getContentSize();
    const GLfloat vertices[] = {0, 0, size.width, 0, 0, size.height, size.width, size.height};
    GLfloat colors[16];
    // Same order as the vertices above, since position and colour are paired by index.
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const Color4F c = cornerColor(corners[i][0], corners[i][1]);
        const GLfloat rgba[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k) {
            colors[i * 4 + k] = rgba[k];
        }
    }
    program->use();
    program->setUniformsForBuiltins();
    const BlendFunc& blend = getBlendFunc();
    gl::blendFunc(blend.src, blend.dst);
    gl::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    // Client-side arrays: no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    director->addDrawCalls(1);
}

} // namespace eng
