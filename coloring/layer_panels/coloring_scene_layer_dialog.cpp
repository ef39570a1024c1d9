/*
 * Opens the layer dialog, wires its buttons and opacity slider to the layer operations, and closes
 * it again. The layout is built and filled first, then wrapped in a modal dialog; layerDialog and
 * layerDialogModal point to the two while it is open. Clicks arrive by layout key at
 * onCanvasLayerButtonClick, which works on currentLayerIndex and refreshes the rows an operation
 * touched. Leaving goes through onCanvasLayerDialogClickOutside, called by an outside touch and
 * directly by code that needs the dialog gone.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/seams/coloring_toolbar_seams.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/input/touch.h"

#include <cmath>

namespace {

constexpr int kSliderValueFontSize = 40;
constexpr float kSliderValueScale = 1;
const eng::Color3B kSliderValueColour{60, 60, 60};

// The slider's 0..100 as a layer opacity, and back.
uint8_t opacityOfSliderValue(int value) {
    // The product is divided last and rounds down: 50 gives 12750 / 100 = 127, and 100 gives 255.
    // The clamp keeps the result within a byte.
    return static_cast<uint8_t>(std::clamp(value, 0, 100) * 255 / 100);
}

const char* cannotDeleteText() {
    return inInterfaceLanguage("Info|Can't delete the default layer.", "提示|不能删除默认的图层。",
                               "削除|このレイヤーを削除できません。");
}

} // namespace

void ColoringScene::showCanvasLayerDialog() {
    // The pointer doubles as the open flag, so a second call cannot stack another dialog on the
    // first.
    if (layerDialog) {
        return;
    }
    TZLayerPList* layout = TZLayerPList::create(kLayerDialogLayoutFile);
    if (!layout) {
        eng::log("layer dialog: the layout %s cannot be loaded", kLayerDialogLayoutFile);
        return;
    }
    layerDialog = layout;
    ColoringCommon::setColorPadMediumLayerBg(layout, canvasBaseRotation(), true, kLayerDialogWidth,
                                             kLayerDialogHeight, kLayerDialogDragBand);
    for (const char* key : kLayerDialogButtonKeys) {
        attachCanvasLayerNodeEvent(layout, key);
    }
    createCanvasLayerOpacitySlider(layout);
    _refreshCanvasLayerDialog(layout);

    RQModalDialog* dialog = RQModalDialog::create(layout);
    if (!dialog) {
        eng::log("layer dialog: no dialog");
        // The pointer was set before the modal existed; left in place, it would make later calls
        // believe the dialog is open.
        layerDialog = nullptr;
        return;
    }
    dialog->setMaskOpacity(0);
    dialog->setMaskShowTime(0);
    dialog->touchPriority = kLayerDialogTouchPriority;
    dialog->setOnClickOutside(this,
                              rqoutside_selector(ColoringScene::onCanvasLayerDialogClickOutside));
    // Without a UI layer the scene itself carries the dialog.
    eng::Node* parent = uiRenderLayer ? static_cast<eng::Node*>(uiRenderLayer) : this;
    parent->addChild(dialog, kLayerDialogZ);
    dialog->show(kLayerDialogShowType);
    layerDialogModal = dialog;
}

void ColoringScene::attachCanvasLayerNodeEvent(TZLayerPList* layout, const char* key) {
    TZSprite* button = layout->getSubSpriteByKey(key);
    if (!button) {
        // A missing button is logged and skipped, so the remaining ones still get their clicks.
        eng::log("layer dialog: the layout has no button \"%s\"", key);
        return;
    }
    button->setColor(UI_COLOR);
    button->setTouchPriorityInfo(kLayerDialogButtonTouchPriority, true, true, false, false, false);
    // The closure owns a copy of the key, so it does not depend on how long the caller's pointer
    // lives.
    const std::string name = key;
    button->setOnClick([this, name](eng::Node*, eng::Touch*) { onCanvasLayerButtonClick(name); });
}

void ColoringScene::createCanvasLayerOpacitySlider(TZLayerPList* layout) {
    MySlider* slider = MySlider::create(
        Common::getDialogSliderFileName().c_str(), Common::getDialogSliderLightFileName().c_str(),
        Common::getDialogSliderButtonFileName().c_str(),
        inInterfaceLanguage("Opacity %d%%", "透明度 %d%%", "透明度 %d%%"), 0, 100);
    if (!slider) {
        return;
    }
    slider->setScale(kLayerDialogSliderScale);
    TZSprite* move = layout->getSubSpriteByKey("moveLayer");
    TZSprite* remove = layout->getSubSpriteByKey("delete");
    // The slider sits midway between the two buttons: with x at 100 and 300 it goes to 200, at the
    // move button's height. If either is missing, it keeps its default position.
    if (move && remove) {
        slider->setPosition((move->getPositionX() + remove->getPositionX()) / 2,
                            move->getPositionY());
    }
    slider->showValueOnSliderButton(kSliderValueFontSize, kSliderValueScale, kSliderValueColour);
    slider->getSliderButton()->setNewTouchPriority(kLayerDialogTouchPriority);
    slider->setOnButtonTouchAble([this](eng::Node*, int) { setAllCanvasRenderCacheDirty(false); });
    // Changes during a drag apply to the layer at once but are not recorded; the handler for the
    // end of the drag writes one record with the final value.
    slider->setOnValueChanged([this](eng::Node*, int value) {
        setCanvasLayerOpacity(currentLayerIndex, opacityOfSliderValue(value));
    });
    slider->setOnValueChangedEnded([this](eng::Node*, int value) {
        // A running replay must not record its own changes, and the layer may be gone by the time
        // the drag ends.
        if (!isReplaying && isCanvasLayerIndex(currentLayerIndex)) {
            recordCanvasLayerCmd(ReplayCmdCanvasLayerOpacity, currentLayerIndex,
                                 opacityOfSliderValue(value));
        }
    });
    layout->addChild(slider, 1, kLayerDialogSliderTag);
}

MySlider* ColoringScene::canvasLayerOpacitySlider(TZLayerPList* layout) const {
    // The cast gives null for a missing child as well as for one of another type.
    return layout ? dynamic_cast<MySlider*>(layout->getChildByTag(kLayerDialogSliderTag)) : nullptr;
}

void ColoringScene::onCanvasLayerButtonClick(const std::string& key) {
    // Adding comes before the index test below because it needs no current layer.
    if (key == "add") {
        const int added = addNewCustomCanvasLayerOnCurrentTop(true);
        if (added >= 0) {
            refreshCanvasLayerCreateItem(layerDialog, added);
        }
        return;
    }
    const int current = currentLayerIndex;
    if (current < 0) {
        return;
    }
    if (key == "delete") {
        // One of the two rights is enough to ask; the choice between delete and clear is answered
        // in onActionCallback.
        if (canDeleteCanvasLayer(current) || canClearCanvasLayer(current)) {
            TZUtils::showMessageButtonItems(
                inInterfaceLanguage("Delete or Clear this canvas?|Delete|Clear",
                                    "删除或清空选中的图层吗？\n删除后不可撤销。|删除|清空",
                                    "選択しているレイヤーを削除しますか。|削除|クリア"),
                kDeleteOrClearLayerTag, this,
                actioncallback_selector(ColoringScene::onActionCallback));
        } else {
            TZUtils::showMessage(cannotDeleteText());
        }
    } else if (key == kLayerDialogArrowUpKey || key == kLayerDialogArrowDownKey) {
        moveCurrentCanvasLayerByArrow(key == kLayerDialogArrowUpKey);
    } else if (key == "copyLayer") {
        const int copied = copyCurrentCanvasLayerToNewLayer();
        // A negative index means no copy was made, so there is no row to create.
        if (copied >= 0) {
            refreshCanvasLayerCreateItem(layerDialog, copied);
        }
    } else if (key == "editLayer" || key == "moveLayer") {
        if (canEditCanvasLayer(current)) {
            editCurrentCanvasLayer(key == "moveLayer");
        }
    } else if (key == "filter") {
        if (canShowFilterMainMenu(current)) {
            showFilterMainMenu();
        }
    }
}

void ColoringScene::moveCurrentCanvasLayerByArrow(bool up) {
    const int from = currentLayerIndex;
    if (!moveCanvasLayer(from, up)) {
        return;
    }
    // Up means a higher index: from 2 the layer goes to 3, or down to 1. The current index follows
    // the layer, so pressing the arrow again moves the same one.
    const int to = up ? from + 1 : from - 1;
    currentLayerIndex = to;
    moveCanvasLayerItemTo(layerDialog, from, to);
    if (!isReplaying) {
        // The record keeps the index before the move, with 1 for up and 0 for down.
        recordCanvasLayerCmd(ReplayCmdMoveCanvasLayer, from, up ? 1 : 0);
    }
}

void ColoringScene::editCurrentCanvasLayer(bool transform) {
    // The index is taken before the dialog closes, because closing enters a layer and the edit
    // must start on the one chosen here.
    const int layer = currentLayerIndex;
    onCanvasLayerDialogClickOutside(layerDialogModal, nullptr);
    if (!transform) {
        showTipInfo(inInterfaceLanguage("Transform layer", "变换图层", "レイヤーを編集"), 3);
    }
    beginEditCanvasLayerSelectArea(layer);
    showPenHistoryToolbar(false);
    showPenSpecialToolbar(false, penId);
    if (transform) {
        // The transform follows from a selection, so the selection just begun is ended first and
        // the transform then starts without waiting for the user to draw an area.
        endEditCanvasLayerSelectArea(true);
        beginEditCanvasLayerTransform(true);
    }
}

void ColoringScene::onCanvasLayerEyeClick(eng::Node* eye, eng::Touch* touch) {
    TZVScrollLayer* list = canvasLayerList(layerDialog);
    auto* button = dynamic_cast<TZSprite*>(eye);
    // A touch outside the list's visible part is ignored, so an eye scrolled out of view cannot
    // toggle its layer.
    if (!list || !button || !isTouchInCanvasLayerList(touch)) {
        return;
    }
    const int index = static_cast<int>(button->getUserTag());
    // A refused toggle leaves the row as it was and explains why.
    if (toggleCanvasLayerVisible(index, true)) {
        refreshCanvasLayerItemEyeStatus(layerDialog, index);
    } else {
        TZUtils::showMessage(inInterfaceLanguage("Info|Can't hide this layer.",
                                                 "提示|不能隐藏此图层，至少需要有一个图层可见。",
                                                 "非表示|このレイヤーを非表示にできません。"));
    }
}

void ColoringScene::onCanvasLayerDialogClickOutside(RQModalDialog* dialog, eng::Touch*) {
    selectAndEnterCanvasLayerByIndex(currentLayerIndex);
    // The dialog is null when nothing is open; the layer is still entered and the pointers are
    // cleared.
    if (dialog) {
        dialog->close(true);
    }
    // Clearing both pointers turns later row refreshes into no-ops and lets showCanvasLayerDialog
    // open a new dialog.
    layerDialog = nullptr;
    layerDialogModal = nullptr;
}
