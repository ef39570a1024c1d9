/*
 * Draws part of a sprite's quad as a four-vertex strip, recomputed on every draw from the
 * percentage, midpoint and change rate. The setters clamp those three values on the way in, and
 * the geometry code relies on that instead of checking again. draw() turns them into a normalised
 * rectangle, maps its corners onto the sprite's current quad by bilinear interpolation, and
 * submits them with the sprite's texture and blend but the timer's own colour. Nothing is cached
 * between frames except the flag that limits logging.
 */
#include "engine/render/progress_timer.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/shader_cache.h"
#include "engine/render/sprite.h"
#include "engine/render/textured_vertices.h"
#include "engine/scene/director.h"

#include <algorithm>

namespace eng {

namespace {

// Written as value > 0 so that NaN, which fails every comparison, becomes 0 rather than passing
// through.
float clamp01(float value) {
    return value > 0 ? std::min(value, 1.0f) : 0.0f;
}

// The span of `fraction` (0..1) of the unit interval centred on `mid`, moved back inside.
void span(float mid, float fraction, float* low, float* high) {
    *low = mid - fraction / 2;
    *high = mid + fraction / 2;
    // Shifting both ends keeps the width. With mid 0.1 and fraction 0.5 the span is -0.15..0.35
    // and becomes 0..0.5. As fraction is at most 1, a shift from one edge does not push the span
    // past the other, rounding aside.
    if (*low < 0) {
        *high -= *low;
        *low = 0;
    }
    if (*high > 1) {
        *low -= *high - 1;
        *high = 1;
    }
}

Vertex3F mix(const Vertex3F& a, const Vertex3F& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Tex2F mix(const Tex2F& a, const Tex2F& b, float t) {
    return {a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// The point (s, t) of the quad, bilinear in its corners, so rotated and flipped sprites cut
// along their on-screen axes.
V3F_C4B_T2F pointOf(const V3F_C4B_T2F_Quad& quad, float s, float t) {
    // The colour is not interpolated from the quad; draw() sets it on each vertex afterwards.
    V3F_C4B_T2F vertex;
    vertex.vertices = mix(mix(quad.bl.vertices, quad.br.vertices, s),
                          mix(quad.tl.vertices, quad.tr.vertices, s), t);
    vertex.texCoords = mix(mix(quad.bl.texCoords, quad.br.texCoords, s),
                           mix(quad.tl.texCoords, quad.tr.texCoords, s), t);
    return vertex;
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    if (!timer->initWithSprite(sprite)) {
        delete timer;
        return nullptr;
    }
    // Reached only after a successful init, so the failure path above can delete the timer
    // directly without a pending autorelease.
    timer->autorelease();
    return timer;
}

ProgressTimer::~ProgressTimer() {
    safeRelease(m_sprite);
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite) {
        log("ProgressTimer: no sprite");
        return false;
    }
    setAnchorPoint(Point(0.5f, 0.5f));
    m_type = Type::BAR;
    m_midpoint = Point(0.5f, 0.5f);
    m_barChangeRate = Point(1, 1);
    m_percentage = 0;
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureColor));
    setSprite(sprite);
    return true;
}

// Null is accepted here, unlike in initWithSprite(): the content size becomes empty and draw()
// returns early until a sprite is set.
void ProgressTimer::setSprite(Sprite* sprite) {
    assignRetained(m_sprite, sprite);
    setContentSize(sprite ? sprite->getContentSize() : Size());
    // The sprite's blend expects its colour premultiplied or not.
    setOpacityModifyRGB(sprite && sprite->isOpacityModifyRGB());
}

void ProgressTimer::setMidpoint(const Point& midpoint) {
    m_midpoint = Point(clamp01(midpoint.x), clamp01(midpoint.y));
}

void ProgressTimer::setBarChangeRate(const Point& rate) {
    m_barChangeRate = Point(clamp01(rate.x), clamp01(rate.y));
}

void ProgressTimer::setPercentage(float percentage) {
    m_percentage = percentage > 0 ? std::min(percentage, 100.0f) : 0.0f;
}

// At 25 percent, a rate of 1 gives a fraction of 0.25, a rate of 0.5 gives 1 - 0.5 + 0.25 * 0.5 =
// 0.625, and a rate of 0 gives 1 at any percentage.
Rect ProgressTimer::visibleFraction() const {
    const float alpha = m_percentage / 100;
    // A rate between 0 and 1 moves that axis part of the way from whole to cut.
    const float fractionX = 1 - m_barChangeRate.x + alpha * m_barChangeRate.x;
    const float fractionY = 1 - m_barChangeRate.y + alpha * m_barChangeRate.y;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    span(m_midpoint.x, fractionX, &x0, &x1);
    span(m_midpoint.y, fractionY, &y0, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void ProgressTimer::draw() {
    ENG_ASSERT_MAIN_THREAD();
    if (!Director::getInstance()->getFrameRenderer() || !m_sprite) {
        return;
    }
    const Rect part = visibleFraction();
    // At 0 percent an axis with rate 1 has no extent, so there is nothing to submit.
    if (part.size.width <= 0 || part.size.height <= 0) {
        return;
    }
    const V3F_C4B_T2F_Quad& quad = m_sprite->getQuad();
    const float s0 = part.origin.x;
    const float s1 = part.origin.x + part.size.width;
    const float t0 = part.origin.y;
    const float t1 = part.origin.y + part.size.height;
    // Strip order: bottom-left, bottom-right, top-left, top-right.
    V3F_C4B_T2F strip[4] = {pointOf(quad, s0, t0), pointOf(quad, s1, t0), pointOf(quad, s0, t1),
                            pointOf(quad, s1, t1)};
    const Color4B color = vertexColor(getDisplayColor4F());
    for (V3F_C4B_T2F& vertex : strip) {
        vertex.colors = color;
    }
    auto* program = dynamic_cast<GLProgram*>(getShaderProgram());
    if (!drawTexturedVertices(program, m_sprite->getBlendFunc(), m_sprite->getTexture(), strip,
                              GL_TRIANGLE_STRIP, 4)) {
        // The flag keeps a failure that repeats every frame to one log line; a later successful
        // draw clears it, so a new failure is logged again.
        if (!m_programReported) {
            log("ProgressTimer: no linked program, nothing drawn");
            m_programReported = true;
        }
        return;
    }
    m_programReported = false;
}

} // namespace eng
