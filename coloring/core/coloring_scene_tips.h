// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the short
// tips above the bottom toolbar.

public:
static constexpr int kTipTagBase = 4750;
static constexpr const char* kTipPlateFile = "imgs/coloring/tipinfobg.png";

// A text on a tinted plate in tip row `row` (1 the lowest), replacing that row's tip; z -1 is
// the usual tip layer. It rises in, stays `seconds` and slides away, or without `animate`
// appears and disappears in place. Nothing while replaying or for an empty text.
void showTipInfo(const char* text, float row, const eng::Color3B& textColour,
                 const eng::Color3B& plateColour, int z, float seconds, bool animate);
// The usual tip: black on white, z -1, 1.5 s, animated.
void showTipInfo(const char* text, float row);
