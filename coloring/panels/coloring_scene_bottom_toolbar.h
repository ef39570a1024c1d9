// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the bottom
// toolbar with its tool buttons and hide button, the tool clicks, the zoom button's steps and
// the slide of the whole bar out of view and back.

public:
static constexpr int kBottomToolbarZ = 100;
static constexpr int kBottomToolbarPriority = -109;
static constexpr int kBottomToolsListPriority = -110;
static constexpr int kBottomToolHidePriority = -112;
static constexpr int kSafeAreaStripZ = -1;
static constexpr float kBottomToolSpacing = 110;
static constexpr float kBottomToolbarSlideSeconds = 0.2f;
// A replay keeps the bar out of sight.
static constexpr float kBottomToolbarReplayY = -1000;
// Where the hide button sits in the bar.
static constexpr float kBottomToolHideX = 384;
static constexpr float kBottomToolHideY = 117;
// The menu button's way aside while the bar is out.
static constexpr float kMenuButtonAsideX = 120;
static constexpr float kZoomSeconds = 0.5f;
// The strip under the bar when the skin cannot tell its colour: the built-in tile's bottom.
static constexpr eng::Color3B kSafeAreaStripDefaultColour{232, 232, 238};

// The bar, its strip over the bottom inset, the hide button and the tool list.
void initBottomTools();
// Click of every tool button; the name of the button decides.
void onBottomToolsClick(eng::Node* node, void* event);
// The same from code (clear all, the layer dialog): the named button's click, also when the
// picture kind leaves that button out.
void onBottomToolsClick(const std::string& name);
// Slides the bar in or out; hideSubToolbar also saves and hides the open sub-toolbar.
void showOrHideBottomToolbar(bool show, bool hideSubToolbar);
void onBottomToolHideClick(eng::Node* node, void* event);
// The bar's resting y, 0 before it is built.
float getBottomToolbarSavedY() const;
// The strip colour: the pixel at (left, bottom - 1) of the frame "tools-bottom.png" in the
// tool skin image, un-premultiplied; kSafeAreaStripDefaultColour when the frame does not lie
// inside the image or the image cannot be read.
static eng::Color3B getSafeAreaStripColour();
// The zoom factor of zoom-in step `step` (0..3) for the view scale s and the colouring layer's
// saved scale b, with the one-device-pixel adjustment.
static float zoomStepFactor(int step, float viewScale, float savedScale, float fitScale);

TZSprite* bottomToolbarHideButton = nullptr;
TZHScrollLayer* bottomToolsList = nullptr;
// Over the bottom safe-area inset; null without an inset.
eng::LayerColor* bottomSafeAreaStrip = nullptr;
// The tool whose sub-toolbar is open ("erase" has none); empty when none.
std::string subToolbarName;
// What saveBottomSubToolbar remembered for restoreBottomSubToolbar.
std::string savedSubToolbarName;
// The list position of each sub-toolbar when it was last closed, by name.
std::map<std::string, float> subToolbarScrollX;

private:
void addBottomToolButton(const char* frame, bool mirroredRedo, float x);
void zoomColoringLayerByStep();
