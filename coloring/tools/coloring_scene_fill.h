// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the fill
// tool. A tap floods the region of the line art it lands in on the default layer's CPU copy,
// uploads only the grown rectangle of the fill, and for a quick fill plays the reveal the
// compositor draws from the animation texture.

public:
// A line-art pixel above this alpha is a line: a tap on it fills nothing.
static constexpr int kFillLineAlpha = 80;
// A fill that took longer than this is shown at once, without the reveal.
static constexpr int64_t kFillAnimatedMaxMs = 299;
// The radial reveal's duration bounds, seconds.
static constexpr float kFillRevealMinSeconds = 0.3f;
static constexpr float kFillRevealMaxSeconds = 0.5f;

// The touch in colouring-layer space, then the point form.
void doFillCanvas(eng::Touch* touch);
// One fill at a canvas point (origin bottom left): the tap of the fill tool, auto fill and the
// replay of record 13.
void doFillCanvas(const eng::Point& point);
// The gradient's centre and radius for a fill of the rectangle tapped at the point: at the
// point with the farthest corner as radius when atTouch, else the rectangle's centre with half
// its diagonal. Distances are truncated; returns the radius.
static int calcGradientFillCenterAndRadius(const eng::Point& point, const eng::Rect& rect,
                                           bool atTouch, eng::Point& centre);
// Grows a filled rectangle (image pixels) by 8 on each axis around its centre, kept inside
// the CPU copy by shifting it; a side that still starts before 0 takes the whole image side.
void changeFilledRectToPOT(eng::Rect& rect) const;
// filledRect from the CPU copy into the default layer; marks the layer changed.
void updateFilledRectToCanvas();
// Advances the reveal; the first call after a start only marks it started. The fill lands in
// the layer once the reveal is complete.
void doUpdateFillAni(float dt);
// A running reveal is completed at once, its pixels written into the layer, as a tap on the
// canvas completes it. Everything that reads or replaces the layers' pixels calls it first.
void finishRunningFillAnimation();
bool isFillAnimationRunning() const;

// Bounding rectangle of the last fill, image pixels (y from the top).
eng::Rect filledRect;
// The prepared star-light or pattern tile and whether it has transparency.
eng::Ref<eng::Image> fillTextureImage;
bool fillTextureHasAlpha = false;
// What fillTextureImage was made for: the pattern's fill type (-1 star light) and hue.
int fillTextureImageType = 0;
float fillTextureImageHue = 0;

private:
// Step 4 of a fill: a random gradient or pattern in random-colour mode.
void pickRandomFill();
// Step 7: paints the region at the image point into the CPU copy and the mask; false when
// the type has nothing to paint with (a pattern without its tile).
bool paintFillRegion(const eng::Point& p, bool outside);
// Step 9: the reveal of the fill at the image point.
void startFillAnimation(const eng::Point& p);
