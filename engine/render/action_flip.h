#pragma once
// Instant actions that set a sprite's flips (through Sprite::setFlipX/Y, so the sprite's
// setTextureRect runs). On a node that is not a sprite they log and do nothing.

#include "engine/scene/action.h"

namespace eng {

class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flipX);
    bool init(bool flipX);
    FlipX* clone() const override;
    void update(float t) override;

private:
    bool m_flipX = false;
};

class FlipY : public ActionInstant {
public:
    static FlipY* create(bool flipY);
    bool init(bool flipY);
    FlipY* clone() const override;
    void update(float t) override;

private:
    bool m_flipY = false;
};

} // namespace eng
