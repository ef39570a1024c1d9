// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// star-light pad and the star-light fill image. The pad previews the colour (selectedColor)
// under one of 17 sparkle textures drawn additively: texture 1 as the layout's plain star
// light, the others tiled; its colour button borrows the big colour pad, hooked at opening.

public:
static constexpr const char* kStarLightLayoutFile = "imgs/coloring/color/starlight_layout.plist";
static constexpr const char* kStarLightTextureFolder = "imgs/coloring/fill/texture/";
static constexpr const char* kStarLightIconFolder = "imgs/coloring/fill/texture_icon/";
static constexpr const char* kStarLightTileName = "starlightTile";
static constexpr int kStarLightCount = 17;
static constexpr int kTagStarLightColorLayer = 9001;
static constexpr float kStarLightItemWidth = 57;
static constexpr int kStarLightTileColumns = 3;
static constexpr int kStarLightTileRows = 4;

void showColorPadStarLight();
// A null touch is a call from code: the hook only, no pad opens.
void onColorPadStarLightBtnClick(eng::Node* node, eng::Touch* touch);
void onColorPadStarLightScrollItemClick(eng::Node* node, eng::Touch* touch);
// Closing: the colour becomes the selected colour and star-light fill the current fill.
void onColorPadStarLightOutsideClick(RQModalDialog* dialog, eng::Touch* touch);
// fillTextureImage := the texture of starLightNo with the selected colour added to every
// pixel (each channel at most 255), opaque; left empty (logged) without the texture.
void createFillStarLightImage();
// A star-light number outside 1..17 (a replayed byte) counts as 1.
static int validStarLightNo(int number);
// kStarLightTextureFolder (or another folder) + the three-digit number + ".png".
static std::string starLightFile(const char* folder, int number);

// The open star-light pad and its dialog, or null.
TZLayerPList* colorPadStarLight = nullptr;
RQModalDialog* colorPadStarLightDialog = nullptr;

private:
// The tiled layer shows the texture, each tile drawn additively.
static void setStarLightTiles(TZLayerTile* tiles, int number);
