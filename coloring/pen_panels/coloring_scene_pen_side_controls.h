// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// controls a few pens bring beside the canvas and the pen tool's two pop-up sliders. The
// layer-bucket toolbar of pen 19 (where the bucket finds its borders, colour or gradient), the
// hollow-pen button of pen 20 (preserve edge), the shake-correction pop-up of pen item B+23
// and the pen-settings pop-up of the recent-pens strip (the simulate-pencil minimum).

public:
static constexpr int kPenBucketToolbarTag = 56713;
static constexpr int kPenHollowButtonTag = 56714;
static constexpr const char* kPenBucketToolbarLayout = "imgs/coloring/layerbucket/layout.plist";
static constexpr const char* kPenHollowButtonImage = "imgs/coloring/pen/hollow.png";
// Pen sub-toolbar item B + 23 opens the shake-correction pop-up and is marked while it is on.
static constexpr int kShakeCorrectionItemOffset = 23;
// The shake-correction slider shows the canvas's level - 1.
static constexpr int kShakeSliderMax = 3;
// The pen-settings slider, in percent of the full stamp.
static constexpr int kPencilMinSliderMax = 50;

// The bucket toolbar for pen 19 and the hollow button for pen 20, each hidden otherwise.
void showPenSpecialToolbar(bool show, int pen);
void showPenBucketFillToolbar(bool show);
// The marks of the border source and of colour or gradient.
void refreshPenBucketToolFillSampleMode(TZLayerPList* layout);
void onPenBucketFillToolbarClick(eng::Node* node, eng::Touch* touch);
void showPenHollowToolbar(bool show);
// Marked while the stroke canvas's pen is a hollow pen with preserve edge on.
void refreshPenHollowToolbarStatus();
void onPenHollowToolbarClick(eng::Node* node, eng::Touch* touch);
// Preserve edge off (nothing recorded) while the hollow pen is current; the button follows.
void setPenHollowPreserveEdgeOff();
void showShakeCorrectionToolbar();
// At a world position: the slider's pop-up anchored there by its right edge's middle.
void showSimulatePencilToolbar(const eng::Point& position);

// Release handlers of the two pop-ups (a double click reports 0 as a release).
void onShakeCorrectionSliderChanged(MySlider* slider, int value);
void onSimulatePencilSliderChanged(MySlider* slider, int value);

private:
// A pop-up slider (0 .. max, the value on the thumb) centred in a modal layer of its bounding
// box plus a margin, shown at once on the interface layer; releases and double clicks go to
// `released`. Null (logged) when the slider images cannot be loaded.
MySlider* showPenPopUpSlider(const char* labelFormat, int max, int value, const eng::Point& anchor,
                             const eng::Point& position,
                             void (ColoringScene::*released)(MySlider*, int));
