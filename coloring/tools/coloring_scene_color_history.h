// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the colour
// change that feeds the histories, the recent colours (stored per picture) and the recent fills
// (rebuilt from the colours), and the closing of the fill-texture pad. A panel that borrows the
// colour pad sees every new colour first and may keep it for itself.

public:
// The one way a new colour reaches the scene. The borrowing panel's callback may take it
// (false); an equal colour changes nothing; the pen is tinted, the fill re-entered, or for any
// other tool a colour entry goes to the recent fills.
void changeSelectedColor(const eng::Color3B& colour, bool record);
// The selected colour enters the recent colours at the front unless it is there already.
void addPenHistoryColor();
// Tints the open pen sub-toolbar's recent colours and marks the selected one.
void refreshPenHistoryColor();
// The entry enters the recent fills at the front unless an equal one is there already.
void addHistoryFill(const FillHistoryItem& item);
// Recent colour i, white outside the list.
eng::Color3B getHistoryColor(int index) const;
// Recent fill i, an entry of no kind outside the list.
FillHistoryItem getFillHistoryEntry(int index) const;
// Canvas set-up: the picture's stored colours, random palette colours for the missing ones.
void initHistoryColorsFromFile();
// Every full save: "hisColor" + (picture number * 100 + i) := "r,g,b".
void saveHistoryColorsToFile();

// The fill-texture pad closed by a touch outside: the chosen pattern becomes the fill, and the
// list position is kept for the next opening.
void onColorPadFillTextureOutsideClick(RQModalDialog* dialog, eng::Touch* touch);
// A pattern icon tapped inside the pad's list: the preview takes it; a second tap on the
// current pattern closes the pad.
void onColorPadFillTextureClick(eng::Node* icon, eng::Touch* touch);

static constexpr const char* kHistoryColorKey = "hisColor";
static constexpr int kFillTexturePadListTag = 6519;
static constexpr int kFillTexturePreviewTag = 9101;
static constexpr int kFillTextureHueSliderTag = 9102;
static constexpr float kFillTexturePreviewWidth = 52;

// Where the fill-texture pad's list stood when it last closed; the next opening puts it there.
float fillTexturePadScrollY = 0;
// Newest first; B entries once loaded.
std::vector<eng::Color3B> historyColors;
// Newest first; B entries once loaded.
std::vector<FillHistoryItem> fillHistory;
