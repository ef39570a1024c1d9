// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): saving the
// open picture as its own set of files (a full save) or as the temporary set, and the per-picture
// counters of fills, strokes and seconds. Every save is atomic (saved_picture_commit.h): it
// answers false with the previous files, the layers' dirty marks and recordReplayData untouched,
// or true with the whole new set in place.

public:
// Per-picture counter bases (user defaults, base + picture number); the temporary twins carry
// the "temp_" prefix.
static constexpr const char* kTimesFillKey = "timesfill";
static constexpr const char* kTimesPaintKey = "timespaint";
static constexpr const char* kSpendSecondsKey = "spendseconds";

// The save of the open picture under `number`; temp: the temporary set.
bool _saveColoringSceneStatusToFile(int number, bool temp);
// The same under s_coloringNo.
bool saveColoringSceneStatusToFile(bool temp);
// Nothing and false while replaying; a full save first stores the recent colours.
// secondsSinceSave is 0 afterwards whatever the result.
bool saveColoringForce(bool temp);
// The full save with the waiting indicator, and the failure message when it fails.
bool saveColoring();
// "Error|Save failed, Please try again." in the application's language.
static const char* saveFailedMessage();
// Moves the session counters into the stored ones (the "temp_" twins for a temporary save,
// folding the twins in for a full one), flushes and zeroes the session counters.
void saveThisTimeTimes(bool temp);
// Stored + temporary + this session's (seconds: the integer part of the sum).
int getFillTimesTotal() const;
int getPaintTimesTotal() const;
int getAllSpendSeconds() const;
// Zeroes the picture's three counters (their twins when temp) in `store`, or in the shared
// store, which is then flushed, when null.
static void deleteColoringAllTimesTotal(int number, bool temp, eng::UserDefault* store);

private:
// One layer image of a save, applied to its layer only once the save is committed.
struct SavedLayerImage {
    size_t index = 0;
    int32_t rx = 0, ry = 0, rw = 0, rh = 0;
};
bool stageThumbnail(SavedPictureCommit& commit, int number);
eng::Dictionary* openSaveDictionary(int number, bool temp);
// False when the photo exists and cannot be copied.
bool stageBackground(SavedPictureCommit& commit, eng::Dictionary* dict, int number, bool temp,
                     std::string* newBackgroundFile);
eng::Array* makeStickerEntries() const;
bool stageLayerImages(SavedPictureCommit& commit, int number, bool temp,
                      std::vector<SavedLayerImage>& written);
eng::Array* makeLayerEntries() const;
bool stageReplay(SavedPictureCommit& commit, int number, bool temp, bool* cleared);
void stageTemporarySetRemoval(SavedPictureCommit& commit, int number);
void refreshToolSkin(int number);
