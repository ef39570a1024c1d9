// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the replay
// player. initReplayingScene loads and cleans up the records; doUpdateReplaying plays the ones
// due each frame through the dispatch table of coloring_scene_replay_rows.h. The replay toolbar
// and the hand are made elsewhere and reached through ColoringSeams; they read and set the
// player state below. Main thread only.

public:
// Seconds per record at the fastest speed: the frame plays up to kReplayFastBudget records.
static constexpr float kReplaySpeedFastest = 1.0f;
static constexpr int kReplayFastBudget = 2000;
// Wall-clock milliseconds after a frame's first record at which the frame stops playing.
static constexpr int64_t kReplayFrameWallClockMs = 200;
// Inside a replayed stroke records come six times as fast.
static constexpr float kReplayStrokeSpeedUp = 6.0f;
// The question after a filter's resources failed to come: yes plays the record again.
static constexpr int kReplayFilterRetryTag = 65874;

// Loads the replay (an archive's "publish_replay.data" and "publish.plist" when `file` is not
// empty, else the picture's own saved replay), takes its data version and picture flags from
// the head, runs the clean-up passes and builds the toolbar hidden. A replay without a head
// keeps the running data version and completes as soon as it runs.
void initReplayingScene(const std::string& file);
// Plays the records due in this frame: floor(elapsed / interval) of them, or up to
// kReplayFastBudget at the fastest speed, stopping after kReplayFrameWallClockMs; draw-once
// stroke moves do not count. Called by the frame update while replayRunning.
void doUpdateReplaying(float dt);
// Seconds per record and the stroke canvas's draw-once switch; replayInterval keeps its
// ratio to the speed (a sixth inside a stroke).
void setReplaySpeed(float secondsPerRecord, bool drawOnce);
// The stroke canvas batches each replayed stroke (speeds 4, 8 and 100).
bool isReplayDrawOnce() const;
// The hand, when shown, to a point of the canvas (canvas pixels).
void moveReplayingHandTo(const eng::Point& canvasPoint);

// The next node to play; null when everything was played.
ReplayOne* replayCursor = nullptr;
// Seconds accumulated since the last frame that played records.
float replayElapsed = 0;
// Records after the clean-up passes, and records played (the head counts as played).
int replayTotalCount = 0;
int replayPlayedCount = 0;
// Paused by the user from the toolbar (replayRunning is then false too).
bool replayPaused = false;
// Waiting for a filter's resources (replayRunning is then false too).
bool replayWaitingResource = false;
// The synthetic touch of the replayed stroke, and the counter that gives each replayed stroke
// its own touch id.
eng::Ref<TZCanvasCCTouch> replayTouch;
int replayTouchId = 0;
// Clean-up pass 3 ran: undo snapshots are taken only where a later undo needs them.
bool replayOptiPushUndo = false;
// The picture's property list ("publish.plist" of an archive, or its own saved list), or null.
eng::Ref<eng::Dictionary> replayPictureInfo;
// The filter of a filter record, kept while the player waits for its resources; released
// when the wait ends.
ColoringFilter* replayFilter = nullptr;
// The hand sprite of the toolbar's "Show hand icon", made and removed by showReplayingHand;
// null while hidden.
eng::Node* replayHand = nullptr;

// What one record did: played (the cursor moves on) or must wait (tried again next frame).
enum class ReplayStep { Played, Wait };

private:
// Step 2 of the set-up: the picture dictionary and the file the records come from.
std::string loadReplayPictureInfo(const std::string& file);
// Step 5 of the set-up: the picture flags from the head.
void applyReplayHeadFlags(const unsigned char* head);
// The frame's records from the cursor, up to `budget` of them.
void playDueReplayRecords(int budget);
// Where a record of the canvas (recorded canvas pixels) is in the canvas now open.
eng::Point replayCanvasPoint(int x, int y) const;

// A move of a special drawing mode held back in draw-once mode until the stroke ends.
bool replayHeldMove = false;
eng::Point replayHeldMovePoint;
// The replayed stroke's start and its touch records so far (its time stamps).
int64_t replayStrokeStartMs = 0;
int replayStrokeTouches = 0;
