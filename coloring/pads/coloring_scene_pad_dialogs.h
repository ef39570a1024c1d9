// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): what the
// gradient and star-light pads share. Each is a medium panel built from its layout, turned by
// the canvas's base rotation, inside a modal dialog on the UI render layer at z 999 (panel and
// dialog at touch priority -124, their buttons at -125), shown at once; a touch outside
// closes it and applies the choice. Around an eyedropper pick the pad hides and shows again:
// its dialog observes both pick notifications, as their object and as the key that removes
// them, so the big pad's own end-of-pick observation (keyed by the scene) never meets them.

public:
static constexpr int kPadZ = 999;
static constexpr int kPadTouchPriority = -124;
static constexpr int kPadButtonTouchPriority = -125;
static constexpr int kPadShowType = 11;
static constexpr int kPadDragBand = 15;
static constexpr float kPadItemScale = 0.7f;
static constexpr uint8_t kPadItemPressedOpacity = 180;
static constexpr const char* kPadItemFile = "imgs/coloring/color/top.png";
static constexpr const char* kPadItemSelectedFile = "imgs/coloring/color/top_selected.png";

// The observers gone, the dialog disabled and closed with removal.
static void closeColorPadDialog(RQModalDialog* dialog);

private:
// The layout, or null with a log line.
TZLayerPList* loadColorPadLayout(const char* file);
// The medium panel of that size with its drag band, turned by the canvas's base rotation.
void makeColorPadPanel(TZLayerPList* pad, float width, float height);
// The dialog round the panel, added, shown, observing the pick notifications.
RQModalDialog* showColorPadDialog(TZLayerPList* pad, SEL_RQOutsideClickHandler outside);
// A named sub-sprite as a swallowing button at -125 without a pressed look.
static TZSprite* makeColorPadButton(TZLayerPList* pad, const std::string& name,
                                    const TZTouchHandler& click);
// The plate of a list item, its selected look or not, at height y, scale 0.7.
static TZSprite* createColorPadListItem(bool selected, float y);
// The item of that index shows its selected look, every other one its normal one.
static void markColorPadListItems(TZScrollLayer* list, int selected);
// A horizontal list of the items, cells `cellWidth` wide over the rectangle, pressed look
// opacity 180 tinted grey; item clicks go to `click`.
static TZHScrollLayer* createColorPadList(const std::vector<TZSprite*>& items, float cellWidth,
                                          const eng::Rect& rect, const TZTouchHandler& click);
// The base rotation of the canvas: the user tag of coloringLayer.
float canvasBaseRotation() const;
