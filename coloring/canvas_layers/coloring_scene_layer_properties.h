// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the
// properties of one layer (visibility, opacity, the two locks, clipping mask, blend mode,
// mirroring, the bucket-fill source, the background copied in) with their checks and records.
// Operations that change pixels complete a running fill reveal first; records follow the change
// and are never written while replaying. An index outside the list changes nothing. Main thread
// only.

public:
// False only for a photo-paint import's default layer (and an index outside the list).
bool canHideCanvasLayer(int index) const;
// Not the line-art layer, nor the default layer of a mandala or a photo-paint import.
bool canLockOpacityCanvasLayer(int index) const;
// A clipped layer may always be released. Otherwise a layer above the bottom that is neither
// the line art, the decorations nor a photo-paint default layer, over a layer that is neither
// of the last two (below the decorations the layer under it counts), while fewer than
// OPENGL_TEXTURE_UNITS_COUNT - 2 layers are clipped. The refusal's message when asked.
bool canClippingMaskCanvasLayer(int index, bool showMessage);
// A custom layer, or a painting's default layer; else a message.
bool canFlipCanvasLayer(int index);
// The line-art or a custom layer, or a painting's default layer; else a message.
bool canShowBlendModeSubMenu(int index);
bool canSetAsBucketSourceLayer(int index) const;
// The current layer keeps its alpha; false while a layer is being edited.
bool checkCurrentCanvasLayerIsLockedOpacity();
// The layer the layer bucket samples, -1 when none.
int getBucketSourceCanvasLayerIndex() const;

// The flag and the node; the compositor regroups unless it is the decorations layer.
void setCanvasLayerVisible(int index, bool visible);
// Inverts the visibility, refusing to hide a photo-paint default layer and, outside photo-paint
// imports, the last shown paint layer. Record 26 when `record`.
bool toggleCanvasLayerVisible(int index, bool record);
// Toggles only when the state differs; false otherwise.
bool showHideCanvasLayer(int index, bool visible, bool record);
// The record's and the canvas sprite's opacity; the caches rebuilt. False for a layer without
// a canvas.
bool setCanvasLayerOpacity(int index, uint8_t opacity);
void lockUnlockCanvasLayer(int index, bool locked);
// Record 70, 71 and 75 when `record`; the last two regroup the compositor.
void lockUnlockCanvasLayerOpacity(int index, bool locked, bool record);
void setClippingMaskCanvasLayer(int index, bool clipped, bool record);
void setCanvasLayerBlendMode(int index, CanvasLayerBlendMode mode, bool record);
// Undoable mirror of one layer, left to right when `horizontal`, else top to bottom. Record 72.
bool flipCanvasLayer(int index, bool horizontal);
// Every layer but the decorations mirrored; the shared undo history is emptied first. Record
// 77 and the tip.
void flipAllCanvasLayer(bool horizontal);
// The layer becomes the only bucket source, or no layer is one. Record 81.
bool setCanvasLayerAsBucketSource(int index, bool source);
// Undoable: the shown background picture drawn into the layer as it shows. Only while
// replaying and with `whiteUnderlay`, over opaque white: a replay shows the picture as placed,
// not baked into the opaque background a live session has, and white fills what it leaves
// uncovered, as it did when recorded. Record 76.
bool copyBgToLayer2(int index, bool whiteUnderlay);
// clearAll's reset: shown, opacity 255, unlocked, no opacity lock, no clipping, Normal; none
// recorded.
void resetCanvasLayerProperties(int index);

private:
// The layer's pixels mirrored into the stroke canvas, then copied back over the layer; the
// stroke canvas is left holding them.
void mirrorCanvasLayer(TZCanvas* canvas, bool horizontal);
