/*
 * Draws an image stretched to any size from its corners' size up, with the corners unscaled, the
 * edges stretched along one axis and the centre along both. Init clamps the centre rect to the
 * image and stores it with the image size. setContentSize() relies on both to keep the node at
 * least as large as the corners, and draw() turns them into a 4 x 4 vertex grid on each call. The
 * index list is the same for each sprite and is built at compile time.
 */
#include "engine/render/scale9_sprite.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/render/textured_vertices.h"
#include "engine/scene/director.h"

#include <algorithm>

namespace eng {

namespace {

// The 4 x 4 grid of vertices, row by row from the bottom, and its nine quads as triangles.
constexpr int kGridVertices = 16;
// Two triangles, so six indices, for each of the nine quads: 54.
constexpr int kIndices = 9 * 6;

// The array is wrapped in a struct because a function cannot return a bare array. For the middle
// quad (row 1, column 1) bl is 5, giving 5, 6, 9 and 9, 6, 10; the last quad starts at 10 and ends
// at vertex 15, the highest in the grid.
constexpr auto makeIndices() {
    struct {
        GLushort values[kIndices] = {};
    } result;
    int i = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const auto bl = static_cast<GLushort>(row * 4 + column);
            const auto br = static_cast<GLushort>(bl + 1);
            const auto tl = static_cast<GLushort>(bl + 4);
            const auto tr = static_cast<GLushort>(bl + 5);
            for (GLushort index : {bl, br, tl, tl, br, tr}) {
                result.values[i++] = index;
            }
        }
    }
    return result;
}

constexpr auto kGridIndices = makeIndices();

} // namespace

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& centreRect) {
    // With no side above zero, initWithTexture() falls back to the image's own size.
    return create(file, centreRect, Size());
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& centreRect,
                                   const Size& preferredSize) {
    auto* sprite = new Scale9Sprite();
    if (!sprite->initWithFile(file, centreRect, preferredSize)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Scale9Sprite::~Scale9Sprite() {
    safeRelease(m_texture);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& centreRect,
                                const Size& preferredSize) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        log("Scale9Sprite: no texture for %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, centreRect, preferredSize);
}

bool Scale9Sprite::initWithTexture(Texture2D* texture, const Rect& centreRect,
                                   const Size& preferredSize) {
    if (!texture) {
        log("Scale9Sprite: no texture");
        return false;
    }
    assignRetained(m_texture, texture);
    m_originalSize = texture->getContentSize();
    const float width = m_originalSize.width;
    const float height = m_originalSize.height;
    const float left = std::clamp(centreRect.origin.x, 0.0f, width);
    // The lower bound is the clamped left edge, so a negative width collapses to 0 instead of
    // turning the rect inside out. In a 100 wide image, x 20 with width 100 gives right = 100 and
    // a centre 80 wide.
    const float right = std::clamp(centreRect.origin.x + centreRect.size.width, left, width);
    const float top = std::clamp(centreRect.origin.y, 0.0f, height);
    const float bottom = std::clamp(centreRect.origin.y + centreRect.size.height, top, height);
    m_centre = Rect(left, top, right - left, bottom - top);
    if (!(m_centre == centreRect)) {
        log("Scale9Sprite: centre rect (%g, %g, %g, %g) is not inside the %gx%g image; clamped "
            "to (%g, %g, %g, %g)",
            centreRect.origin.x, centreRect.origin.y, centreRect.size.width, centreRect.size.height,
            width, height, m_centre.origin.x, m_centre.origin.y, m_centre.size.width,
            m_centre.size.height);
    }
    // Blend function and opacity handling both follow the texture's alpha format, since
    // premultiplied colours have to be scaled together with their opacity.
    const bool premultiplied = texture->hasPremultipliedAlpha();
    m_blendFunc = premultiplied ? kBlendAlphaPremultiplied : kBlendAlphaNonPremultiplied;
    setOpacityModifyRGB(premultiplied);
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureColor));
    setAnchorPoint(Point(0.5f, 0.5f));
    // One positive side is enough. For corners of 40 x 20, a preferred (200, 0) is taken as given,
    // and setContentSize() raises it to 200 x 20.
    const bool sized = preferredSize.width > 0 || preferredSize.height > 0;
    // Must come after m_originalSize and m_centre are set, because the override measures the
    // corners from them.
    setContentSize(sized ? preferredSize : m_originalSize);
    return true;
}

Size Scale9Sprite::cornersSize() const {
    return Size(m_originalSize.width - m_centre.size.width,
                m_originalSize.height - m_centre.size.height);
}

void Scale9Sprite::setContentSize(const Size& size) {
    const Size corners = cornersSize();
    // Below this size the left and right columns, or the top and bottom rows, would overlap. At
    // exactly this size the centre has no extent.
    const Size raised(std::max(size.width, corners.width), std::max(size.height, corners.height));
    if (!(raised == size)) {
        log("Scale9Sprite: size %gx%g is smaller than the corners (%gx%g); raised to %gx%g",
            size.width, size.height, corners.width, corners.height, raised.width, raised.height);
    }
    Node::setContentSize(raised);
}

void Scale9Sprite::draw() {
    ENG_ASSERT_MAIN_THREAD();
    if (!Director::getInstance()->getFrameRenderer() || !m_texture) {
        return;
    }
    const Size& size = getContentSize();
    const float left = m_centre.origin.x;
    const float right = m_originalSize.width - m_centre.origin.x - m_centre.size.width;
    const float top = m_centre.origin.y;
    const float bottom = m_originalSize.height - m_centre.origin.y - m_centre.size.height;
    // For a 100 x 60 image with centre (20, 10, 60, 40) and a node of 200 x 100, xs is 0, 20, 180,
    // 200 and ys is 0, 10, 90, 100.
    const float xs[4] = {0, left, size.width - right, size.width};
    const float ys[4] = {0, bottom, size.height - top, size.height};
    // Texture rows run from the image's top (t = 0), node rows from the bottom.
    const float texWidth = static_cast<float>(m_texture->getPixelsWide());
    const float texHeight = static_cast<float>(m_texture->getPixelsHigh());
    // Divides by the pixel size of the texture, which may exceed the image: in a 128 x 64 texture,
    // the 100 wide image ends at u = 0.78125.
    const float us[4] = {0, left / texWidth, (m_centre.origin.x + m_centre.size.width) / texWidth,
                         m_originalSize.width / texWidth};
    const float vs[4] = {m_originalSize.height / texHeight,
                         (m_centre.origin.y + m_centre.size.height) / texHeight,
                         m_centre.origin.y / texHeight, 0};
    const Color4B color = vertexColor(getDisplayColor4F());
    V3F_C4B_T2F grid[kGridVertices];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            V3F_C4B_T2F& vertex = grid[row * 4 + column];
            vertex.vertices = {xs[column], ys[row], 0};
            vertex.colors = color;
            vertex.texCoords = {us[column], vs[row]};
        }
    }
    // The cast gives null for a program of another type, and a false result below is reported as a
    // missing program.
    auto* program = dynamic_cast<GLProgram*>(getShaderProgram());
    if (!drawTexturedVertices(program, m_blendFunc, m_texture, grid, GL_TRIANGLES, kIndices,
                              kGridIndices.values)) {
        // Logs once per run of failed draws instead of on each frame; a draw that works clears the
        // flag, so a later failure is logged again.
        if (!m_programReported) {
            log("Scale9Sprite: no linked program, nothing drawn");
            m_programReported = true;
        }
        return;
    }
    m_programReported = false;
}

} // namespace eng
