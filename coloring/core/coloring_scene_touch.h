// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): what a
// finger on the canvas area does besides drawing a stroke: the colouring layer's own handlers
// (the fill tap, stickers, the long-press eyedropper, panning), the pause and resume of a
// stroke by a second finger, and the small effects at the end of a touch.

public:
// The long press: its action tag, its wait and the move that cancels it (points, either axis).
static constexpr int kLongPressActionTag = 6511;
static constexpr float kLongPressSeconds = 1.0f;
static constexpr float kLongPressMoveLimit = 5;
// Two fills must be further apart than this.
static constexpr int64_t kFillSpacingMs = 50;
// A second finger that changed the distance and moved less than this lets the stroke go on.
static constexpr float kResumeMoveLimit = 10;
// The coloring effect plays at most once in this time.
static constexpr long kColoringEffectIntervalMs = 5000;
static constexpr const char* kClickParticleFile = "imgs/particle/click.plist";

// The colouring layer's handlers: touch began, the veto before it follows a one-finger drag
// (true lets it move) and touch ended.
void onColoringTouchAble(eng::Node* node, eng::Touch* touch);
bool onColoringWillMoveTo(eng::Node* node, TZMoveEvent* event);
void onColoringTouchEnded(eng::Node* node, TZMoveEvent* event);
// The two-finger gesture's begin and end: the pause and resume of a stroke, then the zoom.
void onColoringZoomBegin(const eng::Point& first, const eng::Point& second);
void onColoringZoomEnded(const eng::Point& first, const eng::Point& second);

// Plays the colouring effect at the point when `effect`.
void endColoring(const eng::Point& point, bool effect);
// Not while replaying, on a retina device with the default on, at most every 5000 ms.
void playColoringEffect(const eng::Point& point);
// A particle system of the file at the point, a child of the scene removed when it finishes;
// null when the file does not make one.
eng::ParticleSystem* playParticleOnTouch(const std::string& file, const eng::Point& point);
void onMenuDialogClickOutside(eng::Node* node, eng::Node* dialog);

// The sticker being placed or dragged, or null.
eng::Sprite* activeSticker = nullptr;
bool pickingColor = false;
bool randomColorFill = false;
// The colouring effect, kept for reuse.
eng::Ref<eng::ParticleSystem> clickParticle;
// Where the long press picks, in scene space.
eng::Point longPressPoint;
// The fingers when a second one landed: their distance and the second finger.
float zoomBeginDistance = 0;
eng::Point zoomBeginSecondFinger;
// Engine milliseconds of the last fill.
static int64_t s_lastFillTime;

private:
void onColoringLongPress();
void cancelLongPress();
void startStickerAtTouch(eng::Touch* touch);
void doFillTap(TZMoveEvent* event);
