// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the rows
// of the layer dialog. Row r of the list shows layer N - 1 - r (the top layer first); its tag
// is its position and its eye's user tag the layer index, both renumbered whenever rows are
// added, removed or moved. A row is a toolkit layer 494 wide whose origin is the left end of
// its middle line: background, eye, live thumbnail, name, lock, opacity-lock and clipping
// icons, blend label and, on the selected row, the move arrows.

public:
static constexpr int kLayerDialogListTag = 874;
static constexpr int kLayerRowBackgroundTag = 875;
static constexpr int kLayerRowArrowUpTag = 900;
static constexpr int kLayerRowArrowDownTag = 901;
static constexpr int kLayerRowEyeTag = 905;
static constexpr int kLayerRowNameTag = 906;
static constexpr int kLayerRowThumbnailTag = 907;
static constexpr int kLayerRowLockTag = 908;
static constexpr int kLayerRowLockOpacityTag = 909;
static constexpr int kLayerRowClippingTag = 910;
static constexpr int kLayerRowBlendTag = 911;
static constexpr int kLayerRowTouchPriority = -129;
static constexpr int kLayerRowEyeTouchPriority = -130;
static constexpr float kLayerRowWidth = 494;
static constexpr const char* kBGWhiteProgramKey = "myBGWhiteGLP";
// The list's rectangle in the panel.
static eng::Rect canvasLayerListRect() {
    return eng::Rect(8, 75, 494, 400);
}

// Rebuilds the list (nothing for a null layout), keeping its scroll position; a first list
// scrolls to the current layer's row. The current layer's row ends selected.
void _refreshCanvasLayerDialog(TZLayerPList* layout);
// A scroll item holding the row of layers[index].
TZScrollItem* createCanvasLayerItem(int index);
// A row for the newly added layers[index], the rows re-laid and it selected.
void refreshCanvasLayerCreateItem(TZLayerPList* layout, int index);
// Lays out and renumbers every row from the top of the list; the list's sizes follow.
void refreshCanvasLayerItems(TZLayerPList* layout);
// Icons and labels of one row.
void refreshCanvasLayerItemStatus(TZLayerPList* layout, int index);
void refreshCanvasLayerItemStatus(TZLayer* row, const CanvasLayerInfo& info);
void refreshCanvasLayerItemEyeStatus(TZLayerPList* layout, int index);
// Background colour (cyan for the bucket source) and opacity of one row.
void refreshCanvasLayerItemBucketSourceLayerStatus(TZLayerPList* layout, int index);
// As a click on that layer's row.
void selectCanvasLayerItem(TZLayerPList* layout, int index);
// The row of layer `from` moved to the place of layer `to`, the rows re-laid and it selected.
void moveCanvasLayerItemTo(TZLayerPList* layout, int from, int to);
// After layers[deletedIndex] left the list: its row dropped, the rest re-laid, the current
// layer's row selected.
void removeCanvasLayerDialogRow(int deletedIndex);

// Row gestures: a click selects the row's layer; a double tap acts as the "filter" button.
void onCanvasLayerItemClick(eng::Node* row, eng::Touch* touch);
void onCanvasLayerItemDblClick(eng::Node* row, eng::Touch* touch);

// The list of the open dialog's layout and a layer's row in it; null when none.
static TZVScrollLayer* canvasLayerList(TZLayerPList* layout);
TZLayer* canvasLayerRow(TZLayerPList* layout, int index) const;
// The layer a row shows.
int canvasLayerIndexOfRow(const eng::Node* row) const;
// Whether a touch lies inside the list's visible rectangle: rows, eyes and arrows scrolled out
// of view take no touch.
bool isTouchInCanvasLayerList(eng::Touch* touch) const;

private:
// Background opacity of a row by selection, bucket-source colour and theme.
static uint8_t canvasLayerRowBackgroundOpacity(bool selected, bool bucketSource);
// The live picture of a layer canvas over white, fitted to 63 x 84; null without a canvas.
TZSprite* createCanvasLayerThumbnail(const CanvasLayerInfo& info);
// The up and down arrows of the selected row, where the layer may move that way.
void addCanvasLayerRowArrows(TZLayer* row, int index);
