// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): auto fill.
// After the user's confirmation the default layer is cleared (one undo brings the picture
// back) and every frame, at most every 20 ms, the next empty region of the line art gets a
// gradient fill of two random palette-0 colours, until none is left or the user touches the
// canvas. Each fill records its own tool state and fill, so a replay plays the fills and never
// scans. Main thread only.

public:
// Milliseconds between two fills (more than this), and the wait before the first one.
static constexpr int64_t kAutoFillStepMs = 20;
static constexpr int64_t kAutoFillStartDelayMs = 1000;
// A fill opacity below this is raised to it for auto fill, and stays.
static constexpr int kAutoFillMinOpacity = 100;

// Starts (nothing when running): the undo snapshot and clear of the default layer, records
// 12, 11 and 28, the canvas fitted, the bottom toolbar slid away and the gradient fill type.
void startAutoFill();
// One step of the frame update: the next empty pixel (alpha 0 in both the default layer's CPU
// copy and the line art), row by row from where the last step stopped, filled; at the end of
// the picture auto fill stops and the toolbar comes back.
void doUpdateAutoFill(float dt);
// Stops (nothing when not running) and records 29.
void stopAutoFill();

// Auto fill is running; set and cleared by the player's records 28 and 29 too.
bool autoFillRunning = false;
// Engine-clock milliseconds of the last step (of the start plus the first fill's wait).
int64_t autoFillLastStep = 0;
// The scan position in image pixels: column, and row from the top.
int autoFillX = 0;
int autoFillY = 0;

private:
// The end of the scan: stopped, the toolbar shown again.
void finishAutoFill();
