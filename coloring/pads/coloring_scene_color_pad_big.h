// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the big
// colour pad (the scene's one MyColorPad), how its colour reaches the scene, and the hook by
// which another panel borrows it. A borrower installs a colour-changed callback that takes the
// colour and answers false (the scene's selected colour stays), then opens the pad; the hook
// goes with the pad's report, at the end of an eyedropper pick started from the pad, with the
// next installation or when a pad that borrowed it closes. A pad closed untouched reports
// nothing and leaves the hook in place.

public:
static constexpr int kColorPadBigZ = 1000;
static constexpr float kColorPadBigPickDelay = 0.1f;

using ColorChangedCallback = std::function<bool(const eng::Color3B&)>;

// Opens the big pad preset to the colour; made on first use on the UI render layer, turned
// and scaled for the canvas's base rotation every time.
void showColorPadBig(const eng::Color3B& colour);
// Replaces the colour-changed callback; an empty function removes it.
void setColorPadBigColorChangedCallback(const ColorChangedCallback& callback);
void onClosePadClosed();
// The end of an eyedropper pick asked for in the big pad: the hook goes, and the observation.
void onColorPadBigNotifiPickColorEnd(eng::Object* object);
// The big pad's report: a pick request starts the eyedropper 0.1 s later; a colour goes to
// changeSelectedColor and the hook is removed.
void onColorPadCallback(const eng::Color3B& colour, bool pickRequested);

MyColorPad* colorPadBig = nullptr;
ColorChangedCallback colorPadBigColorChangedCallback;
