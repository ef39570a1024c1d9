// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// current layer's "more" menu, its blend-mode menu, the list of the 24 image filters and the
// layer-name input, all platform lists answered to onFilterMenuCallback; starting a filter or
// the text tool on the current layer, and recording an applied filter (record 69). A following
// list opens 0.1 s after the previous one, as an action on the scene. Main thread only.

public:
static constexpr int kLayerMoreMenuId = 4714;
static constexpr int kFilterListId = 4715;
static constexpr int kLayerNameInputId = 4716;
static constexpr int kBlendModeMenuId = 4717;
static constexpr int kFilterListCount = 24;
static constexpr int kTextFilterNo = 200;
// A layer name holds at most this many characters (code points).
static constexpr int kLayerNameMaxLength = 20;
// A layer at or below this opacity counts as invisible to the filters.
static constexpr int kFilterMinOpacity = 24;
static constexpr float kFilterMenuDelay = 0.1f;
static constexpr const char* kMenuMark = " (✓)";

// A valid index that is not the decorations layer (which gets a message).
bool canShowFilterMainMenu(int layer);
void showFilterMainMenu();
void showBlendModeSubMenu();
// A default or custom layer that shows (a photo-paint default layer always does) with an
// opacity above 24; else a message.
bool canShowFilterSubMenu(int layer);
void showFilterSubMenu();
// The answers of the four requests; anything outside a list's items does nothing.
void onFilterMenuCallback(int id, const char* answer);
// Starts the filter on the current layer with drawing paused; without such a filter nothing
// starts and drawing stays on.
void enterFilter(int filterNo);
// The text filter, refused on the line-art layer, the decorations layer and a photo-paint
// default layer.
void enterText();
// The filter started by item n (1..24) of the filter list; 0 outside it.
static int filterNoOfListItem(int item);

private:
void onLayerMoreMenuAnswer(int item);
void onLayerNameAnswer(const std::string& answer);
void onBlendModeAnswer(int item);
void onFilterListAnswer(int item);
void askMergeCanvasLayerDown();
void runAfterFilterMenuDelay(std::function<void()> step);
void onFilterSaved(ColoringFilter* filter);
