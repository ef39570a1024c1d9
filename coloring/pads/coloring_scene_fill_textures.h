// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// fill-texture pad, a grid of the 191 pattern icons with a hue preview and slider, and the
// pattern image the fill paints with. Pattern file n (7..197) is fill type n + B - 1.

public:
static constexpr const char* kFillPatternFolder = "imgs/coloring/fill/big/";
static constexpr const char* kFillPatternIconFolder = "imgs/coloring/fill/small/icon/";
static constexpr int kFirstFillPatternFile = 7;
static constexpr int kLastFillPatternFile = 197;
// The pad lists these first, in icons drawn larger and shown at kFillTextureLargeIconScale.
static constexpr int kFirstLargeFillPatternIcon = 134;
static constexpr float kFillTextureLargeIconScale = 0.64f;
static constexpr int kFillTexturePadWidth = 479;
static constexpr int kFillTexturePadHeight = 457;
static constexpr int kFillTextureIconsPerRow = 6;
static constexpr float kFillTextureCell = 78;
static constexpr float kFillTextureFirstIconX = 44;
static constexpr int kFillTextureIconPriority = -129;
static constexpr int kFillTextureListPriority = -128;

void showColorPadFillTexture();
// fillTextureImage := the pattern of `fillType` ("big/NNN.jpg", else ".png"), hue-shifted by
// `hue` when 0 < hue < 1, always RGBA; nothing when it was made for the same type and hue
// already. Left empty (logged) when neither file can be read; the fill then paints nothing.
void createFillTextureImage(int fillType, float hue);
// The folder + three-digit file number of the fill type + extension.
std::string fillPatternFile(const char* folder, int fillType, const char* extension) const;

// The open pad and its dialog, or null.
TZLayer* colorPadFillTexture = nullptr;
RQModalDialog* colorPadFillTextureDialog = nullptr;

private:
// The icons six to a row, files 134..197 first, in a vertical list of lazily loaded rows.
TZVScrollLayer* createFillTextureList();
// The hue slider under the preview; its moves turn the preview and set fillTextureHue.
void createFillTextureHueSlider(TZLayer* pad);
