// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the long
// press on a layer dialog row and the drag that reorders the layers. A touch held still 0.5 s
// selects the row; a custom layer, or a painting's default layer, then follows the finger as a
// red line between the rows (the row itself stays), with the list scrolling on its own while
// the finger is beyond its top or bottom edge; the release moves the layer there (record 73).
// Any other layer shows "Disabled".

public:
static constexpr int kLayerDialogLongPressActionTag = 1870;
static constexpr int kLayerDialogScrollDownActionTag = 1871;
static constexpr int kLayerDialogScrollUpActionTag = 1872;
static constexpr int kLayerDialogDragMarkerTag = 912;
static constexpr int kLayerDialogDragMarkerZ = 1000;
static constexpr float kLayerDialogLongPressSeconds = 0.5f;
// Points per second at the edge, and more for each whole ten points beyond it.
static constexpr float kLayerDialogScrollBaseSpeed = 300;
static constexpr float kLayerDialogScrollSpeedPerTen = 100;

// A row takes a touch only inside the list's visible rectangle; it starts the long press.
bool onCanvasLayerItemTouchAbleBefore(eng::Node* row, eng::Touch* touch);
// Always refuses the row's own move: the marker follows, and the list scrolls near its edges.
bool onCanvasLayerItemWillMoveTo(eng::Node* row, TZMoveEvent* event);
// Ends a press or a drag; a drag moves the layer to the marker's drop index.
void onCanvasLayerItemTouchEnded(eng::Node* row, TZMoveEvent* event);
// Places the marker for a point at height y of the list's own space and sets its drop index.
void refreshCanvasLayerDragMoving(TZVScrollLayer* list, float y);
// The marker of a running drag, null when none.
static ColoringCanvasLayerDialogDragMoving* canvasLayerDragMarker(TZVScrollLayer* list);

private:
void onCanvasLayerItemLongPress(TZLayer* row);
// Scrolls towards the end (down) or the start of the list at that speed; a running scroll the
// same way at the same speed goes on.
void scrollCanvasLayerListWhileDragging(TZVScrollLayer* list, bool down, float speed);
void stopCanvasLayerListScrolling(TZVScrollLayer* list);

// The last touch point of a press or drag, in world space.
eng::Point layerDialogTouchPoint;
