/*
 * Implements two instant actions that store a flip flag at creation and set it on the target
 * sprite in update(), whatever time they are given.
 */
#include "engine/render/action_flip.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"

namespace eng {

namespace {

// Gives null for a target that is no Sprite, a null target included, so callers must test the
// result. `action` only names the caller in the log.
Sprite* spriteTarget(Node* target, const char* action) {
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) {
        log("%s: the target is not a sprite", action);
    }
    return sprite;
}

} // namespace

FlipX* FlipX::create(bool flipX) {
    return eng::create<FlipX>(flipX);
}

bool FlipX::init(bool flipX) {
    m_flipX = flipX;
    return true;
}

FlipX* FlipX::clone() const {
    return create(m_flipX);
}

void FlipX::update(float) {
    if (Sprite* sprite = spriteTarget(m_target, "FlipX")) {
        sprite->setFlipX(m_flipX);
    }
}

FlipY* FlipY::create(bool flipY) {
    return eng::create<FlipY>(flipY);
}

bool FlipY::init(bool flipY) {
    m_flipY = flipY;
    return true;
}

FlipY* FlipY::clone() const {
    return create(m_flipY);
}

void FlipY::update(float) {
    if (Sprite* sprite = spriteTarget(m_target, "FlipY")) {
        sprite->setFlipY(m_flipY);
    }
}

} // namespace eng
