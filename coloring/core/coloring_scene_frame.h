// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the frame
// update, the banner timer, pausing, the background, clearing the picture, leaving the scene
// and its destruction.

public:
// The scene the back key and the menu leave for; 1 with the start tag after a downloaded
// replay.
static constexpr int kBackSceneNo = 2;
static constexpr int kHomeSceneNo = 1;
static constexpr int kReopenWebViewInitTag = 2354;
static constexpr int kTipRowSaved = 4;

~ColoringScene() override;
// Time, the replay player, the stroke composite, then auto fill, the fill animation, the
// layout fix and the automatic temporary save.
void update(float dt) override;
void onExit() override;

// Keeps the interface clear of the banner ad; once a second.
void onTopLayerTimer();
// No effect when unchanged; otherwise the bottom toolbar slides and touch drawing stops or
// resumes.
void setColoringPaused(bool paused);
void onAppDidEnterBackground(eng::Object* object);
void onAppDidEnterForeground(eng::Object* object);
// Resets the picture to blank.
void clearAll(bool clearUndo, bool skipFirstSave);
// The stroke canvas back to plain freehand drawing. True.
bool resetSceneAsDefaultStatus();
void gotoBackScene();

// The replay player advances.
bool replayRunning = false;
// A command from the in-app web view leads to another scene.
bool leavingFromWebView = false;
// The open filter, or null.
ColoringFilter* currentFilter = nullptr;
// The stroke canvas's hollow-edge mode goes back to its default on the next replay command.
bool replayHollowEdgeReset = false;
// The last publish time of the picture, and auto fill used since the last clear.
int64_t lastPublishTime = 0;
bool autoFillUsed = false;
// The stickers on the canvas, owned by the node tree.
std::vector<eng::Node*> stickers;

private:
// Step 9 of the update.
void checkAutoSave();
void restoreLayerOrder();
