// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the side
// toolbars of the shape modes on uiRenderLayer: the curve toolbar (tag 56712: "ok",
// "controlpoint", "close", "curvature" with its vertical slider, "offset") and the shape
// button (tag 56715, solid or outline). Neither is shown or changed while replaying.

public:
static constexpr int kCurveToolbarTag = 56712;
static constexpr int kRectCircleToolbarTag = 56715;
static constexpr int kCurvatureSliderTag = 98980;
static constexpr const char* kCurveToolbarFile = "imgs/coloring/bezier/layout_bezier.plist";
static constexpr const char* kPolygonToolbarFile = "imgs/coloring/bezier/layout.plist";
static constexpr const char* kRectCircleButtonFile = "imgs/coloring/layerbucket/circle.png";
static constexpr const char* kRectCircleButtonSelectedFile = "imgs/coloring/layerbucket/color.png";

// Hides or shows the curve toolbar; a toolbar of the other kind is rebuilt.
void showCanvasBezierToolbar(bool show, bool curve);
// "ok" marked while the curve or polygon has a placed point.
void refreshCanvasBezierToolbar();
void onCanvasBezierToolbarOnClick(eng::Node* node, eng::Touch* touch);
// Hides or shows the shape button; a dual-brush pen turns solid shapes off first.
void showRectCircleToolbar(bool show);
// The shape button marked while shapes are solid.
void refreshRectCircleToolbar();
void onRectCircleToolbarClick(eng::Node* node, eng::Touch* touch);
// Both side toolbars removed.
void hideCurveAndRectangleToolbars();

private:
// The curvature slider of the curve toolbar, made on first use.
MySlider* createCurvatureSlider(TZLayerPList* toolbar);
// Where both side toolbars sit: the right edge of visibleRect, 90 points above its middle.
eng::Point sideToolbarPosition() const;
