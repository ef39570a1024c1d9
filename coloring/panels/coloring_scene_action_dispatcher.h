// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the one
// receiver of every answer the platform dialogs give to the scene's questions, lists and
// inputs, acting by the tag the question was asked with.

public:
// Tags answered here besides the menu's own (coloring_scene_main_menu.h).
static constexpr int kResizePresetListTag = 110;
static constexpr int kDeleteOrClearLayerTag = 877;
static constexpr int kMergeDownQuestionTag = 878;
static constexpr int kBackgroundPhotoTag = 6516;
static constexpr int kAutoFillQuestionTag = 6517;
static constexpr int kCopyBackgroundTag = 17400;
static constexpr int kCopyBackgroundVariantTag = 17401;
static constexpr int kResizeConfirmTag = 20147;
static constexpr int kResizeWidthInputTag = 20148;
static constexpr int kResizeHeightInputTag = 20149;
static constexpr int kPublishCompressionTag = 28701;
static constexpr int kGridWarpSizeTag = 28801;
static constexpr int kReplayResourceTag = 65874;
// The canvas-size dialog and the layer editor's panel in uiRenderLayer.
static constexpr int kResizeDialogTag = 49417;
static constexpr int kLayerEditPanelTag = 930;
static constexpr int kGridWarpSizes = 7;
static constexpr float kResizeHeightInputDelay = 0.1f;
// The canvas-size dialog's preset list: the ratio, blanks, then width "x" height.
static constexpr const char* RESIZE_PRESET_SIZE[] = {
    "3:4  1080x1440", "3:4  1536x2048", "9:16 1080x1920", "9:16 1536x2730", "1:1  1080x1080",
    "1:1  1536x1536", "16:9 1080x608 ", "16:9 1536x864 ", "4:3  1080x810 ", "4:3  1536x1152",
};

// Every dialog answer of the scene; a null reply counts as empty. What the table does not take
// goes to the gallery web view's parser.
void onActionCallback(int tag, const char* reply);

// The canvas-size dialog's pending size, used by its confirmation and keyboard entry.
int pendingCanvasWidth = 0;
int pendingCanvasHeight = 0;

private:
// The table's action for the tag and reply; false for what it hands on to the parser.
bool dispatchAction(int tag, const std::string& reply);
// Tags 877 and 878: the layer dialog's delete or clear and the merge down.
void onDeleteOrClearLayerAnswer(const std::string& reply);
bool onMergeDownAnswer(const std::string& reply);
// Tags 110, 20147, 20148 and 20149: the canvas-size dialog's list, confirmation and inputs.
void onResizePresetAnswer(const std::string& reply);
bool onResizeInputAnswer(int tag, const std::string& reply);
void showResizeHeightInput();
// Tag 28801: grid warp with n + 2 rows and columns.
void onGridWarpSizeAnswer(const std::string& reply);
