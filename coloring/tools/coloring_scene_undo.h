// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): undo and
// redo across the layers. Every layer canvas shares one history, and a canvas takes back only
// an entry of its own, so the scene asks the canvases in a fixed order until one accepts; in a
// curve or polygon mode the buttons first take back or put back single curve points.

public:
// One step back on whichever layer owns the newest entry: the default canvas, then the custom
// layers in list order, then the line-art canvas. The layer is marked changed, the
// compositor's caches dirty with the current layer forgotten and, unless replaying, command 9
// recorded and the hollow pen's preserve edge switched off. Nothing to take back: the tip
// "Can't undo", nothing recorded, false.
bool doUndoCanvas();
// The same order forward ("Can't redo", command 10).
bool doRedoCanvas();
// The first custom layer, in list order, that takes its step; it is marked changed.
bool undoMyCanvasLayer();
bool redoMyCanvasLayer();
// In a curve or polygon mode, the last point taken back (the shape composited again while
// points remain; when the last one goes, the shape's snapshot is undone too) and, unless
// replaying, commands 57 and 36. False without a mode or a point to take back.
bool doUndoCanvasBezier();
// In a curve or polygon mode, the last point taken back put back, the shape composited again
// and, unless replaying, commands 57 and 37. Whether a point came back.
bool doRedoCanvasBezier();

private:
// One undo (or redo) step on the default canvas, the custom layers and the line-art canvas in
// that order until one accepts; marks it changed. Whether one did.
bool stepCanvasLayers(bool undo);
bool stepMyCanvasLayer(bool undo);
