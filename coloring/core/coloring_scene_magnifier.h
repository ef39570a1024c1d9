// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// magnifying glass above the finger while a stroke is drawn, and the scene's side of the
// eyedropper: opening it, routing a canvas touch to it and taking its colour.

public:
// The magnifier sits this far above the finger, at this z.
static constexpr float kMagnifierAbove = 228;
static constexpr int kMagnifierZ = 98;
static constexpr int kEyedropperZ = 1000;
// A new pick is refused for this long after a report.
static constexpr float kPickColorRearmSeconds = 0.1f;

// Made on first use; shows the frame's square under the stroke's last point.
void showAndRefreshMagnifyingGlass();
void hideMagnifyingGlass();
// Opens the eyedropper, unless one is open.
void startPickColor();
// The eyedropper's report: the colour selected, the overlay gone.
void onPickColorEnded(const eng::Color3B& colour);

// A child of the scene once made; lives with it.
ColoringMagnifier* magnifier = nullptr;
// Open from startPickColor to onPickColorEnded.
MyPickColor* eyedropper = nullptr;
