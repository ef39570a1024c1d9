// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// replay player's side of the layer operations and properties. Main thread only.

public:
// Plays one layer record (23-27, 30, 40, 55, 56, 63, 70-77, 81) through the operation that
// recorded it, with recording off. A replay may come from a downloaded archive, so every value
// is checked first: a layer index outside the list, or a copy onto itself, changes nothing; a
// blend mode outside 0..3 is ignored; a flag other than 0 or 1 counts as 1; each is logged.
// False for any other command.
bool playLayerReplayRecord(const unsigned char* record);

private:
// The record's layer index at `at` when it names a layer; logged otherwise.
bool replayedLayerIndex(const unsigned char* record, int at, int* index) const;
// The record's flag at `at`; a byte other than 0 or 1 is logged and counts as 1.
static bool replayedFlag(const unsigned char* record, int at);
// 74 and the copy of 40: two different layers.
void playReplayLayerCopy(const unsigned char* record);
// 23 and the add of 40, within the custom-layer limit.
void playReplayLayerAdd();
