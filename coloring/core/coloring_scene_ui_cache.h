// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// per-frame layout fix that stacks the slider rows above the bottom toolbar and keeps the
// canvas attached to the central area.

public:
// Points between the reference bar and the rows above it.
static constexpr float kFixUIBaseGap = 20;
static constexpr float kFixUIRowGap = 50;

// dt is not used.
void doUpdateFixUI(float dt);

// The rows the layout fix stacks; null until their panels make them.
TZLayer* subToolbar = nullptr;
TZLayer* bottomToolbar = nullptr;
eng::Node* penSizeSlider = nullptr;
eng::Node* penOpacitySlider = nullptr;
eng::Node* mandalaSlider = nullptr;
eng::Node* paintCopyOpacitySlider = nullptr;
eng::Node* fillOpacitySlider = nullptr;

private:
// Step 6: the canvas pulled back towards centralRect.
void fixCanvasIntoCentralArea();
