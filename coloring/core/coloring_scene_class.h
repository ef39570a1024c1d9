// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): what a
// caller sets before switching to the scene, the core state of the open picture and its kind,
// and the family that marks layers changed. Everything here runs on the main thread.

public:
// Set by the caller before switching to scene 3. The scene reads s_coloringNo wherever it
// needs the picture number and keeps no copy of its own.
static int s_coloringNo;
// Open the picture as a replay; init clears both once read.
static bool s_isReplaying;
// Empty: the picture's own saved replay.
static std::string s_replayingDataFile;
// The author a downloaded replay names on the canvas.
static std::string s_replayingUserName;

// A new engine scene holding one new, initialised ColoringScene; empty when its init fails.
static eng::Scene* scene();

// Classifies the picture from s_coloringNo and its per-picture keys.
ColoringScene();

// 3 painting, 2 photo-paint import, 1 line art to colour.
int getImgType() const;
// 1 built-in, 2 own import, 3 own painting, 4 from the gallery.
int getImgFrom() const;
// The line art's number: the picture itself for built-in art (a local clone's stored source),
// the gallery id for gallery pictures, -1 otherwise.
int getLineNo() const;
// A gallery painting of the second copy kind whose copy-draw image is in the import folder.
bool isServerMakeCopy2AndCollPaint() const;
// A gallery painting that paints over the shared base, or over its copy-draw image.
bool isPaintModeCollPaintPartake() const;

// Marks the layer changed for the full and the temporary save; for the default layer also its
// CPU copy stale. True.
bool setCanvasDirty(CanvasLayerInfo& layer);
// The same for layers[index]; an index outside the list marks nothing and returns false.
bool setCanvasDirty(int index);
// Marks the current layer when forced or when the stroke goes to its canvas.
void setCurrentCanvasDirty(bool force);
void setAllCanvasDirty();

// Runs `action` on the scene after `seconds`.
void thisRunActionDelay(float seconds, eng::FiniteTimeAction* action);
// End of the zoom-ended animation: the canvas gesture is over.
void onCanvasGestureAnimationEnded();
// End of a sub-toolbar's slide-out.
void onSubToolbarClosed();

// Picture kind, decided once by the constructor.
bool isPainting = false;
bool isImported = false;
// Painting variants (read for paintings only).
bool isMandala = false;
bool isAvatarFrame = false;
bool isPaintCopy = false;
bool isPaintCopy2 = false;
// A painting that came from the gallery (its server id is set).
bool isCollaborative = false;
// Import variants (read for imports only).
bool isPhotoPaint = false;
bool importFromPaint = false;
int serverImageId = -1;

bool isReplaying = false;
std::string replayingDataFile;
// The application version that recorded the picture; -1 until init.
int dataVersion = -1;
// 4 or 10 recent colours, by the data version; the numbering base of fill types and items.
int historyColorCount = 0;

eng::Size canvasSize;
// Canvas width / 768.
float canvasScale = 0;
eng::Size winSize;
eng::Rect visibleRect;
// The middle of the visible area the canvas stays attached to.
eng::Rect centralRect;

// Bottom first; the decorations layer, when present, is last.
std::vector<CanvasLayerInfo> layers;
int currentLayerIndex = 0;
TZCanvas* defaultCanvas = nullptr;
TZCanvas* lineArtLayerCanvas = nullptr;
// Where the current stroke is composited.
TZCanvas* targetCanvas = nullptr;
ColoringCanvasDrawing* strokeCanvas = nullptr;
ColoringCanvasLayersRenderSprite* layersRenderSprite = nullptr;
// The zoomable, movable container of everything drawn on the canvas.
TZLayer* coloringLayer = nullptr;
// The default layer's CPU copy no longer matches its canvas.
bool defaultCanvasImageStale = false;

// 1 pen, 2 fill, 3 eraser, 4 texture, 5 sticker; 0 until a tool is picked.
int toolMode = 0;
int penId = 1;
eng::Color3B selectedColor{205, 58, 132};
eng::Color3B secondColor{255, 255, 255};
int fillType = 0;
int patternFillType = 0;
uint8_t fillOpacity = 255;
int starLightNo = 1;
int textureNo = 1;
int topperNo = 1;
// Undo depth shared by every layer canvas.
int maxUndo = 3;
int maxCustomLayers = 9;
// Rotated copies a mandala stroke is stamped in.
int mandalaCount = 5;
float replayInterval = 0.05f;
float replaySpeed = 0.05f;
// The session being recorded: null while replaying and until start-up creates it.
std::unique_ptr<ReplayData> recordReplayData;
// The replay being played.
ReplayData replayingData;
bool magnifierEnabled = true;
bool bottomToolbarShown = true;
bool separateRedoButton = false;
bool useNewPhotoShader = true;
// Since the scene opened.
int fillCount = 0;
int paintTimes = 0;
float spentSeconds = 0;
float secondsSinceSave = 0;
// The user is moving or zooming the canvas.
bool canvasGestureActive = false;
bool coloringPaused = false;
bool uiReady = false;
bool isNewPicture = false;
bool restoredFromTemp = false;
// The sub-toolbar sliding away, until its slide ends.
eng::Node* closingSubToolbar = nullptr;

protected:
// scene() of this class or of a subclass.
template <class SceneLayer> static eng::Scene* sceneWith();

private:
// Steps 2 and 3 of the construction: the painting and import variants from their keys.
void classifyPicture();
