// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the five
// shape modes the stroke canvas carries out (straight line, curve, polygon, rectangle,
// ellipse), switched from here with records 32-35, 38, 39, 46-49 and 82, and the two colouring
// aids (colour inside the lines, colour the lines) with their light bar. The canvas holds the
// shape mode; the scene keeps no copy. While replaying the modes change and nothing is shown
// or recorded.

public:
// The drawing-mode items of the pen strip.
enum class PenDrawingModeItem {
    InsideLines,
    LineColour,
    StraightLine,
    Rectangle,
    Circle,
    Curve,
    Polygon
};

// Each enter does nothing when the canvas is in that mode already; each leave does nothing
// unless it is. The curve's and polygon's `tip` shows or hides their tip; the rectangle's and
// ellipse's flag is not used.
void enterCanvasStraightLineMode();
void exitCanvasStraightLineMode();
void enterCanvasBezierMode(bool tip);
void exitCanvasBezierMode(bool tip);
void enterCanvasPolygonMode(bool tip);
void exitCanvasPolygonMode(bool tip);
void enterCanvasRectMode(bool tip);
void exitCanvasRectMode(bool tip);
void enterCanvasCircleMode(bool tip);
void exitCanvasCircleMode(bool tip);
// Leaves straight line, curve, polygon, rectangle and ellipse, in that order, with tips.
void exitCanvasAllSpecialMode();
// An open curve or polygon finished by leaving and entering its mode again (35, 34 or 39, 38).
void restartCanvasBezierModeIfOn();
// Pens 8 and 17 to 19 give way to pen 2 before a shape mode; true.
bool willEnterCanvasSpecialMode();
// The pen strip's mode marks and the side toolbars from the canvas's mode.
void refreshPenCanvasSpecialModeStatus();
// The pen strip's item: the mode's leave when it is on, else its enter.
void togglePenDrawingMode(PenDrawingModeItem mode);

// The curve point offset: off (0, 0); on (trunc(-d c), trunc(d c)) with d 10 when small, else
// 30, and c = canvasScale.
void setCanvasDrawingTouchDrawBezierOffset(bool on, bool small);
// Small while 5 / canvasScale is below the colouring layer's scale, so the offset follows the
// zoom.
void setCanvasDrawingTouchDrawBezierOffsetByCanvasScale(bool on);
// The canvas's solid flag, with record 82 unless replaying.
void setCanvasDrawingRectCircleSolid(bool solid);

// Colour inside the lines.
void enterCloseDrawingMode();
void exitCloseDrawingMode();
// Colour the lines: drawing goes to the line-art layer; leaving with backToDefaultLayer brings
// it back to the default paint layer.
void enterLineColorDrawingMode();
void exitLineColorDrawingMode(bool backToDefaultLayer);
// The bar that sweeps the screen in 1 s when a colouring aid changes; not while replaying.
void playLightBarAni(bool downward);

// The player's records 32-35, 38, 39, 46-51 and 82.
void playDrawingModeRecord(const unsigned char* record);

static constexpr const char* kLightBarFile = "imgs/coloring/lightbar.png";

private:
enum class CanvasShapeMode { StraightLine, Curve, Polygon, Rect, Circle };
bool isCanvasShapeModeOn(CanvasShapeMode mode) const;
// The enter (on) or leave of one shape mode: the pen check, the canvas, the tip (a curve's and
// polygon's only with `tip`), the marks and the record.
void switchCanvasShapeMode(CanvasShapeMode mode, bool on, bool tip);
