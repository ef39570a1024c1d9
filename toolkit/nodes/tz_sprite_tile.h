#pragma once
// TZSpriteTile: a toolkit sprite whose texture repeats, so a rectangle larger than the image is
// covered by copies of it. Every texture it takes (at creation, through lazy loads and look
// swaps) gets linear filters and repeat wrapping on both axes; the rectangle is kept through
// reloads.

#include "toolkit/nodes/tz_sprite.h"

#include <string>

class TZSpriteTile : public TZSprite {
public:
    // Null when the image cannot be loaded. `rect` is in texture pixels, origin top left.
    static TZSpriteTile* create(const std::string& file, const eng::Rect& rect);

    void setTexture(eng::Texture2D* texture) override;
    using TZSprite::initWithTexture;
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, bool rotated) override;

private:
    static void setRepeatParameters(eng::Texture2D* texture);
};
