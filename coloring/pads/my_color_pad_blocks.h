// Members of MyColorPad (included inside its class body; never elsewhere): the block list
// shared by the Standard, Saturation, Luminance and Favorites tabs. 585 blocks, 45 rows of 13
// in one batch node inside a vertical scroll list, block 13 * row + column, row 44 at the top;
// the focus dot marks the block of the current colour and the list scrolls to centre it.
public:
static constexpr float kFullBlockHeight = 2386;
static constexpr float kBlockScale = 0.93f;
static constexpr int kBlockTouchPriority = -130;
static constexpr const char* kBlockImage = "imgs/coloring/color/colorpadbig_color.png";
static constexpr const char* kAddImage = "imgs/coloring/color/add.png";
static constexpr const char* kDeleteImage = "imgs/coloring/color/delete.png";

// The list's view in the content layer.
static eng::Rect blockListRect();

void showTabNormalColors();
void showTabSaturation();
void showTabBrightness();
void showTabFavorites();
void refreshNormalColors();
// Recompute the blocks for the slider's value unless it is the value they show.
void refreshSATColors();
void refreshBRIColors();
void refreshFavorites();

// The block list's parts; null before the first tab that shows them.
TZVScrollLayer* getBlockList() const {
    return m_blockList;
}
TZSprite* getBlock(int tag) const;
// Null until a block was focused once.
TZSprite* getBlockDot() const;

// A block's touch counts only inside the list's view.
bool onColorBlocksTouchAbleBefore(eng::Node* node, eng::Touch* touch);
void onColorBlockClick(eng::Node* node, eng::Touch* touch);
void onFavoritesButtonClick(eng::Node* node, eng::Touch* touch);

private:
void initColorBlocks();
void hideAllBlocks();
// Tints and shows the laid-out blocks and sets the list's content length to their rows.
void showBlockLayout(const std::vector<std::pair<int, eng::Color3B>>& blocks, int rows);
void setBlockListContentLength(float length);
// Shows one of the two HSL tables, computing it for the slider's value when needed.
void refreshTableColors(bool saturationTab);
void showTableTab(bool saturationTab);
// The dot on the first visible block of exactly the new colour, else hidden.
void focusColorBlocksAsNormalColor();
// The dot on the table block nearest the new colour.
void focusColorBlocksAsColor(bool saturationTab);
TZSprite* getOrCreateColorBlocksDot();
void focusColorBlocksBlockSprite(TZSprite* block);
void hideBlockDot();
void createFavoritesButtons();

TZVScrollLayer* m_blockList = nullptr;
TZLayer* m_blockLayer = nullptr;
eng::SpriteBatchNode* m_blockBatch = nullptr;
