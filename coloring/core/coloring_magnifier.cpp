/*
 * Copies a square of the bound frame buffer into a texture and shows it as a sprite, so the area
 * around a world point can be seen elsewhere on screen. A caller stores the point with readAround,
 * and the next draw does the copying through readSquare before the sprite itself is drawn. The
 * order matters: what is drawn after this node is missing from the square, so the node has to come
 * late in the scene.
 */
#include "coloring/core/coloring_magnifier.h"

#include "paint/gpu/tz_graphics_gpu.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/gl/texture2d.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ColoringMagnifier* ColoringMagnifier::create(float viewScale) {
    return eng::create<ColoringMagnifier>(viewScale);
}

bool ColoringMagnifier::init(float viewScale) {
    m_viewScale = viewScale > 0 ? viewScale : 1;
    // At a scale of 2 the side is trunc(2 * 128) = 256 pixels; the floor of 1 keeps a tiny scale
    // from asking for an empty texture.
    m_side = std::max(1, static_cast<int>(std::trunc(m_viewScale * kPoints)));
    m_pixels.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side) * 4, 0);
    auto* texture = new eng::Texture2D();
    const bool made = texture->initWithData(m_pixels.data(), eng::Texture2D::PixelFormat::RGBA8888,
                                            m_side, m_side, eng::Size(m_side, m_side));
    const bool ok = made && initWithTexture(texture);
    texture->release();
    if (!ok) {
        eng::log("ColoringMagnifier: cannot make its %d x %d texture", m_side, m_side);
        return false;
    }
    // Frame buffer rows come bottom first.
    setFlipY(true);
    if (eng::Sprite* dot = eng::Sprite::create(kDotImage)) {
        dot->setPosition(m_side / 2.0f, m_side / 2.0f);
        dot->setScale(m_viewScale * 0.5f);
        dot->setColor({255, 0, 0});
        dot->setOpacity(128);
        addChild(dot);
    } else {
        eng::log("ColoringMagnifier: cannot load %s", kDotImage);
    }
    // Undoes the device scale: a side of 256 pixels at scale 2 shrinks to 128 points.
    setScale(1 / m_viewScale);
    return true;
}

void ColoringMagnifier::readAround(const eng::Point& world) {
    m_centre = world;
    m_readPending = true;
}

void ColoringMagnifier::draw() {
    if (m_readPending) {
        // Cleared before the read, so one request gives one read-back and later draws reuse the
        // texture.
        m_readPending = false;
        readSquare();
    }
    eng::Sprite::draw();
}

void ColoringMagnifier::readSquare() {
    const eng::Director* director = eng::Director::getInstance();
    const eng::GLView* view = director->getOpenGLView();
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    const eng::Point visible = director->getVisibleOrigin();
    const float half = kPoints / 2;
    // With scale 2, centre x 10 and a visible origin of 0 this gives 2 * (10 - 64) = -108, a
    // corner left of the frame.
    const int x0 = static_cast<int>(std::trunc(m_viewScale * (m_centre.x - half - visible.x)));
    const int y0 = static_cast<int>(std::trunc(m_viewScale * (m_centre.y - half - visible.y)));
    m_readOrigin = eng::Point(static_cast<float>(x0), static_cast<float>(y0));
    if (view) {
        const int frameWidth = static_cast<int>(view->getFrameSize().width);
        const int frameHeight = static_cast<int>(view->getFrameSize().height);
        // The square clipped to the frame; what lies outside stays transparent black.
        const int left = std::max(x0, 0);
        const int bottom = std::max(y0, 0);
        const int right = std::min(x0 + m_side, frameWidth);
        const int top = std::min(y0 + m_side, frameHeight);
        if (right > left && top > bottom) {
            const int width = right - left;
            const int height = top - bottom;
            m_row.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            GLint frameBuffer = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
            TZGraphicsGPU::glReadFrameBufferToImage(static_cast<GLuint>(frameBuffer), m_row.data(),
                                                    left, bottom, width, height);
            const size_t rowBytes = static_cast<size_t>(width) * 4;
            for (int y = 0; y < height; ++y) {
                // Moves the clipped rows to their place in the full square: with x0 = -108 and
                // left = 0 a row starts 108 pixels in.
                const size_t to = (static_cast<size_t>(bottom - y0 + y) * m_side +
                                   static_cast<size_t>(left - x0)) *
                                  4;
                std::memcpy(&m_pixels[to], &m_row[static_cast<size_t>(y) * rowBytes], rowBytes);
            }
        }
    }
    // Uploaded even when nothing was read, so a missing view or a square outside the frame blanks
    // the texture instead of leaving the previous picture.
    getTexture()->updateWithData(m_pixels.data(), 0, 0, m_side, m_side);
}
