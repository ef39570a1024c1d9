// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): stickers.
// Stickers are toolkit sprites on the decorations layer, listed in placing order in `stickers`
// (a sticker's index there names it in replay records 14, 15 and 16), and take touches only
// while the sticker tool is current, so strokes and fills pass under them otherwise. A sticker
// is placed by a tap on the canvas (the canvas touch handlers) or dragged up out of the sticker
// strip (the two strip handlers below); once placed it is dragged, pinched, twisted, flipped by
// a quick tap and removed by a double tap or by being pushed off the canvas. Main thread only.

public:
// The records carry a sticker's list position in one byte: a 257th could not be addressed.
static constexpr int kMaxStickers = 256;
// A tap shorter than this flips the sticker (engine clock).
static constexpr int64_t kStickerFlipTapMs = 200;
// A sticker pushed off the canvas shrinks away in this time before it goes.
static constexpr float kStickerShrinkSeconds = 0.15f;
static constexpr const char* kStickerStripFolder = "imgs/coloring/topper/small/";

// A sticker of the image file (an empty sprite when it cannot be loaded) on the decorations
// layer at z 100, scaled by canvasScale with pinch limits 0.1 to 3 times that, movable,
// clickable, pinchable and twistable, swallowing its touches at priority -2, appended to
// `stickers`; at the touch, or at (0, 0) for the caller to place. Null without a decorations
// layer.
TZSprite* createTopper(const std::string& file, eng::Touch* touch);
// Whether one more sticker may be placed: the decorations layer is visible and fewer than
// kMaxStickers are placed; otherwise a tip says why.
bool checkCanAddTopper();
// A sticker's touch-able-before answer: true only in tool mode 5.
bool onTopperTouchAbleBefore(eng::Node* node, eng::Touch* touch);
// The end of every touch of a placed sticker: a quick tap flips it, record 15, and a sticker
// left wholly off the canvas goes. Nothing for a sticker no longer listed (a double tap's
// second touch).
void onTopperTouchEnded(eng::Node* node, TZMoveEvent* event);
// Record 16, and the sticker leaves its parent and the list.
void onTopperDblClick(eng::Node* node, eng::Touch* touch);
// A listed sticker whose bounding box has no corner in the canvas (edges inclusive) shrinks
// away, then records 16 and leaves; true when that removal started.
bool removeTopperIfOutside(eng::Node* sticker);
// The sticker out of its parent and the list, recording nothing.
void removeTopper(eng::Node* sticker);
// The sticker strip's drag handlers for its items (each item's tag is its sticker number - 1).
// A drag up out of the strip pauses the strip's scrolling and places a sticker at the finger,
// which then follows it; always false, so the item itself stays. The lift resumes scrolling,
// records 15 and removes the sticker when it landed off the canvas. Items of other strips are
// left alone.
bool onBottomSubToolbarWillMoveTo(eng::Node* item, TZMoveEvent* event);
void onBottomSubToolbarTouchEnded(eng::Node* item, TZMoveEvent* event);

private:
// The file of sticker number n.
static std::string stickerFile(int number);
// The item's scrolling list, or null.
static TZScrollLayer* stripListOf(eng::Node* item);
static bool isStickerStripItem(eng::Node* item);
// The sticker being placed, when its touch ends: record 15, and removed when outside.
void endActiveSticker();
