// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): how the
// bottom toolbar behaves: its entry animation, the tool buttons by name, the selection mark,
// the press and release effects, undo held to act as redo and the touch filter of sub-toolbar
// items.

public:
static constexpr const char* kBottomToolSelectedFrame = "tools-selected.png";
// Undo held this long turns into redo for that touch, raised by kUndoHoldRaise.
static constexpr float kUndoHoldSeconds = 0.2f;
static constexpr float kUndoHoldRaise = 80;

// The bar comes up, its buttons one after another, the list shows its end and comes back;
// then onSceneUiInitCompleted.
void runToolbarEnterAni();
// "tools-pen.png" gives "pen".
static std::string getBottomToolNameBySprite(TZSprite* sprite);
// The first button whose image name ends with name + ".png"; null when none.
TZSprite* getBottomToolSpriteByName(const std::string& name) const;
// Moves the selection mark onto the named button; nothing when there is none.
void playBottomToolSelctedParticle(const char* name);
void onBottomToolsTouchBegin(eng::Node* node, void* touch);
void onBottomToolsTouchEnd(eng::Node* node, void* event);
// Refuses a touch on an item outside the visible part of its list.
bool onBottomSubToolbarTouchAbleBefore(eng::Node* node, void* touch);
void onTouchBeginEffect(eng::Node* node, void* touch = nullptr);
void onTouchEndEffect(eng::Node* node, void* event = nullptr);
