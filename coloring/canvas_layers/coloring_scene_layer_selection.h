// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the first
// stage of a layer transform, the area selection painted as a white mask on the editing canvas
// with its own small set of pens, the tool panel of both stages and its buttons, and the
// cancelling of an edit. The editor (ColoringCanvasLayerEditing) lives in `layerEditing`, made
// by the first selection and removed at the end of every edit. Main thread only.

public:
static constexpr int kLayerEditingZ = 995;
static constexpr int kLayerEditingTouchPriority = -3;
static constexpr int kEditToolsButtonPriority = -128;
static constexpr const char* kEditCanvasLayerSelectToolsLayout =
    "imgs/coloring/editCanvasLayerSelectTools_layout.plist";
static constexpr const char* kEditCanvasLayerToolsLayout =
    "imgs/coloring/editCanvasLayerTools_layout.plist";
static constexpr const char* kEditCanvasLayerToolsSheet =
    "imgs/coloring/color/editCanvasLayerTools.plist";
// The selection pens: the filled rectangle, the plain brush and the salix leaf.
static constexpr int kRectSelectPenId = 254;
static constexpr int kBrushSelectPenId = 2;
static constexpr float kBrushSelectPenSize = 10;
static constexpr float kLeafSelectPenSize = 1;

// Stage 1 on layers[layer]: strokes paint the selection mask into the editing canvas. While
// replaying only the state changes; live the bar slides away, the panel shows and 41 is
// recorded.
void beginEditCanvasLayerSelectArea(int layer);
// Ends stage 1: with keep the mask stays for the transform (43), otherwise the edit ends and
// leaves no record.
void endEditCanvasLayerSelectArea(bool keep);
// Cancels whichever stage runs; not while replaying.
void exitCanvasLayerEditing();
// A layer is being edited: the editor exists and has a target layer.
bool isLayerEditing() const;

// The panel of the current stage at the bottom toolbar (or beside the canvas when the canvas
// is turned), replacing an earlier one; and its removal.
void showEditCanvasLayerTools();
void hideEditCanvasLayerTools();
// "rectSelect", "brushSelect" and "leafSelect" black but `button` red; the pen tool unless the
// eraser is on.
void setEditCanvasLayerBrushSelected(eng::Node* panel, eng::Node* button);
// Every button of both panels, by its key.
void onEditCanvasLayerToolsClick(eng::Node* button, eng::Touch* touch);
// While an edit runs, its records from the last 41 on are removed.
void deleteLastCanvasLayerEditReplayCmds();

private:
// The editor made as a layer canvas with its own undo of depth 1, added at kLayerEditingZ.
ColoringCanvasLayerEditing* createCanvasLayerEditing();
// The editor out of the tree and forgotten.
void removeCanvasLayerEditing();
// The selection pen `pen` in the current colour, of `size` when above 0.
void chooseEditCanvasLayerSelectPen(int pen, float size);
// Pen bars and history back after an edit.
void showPenBarsAfterCanvasLayerEdit();
// The keyed button of the open panel, null when none.
TZSprite* getEditCanvasLayerToolButton(const std::string& key);
