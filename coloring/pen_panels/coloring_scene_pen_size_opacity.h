// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): each pen's
// size, opacity and pencil effects, stored per pen key (getCurrentPenSavingKey) in the user
// defaults, the size and opacity sliders beside the canvas with the mandala and paint-copy
// sliders that share their place, and the preview plate shown after a change.

public:
static constexpr const char* kPenPreviewImage = "imgs/coloring/pen/pen_preview.png";
// The preview canvas in points (times s_retinaScale in pixels).
static constexpr float kPenPreviewWidth = 342;
static constexpr float kPenPreviewHeight = 91;
static constexpr float kPenPreviewSeconds = 1;
static constexpr int kPenPreviewZ = 99;
static constexpr int kMandalaCountDefault = 5;

// The stroke canvas's pen scaled to `size` (against its saved size) and the stroke canvas's
// sprite given the opacity; with `save` both are stored under the pen key, after the preview
// when `refreshPreview`.
void setPenNewPenSizeAndOpacity(float size, uint8_t opacity, bool save, bool refreshPreview);
// The stored settings of the pen key applied to the current pen; a size or opacity that is
// absent or unusable leaves the preset's.
void setPenNewPenSizeAndOpacityFromFile();
void showPenSizeAndOpacitySliderBar(bool showOpacity, bool showSize);
void hidePenSizeAndOpacitySliderBar();
void showPenPreviewView();

// The size slider's value for a pen size, and back: the pen size itself for pens 2, 16, 17, 19
// and 20, else percent of the saved size.
bool isPenSizeSliderAbsolute() const;
// The four sliders, null until made.
MySlider* getPenSizeSlider() const;
MySlider* getPenOpacitySlider() const;
MySlider* getMandalaSlider() const;
MySlider* getPaintCopyOpacitySlider() const;

eng::Sprite* penPreview = nullptr;
TZCanvas* penPreviewCanvas = nullptr;

private:
// The current pen's preset id, -1 for a plain texture brush or no pen.
int currentPenExId() const;
// A size change stores nothing while a layer transform edits a layer.
bool penSettingsStorable() const;
void refreshPenSizeSliderRange(MySlider* slider);
void onPenSizeSliderChanged(int value);
void onPenSizeSliderDoubleClicked();
void onPenOpacitySliderChanged(int value);
void onPenOpacitySliderDoubleClicked();
void showMandalaSlider();
void showPaintCopyOpacitySlider();
// The preview's line on its canvas: by a copy of a preset, or by the lent texture brush.
void drawPenPreview();
