/*
 * Holds the values a sprite needs to show a piece of a texture, with a reference to the texture
 * itself. The short overloads fill in the defaults and pass on to the full ones.
 */
#include "engine/render/sprite_frame.h"

#include "engine/gl/texture2d.h"

namespace eng {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    // A zero offset and an original size equal to the rect mean untrimmed: a sprite then places
    // the quad at its content box's origin.
    return createWithTexture(texture, rect, false, Point(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Point& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    safeRelease(m_texture);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false, Point(), rect.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                  const Point& offset, const Size& originalSize) {
    setTexture(texture);
    m_rect = rect;
    m_rotated = rotated;
    m_offset = offset;
    m_originalSize = originalSize;
    return true;
}

// The copy shares the texture but has its own rect, offset and sizes, so changing one frame leaves
// the other alone.
SpriteFrame* SpriteFrame::clone() const {
    return createWithTexture(m_texture, m_rect, m_rotated, m_offset, m_originalSize);
}

// Only the texture changes; the rect stays in pixels and is not adapted to the new image.
void SpriteFrame::setTexture(Texture2D* texture) {
    assignRetained(m_texture, texture);
}

} // namespace eng
