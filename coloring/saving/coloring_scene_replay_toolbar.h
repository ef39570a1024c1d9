// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): what the
// user sees and does while a replay plays. The toolbar (back, reset, screen recording, the
// progress slider, speed, pause and the more menu), the hand that follows replayed touches,
// pausing (also while a filter waits for its resources), screen recording, and saving the
// replayed state as a new picture. The player's state it reads and sets is in
// coloring_scene_replay_player.h. Main thread only.

public:
// Tags of the toolbar, its bar and items, the platform requests and the spinner.
static constexpr int kReplayToolbarBarTag = 2569;
static constexpr int kReplayResetItemTag = 106;
static constexpr int kReplayRecordItemTag = 2567;
static constexpr int kReplayPauseItemTag = 2565;
static constexpr int kReplaySpeedItemTag = 2564;
static constexpr int kReplayMoreItemTag = 2570;
static constexpr int kReplaySaveQuestionTag = 515;
static constexpr int kReplayWaitSpinnerTag = 65875;
// The recording item's user tag.
static constexpr int kReplayRecordIdle = -1;
static constexpr int kReplayRecordStarting = 2;
static constexpr int kReplayRecordOn = 1;
// Layout and timing of the toolbar.
static constexpr float kReplayToolbarZ = 101;
static constexpr int kReplayToolbarPriority = -128;
static constexpr float kReplayToolbarItemSpacing = 55;
static constexpr float kReplayToolbarEdgeGap = 10;
static constexpr float kReplayToolbarHiddenY = -100;
static constexpr float kReplayToolbarSlideSeconds = 0.4f;
static constexpr float kReplayToolbarSlideDistance = 150;
static constexpr float kReplayProgressSeconds = 0.5f;
static constexpr uint8_t kReplayRecordUnavailableOpacity = 20;
static constexpr const char* kReplayHandImage = "imgs/common/hand-icon.png";
static constexpr const char* kReplayRecordImage = "imgs/common/record.png";
static constexpr const char* kReplayPauseImage = "imgs/common/pause.png";
static constexpr const char* kReplayPlayImage = "imgs/common/play.png";

// Set-up's last step: the toolbar built hidden and disabled at y -100 with its position saved,
// and the progress display running. Builds once; later calls do nothing.
void initReplayingToolbar();
// The toolbar's own enabled flag, and every item's but the slider's knob, which stays off; the
// recording item stays off while the platform cannot record or a recording is being started.
void setReplayingToolbarEnabled(bool enabled);
bool isReplayingToolbarEnabled() const;
// The player stops (resumes); the pause item shows play (pause). Nothing when already so; a
// resume waits while a filter's resources are awaited.
void pauseReplaying();
void resumeReplaying();
// true: the spinner, the player paused, the toolbar disabled but for back and reset (their
// states remembered); false: all of it undone.
void pauseReplayingWaitResource(bool wait);
// The hand at the canvas centre on the colouring layer, made once; false removes it.
void showReplayingHand(bool show);
// Not animated: shown or hidden where it is. Animated: slides up to its saved position, or
// 150 points below it and hides; nothing when already shown (hidden).
void showReplayingToolbar(bool show, bool animated);
// A tap on the canvas toggles the toolbar while it is enabled.
void onReplayingLayerClick(eng::Touch* touch);
// The toolbar hidden, the canvas fitted to the whole view, then the platform asked to record.
void startScreenRecord();
// False when no recording runs; else the platform stops it (flag passed on), the item is idle
// again, the toolbar slides in and the canvas zooms back to fit.
bool stopScreenRecord(bool flag);
// The last record was played: the hand goes; a running recording stops, or else the toolbar
// slides in.
void onDoReplayingCompleted();
// The picture's own replay at its recorded scale.
bool canSaveReplayingToNewArchive() const;
// Every item's click.
void onReplayingControlButtonClick(eng::Node* item, void* touch);
// The platform's answers: 2567 (recording started or not), 2570 (the more menu), 515 (the
// save question).
void onReplayingActionCallback(int tag, const char* answer);
// The replayed state as a new picture: a clone of the saved picture whose replay holds the
// records played so far and whose files are a full save of the canvas now. False, with no file
// of the copy left, when the clone, the replay or the save fails.
bool saveReplayingStatusToNewFile();
// The slider follows played / total; pause, speed and recording hide once all was played.
void updateReplayingProgress();

TZLayer* replayToolbar = nullptr;
MySlider* replayProgressSlider = nullptr;
eng::Sprite* replayWaitSpinner = nullptr;

private:
// A toolbar item, or null.
TZSprite* replayToolbarItem(int tag) const;
// Items left (right) aligned from the visible edge, each kReplayToolbarItemSpacing further in.
void addReplayingToolbarItems(const std::vector<std::pair<int, const char*>>& items, bool left,
                              float y);
// The slider between the recording and the speed items, narrowed to keep 10 points from each.
void addReplayingProgressSlider(float y);
// The more menu's item 2, 0.1 s after the answer.
void askSaveReplayingStatus();
void onReplayingRecordClick(TZSprite* item);
void onReplayingPauseClick(TZSprite* item);
void onReplayingSpeedClick(TZSprite* item);
void showReplayingMoreMenu();

// The last show or hide asked of the toolbar, while its slide may still run.
bool replayToolbarShown = false;
bool replayCanRecordScreen = false;
