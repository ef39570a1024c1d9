// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the tools
// and pens. The tool-mode numbers, the pen ids the scene refuses where, the numbering of the
// pen and fill sub-toolbar items, and the operations that switch tool, pen, fill type, texture
// brush and sticker. Live and while replaying each operation changes the tool state; the
// interface work (toolbar marks, sliders, preview, histories, tips) is skipped while replaying.

public:
// toolMode.
static constexpr int kToolPen = 1;
static constexpr int kToolFill = 2;
static constexpr int kToolErase = 3;
static constexpr int kToolTexture = 4;
static constexpr int kToolTopper = 5;

// Pen ids with a part of their own in tool switching (18 to 20 are the stroke's).
static constexpr int kBlurPenId = 1;
static constexpr int kNormalPenId = 2;
static constexpr int kGlowPenId = 8;
static constexpr int kSalixLeafPenId = 17;
static constexpr int kFirstPenId = 1;
static constexpr int kLastPenId = 20;

static constexpr const char* kTexturePlistFile = "imgs/coloring/texture/texture.plist";
static constexpr const char* kTextureBrushFolder = "imgs/coloring/texture/big/";

// Item numbers, B = historyColorCount: pen p is pen item B + 2 + p; fill types are B+1 colour,
// B+2 gradient, B+3 star light, B+4 transparent and B+6 .. B+196 the texture patterns.
int getPenSubToolItem(int pen) const;
// The pen of a pen sub-toolbar item, -1 for an item that is no pen.
int getPenIdOfSubToolItem(int item) const;
bool isFillTypeValid(int type) const;
// Pens 19 and 20 while colouring the lines, and on the default layer of a photo-paint import.
bool isPenRefused(int pen) const;

// The user picked a pen in the pen sub-toolbar: a refused pen only shows "Disabled".
void selectPenTool(int pen);
// The pen tool with pen `pen`; the same pen in the pen tool keeps its object. A pen id without
// a preset keeps the current preset, or takes pen 2 when there is none.
void enterPenMode(int pen);
// The eraser: the last pen unless it is 18, 19 or 20, then pen 2.
void enterEraseMode();
// The fill type (one outside the fill types becomes B+1) with the texture hue of a pattern,
// and with selectFillTool the fill tool. Drawing always moves to the default paint layer.
void enterFillMode(int fillItem, float textureHue, bool selectFillTool);
// Texture brush `number` from the texture list; a brush that cannot be made keeps the current
// one, and the tool changes all the same.
void enterTextureMode(int number);
void enterTopperMode(int number);
// Marks a pen sub-toolbar item selected or normal; only while the pen sub-toolbar is open.
void setPenSubToolSelected(int item, bool selected);
// The current pen's item selected, every other pen item normal.
void refreshPenSelectedStatus();
// "pen" + id, "erase" + id, "texture" + number; empty for the other tools.
std::string getCurrentPenSavingKey() const;
// The default paint layer current and its canvas the target; its name shown when the current
// layer changed.
void selectDefaultPaintLayer();

private:
// The interface of the pen, eraser and texture tools: the tool's mark, the current pen's stored
// settings, both sliders and the preview.
void showCurrentPenSettings(const char* tool);
// Steps 2 to 7 of a texture brush: null (logged) when it cannot be made.
TZPen* createTexturePen(int number);
// The brush's set-up from its entry of the texture list (null: none), sizes in canvas pixels.
static void setUpTexturePen(TZPen* pen, const eng::Dictionary* entry);
