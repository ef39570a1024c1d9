// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the layer
// dialog as a whole. The medium panel from its layout at the bottom of the screen, turned by
// the canvas's base rotation, with the six layout buttons and the opacity slider, inside a
// modal dialog without a mask; the buttons' actions, the eye, and closing by a touch outside,
// which makes the chosen layer current. Every layer change goes through the layer operations
// and properties; the dialog records only the arrows' 25 and the slider's 27. The rows are in
// coloring_scene_layer_dialog_rows.h, the long press and the drag in
// coloring_scene_layer_dialog_drag.h.

public:
static constexpr const char* kLayerDialogLayoutFile = "imgs/coloring/canvasLayer_layout.plist";
static constexpr int kLayerDialogWidth = 509;
static constexpr int kLayerDialogHeight = 491;
static constexpr int kLayerDialogDragBand = 15;
static constexpr int kLayerDialogZ = 999;
static constexpr int kLayerDialogShowType = 11;
static constexpr int kLayerDialogTouchPriority = -128;
static constexpr int kLayerDialogButtonTouchPriority = -131;
static constexpr int kLayerDialogSliderTag = 876;
static constexpr float kLayerDialogSliderScale = 0.4f;
// The layout keys of the buttons, and the keys the row arrows report under.
static constexpr const char* kLayerDialogButtonKeys[] = {"add",       "delete",    "copyLayer",
                                                         "moveLayer", "editLayer", "filter"};
static constexpr const char* kLayerDialogArrowUpKey = "up";
static constexpr const char* kLayerDialogArrowDownKey = "down";

// The dialog's layout node while it is open, null otherwise; refreshes of rows skip a null one.
TZLayerPList* layerDialog = nullptr;

// Builds and shows the dialog (nothing when it is open already or the layout is missing).
void showCanvasLayerDialog();
// Tints one layout button and sends its clicks to onCanvasLayerButtonClick.
void attachCanvasLayerNodeEvent(TZLayerPList* layout, const char* key);
// By layout key, or the arrow keys above.
void onCanvasLayerButtonClick(const std::string& key);
// The eye of a row (its user tag is the layer index); only inside the list's visible part.
void onCanvasLayerEyeClick(eng::Node* eye, eng::Touch* touch);
// The chosen layer entered, the dialog closed.
void onCanvasLayerDialogClickOutside(RQModalDialog* dialog, eng::Touch* touch);

private:
void createCanvasLayerOpacitySlider(TZLayerPList* layout);
MySlider* canvasLayerOpacitySlider(TZLayerPList* layout) const;
// The arrows move the current layer one step and its row with it; record 25.
void moveCurrentCanvasLayerByArrow(bool up);
// "editLayer" and "moveLayer": the dialog closed, the area selection started on the layer and
// the pen toolbars hidden; `transform` goes on at once to a cutting transform of the whole layer.
void editCurrentCanvasLayer(bool transform);

RQModalDialog* layerDialogModal = nullptr;
