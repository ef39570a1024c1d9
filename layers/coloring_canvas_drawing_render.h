#pragma once
// ColoringCanvasDrawingRender: the stroke canvas's render texture, whose sprite is a
// ColoringCanvasDrawingRenderSprite.

#include "paint/canvas/tz_canvas_render.h"

class ColoringCanvasDrawingRender : public TZCanvasRender {
public:
    // Autoreleased; null when the render texture cannot be made.
    static ColoringCanvasDrawingRender* create(int width, int height);

    // The engine's render sprite settings (flipped vertically, premultiplied blend, opacity
    // modifying RGB) on a ColoringCanvasDrawingRenderSprite.
    eng::Sprite* createNewRenderSprite(eng::Texture2D* texture) override;
};
