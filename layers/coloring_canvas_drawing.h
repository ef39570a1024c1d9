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
};
