/*
 * Each shape function turns its input into a list of points and passes it to drawVertices(), which
 * sets up the program and issues one GL draw from client memory. Draw colour and point size are
 * shared state that stays until set again; drawSolidRect() and drawSolidPoly() take a colour of
 * their own and leave the shared one alone. Line width is kept by GL itself.
 */
#include "engine/render/draw_primitives.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/scene/director.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng::draw {

namespace {

Color4F s_color{1, 1, 1, 1};
float s_pointSize = 1;

// Packs the points as x0, y0, x1, y1 and so on. A count of 0 gives an empty list, which
// drawVertices() skips.
std::vector<GLfloat> toFloats(const Point* points, unsigned count) {
    std::vector<GLfloat> xy;
    xy.reserve(size_t(count) * 2);
    for (unsigned i = 0; i < count; ++i) {
        xy.push_back(points[i].x);
        xy.push_back(points[i].y);
    }
    return xy;
}

void drawVertices(GLenum mode, const std::vector<GLfloat>& xy, const Color4F& color) {
    ENG_ASSERT_MAIN_THREAD();
    Director* director = Director::getInstance();
    // The null renderer draws nothing, and there may be no context.
    if (!director->getFrameRenderer() || xy.empty()) {
        return;
    }
    GLProgram* program = ShaderCache::getInstance()->programForKey(kShaderPositionUColor);
    if (!program) {
        log("draw primitives: no %s program, not drawn", kShaderPositionUColor);
        return;
    }
    // Uniforms go to the program in use, so this comes before all of them.
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), color.r, color.g,
                                      color.b, color.a);
    program->setUniformLocationWith1f(program->getUniformLocation("u_pointSize"), s_pointSize);
    gl::enableVertexAttribs(kVertexAttribFlagPosition);
    // Client-side arrays: no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed pairs. GL reads this memory during glDrawArrays(), so `xy`
    // must live until that call returns.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, xy.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(xy.size() / 2));
    director->addDrawCalls(1);
}

} // namespace

void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Maps 0..255 to 0..1: 255 becomes 1 and 51 becomes 0.2.
    s_color = Color4F{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void drawColor4F(float r, float g, float b, float a) {
    s_color = Color4F{r, g, b, a};
}

void lineWidth(float width) {
    // Until the caps are read there is no range to clamp to, so the width stays as it was.
    if (!GLCaps::isRead()) {
        return;
    }
    const GLCaps& caps = GLCaps::get();
    glLineWidth(std::clamp(width, caps.aliasedLineWidthMin, caps.aliasedLineWidthMax));
}

void pointSize(float size) {
    s_pointSize = size;
}

void drawPoint(const Point& point) {
    drawVertices(GL_POINTS, toFloats(&point, 1), s_color);
}

void drawLine(const Point& from, const Point& to) {
    const Point points[] = {from, to};
    drawVertices(GL_LINES, toFloats(points, 2), s_color);
}

void drawPoly(const Point* points, unsigned count, bool closed) {
    if (!points) {
        return;
    }
    // GL_LINE_LOOP adds the closing edge itself, so callers need not repeat the first point.
    drawVertices(closed ? GL_LINE_LOOP : GL_LINE_STRIP, toFloats(points, count), s_color);
}

void drawCubicBezier(const Point& p0, const Point& c1, const Point& c2, const Point& p3,
                     unsigned segments) {
    if (segments == 0) {
        return;
    }
    std::vector<Point> points;
    // `segments` pieces need one more point than pieces: 4 pieces have 5 points, at t = 0, 0.25,
    // 0.5, 0.75 and 1.
    points.reserve(segments + 1);
    for (unsigned i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float u = 1 - t;
        // The cubic Bernstein weights, which add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375
        // and 0.125; at t = 1 only `d` is left, so the curve ends on p3.
        const float a = u * u * u;
        const float b = 3 * u * u * t;
        const float c = 3 * u * t * t;
        const float d = t * t * t;
        points.emplace_back(a * p0.x + b * c1.x + c * c2.x + d * p3.x,
                            a * p0.y + b * c1.y + c * c2.y + d * p3.y);
    }
    drawVertices(GL_LINE_STRIP, toFloats(points.data(), segments + 1), s_color);
}

void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color) {
    // The corners must go round the edge: (0,0) and (10,5) give (0,0), (10,0), (10,5), (0,5). The
    // fan then makes two triangles that share the diagonal.
    const Point points[] = {origin, Point(destination.x, origin.y), destination,
                            Point(origin.x, destination.y)};
    drawVertices(GL_TRIANGLE_FAN, toFloats(points, 4), color);
}

void drawSolidPoly(const Point* points, unsigned count, const Color4F& color) {
    if (!points) {
        return;
    }
    // A fan fills the outline correctly only if points[0] sees the whole shape, as in any convex
    // polygon.
    drawVertices(GL_TRIANGLE_FAN, toFloats(points, count), color);
}

void drawSolidEllipse(const Point& center, float radius, unsigned segments, float scaleX,
                      float scaleY) {
    if (segments == 0) {
        return;
    }
    std::vector<Point> points;
    // The centre plus segments + 1 rim points: 4 segments give 6 points, with the rim at 0, 90,
    // 180, 270 and again 0 degrees.
    points.reserve(segments + 2);
    points.push_back(center);
    const double step = 2 * M_PI / segments;
    for (unsigned i = 0; i <= segments; ++i) {
        // The last rim point is the first again, exactly, so the fan closes without a gap.
        const double angle = (i == segments ? 0 : i) * step;
        points.emplace_back(center.x + static_cast<float>(radius * scaleX * std::cos(angle)),
                            center.y + static_cast<float>(radius * scaleY * std::sin(angle)));
    }
    drawVertices(GL_TRIANGLE_FAN, toFloats(points.data(), segments + 2), s_color);
}

} // namespace eng::draw
