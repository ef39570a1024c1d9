// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): how the
// scene comes up, from the switcher building it to the moment the user can paint or the
// replay starts playing, and the main menu button.

public:
// Tags and action ids of the start-up.
static constexpr int kUiRenderLayerZ = 101;
static constexpr int kFpsLabelZ = 102;
static constexpr int kMenuButtonPriority = -120;
static constexpr int kBackItemTag = 3103;
static constexpr int kSaveQuestionTag = 65876;
static constexpr int kCanvasSizeMenuTag = 20250;
static constexpr int kReplayRunningActionTag = 2568;
static constexpr int kReplayToolbarTag = 2566;
static constexpr int kAuthorLabelZ = 998;
static constexpr int kLowerAvatarMaskTag = 1359;

// The picture's saved replay file, or its "temp_" twin.
static std::string getSavedReplayFileName(bool temporary);

// False only when the engine layer's own init fails.
bool init() override;
// Observes the background and foreground notifications.
void onEnter() override;
// Drops unused textures, starts the entrance of the interface and zooms the canvas to fit.
void onEnterTransitionDidFinish() override;
// The interface finished its entrance: the first tool, the tips and questions of a new or
// unsaved picture, or the replay display.
void onSceneUiInitCompleted();
// The menu button, the optional frame-rate label, the hidden back item and the top-layer
// timer.
void initMainMenu();
// The replay's canvas-size menu "Canvas size|50%|100%", the current size ticked.
void showReplayCanvasSizeMenu();
// Replays: the player starts.
void onReplayRunningDelay();

// Frame and pixel buffers for undo snapshots and read-back.
bool useFBO = false;
bool usePBO = false;
bool pboForCanvasReads = false;
// Undo of a stroke pushes only its dirty rectangle; frame-buffer restores only it too.
bool partialUndoRect = true;
bool partialFboRestore = true;
bool canvasMagFilterLinear = true;
bool pixelDisplay = false;
float autoSaveInterval = 86400;
// The interface: every toolbar and panel goes into uiLayer or uiRenderLayer.
UIRenderLayer* uiRenderLayer = nullptr;
eng::Layer* uiLayer = nullptr;
float uiLayerBaseY = 0;
TZSprite* menuButton = nullptr;
eng::Point menuButtonPosition;
MyFPSLabel* fpsLabel = nullptr;
RQToolbar* backToolbar = nullptr;
// Replays: the scale of the recorded coordinates on this canvas.
float replayScale = 1;
TZButton* replayCanvasSizeButton = nullptr;

private:
// Init steps 6 and 8 to 11: the buffers, the data version and everything read from it.
void initBuffersAndVersion();
void initVersionSwitches();
// Init step 13: a new gallery picture of the tool skin's or the home background's size.
void useNewGalleryPictureAsSkin();
// The replay branch of onSceneUiInitCompleted.
void startReplayDisplay();
void showReplayAuthor();
void showReplayCanvasSizeButton();
