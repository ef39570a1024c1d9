// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// sticker sprite. Stickers are toolkit sprites on the decorations layer, listed in placing
// order in `stickers` (a sticker's index there names it in replay records), and take touches
// only while the sticker tool is current, so strokes and fills pass under them otherwise.
// Main thread only.

public:
// A sticker of the image file (an empty sprite when it cannot be loaded) on the decorations
// layer at z 100, scaled by canvasScale with pinch limits 0.1 to 3 times that, movable,
// clickable, pinchable and twistable, swallowing its touches at priority -2, appended to
// `stickers`; at the touch, or at (0, 0) for the caller to place. Null without a decorations
// layer.
TZSprite* createTopper(const std::string& file, eng::Touch* touch);
// A sticker's touch-able-before answer: true only in tool mode 5.
bool onTopperTouchAbleBefore(eng::Node* node, eng::Touch* touch);
