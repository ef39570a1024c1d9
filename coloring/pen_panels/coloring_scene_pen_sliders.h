// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// slider beside the canvas that the pen's size and opacity, the mandala's rotation count, the
// paint-copy opacity and the fill opacity each show, made the same way.

public:
static constexpr const char* kPenSliderTrackImage = "imgs/common/slider_light2.png";
static constexpr const char* kPenSliderProgressImage = "imgs/common/slider_gray.png";
static constexpr const char* kPenSliderThumbImage = "imgs/common/slider_white.png";
static constexpr int kPenSliderThumbPriority = -111;
static constexpr int kPenSliderZ = 99;
// Points between the slider and its edge of the visible area.
static constexpr float kPenSliderMargin = 20;
static constexpr int kPenSliderValueFontSize = 10;

// A slider of the range, set silently to `value`, with the value on its thumb, anchored at its
// bottom left 20 points inside the visible area's left edge or at its bottom right 20 points
// inside the right edge, on uiRenderLayer at z 99; null (logged) when its images are missing.
MySlider* createPenSizeOpacitySlider(const char* labelFormat, int min, int max, int value,
                                     bool leftSide);
