// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// readers of the palette property list the scene loads at canvas set-up (colorPalettes): under
// "solid" palettes of colour strings, under "gradient" palettes of colour strings taken in
// pairs (entry 2j the start, 2j + 1 the end colour of pair j; an odd last entry is ignored).
// An index outside a palette draws one of its entries from the seedable random source; a
// palette that does not exist or holds nothing answers black, with a log line.

public:
static constexpr const char* kSolidPalettesKey = "solid";
static constexpr const char* kGradientPalettesKey = "gradient";

int getColorPlistPaletteCount();
int getColorPlistPaletteColorCount(int palette);
eng::Color3B getColorPlistColor(int palette, int color);
int getGradientColorPlistPaletteCount();
// Pairs of gradient palette i: its length / 2, rounded down.
int getGradientColorPlistPaletteColorCount(int palette);
// The start and end colour of pair j of gradient palette i.
void getGradientColorPlistColor(int palette, int pair, eng::Color3B* start, eng::Color3B* end);

private:
int paletteListCount(const char* key);
