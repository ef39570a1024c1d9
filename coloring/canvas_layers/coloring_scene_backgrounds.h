// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the paper
// tile and the background picture under the layers. The four kinds (none, a built-in picture,
// a radial gradient, a photo), the edit state in which a new picture is moved, pinched and
// turned until the bottom toolbar comes back, the bake of an edited picture, the copy of the
// background into a layer, and the player's side of records 17 to 22. A file that does not load
// as an image leaves the background as it was and records nothing. Main thread only.

public:
static constexpr const char* kGradientBgPrefix = "gradient:";
static constexpr const char* kNoBgFile = "nil.png";
// An edited background is always baked here, in the temporary folder: the picked photo and
// the picture's own saved background are never written over.
static constexpr const char* kBakedBgFile = "tempbg.jpg";
static constexpr const char* kBuiltInBgFormat = "imgs/coloring/bg/big/%03d.jpg";
static constexpr const char* kSelectBgExtra = "SELECT_BG";
// The pinch limits of the edit state, times the scale the picture got when it was set.
static constexpr float kBgEditScaleMin = 0.2f;
static constexpr float kBgEditScaleMax = 10.0f;

// 1 hides background and paper or brings back what they showed (record 17); 2 the gradient pad
// (18 once it answers); 3 the photo picker (19 in the dispatcher); 4 paper alone (20); any other
// number the built-in picture of that number (21).
void changeColoringBackground(int number);
// A file, a "gradient:" name, or empty for none; the middle flag has no effect. With `editable`
// and a file the edit state begins. False when the file is no usable image.
bool changeColoringBackgroundFile(const std::string& file, bool flag, bool editable);
// The shown background into a new bottom custom layer, then hidden; records 23, 73, 76 and 17.
void copyCurrentBgToNewLayer(bool overWhite);
// The "none" item of the open background strip marks that neither picture nor paper shows.
void refreshBgStatus();
// Ends an open edit when the bottom toolbar comes back: an unchanged picture is cropped to the
// canvas, a changed one baked (record 22); then the copy question while the picture shows.
void finishBackgroundEditing();
// The player's records 17 to 22, their values checked.
void playBackgroundRecord(const unsigned char* record);
// The picture of a "gradient:" name: the canvas size over the retina scale, the start colour at
// the centre (whole pixels) to the end colour at the corners' distance, opaque; without a "-"
// the pads' colours (second to selected). Null when the size is refused.
eng::Ref<eng::Image> createGradientBackgroundImage(const std::string& name);

private:
// The gradient pad's answer: the pad's colours as the background, record 18.
bool onBackgroundGradientChosen();
// The texture of a "gradient:" name, made and cached under the name; null when refused.
eng::Texture2D* createGradientBackgroundTexture(const std::string& name);
// The edit state on or off: touches, pinch limits, the user tag and the canvas clipping.
void setBackgroundEditing(bool editing);
// The picture alone over white into `path` as the stroke canvas draws it; false on failure.
bool bakeBackgroundToFile(const std::string& path);
