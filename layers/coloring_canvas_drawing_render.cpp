/*
 * Creates the render texture and sets up its sprite, returning null before any setting when the
 * sprite cannot be made. The vertical flip is needed because a render texture stores its bottom
 * row first.
 */
#include "layers/coloring_canvas_drawing_render.h"

#include "layers/coloring_canvas_drawing_render_sprite.h"

ColoringCanvasDrawingRender* ColoringCanvasDrawingRender::create(int width, int height) {
    return eng::create<ColoringCanvasDrawingRender>(width, height);
}

eng::Sprite* ColoringCanvasDrawingRender::createNewRenderSprite(eng::Texture2D* texture) {
    ColoringCanvasDrawingRenderSprite* sprite =
        ColoringCanvasDrawingRenderSprite::createWithTexture(texture);
    if (!sprite) {
        return nullptr;
    }
    sprite->setFlipY(true);
    sprite->setBlendFunc(eng::kBlendAlphaPremultiplied);
    sprite->setOpacityModifyRGB(true);
    return sprite;
}
