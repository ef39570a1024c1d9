#pragma once
// A piece of a texture a sprite can show: a rectangle in texture pixels (origin at the top left
// of the image), whether the piece is stored turned, and the trimmed piece's place in the
// picture it was cut from.
//
// A rotated frame's pixels sit in the texture turned 90 degrees clockwise: the rectangle keeps
// the upright width and height, and the texture area it covers is height wide and width high.
// A sprite showing it turns it back, so it is drawn upright.

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace eng {

class Texture2D;

class SpriteFrame : public Object {
public:
    // The whole rectangle, not rotated, untrimmed.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // `offset` runs from the centre of the original picture to the centre of the trimmed piece
    // (y up); `originalSize` is the untrimmed size.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Point& offset, const Size& originalSize);

    ~SpriteFrame() override;
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                         const Size& originalSize);
    // An autoreleased frame with the same texture and values.
    SpriteFrame* clone() const;

    // Retained.
    Texture2D* getTexture() const { return m_texture; }
    void setTexture(Texture2D* texture);
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect) { m_rect = rect; }
    bool isRotated() const { return m_rotated; }
    void setRotated(bool rotated) { m_rotated = rotated; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Size& getOriginalSize() const { return m_originalSize; }
    void setOriginalSize(const Size& size) { m_originalSize = size; }

private:
    Texture2D* m_texture = nullptr;
    Rect m_rect;
    bool m_rotated = false;
    Point m_offset;
    Size m_originalSize;
};

} // namespace eng
