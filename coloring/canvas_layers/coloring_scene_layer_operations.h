// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// operations on the layer list: the checks with their messages, numbering and names, making,
// adding, deleting, clearing, merging, moving and copying layers, choosing the current layer,
// and the marks that tell the compositor and the saves what changed. Every changing operation
// completes a running fill reveal first and records its command after the change, never while
// replaying. An index outside the list makes every operation do nothing and answer false or
// -1. Main thread only.

public:
// Custom layers (type 4) in the list.
int getMyCanvasLayerCount() const;
// Below the custom-layer limit and a layer number free, else "Can't add more layer.".
bool canAddNewCanvasLayer();
// A custom layer.
bool canDeleteCanvasLayer(int index) const;
// A custom or the default layer.
bool canClearCanvasLayer(int index) const;
bool canCopyCanvasLayer(int index) const;
// Move, transform and filters: a custom layer, or the default one unless the picture is a
// photo-paint import that is no painting; shown and at an opacity above 24. Else a message.
bool canEditCanvasLayer(int index);
// The rules of the photo-paint import, of line-art pictures and, from data version 220, of the
// decorations layer, which then stays on top.
bool canMoveCanvasLayer(int index, bool up) const;
// Into the layer below: kinds and visibility, else a message naming the layers.
bool canMergeCanvasLayer(int index);
// True, with a tip, when the current layer is hidden, or locked while no layer is being
// edited.
bool checkCurrentCanvasLayerIsLockedOrInvisible();

// The number of a new custom layer: one above the highest in use, else the lowest free one of
// 1..kMaxCustomLayersLimit; -1 when all are used (the saves sweep no number above).
int getNextCanvasLayerNo() const;
// The highest z-order among the layer canvases, at least 200; from data version 220 without
// the decorations layer.
int getCanvasLayerMaxZOrder() const;
// The first layer of the kind; -1 or null when none.
int getCanvasLayerInfoIndexByType(CanvasLayerType type) const;
CanvasLayerInfo* getCanvasLayerInfoByType(CanvasLayerType type);
// The record whose node is `node`, null when none.
CanvasLayerInfo* getCanvasLayerInfoByNode(const eng::Node* node);
// The lowest shown default or custom layer, -1 when none.
int getCanvasLayerFirstVisiblePaintLayerIndex() const;
// The name a layer shows, in the interface language.
std::string getCanvasLayerName(const CanvasLayerInfo& layer) const;

// Sets up the given canvas, or a new one when null, as a layer canvas of canvasSize centred
// in coloringLayer, sharing the scene's undo history; not added to the tree. Null when no
// canvas can be made.
TZCanvas* createCanvasLayer(TZCanvas* canvas);
// Adds a layer record and returns its index; -1 when a non-custom kind comes without a node
// or no custom-layer number is free. A custom layer gets a new canvas above every other layer
// canvas, and number -1 the next free number; a number outside 1..kMaxCustomLayersLimit or
// one another custom layer has (a saved list is outside input) is logged and replaced by the
// next free one. From data version 220 a custom layer goes below a decorations layer on top.
// `out` (may be null) receives the stored record. The current layer does not change.
int addCanvasLayer(CanvasLayerType kind, eng::Node* node, int number, CanvasLayerInfo** out);
// Removes a custom layer and its canvas. Not while replaying, its saved image is kept under
// the "temp_del_" prefix (replacing an older one) and its temporary twin removed. The current
// index keeps naming the same layer, or the one that took the deleted layer's place.
bool deleteCanvasLayer(int index);
// The current layer deleted and its dialog row dropped; the top layer becomes current when the
// deleted one was the top.
bool deleteCanvasLayerSelected();
// Undoable: transparent, or opaque grey for a photo-paint import's default layer. Record 56.
bool clearCanvasLayer(int index);
// Undoable merge of layers[index] into the layer below (ColoringCanvasLayerMerge): with the
// clipping formulas, keeping the lower opacity, when the upper layer is clipped to that layer;
// else plainly, the lower opacity then 255. `remove` clears a default upper layer or deletes
// any other, `hide` hides it instead (no 26 of its own). Record 63; 30 with `remove`, 55 with
// `hide`, which the player plays as those forms.
bool mergeCanvasLayer(int index, bool remove, bool hide);
// Swaps a layer with its neighbour when canMoveCanvasLayer allows (z-orders exchanged, every
// field kept). The current index is the caller's to adjust.
bool moveCanvasLayer(int index, bool up);
// Steps from `from` towards `to`: false when from equals to or the first step is refused; a
// later refused step ends the walk and still counts. Record 73 when `record`.
bool moveCanvasLayerTo(int from, int to, bool record);
// A new custom layer just above the current one (below the decorations layer when that is
// current, from data version 220), joining a clipping group it lands in, made current.
// Records 23, 73 and 71 when `record`. Its index, -1 when none can be added.
int addNewCustomCanvasLayerOnCurrentTop(bool record);
// The layer dialog's copy: a new layer over the current one holding its pixels (undoable,
// record 74) and taking over its clipping (switching on only, when allowed), opacity lock and
// blend mode (recorded) and its lock (unrecorded). The new index, -1 when refused.
int copyCurrentCanvasLayerToNewLayer();

// During a layer transform: toNew sends the result to a new layer above the source (false when
// none can be added), otherwise back to the source, the new layer deleted. Not while replaying,
// the editor's preview moves to the layer the result goes to. False without a transform.
bool setEditCanvasLayerToNewLayer(bool toNew);

// Makes a layer current when the layer dialog closes: a hidden layer or the decorations
// layer falls back to a paint layer (the default layer shown when no paint layer is), the
// tools follow the layer's kind, and the name is shown.
void selectAndEnterCanvasLayerByIndex(int index);
// The same for the replay player: the layer and its canvas, no interface.
void selectCanvasLayerOnReplaying(int index);
// Not while replaying: the current layer's name as a tip and in the name label; the caches
// rebuilt around the new current layer.
void showSelectedCanvasLayerNameInfo();

// The compositor rebuilds its groups (and caches) before the next draw.
void setAllCanvasRenderDirty();
// The caches are rebuilt; with forgetCurrent also when the current layer is the one they were
// built around (its pixels changed other than by a stroke).
void setAllCanvasRenderCacheDirty(bool forgetCurrent);
// The default layer, or the line-art layer when there is one, changed for both saves.
void setDefaultCanvasDirty();
void setCanvasLineDirty();

// The layer transform's editor while an area selection or transform runs, else null; the
// transform makes and removes it.
ColoringCanvasLayerEditing* layerEditing = nullptr;

private:
bool isCanvasLayerIndex(int index) const;
// The canvas of layers[index] when it is a TZCanvas, else null.
TZCanvas* canvasLayerCanvas(int index) const;
// The saved image of a deleted custom layer kept for leaving without saving.
void keepDeletedCanvasLayerFile(int layerNumber);
// The current index and target canvas after layers[deleted] left the list.
void followDeletedCanvasLayer(int deleted, const eng::Node* canvas);
// Step 5 of selectAndEnterCanvasLayerByIndex.
void adaptToolsToCurrentCanvasLayer(bool decorationsChosen);
// A one- or two-byte layer record (56, 63, 73, 74...).
void recordCanvasLayerCmd(int command, int first, int second = -1);
