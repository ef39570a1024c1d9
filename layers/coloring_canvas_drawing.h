#pragma once
// ColoringCanvasDrawing: the colouring scene's stroke canvas. A stroke is painted here, not
// into its layer; the owner composites this canvas's texture onto the layer, so the node tree
// never draws it.

#include "paint/canvas/tz_canvas.h"

class ColoringCanvasDrawingRender;

class ColoringCanvasDrawing : public TZCanvas {
public:
    static ColoringCanvasDrawing* create();

    // Draws nothing.
    void visit() override;
    // A ColoringCanvasDrawingRender of the canvas size, or null.
    TZCanvasRender* _newRenderObj() override;

    // Draws the whole stroke texture once into the render target bound now, through the
    // render sprite's program (a blend shader included), blend function and flips.
    void visitToRender();
    // Draws only the cells of the stroke canvas's 10 x 10 grid that meet `rect` (canvas
    // pixels, origin bottom left) the same way; the parts of `rect` outside the canvas select
    // nothing.
    void visitRectGridToRender(const eng::Rect& rect);
};
