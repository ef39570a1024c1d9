/*
 * Runs the selection stage of a layer transform and the button panel that serves both stages.
 * Beginning an edit points targetCanvas at the editing canvas, so that strokes build a mask there
 * instead of changing the layer, and stores the user's pen and colour in the editor. Button clicks
 * go through onEditCanvasLayerToolsClick, which changes pens, erases, undoes, or ends this stage
 * and starts the transform. Ending restores the pen and targetCanvas; the editor then either stays
 * for the transform or is removed together with its replay records. `stage` is 1 here and 2 in the
 * transform, and it decides which panel shows and how a cancel works.
 */
#include "coloring/coloring_scene.h"

#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/seams/coloring_toolbar_seams.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "paint/brushes/pen_ex.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "app/base/app_globals.h"
#include "engine/core/log.h"
#include "engine/render/layer_color.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr eng::Color3B kMarked{255, 0, 0};
constexpr eng::Color3B kUnmarked{0, 0, 0};
// The white mask shows inverted over the picture while it is painted.
constexpr eng::BlendFunc kSelectionBlend{GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
// These three exclude one another. The eraser is not among them because it combines with whichever
// pen is chosen.
constexpr const char* kSelectPens[] = {"rectSelect", "brushSelect", "leafSelect"};
constexpr const char* kSelectKeys[] = {"rectSelect", "brushSelect", "leafSelect", "eraseSelect",
                                       "undoSelect", "cutSelect",   "copySelect"};
constexpr const char* kTransformKeys[] = {"newlayer", "flipX", "flipY", "normal", "perspective",
                                          "warp",     "reset", "lock",  "save"};
constexpr float kPanelScale = 0.6f;
constexpr float kPanelEdgeGap = 40;
constexpr uint8_t kPanelPressedOpacity = 50;
constexpr float kPanelTouchScale = 2;
constexpr float kPinchMin = 0.2f;
constexpr float kPinchMax = 10;

// A button's colour is its state: no separate variable says which tool is selected. A null node
// counts as not marked.
bool isMarked(const eng::Node* node) {
    return node && node->getColor() == kMarked;
}

void mark(eng::Node* node, bool marked) {
    if (node) {
        node->setColor(marked ? kMarked : kUnmarked);
    }
}

} // namespace

bool ColoringScene::isLayerEditing() const {
    return layerEditing && layerEditing->targetLayerIndex != -1;
}

// On failure null is returned before anything is added to the tree. On success the editor is a
// child of coloringLayer, and the caller stores the pointer.
ColoringCanvasLayerEditing* ColoringScene::createCanvasLayerEditing() {
    ColoringCanvasLayerEditing* editor = ColoringCanvasLayerEditing::create();
    if (!editor || !createCanvasLayer(editor)) {
        eng::log("createCanvasLayerEditing: no editing canvas");
        return nullptr;
    }
    // Its own history of depth 1 in place of the layers' shared one, which a clear of its
    // history would otherwise empty for every layer.
    editor->releaseAllUndoImages();
    editor->enableUndo(true, 1, nullptr, nullptr, nullptr);
    if (eng::Sprite* sprite = editor->getCanvasSprite()) {
        sprite->setOpacity(255);
    }
    editor->setTouchPriorityInfo(kLayerEditingTouchPriority, true, false, true, true, true);
    editor->zoomScaleMin = kPinchMin;
    editor->zoomScaleMax = kPinchMax;
    editor->noClickMoveEffect();
    // Disabled while the mask is painted; beginEditCanvasLayerTransform enables it for stage 2.
    editor->setEnabled(false, false);
    coloringLayer->addChild(editor, kLayerEditingZ);
    return editor;
}

void ColoringScene::removeCanvasLayerEditing() {
    // The member is cleared before the node is removed, so code that runs during the removal
    // already sees that no edit exists.
    if (ColoringCanvasLayerEditing* editor = std::exchange(layerEditing, nullptr)) {
        editor->removeFromParentAndCleanup(true);
    }
}

// Needs a layer with a canvas, the stroke canvas and the colouring layer; otherwise nothing
// changes. An editor that already exists is used again.
void ColoringScene::beginEditCanvasLayerSelectArea(int layer) {
    TZCanvas* canvas = canvasLayerCanvas(layer);
    if (!canvas || !strokeCanvas || !coloringLayer) {
        eng::log("beginEditCanvasLayerSelectArea: layer %d cannot be edited", layer);
        return;
    }
    finishRunningFillAnimation();
    // The switch to the pen comes before the colour and pen id are saved below, so the saved
    // values belong to the pen tool.
    if (toolMode != kToolPen && !isReplaying) {
        onBottomToolsClick("pen");
    }
    if (!layerEditing) {
        layerEditing = createCanvasLayerEditing();
        if (!layerEditing) {
            return;
        }
    }
    layerEditing->saveCurrentPosition();
    layerEditing->stage = 1;
    // Source and target start out equal. They differ only once the user sends the result to a new
    // layer, and the transform's end compares them to know which case it has.
    layerEditing->sourceLayerIndex = layer;
    layerEditing->targetLayerIndex = layer;
    layerEditing->savedPenColor = selectedColor;
    layerEditing->savedPenId = penId;
    if (eng::Sprite* sprite = layerEditing->getCanvasSprite()) {
        sprite->setBlendFunc(kSelectionBlend);
    }
    // The mask is painted in white whatever colour the user had; that colour waits in
    // savedPenColor until the stage ends.
    selectedColor = eng::kWhite3B;
    if (TZPen* pen = strokeCanvas->getPen()) {
        pen->setPenColor(selectedColor);
    }
    // From here strokes land in the editor. endEditCanvasLayerSelectArea points targetCanvas back
    // at the current layer.
    targetCanvas = layerEditing;
    if (eng::Sprite* sprite = strokeCanvas->getCanvasSprite()) {
        sprite->setOpacity(255);
    }
    // A replay needs only the state set above: it has no panel and records nothing.
    if (isReplaying) {
        return;
    }
    showOrHideBottomToolbar(false, true);
    hidePenSizeAndOpacitySliderBar();
    showEditCanvasLayerTools();
    // No record comes back when nothing is being recorded, hence the test before byte 1 is filled.
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdBeginSelectArea)) {
        record[1] = static_cast<unsigned char>(layer);
    }
    // The first pen is chosen through the click handler, so that the mark, pen id, size and slider
    // bar agree. The panel must already exist, since the button is looked up in it.
    onEditCanvasLayerToolsClick(getEditCanvasLayerToolButton("leafSelect"), nullptr);
}

// Both outcomes give back the user's pen, colour and target canvas. Only with `keep` does the
// editor survive, and the caller must then start the transform.
void ColoringScene::endEditCanvasLayerSelectArea(bool keep) {
    if (!layerEditing) {
        return;
    }
    toolMode = kToolPen;
    selectedColor = layerEditing->savedPenColor;
    penId = layerEditing->savedPenId;
    addPenHistory(penId);
    if (PenEx* pen = PenEx::createPen(penId)) {
        pen->setPenColor(selectedColor);
        strokeCanvas->setPen(pen);
    }
    targetCanvas = canvasLayerCanvas(currentLayerIndex);
    if (isReplaying) {
        if (!keep) {
            removeCanvasLayerEditing();
        }
        return;
    }
    setPenNewPenSizeAndOpacityFromFile();
    hideEditCanvasLayerTools();
    if (keep) {
        newRecordReplayCmd(ReplayCmdEndSelectArea);
        return;
    }
    // The records go first: deleteLastCanvasLayerEditReplayCmds does nothing once layerEditing is
    // null.
    deleteLastCanvasLayerEditReplayCmds();
    removeCanvasLayerEditing();
    showPenBarsAfterCanvasLayerEdit();
}

void ColoringScene::showPenBarsAfterCanvasLayerEdit() {
    showPenSizeAndOpacitySliderBar(true, true);
    showPenHistoryToolbar(true);
}

// Any stage other than 1 is treated as the transform, whose end with false puts the layer back.
void ColoringScene::exitCanvasLayerEditing() {
    if (isReplaying || !layerEditing) {
        return;
    }
    if (layerEditing->stage == 1) {
        endEditCanvasLayerSelectArea(false);
    } else {
        endEditCanvasLayerTransform(false);
    }
}

void ColoringScene::deleteLastCanvasLayerEditReplayCmds() {
    if (layerEditing && recordReplayData) {
        // Cuts the recording back to the last begin record, that one included, so a cancelled edit
        // leaves no half sequence for the player.
        recordReplayData->deleteLastCmdAndLater(ReplayCmdBeginSelectArea);
    }
}

// A size of 0 keeps the size the new pen comes with. The pen takes selectedColor, which is white
// during a selection.
void ColoringScene::chooseEditCanvasLayerSelectPen(int pen, float size) {
    penId = pen;
    PenEx* made = PenEx::createPen(pen);
    if (!made) {
        eng::log("chooseEditCanvasLayerSelectPen: no pen %d", pen);
        return;
    }
    made->setPenColor(selectedColor);
    if (size > 0) {
        made->setPenSize(size);
    }
    strokeCanvas->setPen(made);
}

// The panel is found by its tag on each call, so no pointer to a removed panel is kept. A null
// result may go to the click handler, which ignores it.
TZSprite* ColoringScene::getEditCanvasLayerToolButton(const std::string& key) {
    auto* panel = dynamic_cast<TZLayerPList*>(
        uiRenderLayer ? uiRenderLayer->getChildByTag(kLayerEditPanelTag) : nullptr);
    return panel ? panel->getSubSpriteByKey(key) : nullptr;
}

void ColoringScene::setEditCanvasLayerBrushSelected(eng::Node* panel, eng::Node* button) {
    if (auto* layout = dynamic_cast<TZLayerPList*>(panel)) {
        for (const char* key : kSelectPens) {
            mark(layout->getSubNodeByKey(key), false);
        }
        mark(button, true);
        // With the eraser marked, toolMode is left alone, so choosing another pen changes the
        // shape that erases instead of ending the erasing.
        if (!isMarked(layout->getSubNodeByKey("eraseSelect"))) {
            toolMode = kToolPen;
        }
    }
}

void ColoringScene::onEditCanvasLayerToolsClick(eng::Node* button, eng::Touch*) {
    auto* panel = dynamic_cast<TZLayerPList*>(
        uiRenderLayer ? uiRenderLayer->getChildByTag(kLayerEditPanelTag) : nullptr);
    if (!panel || !button || !layerEditing) {
        return;
    }
    // The key is a copy, so it can still be compared after a branch below has removed the panel
    // and its buttons.
    const std::string key = panel->getSubKeyByNode(button);
    const auto tip = [this](const char* en, const char* zh, const char* ja) {
        showTipInfo(inInterfaceLanguage(en, zh, ja), 1);
    };
    if (key == "rectSelect") {
        setEditCanvasLayerBrushSelected(panel, button);
        chooseEditCanvasLayerSelectPen(kRectSelectPenId, 0);
        hidePenSizeAndOpacitySliderBar();
        tip("Rectangular marquee", "矩形选区", "長方形で選択");
    } else if (key == "brushSelect") {
        setEditCanvasLayerBrushSelected(panel, button);
        chooseEditCanvasLayerSelectPen(kBrushSelectPenId, kBrushSelectPenSize);
        showPenSizeAndOpacitySliderBar(true, true);
        tip("Brush", "涂抹选区", "ペンで選択");
    } else if (key == "leafSelect") {
        setEditCanvasLayerBrushSelected(panel, button);
        chooseEditCanvasLayerSelectPen(kSalixLeafPenId, kLeafSelectPenSize);
        hidePenSizeAndOpacitySliderBar();
        tip("Drawing and Filling", "柳叶笔", "Drawing and Filling");
    } else if (key == "eraseSelect") {
        // The new state is the opposite of the button's present colour, and toolMode follows it.
        const bool on = !isMarked(button);
        mark(button, on);
        toolMode = on ? kToolErase : kToolPen;
        if (on) {
            tip("Erase", "擦除选区", "消しゴム");
        }
    } else if (key == "undoSelect") {
        // Only an undo that took place is recorded, so the player, which undoes once for each
        // record, stays in step with the mask.
        if (layerEditing->undo(true, true, nullptr, nullptr, true, false)) {
            newRecordReplayCmd(ReplayCmdUndoSelectArea);
        } else {
            tip("Can't undo", "无法撤销", "取り消せません");
        }
    } else if (key == "cutSelect" || key == "copySelect") {
        // Stage 1 ends before the transform begins, which also gives the player its records in
        // that order. The first call removes the selection panel, and the second shows the
        // transform panel.
        endEditCanvasLayerSelectArea(true);
        beginEditCanvasLayerTransform(key == "cutSelect");
    } else {
        onEditCanvasLayerTransformToolsClick(panel, button, key);
    }
}

void ColoringScene::showEditCanvasLayerTools() {
    // Removing first means that two panels never share the tag, so lookups by tag find the current
    // one.
    hideEditCanvasLayerTools();
    if (!uiRenderLayer || !layerEditing) {
        return;
    }
    const bool selecting = layerEditing->stage == 1;
    TZLayerPList* panel = TZLayerPList::create(selecting ? kEditCanvasLayerSelectToolsLayout
                                                         : kEditCanvasLayerToolsLayout,
                                               false, kEditCanvasLayerToolsSheet);
    if (!panel) {
        return;
    }
    panel->ignoreAnchorPointForPosition(false);
    panel->setAnchorPoint(eng::Point(0.5f, 0.5f));
    const float scale = kPanelScale * TO_SCALE_WIDTH_IF_LT_I5;
    panel->setScale(scale);
    // The user tag is read as the canvas's turn in degrees, and the panel is turned to match.
    const float rotation = coloringLayer ? coloringLayer->getUserTag() : 0;
    panel->setRotation(rotation);
    // Distance from the edge to the panel's centre. A panel 200 high at scale 0.6 gives 200 * 0.6
    // / 2 + 40 = 100, which leaves a gap of 40 beside it.
    const float gap = panel->getContentSize().height * scale / 2 + kPanelEdgeGap;
    // Turned by a quarter, the panel's height runs along the screen's x axis, so the same gap is
    // measured from the left or right edge.
    if (rotation == 90) {
        panel->setPosition(visibleRect.getMinX() + gap, winSize.height / 2);
    } else if (rotation == -90) {
        panel->setPosition(visibleRect.getMaxX() - gap, winSize.height / 2);
    } else {
        panel->setPosition(winSize.width / 2, getBottomToolbarSavedY() + gap);
    }
    // The grey backing is added only when the layout has the "rectBg" entry. It is a child at z
    // -1, so it lies behind the buttons.
    if (const eng::Rect* back = panel->getRectByKey("rectBg")) {
        if (eng::LayerColor* grey = eng::LayerColor::create({100, 100, 100, 100}, back->size.width,
                                                            back->size.height)) {
            grey->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
            grey->setPosition(back->origin);
            panel->addChild(grey, -1);
        }
    }
    const auto click = [this](eng::Node* node, eng::Touch* touch) {
        onEditCanvasLayerToolsClick(node, touch);
    };
    // Each button gets the same handler and starts unmarked; the handler tells them apart by key.
    const auto attach = [&](const char* key) {
        attachPlistButtonClickEvent(panel, key, click, kEditToolsButtonPriority,
                                    kPanelPressedOpacity, kPanelTouchScale, kUnmarked);
    };
    if (selecting) {
        std::for_each(std::begin(kSelectKeys), std::end(kSelectKeys), attach);
    } else {
        std::for_each(std::begin(kTransformKeys), std::end(kTransformKeys), attach);
        if (TZSprite* flipY = panel->getSubSpriteByKey("flipY")) {
            flipY->setRotation(90);
        }
    }
    uiRenderLayer->addChild(panel, 1, kLayerEditPanelTag);
}

void ColoringScene::hideEditCanvasLayerTools() {
    if (uiRenderLayer) {
        uiRenderLayer->removeChildByTag(kLayerEditPanelTag, true);
    }
}
