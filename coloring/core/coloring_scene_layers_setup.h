// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// layer-list operations canvas set-up and restore use to make and add layers, and the marks
// that tell the compositor and the saves what changed.

public:
// Sets up the given canvas, or a new one when null, as a layer canvas of canvasSize centred
// in coloringLayer, sharing the scene's undo history; not added to the tree. Null when no
// canvas can be made.
TZCanvas* createCanvasLayer(TZCanvas* canvas);
// A picture image (rows top first, as decoded from a file) as the whole content of a layer
// canvas, whose texture holds the rows bottom first, as the canvases draw them. False when
// the canvas refuses it (a size other than the canvas's, no render texture).
static bool uploadPictureToCanvas(TZCanvas* canvas, const eng::Image* image);
// The rectangle (whole pixels, origin top left) of a picture image of the canvas's size into
// the same pixels of the canvas. False for an empty or outside rectangle or another size.
static bool uploadPictureRectToCanvas(TZCanvas* canvas, const eng::Image* image,
                                      const eng::Rect& rect);
// The whole canvas into a picture image of its size, rows top first. False when nothing was
// read.
static bool readPictureFromCanvas(TZCanvas* canvas, eng::Image* image);
// A picture image's pixels in the canvases' row order (bottom row first).
static std::vector<unsigned char> canvasRowsOfPicture(const eng::Image* image);
// Adds a layer record and returns its index; -1 when a non-custom kind comes without a node.
// A custom layer gets a new canvas (number -1: the next free number) above every other layer
// canvas. `out` (may be null) receives the stored record.
int addCanvasLayer(CanvasLayerType kind, eng::Node* node, int number, CanvasLayerInfo** out);
// The number for a new custom layer.
int getNextCanvasLayerNo() const;
// The highest z-order among the layer canvases, at least 200.
int getCanvasLayerMaxZOrder() const;
// The compositor rebuilds its groups (and caches) before the next draw.
void setAllCanvasRenderDirty();
void setAllCanvasRenderCacheDirty(bool forgetCurrent);
// The default layer, or the line-art layer when there is one, changed for both saves.
void setDefaultCanvasDirty();
void setCanvasLineDirty();
