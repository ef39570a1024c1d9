// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// gradient pad. A radial gradient from the start colour (secondColor) at the centre to the end
// colour (selectedColor) at the rim, previewed live inside the border of
// "imgs/coloring/color/gradient.png", a "Center" switch (or a fixed centre) and the gradient
// palettes, paged. The colour buttons borrow the big colour pad; opening the pad hooks the
// end colour at once, so a colour chosen for the scene meanwhile goes to it.

public:
static constexpr const char* kGradientLayoutFile = "imgs/coloring/color/gradient_layout.plist";
static constexpr const char* kGradientPreviewFile = "imgs/coloring/color/gradient.png";
static constexpr const char* kGradientSwatchFile = "imgs/coloring/color/toolgradient.png";
static constexpr float kGradientPadWidth = 479;
static constexpr float kGradientPadHeight = 457;
static constexpr int kTagGradientSwatch = 6514;
static constexpr int kTagGradientPaletteList = 6520;
static constexpr int kTagGradientPageLabel = 8967;
static constexpr int kTagGradientCenterSwitch = 9500;
static constexpr float kGradientItemWidth = 60;
// A drag this far past either end of the palette list pages.
static constexpr float kGradientOverDrag = 70;
static constexpr long kGradientPagingIntervalMs = 250;
static constexpr float kGradientPagingSeconds = 0.2f;
static constexpr float kGradientPagingDistance = 100;

// Asked when the pad closes: true, the opener handled the colours; otherwise gradient fill.
using PadClosedCallback = std::function<bool()>;

void showColorPadGradient(const PadClosedCallback& closedCallback, bool fixedCenter);
void refreshColorPadGradientColor(TZLayerPList* pad);
void createColorPadGradientPalette(TZLayerPList* pad, int index);
void colorPadGradientPaletteShowNextPrev(TZLayerPList* pad, bool next, bool animated);
void attachColorPadGradientNodeEvent(TZLayerPList* pad, const std::string& name);
// A null touch is a call from code: the hook only, no pad opens.
void onColorPadGradientBtnClick(eng::Node* node, eng::Touch* touch);
void onColorPadGradientScrollItemClick(eng::Node* node, eng::Touch* touch);
void onColorPadGradientPaletteScrollMoveEnded(eng::Node* node, TZMoveEvent* event);
// Closing: the choice becomes the scene's colours, and gradient fill unless the opener's
// callback answers true.
void onColorPadGradientOutsideClick(RQModalDialog* dialog, eng::Touch* touch);

int gradientPaletteIndex = 0;
// The preview's border and output, loaded when the pad opens and released when it closes.
eng::Ref<eng::Image> gradientPreviewMask;
eng::Ref<eng::Image> gradientPreviewImage;
PadClosedCallback gradientPadClosedCallback;
// The open gradient pad and its dialog, or null.
TZLayerPList* colorPadGradient = nullptr;
RQModalDialog* colorPadGradientDialog = nullptr;

private:
// The pair under the colour buttons, as the preview paints it.
eng::Color3B gradientPadColor(const char* name);
// The gradient swatch of a pair: toolgradient.png's border filled from its centre.
eng::Texture2D* createGradientSwatchTexture(eng::Image* mask, const eng::Color3B& start,
                                            const eng::Color3B& end);
void refreshColorPadGradientPageLabel(TZLayerPList* pad);
