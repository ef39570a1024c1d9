/*
 * Gives the canvas a render texture of its own class and lets the owner draw that texture by hand.
 * Both draws reach the render sprite through a dynamic cast, so without a sprite of that class
 * they draw nothing.
 */
#include "layers/coloring_canvas_drawing.h"

#include "layers/coloring_canvas_drawing_render.h"
#include "layers/coloring_canvas_drawing_render_sprite.h"

ColoringCanvasDrawing* ColoringCanvasDrawing::create() {
    return eng::create<ColoringCanvasDrawing>();
}

void ColoringCanvasDrawing::visit() {}

TZCanvasRender* ColoringCanvasDrawing::_newRenderObj() {
    return ColoringCanvasDrawingRender::create(canvasWidth, canvasHeight);
}

void ColoringCanvasDrawing::visitToRender() {
    if (auto* sprite = dynamic_cast<ColoringCanvasDrawingRenderSprite*>(getCanvasSprite())) {
        sprite->visitToRender();
    }
}

void ColoringCanvasDrawing::visitRectGridToRender(const eng::Rect& rect) {
    if (auto* sprite = dynamic_cast<ColoringCanvasDrawingRenderSprite*>(getCanvasSprite())) {
        sprite->visitRectGridToRender(rect);
    }
}
