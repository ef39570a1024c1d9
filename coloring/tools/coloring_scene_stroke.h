// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): one stroke
// of the pen, eraser or texture tool from the stroke canvas accepting its touch to its final
// pixels in the target layer: the refusals, the records, the pen colour and blend functions,
// the undo snapshot, the dirty rectangle, the cancel of a paused stroke and the stroke count.

public:
// Pen ids the stroke treats apart.
static constexpr int kBlurToolPenId = 18;
static constexpr int kLayerBucketPenId = 19;
static constexpr int kHollowPenId = 20;
// Canvases with a side above this get a margin round their dirty rectangles.
static constexpr int kDirtyRectMarginSide = 2048;
static constexpr int kDirtyRectMargin = 4;
// Travel from the stroke's start after which zooming is switched off.
static constexpr float kStrokeZoomOffDistance = 30;

// The stroke canvas's handlers: the stroke's start (true lets the touch draw), each move and
// the end of its touch. The int is the milliseconds since the touch began.
bool onCanvasDrawingTouchDrawAble(eng::Node* canvas, eng::Touch* touch, int value);
void onCanvasDrawingTouchDrawing(eng::Node* canvas, eng::Touch* touch, int ms);
void onCanvasDrawingTouchDrawEnd(eng::Node* canvas, eng::Touch* touch, int ms);
// Takes back the stroke in progress (the last curve point in a curve or polygon).
void cancelCanvasDrawingThisTouch(const eng::Rect& rect);

// The stroke canvas is in the curve or the polygon mode.
bool isCanvasBezierMode() const;
// The pen of the stroke canvas as a preset brush, or null.
PenEx* strokePenEx() const;
// The preset id of the stroke canvas's pen, -1 for none or a plain pen.
int strokePenId() const;
// A pen's drawn rectangle as whole canvas pixels with the margin, clipped to the canvas.
eng::Rect strokeDirtyRect(const eng::Rect& drawn) const;

// The pen's drawn rectangle of the stroke, canvas pixels.
eng::Rect strokeRect;
// The stroke's start in stroke-canvas space.
eng::Point strokeStartPoint;
bool strokeMoved = false;
// Paused by a second finger or a long press; the end of its touch cancels it.
bool strokePaused = false;
// The target holds a composited preview to restore before the next composite.
bool strokeComposited = false;
// Without frame buffers: the undo entry pushed at the stroke's start is this stroke's own
// snapshot. When the history refused it, the newest entry is an older one of the canvas and
// must not be written back over work done since.
bool strokeOwnsUndoSnapshot = false;
// Colour-inside-the-lines and colouring-the-lines modes.
bool closeDrawingMode = false;
bool lineColorDrawingMode = false;
bool closeMaskReady = false;

private:
// Steps of the stroke's start.
bool refuseStrokeStart();
void recordStrokeStart(eng::Touch* touch);
void colourStrokePen();
void setStrokeBlendFunctions();
void takeStrokeSnapshot();
// Steps of the stroke's end: the layer bucket's fill and its undo rectangle.
eng::Rect doStrokeLayerBucket(eng::Touch* touch, const eng::Rect& rect);
void finishStroke(eng::Touch* touch);
