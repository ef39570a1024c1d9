// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the strip
// each tool slides up out of the bottom toolbar (recent colours and the items of pens, fills,
// textures, stickers and backgrounds), its clicks, and which strip was open where.

public:
static constexpr int kSubToolbarZ = -2;
static constexpr int kSubToolbarPriority = -99;
static constexpr int kSubToolbarListPriority = -100;
static constexpr int kSubToolbarItemPriority = -101;
// The item list inside a strip, and the tinted child of a recent-colour item.
static constexpr int kSubToolbarListTag = 6513;
static constexpr int kRecentColourChildTag = 6514;
static constexpr int kAutoColoringQuestionTag = 6517;
static constexpr float kRecentColourListScale = 0.23f;
static constexpr float kRecentColourScale = 0.6f;
static constexpr const char* kPenSheet = "imgs/coloring/pen/pentools.plist";

// Builds the named tool's strip and slides it in; nothing for a name without one.
void createAndShowBottomSubToolbar(const std::string& name);
// Slides the open strip out, keeping its list position.
void hideBottomSubToolbar();
void saveBottomSubToolbar();
void restoreBottomSubToolbar();
// Click of every strip item; a null event is a call from code, which plays no sound.
void onBottomSubToolbarClick(eng::Node* node, void* event);
// The open strip's item of that number, in the list or fixed on the strip; null when none.
TZSprite* getSubToolbarItem(int number) const;
// The item's "_selected" look on or off.
void setSubToolbarItemSelected(int number, bool selected);

// The pattern fill's hue shift, 0..1 (0 unchanged), which the fill tool starts with.
float fillTextureHue = 0;

private:
void onPenSubToolbarItem(int item, eng::Node* node);
void onFillSubToolbarItem(int item);
// The recent colours and the colour pad (items 0 .. B) fixed on the strip in two rows.
void fixRecentColourItems(TZLayer* strip, TZHScrollLayer* list,
                          const std::vector<TZSprite*>& items);
