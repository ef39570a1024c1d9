// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the record
// of the current fill, the recent fills drawn as the first B items of the fill sub-toolbar
// (colour, gradient, star-light and texture swatches, the current one marked), the selection
// dots of the fill and texture sub-toolbars, and the fill opacity slider.

public:
static constexpr int kFillSwatchStarLightTag = 5001;
static constexpr int kFillSwatchSparkleTag = 5002;
static constexpr int kFillSwatchGradientTag = 5003;
static constexpr int kFillSwatchTextureTag = 5004;
static constexpr int kSelectionDotTag = 7987;
static constexpr const char* kFillSwatchFile = "imgs/coloring/color/white2.png";
static constexpr const char* kSelectionDotFile = "imgs/coloring/selecteddot.png";
static constexpr eng::Color3B kSelectionDotGrey{166, 166, 166};
// The texture item's dot: smaller and above the item's centre.
static constexpr float kTextureItemDotScale = 0.5f;
static constexpr float kTextureItemDotRise = 10;
static constexpr int kFillOpacityMin = 5;
static constexpr int kFillOpacityMax = 100;

// The current fill as a recent-fill entry: colour, gradient, star light, texture, or none.
FillHistoryItem createCurrentFillHistoryItem() const;
// Redraws the recent fills of the open fill sub-toolbar and marks the current one; nothing
// unless the fill sub-toolbar is open.
void refreshFillHistoryColor();
// The dot on the fill item of the current fill type; only while the fill sub-toolbar is open.
void refreshFillSelectedStatus();
// The dot on the current texture brush; only while the texture sub-toolbar is open.
void refreshTextureSelectedStatus();
// Nothing while replaying; else the slider (made once) shows fillOpacity in percent.
void showFillOpacitySliderBar();
void hideFillOpacitySliderBar();
// Null until the first showing.
MySlider* getFillOpacitySlider() const;

private:
// One recent-fill item drawn for its entry (kind none: no swatch).
void drawFillHistorySwatch(TZSprite* item, const FillHistoryItem& entry);
// The item's dot made once (centred, tag 7987), or removed when `show` is false.
static eng::Sprite* setSelectionDot(eng::Node* item, bool show);
