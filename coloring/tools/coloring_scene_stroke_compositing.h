// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// composite of the stroke canvas onto the target layer, every frame of a stroke and once at
// its end: the dirty rectangle restored to its pre-stroke pixels, then the stroke drawn once
// over it, so a translucent pen never builds up where it crosses itself.

public:
// `final` at the end of a stroke, after a curve point is undone or redone and when a paused
// stroke is cancelled; false for the per-frame composite.
void renderCanvasDrawingToCanvas(bool final);
// Builds the colour-inside-the-lines mask of the stroke once, in closeMaskSprite's texture.
void prepareCloseDrawing();

private:
// The target's dirty rectangle back to its pre-stroke pixels when a preview is in it.
void restoreStrokeTarget(bool final, const eng::Rect& rect);
// The stroke and its mirror, turned round the canvas centre mandalaCount times.
void compositeMandalaStroke(bool final, const eng::Rect& rect, PenEx* penEx);
void compositeMandalaDualBrush(PenEx* penEx);
void drawMandalaRotations();
void compositePlainStroke(bool final, const eng::Rect& rect, PenEx* penEx);
