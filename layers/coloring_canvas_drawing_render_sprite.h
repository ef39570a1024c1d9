#pragma once
// ColoringCanvasDrawingRenderSprite: the sprite of the stroke canvas's render texture. Its own
// quad always covers the whole render target in normalised device coordinates, so the owner
// draws it into whatever target it has bound with an identity transform; the flips still
// choose the texture coordinates.

#include "engine/render/sprite.h"

class ColoringCanvasDrawingRenderSprite : public eng::Sprite {
public:
    // Null when the texture cannot be shown.
    static ColoringCanvasDrawingRenderSprite* createWithTexture(eng::Texture2D* texture);

    using eng::Sprite::setTextureRect;
    // The sprite's own behaviour, then the quad's corners go to (-1, -1) .. (1, 1).
    void setTextureRect(const eng::Rect& rect, bool rotated,
                        const eng::Size& untrimmedSize) override;

    // Draws the quad once over the bound target: the sprite's program with an identity
    // transform, its blend function, its before-draw callback, its texture on unit 0, one
    // four-vertex strip, one draw counted.
    void visitToRender();
};
