// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// recorder of the session's replay. Every action records its command itself after making its
// change, and never while replaying: recordReplayData is null while the scene replays, and
// every recorder here records nothing without it or while isReplaying is set.

public:
// Creates recordReplayData with its head, once per session and not while replaying.
void initRecordReplayData();
// Empties the list to its head (after a full save wrote it out); not while replaying.
void clearRecordReplayCmd();
// A list exists and the scene is not replaying.
bool isRecordingReplay() const;
// A zeroed record of the command appended to the list and handed back for its fields, or put
// before the last `beforeLast` records when that is above 0; null when nothing is recorded.
// For the one-byte and the plain records of the other concerns (not the pooled commands).
unsigned char* newRecordReplayCmd(int command, int beforeLast = 0);

// 1: the picture was started afresh.
void addRecordReplayCmdClear();
// 57, the tool state, from the tool-state pool.
void addRecordReplayCmdCurrentStatus();
// 57, 59 and 83 with the salix-leaf pen's solid switch.
void addRecordSceneInitedCmd();
// A pooled touch record of the command (60, 61, 62, 64, 65): the touch in the stroke canvas's
// node space, rounded half away from zero, with the id the stroke canvas reported.
void addRecordReplayCmdTouch(int command, eng::Touch* touch, int id);
// 57, then 60 or 64.
void addRecordReplayCmdTouchAble(eng::Touch* touch, int id, int command);
// 61.
void addRecordReplayCmdTouchMoving(eng::Touch* touch, int id);
// 62 or 65.
void addRecordReplayCmdTouchEnded(eng::Touch* touch, int id, int command);
// 6.
void addRecordReplayCmdClearUndo();
// 7, from the pause pool; 8.
void addRecordReplayCmdPauseTouchDrawing();
void addRecordReplayCmdResumeTouchDrawing();
// 12, 9, 10, 11.
void addRecordReplayCmdPushUndo();
void addRecordReplayCmdUndo();
void addRecordReplayCmdRedo();
void addRecordReplayCmdClearCanvas();
// 13: the canvas point truncated toward zero.
void addRecordReplayCmdFill(const eng::Point& point);
// 14, 15 or 16: the sticker by its position in `stickers`; nothing for a null sticker or one
// no longer in the list.
void addRecordReplayCmdTopper(int command, eng::Node* sticker, int number);
// 54: the canvas size with the undo depth and the custom-layer limit.
void addRecordReplayCmdCanvasSize(int width, int height, int maxUndo, int maxLayers);
// 52: the session start with the running application version and a second value.
void addRecordReplayCmdAppVersion(int version, int value);
// clearAll's restart: the list emptied to its head, then 1, 57, 59 and 83.
void restartRecordReplayData();

// A touch as the recorder stores it: in the stroke canvas's node space, rounded half away
// from zero.
eng::Point recordedTouchPoint(eng::Touch* touch) const;
// Reseeds the seedable random source (both TZUtils::rand and TZUtils::randomInt) from what the
// recording carries for a stroke: the tool state's tool mode, colour, pen id and pen size, and
// the stroke's first touch as recorded (the point in the stroke canvas's node space, rounded
// here). Called at every stroke's start, live or replayed, so both draw the same numbers.
void seedRandomForStroke(const eng::Point& touchPoint);
void seedRandomForStroke(eng::Touch* touch);

// Read by the tool state: the gradient is centred on the tapped point (set by the gradient
// pad), and the last curve point offset chosen was the small one (set by the curve mode).
bool gradientCenterAtTouch = true;
bool bezierOffsetSmall = false;

private:
// Bytes 1-27 of a tool-state record from the scene, the pen and the stroke canvas.
void fillCurrentStatusCmd(unsigned char* record) const;
