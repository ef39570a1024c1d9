// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): what the
// replay player does with each record. One dispatch table over the commands 0..83 names a row
// per command; each row checks the record's values first (a layer index, a sticker position, a
// number whose image must exist, a warp grid's size and points) and skips a bad record with one
// log line, then calls the scene method that made the record, with recording off and recorded
// coordinates, sticker and background scales multiplied by replayScale. Main thread only.

public:
// Plays the node's record through its row. `firstOfFrame`: nothing was played before it in
// this frame (a layer bucket fill waits for the start of a frame).
ReplayStep playReplayRecord(ReplayOne* node, bool firstOfFrame);

private:
using ReplayRow = ReplayStep (ColoringScene::*)(ReplayOne* node, bool firstOfFrame);
static const ReplayRow* replayRows();

// The value checks: false (with one log line naming the command and the value) when the
// record names what the picture does not hold.
bool checkReplayLayerIndex(int command, int index) const;
bool checkReplayStickerPosition(int command, int position) const;
bool checkReplayImageExists(int command, const std::string& file) const;

// The rows; replayRows() gives the commands each plays.
ReplayStep playReplayNothing(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayToolState(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayTouch(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayClearUndo(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayPauseResume(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayUndoRedo(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayClearDefaultLayer(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayPushUndo(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayFill(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplaySticker(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayBackground(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayLayerOperation(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayAutoFill(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayCollaborativeBase(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayDrawingMode(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayBezierPoint(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayLayerEdit(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplaySessionStart(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayFilter(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayBucketFill(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplaySceneReady(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayHollowEdge(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplayCopyLayer(ReplayOne* node, bool firstOfFrame);
ReplayStep playReplaySalixSolid(ReplayOne* node, bool firstOfFrame);

// Parts of the tool-state row: the fields every tool mode shares, the tool, and the fields of
// the newer form.
void applyReplayColoursAndFill(const unsigned char* record);
void applyReplayTool(const unsigned char* record, int command);
void applyReplayPenSwitches(const unsigned char* record);
// Parts of the touch row.
void beginReplayTouch(const eng::Point& canvasPoint, const eng::Point& screenPoint);
void updateReplayTouch(const eng::Point& canvasPoint, const eng::Point& screenPoint);
// The following 79 or 80 records of a transform result consumed, those holding numbers kept.
void takeReplayTransformFollowers(ReplayOne* node, std::vector<const unsigned char*>& out);
// The replay's filter: ready (applied), or waiting for its resources.
ReplayStep applyReplayFilter(ColoringFilter* filter, const unsigned char* record, int command);
