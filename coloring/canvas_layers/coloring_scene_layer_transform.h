// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the second
// stage of a layer transform. The selected pixels lifted out of the layer into the editor,
// shown as the target layer's attachment while they are moved, scaled, turned, flipped,
// distorted or warped, and then drawn into the target layer (records 67, 79 or 80, 78) or
// put back; the transform panel's buttons; the player's side of records 41 to 45, 67, 79 and
// 80. Main thread only.

public:
// Mask pixels from this alpha on are taken.
static constexpr uint8_t kSelectionMaskAlpha = 128;
// The grid sizes the warp list offers.
static constexpr int kGridWarpMin = 3;
static constexpr int kGridWarpMax = 9;

// Stage 2 from the selection, or the whole layer when nothing was taken; with cut the pixels
// leave the layer.
void beginEditCanvasLayerTransform(bool cut);
// With apply (and something to save) the edit goes into the target layer and is recorded;
// otherwise the layer is restored, a new target layer deleted and the edit's records removed.
void endEditCanvasLayerTransform(bool apply);
// "normal", "perspective" and "warp" black but `button` red.
void setEditCanvasLayerTransformBtnSelected(eng::Node* panel, eng::Node* button);
// The warp list's answer: grid-warp mode of the size, "Disabled" when its images cannot be
// allocated (the editor stays in its mode). False then, or without a transform.
bool enterCanvasLayerGridWarpMode(int rows, int cols);
// The editor's textures: the preview in stage 2, else its canvas.
void setCanvasLayerEditingTextureFilter(GLenum minFilter, GLenum magFilter);
// One of records 41 to 45 or 67 with the 79 or 80 records that follow a 67, each value
// checked: what cannot be used is skipped with a log line.
void playLayerEditReplayRecord(const unsigned char* record,
                               const std::vector<const unsigned char*>& followers);

private:
// The transform's start took the source layer's undo snapshot, which a cancel takes back.
bool layerEditUndoPushed = false;
// Step 2 of the transform's start: the pixels under mask alpha kSelectionMaskAlpha or more
// move into the mask (and, cutting, out of the layer); false when none was taken.
bool liftSelectedAreaFromLayer(TZCanvas* layer, bool cut);
// The editor as it stands drawn through the stroke canvas into the target layer.
void drawCanvasLayerEditingIntoTarget(TZCanvas* target);
// 67 with its 79 or 80 records and 78.
void recordCanvasLayerTransformResult();
// The transform panel's buttons.
void onEditCanvasLayerTransformToolsClick(TZLayerPList* panel, eng::Node* button,
                                          const std::string& key);
// The geometry of a replayed 45 or 67; false (logged) when a value cannot be used.
bool applyReplayedCanvasLayerGeometry(const unsigned char* record, bool newForm);
void applyReplayedCanvasLayerWarp(const unsigned char* record,
                                  const std::vector<const unsigned char*>& followers);
