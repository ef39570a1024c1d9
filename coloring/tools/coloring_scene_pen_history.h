// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the recent
// pens (global, stored on exit) and their strip beside the canvas. Each of the three entries is
// a pen id, negative while the pen is pinned; a pinned pen is never pushed out. Holding a pen
// button for 1 s pins or unpins it; the strip's pencil buttons toggle the current pen's
// simulate-pencil effects, stored under its settings key.

public:
static constexpr int kPenHistoryCount = 3;
static constexpr int kPenHistoryToolbarTag = 71425;
static constexpr int kPenHistoryBatchTag = 5710;
static constexpr int kPenHistoryBatchCapacity = 29;
static constexpr int kPencilSizeButtonTag = 5711;
static constexpr int kPencilOpacityButtonTag = 5712;
static constexpr int kPenSettingsButtonTag = 5713;
static constexpr int kPenHistoryPinActionTag = 6000;
static constexpr int kPenHistoryButtonPriority = -120;
static constexpr float kPenHistoryButtonStep = 82;
static constexpr float kPenHistoryPinSeconds = 1;
static constexpr const char* kPenHistorySheet = "imgs/coloring/pen/historytools.plist";
static constexpr const char* kPenHistoryTexture = "imgs/coloring/pen/historytools.png";
static constexpr const char* kPenHistoryKey = "penHis";

// The stored entries, once and not while replaying; an entry naming no pen takes its default.
void loadPenHistory();
// The pen becomes the newest entry; a pinned pen keeps its pin; nothing when all are pinned.
void addPenHistory(int pen);
void savePenHistory();
// The strip shown (built on first use, refreshed) or hidden.
void showPenHistoryToolbar(bool show);
// The strip refreshed when it shows.
void refreshPenHistoryToolbar();
void onPenHistoryBtnClick(eng::Node* node, eng::Touch* touch);
void onPenHistoryBtnTouchAble(eng::Node* node, eng::Touch* touch);
void onPenHistoryBtnTouchEnd(eng::Node* node, TZMoveEvent* event);
// The number a pen shows on its button: 0 for pen 16, one less above 16.
static int getPenDisplayNumber(int pen);

// Oldest first; kPenHistoryCount entries once loaded.
std::vector<int> penHistory;
TZLayer* penHistoryToolbar = nullptr;

private:
void createPenHistoryToolbar();
// The pin step of a held pen button: not clickable, the entry's sign flipped, a pulse.
void togglePenHistoryPin(TZButton* button);
void togglePencilEffect(bool opacity);
// Where the settings button sits with both pencil buttons shown.
float penSettingsButtonY = 0;
