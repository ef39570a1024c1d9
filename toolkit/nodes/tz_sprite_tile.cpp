// TZSpriteTile: a sprite of a repeating texture.
#include "toolkit/nodes/tz_sprite_tile.h"

#include "engine/gl/texture2d.h"

TZSpriteTile* TZSpriteTile::create(const std::string& file, const eng::Rect& rect) {
    auto* sprite = new TZSpriteTile();
    if (!sprite->initWithFile(file, rect)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void TZSpriteTile::setRepeatParameters(eng::Texture2D* texture) {
    if (texture) {
        texture->setTexParameters(GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
    }
}

void TZSpriteTile::setTexture(eng::Texture2D* texture) {
    setRepeatParameters(texture);
    TZSprite::setTexture(texture);
}

// Every load ends here, so the loads that bypass setTexture repeat too.
bool TZSpriteTile::initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, bool rotated) {
    setRepeatParameters(texture);
    return TZSprite::initWithTexture(texture, rect, rotated);
}
