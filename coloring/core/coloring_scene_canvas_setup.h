// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the canvas
// of the open picture, built once by initColoring during init, and the limits derived from the
// device's memory. Everything made here lives until the scene goes.

public:
// Node tags and z-orders of the canvas tree (children of coloringLayer).
// The window an avatar-frame picture shows through its frame, in points.
static constexpr int kAvatarWindowWidth = 128;
static constexpr int kAvatarWindowHeight = 150;
static constexpr int kTagCanvasGround = 1356;
static constexpr int kTagAvatarSprite = 1357;
// The four masks around the avatar window: top, bottom, left, right.
static constexpr int kTagAvatarMaskFirst = 1358;
static constexpr int kZCanvasGround = -1;
static constexpr int kZPaperTile = 1;
static constexpr int kZBackgroundSprite = 2;
static constexpr int kZDefaultCanvas = 10;
static constexpr int kZStrokeCanvas = 11;
static constexpr int kZLineArtCanvas = 20;
static constexpr int kZDecorationsOld = 100;
static constexpr int kZDecorations = 250;
static constexpr int kZAvatarMasks = 998;
// The largest undo depth and custom-layer limit a canvas gets, also from recorded facts.
static constexpr int kMaxUndoLimit = 20;
static constexpr int kMaxCustomLayersLimit = 253;

// Builds the canvas: size and HD decision, limits, line art, the node tree, the stroke canvas,
// the compositor and the fill scratch. Writes whether the picture has no saved replay yet.
// False only when the default layer's canvas cannot be made (no GL texture of that size).
bool initColoring(bool* isNewPicture);
// maxUndo and maxCustomLayers for canvasSize.
void calcCanvasMaxUndoMaxCustomLayers();
// Both limits for a canvas of that size from the device's memory; returns the layer limit.
int calcCanvasMaxUndoMaxCustomLayers(int width, int height, int* maxUndo, int* maxCustomLayers);

// Canvas facts of a recording: the HD flag (-1 when none was recorded), size, undo depth and
// custom-layer limit (0 when none). False without a canvas-size record.
static bool getInfoFromReplayData(const ReplayData& list, int* hd, int* width, int* height,
                                  int* maxUndo, int* maxLayers);
// The same read from a replay file; false when it does not exist or holds no such record.
static bool getInfoFromReplayFile(const std::string& path, int* hd, int* width, int* height,
                                  int* maxUndo, int* maxLayers);
// The largest side a recorded canvas may have on this device.
static int maxRecordedCanvasSide();

// The line art or base picture, and the line art as a CPU image fitted to the canvas.
std::string lineArtFile;
eng::Ref<eng::Image> lineArtImage;
bool lineArtConverted = false;
// "imgs/coloring/color/color.plist".
eng::Ref<eng::Dictionary> colorPalettes;
// Seed stack and canvas-sized visited map, reused by every flood fill.
std::unique_ptr<TZStack<TZPoint>> fillStack;
std::vector<unsigned char> fillVisited;
// Line-art pictures: the default layer's CPU copy, the region work image, the region around
// the picture and its bounding rectangle (empty when none was found).
eng::Ref<eng::Image> defaultCanvasImage;
eng::Ref<eng::Image> regionMaskImage;
eng::Ref<eng::Image> outsideRegionImage;
eng::Rect outsideRegionRect;
// Shows the texture cached as "_fillAniTex" (the colour-inside-the-lines mask).
eng::Ref<eng::Sprite> closeMaskSprite;
// The fill-reveal animation, or none.
std::unique_ptr<CanvasFillAniInfo> fillAniInfo;
// The one undo history every layer canvas shares.
eng::Ref<eng::Array> undoArray;
eng::Ref<eng::Array> undoCacheArray;
eng::Ref<eng::Array> redoArray;
// The decorations layer's node (stickers and text go into it).
TZLayer* decorationLayer = nullptr;
TZLayerTile* paperTile = nullptr;
TZSprite* backgroundSprite = nullptr;
// Photo-paint imports: the photo drawn through the default layer as its mask.
TZSpriteShader* photoSprite = nullptr;
// Paint-copy pictures: the reference overlay.
TZSprite* paintCopySprite = nullptr;
// Replays: the invisible layer over the canvas that pans and pinches it.
TZLayer* replayOverlayLayer = nullptr;
// Mandala paintings: the canvas-sized render of the rotated copies.
eng::RenderTexture* mandalaRender = nullptr;
// Not while replaying: the current layer's name, on the UI render layer.
eng::LabelTTF* layerNameLabel = nullptr;
eng::Ref<TZVisitTexture> visitTexture;
// The replay being played was recorded on an HD canvas.
bool replayIsHd = false;
// The gradient pad's centre before the user moves it.
eng::Point gradientOffset;

// The compositor's magnification filter (GL_LINEAR or GL_NEAREST), from canvasMagFilterLinear.
int32_t canvasMagFilter = GL_LINEAR;

private:
// Steps of initColoring.
void proposeCanvasSize(int& width, int& height, bool& hd, bool importExists);
void applyRecordedCanvasFacts(int& width, int& height, bool& hd, int& undo, int& layers,
                              bool importExists);
void loadLineArt();
void createColoringLayer();
void createCanvasBackground();
void createStrokeCanvas();
void findOutsideRegion();
void createLineArtCanvasExtras();
void createPhotoSprite();
void createReplayOverlay();
void createAvatarMasks();
void createLayerNameLabel();
void createLayersRenderSprite();
// A recording's facts a canvas can be made of: sides within 1..maxRecordedCanvasSide();
// otherwise a log line names them and they are dropped. Undo and layer limits are capped.
static bool boundRecordedCanvasFacts(int& width, int& height, int& undo, int& layers);
