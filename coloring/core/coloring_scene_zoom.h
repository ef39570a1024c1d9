// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the zoom
// and rotation of the colouring layer by two fingers, its spring back into the limits, the
// zoom tip, the fit-to-screen size and the texture filters that show single canvas pixels.

public:
// The zoom tip: its plate's tag and z, and the tags of its fade-in and delayed fade-out.
static constexpr int kTipZoomTag = 9713;
static constexpr int kTipZoomZ = 100;
static constexpr int kTipZoomFadeInAction = 3248;
static constexpr int kTipZoomFadeOutAction = 3249;
static constexpr float kTipZoomFontSize = 32;
static constexpr float kTipZoomFadeSeconds = 0.2f;
static constexpr float kTipZoomShowSeconds = 1.0f;
static constexpr const char* kTipZoomImage = "imgs/coloring/tipzoombg.png";
// A pinch springs back above this scale, or below kZoomSpringMinFactor times the minimum.
static constexpr float kZoomSpringMax = 20;
static constexpr float kZoomSpringMinFactor = 1.2f;
static constexpr float kZoomSpringSeconds = 0.2f;
// Zoom to fit: the back-out move, and the plain one when shrinking tenfold or more.
static constexpr float kZoomToMinSeconds = 0.5f;
static constexpr float kZoomToMinFastSeconds = 0.3f;
static constexpr float kZoomToMinFastFactor = 10;

// The two-finger gesture's progress: the tip and the layer editor's handles.
void onColoringZoom(const eng::Point& first, const eng::Point& second);
// The tip "percent% angle°" for a layer scale and rotation, turned with the base rotation.
void showTipZoomPercent(float scale, float angle);
// The tip's text: the device pixels per canvas pixel in percent and the angle folded into
// -180..180, both truncated.
static std::string tipZoomText(float viewScale, float scale, float angle);
// The colouring layer's fit-to-screen scale and position.
void getColoringLayerToMinScale(float& scale, eng::Point& centre);
// Animates the layer back to its base rotation, fit scale and position.
void zoomColoringLayerToMin();
// After every zoom change: the magnification filter and the curve-point offset.
void onCanvasZoomEnded();
// Sets the filters on every texture that shows the canvas.
void setCanvasMinMagFilter(GLenum minFilter, GLenum magFilter);

// The zoom button's state: -1 below the fit scale, 0 at it, 3 above it.
int zoomStep = 0;
// The zoom tip's label, a child of its plate; null until the tip is first shown.
eng::LabelTTF* tipZoomLabel = nullptr;

private:
// The zoom parts of the gesture's end, after the stroke's resume check.
void endColoringZoom();
// Scales (and rotates) the layer back in kZoomSpringSeconds with the gesture flag held.
void springColoringLayerBack(float scale, const float* rotation);
// The named bottom tool takes the image, when it is there.
void setBottomToolImage(const char* tool, const char* image);
