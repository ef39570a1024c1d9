#pragma once
// A node that shows part of a sprite as a progress bar.
//
// The bar shows the sprite's quad cut to the percentage: along each axis whose bar change rate
// is 1 the visible part is percentage / 100 of the quad, and along an axis whose rate is 0 the
// whole quad; the visible part sits at the midpoint (normalised over the quad) and is pushed
// back inside the quad where it would reach past an edge. So midpoint (0, y) with rate (1, 0)
// fills from the left, (1, y) from the right and (0.5, y) from the centre outwards. The
// texture coordinates are cut in the same proportion, so the visible part is not stretched.
//
// The sprite is retained, not a child: its texture, rect, flips and blend are used, and its
// position, scale and colour are not. The content size is the sprite's; the colour, opacity
// and cascading are the timer's own. Only the bar type exists.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/scene/node.h"

namespace eng {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type {
        BAR,
    };

    // Null without a sprite.
    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;

    // The anchor (0.5, 0.5), midpoint (0.5, 0.5), rate (1, 1), percentage 0.
    bool initWithSprite(Sprite* sprite);

    // Retained; the content size and opacity-modifies-RGB become the sprite's.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return m_sprite; }
    void setType(Type type) { m_type = type; }
    Type getType() const { return m_type; }
    // Each coordinate clamped to 0..1.
    void setMidpoint(const Point& midpoint);
    const Point& getMidpoint() const { return m_midpoint; }
    void setBarChangeRate(const Point& rate);
    const Point& getBarChangeRate() const { return m_barChangeRate; }
    // Clamped to 0..100 (NaN counts as 0).
    void setPercentage(float percentage);
    float getPercentage() const { return m_percentage; }

    void draw() override;

private:
    // The visible part of the quad, normalised: (0, 0) its bottom-left, (1, 1) its top-right.
    Rect visibleFraction() const;

    Sprite* m_sprite = nullptr;
    Type m_type = Type::BAR;
    Point m_midpoint{0.5f, 0.5f};
    Point m_barChangeRate{1, 1};
    float m_percentage = 0;
    bool m_programReported = false;
};

} // namespace eng
