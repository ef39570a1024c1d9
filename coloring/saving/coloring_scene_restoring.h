// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): opening a
// saved picture from its files (the temporary set first), loading one layer image, and
// deleting a picture's files: all of them, the temporary set, or the "temp_del_" images kept
// for deleted layers. A saved set is outside input (archives, gallery pictures): what a list
// names is checked before it is used, and nothing here writes into the set it reads.

public:
// What opening the saved picture came to. Unreadable: a list exists but neither can be read;
// the picture must not be started anew over its files.
enum class RestoreResult { Restored, NoPicture, Unreadable };

// Replay records name a sticker by one byte.
static constexpr int kMaxRestoredStickers = 256;

// Rebuilds the open picture (s_coloringNo) from its property list: background, visibilities,
// stickers, layers with their images and properties, the current layer and "lastPubTime".
// fromTemp (may be null) receives whether the temporary list was used.
RestoreResult restoreColoringSceneStatusFromFile(bool* fromTemp);
// Loads folderPrefix + number + suffix ("-" + layerNumber before the extension unless -1) into
// the canvas, the "temp_" image first; fromTemp (may be null) says which was used. With rw and
// rh non-zero the image fills that rectangle (origin bottom left), else the whole canvas; a
// rectangle outside the canvas or an image of another size is refused with a tip. The image's
// rows are top first and its bytes go to the texture unchanged.
bool restoreCanvasFromFile(const std::string& folderPrefix, TZCanvas* canvas, int layerNumber,
                           bool* fromTemp, const std::string& suffix, int rx, int ry, int rw,
                           int rh);

// A full delete (tempOnly false) removes every file and per-picture setting of the number;
// a temporary one only the "temp_" set, and with tempDel also the "temp_del_" images.
static void deleteColoringSceneStatusFile(int number, bool tempOnly, bool tempDel);
static void deleteAllTempDelCanvasFiles(int number);
// Moves each "temp_del_" image back where its own name is missing.
static void restoreAllTempDelCanvasFiles(int number);
// The picture back to its last full save: deleted layers' images return, the temporary set
// goes.
static void leaveColoringWithoutSaving(int number);

// Once the scene has entered: the error message and the way back, writing nothing.
void showPictureUnreadableAndLeave();

// The open picture's files could not be read: no save may write over them.
bool pictureUnreadable = false;
// The visibilities the background choice "hide or show" returns to.
bool rememberedBgVisible = false;
bool rememberedPaperTileVisible = true;

private:
// Steps of the restore.
void restoreBackground(eng::Dictionary* list, const std::string& prefix);
void restoreStickers(eng::Dictionary* list);
void restoreLayers(eng::Array* entries, const std::string& prefix);
void restoreLayerProperties(eng::Dictionary* entry, CanvasLayerInfo& layer);
void selectRestoredCurrentLayer();
