// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// canvas-size dialog (49417 in uiRenderLayer): the preview box, the width and height sliders
// with the ratio lock, swap, the layer count the size allows, the ratio and preset buttons and
// the entry by keyboard; and applying a new size, which clears the picture, records it and
// enters the scene again from a temporary save. Pictures that are not the user's own
// paintings open the dialog read-only.

public:
// Node tags inside the dialog's panel.
static constexpr int kResizeWidthSliderTag = 10;
static constexpr int kResizeHeightSliderTag = 20;
static constexpr int kResizeRatioLockTag = 99;
static constexpr int kResizePreviewTag = 100;
static constexpr int kResizeFullscreenTag = 101;
static constexpr int kResize916Tag = 102;
static constexpr int kResize34Tag = 103;
static constexpr int kResize23Tag = 104;
static constexpr int kResize11Tag = 105;
static constexpr int kResizePresetTag = 110;
static constexpr int kResizeLayerCountTag = 200;
static constexpr const char* kResizeLayoutFile = "imgs/coloring/resize_layout.plist";
static constexpr float kResizePanelWidth = 479;
static constexpr float kResizePanelHeight = 457;

// Opens the dialog (nothing while one is open); an outside click closes it only when asked.
void showResizePadDialog(bool closeOnOutsideClick);
// A title label ("title:", right-anchored at x, y, or at (135, parent height - 70 - row x 80)
// when both are 0) and a dialog slider 15 points right of it, holding `value` unnotified.
MySlider* createDialogCommonSlider(eng::Node* parent, int tag, int row, const std::string& title,
                                   int minValue, int maxValue, int value, float x, float y,
                                   bool showValue);
// A common slider with its "%dpx" label (tag + 1); only an editable one moves and reports.
MySlider* createResizePadSlider(eng::Node* parent, int tag, const std::string& title, int minValue,
                                int maxValue, int value, float x, float y, bool editable);
// A text button on "nil.png"; grey and inert unless editable.
TZButton* createResizePadSizeButton(eng::Node* parent, int tag, const std::string& title, float x,
                                    float y, bool editable);
// The box keeps the proportions within 400 x 100.
static void refreshCanvasSizePreview(eng::Node* box, int width, int height);
// Both sliders take the size (notifying), the ratio unlocked; nothing without the dialog.
void setResizeDialogCanvasSize(int width, int height);
void onResizePadButtonClick(eng::Node* node, eng::Touch* touch);
// Clears the picture, records the size, saves temporarily and enters the scene again at the
// new size. A size outside the canvas limits changes nothing.
void doResizePadSize(int width, int height);
// Whether the canvas is not 768 x 1024 times the retina scale.
bool isCustomizePadSize() const;
// The open dialog's panel, or null.
TZLayer* getResizePadPanel() const;

private:
// Whether the dialog lets this picture change its size.
bool canResizePad() const;
void onResizePadSliderChanged(eng::Node* slider, int value);
void onResizePadRatioClick(eng::Node* node);
void onResizePadSwapClick();
void onResizePadSizeButtonClick(eng::Node* node);
// The preview and the layer count for the sliders' values.
void refreshResizePadSizeInfo(TZLayer* panel);
// The layers the dialog counts for a canvas of that size.
int resizePadLayerCount(int width, int height);
// A paint copy of the second kind crossing the HD boundary: its reference photo rendered at
// twice or half its size over the import image, the old one kept under "temp_del_".
void rescalePaintCopyImportImage(bool toHd);
