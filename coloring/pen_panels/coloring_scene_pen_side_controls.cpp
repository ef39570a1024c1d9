/*
 * Puts controls for two special pens on the right edge of uiRenderLayer and opens modal pop-up
 * sliders for shake correction and the simulate-pencil minimum. The side controls are looked up by
 * tag when needed, so one that was removed simply counts as absent. A click changes the scene's or
 * the pen's state first, and a refresh then derives the marks from that state. Both pop-ups are
 * built by showPenPopUpSlider, which passes releases to a handler that updates the stroke canvas
 * or its pen and then writes UserDefault.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kSideControlZ = 1;
constexpr int kSideButtonPriority = -120;
constexpr uint8_t kSidePressedOpacity = 100;
constexpr float kSideControlScale = 0.5f;
// Vertical offsets from the middle of visibleRect: the bucket toolbar sits 50 above it, the hollow
// button 15 below.
constexpr float kBucketToolbarRise = 50;
constexpr float kHollowButtonDrop = 15;
constexpr float kSideTipRow = 1;
constexpr float kSideTipSeconds = 1.5f;

constexpr const char* kBucketButtons[] = {"layer", "specified", "multilayer", "color", "gradient"};
constexpr const char* kSelectedSeparator = "_";
constexpr const char* kSelectedSuffix = "selected";

constexpr float kPopUpMargin = 100;
constexpr uint8_t kPopUpMaskOpacity = 100;
constexpr int kPopUpZ = 999;
constexpr int kPopUpShowType = 11;
constexpr float kPopUpTipRow = 2;
constexpr float kShakePopUpRise = 60;

// The sprite's file name is the only record of its marked state, so the suffix is added or removed
// only when that state really changes and repeated refreshes do nothing. A null sprite is
// accepted, which lets callers pass a failed lookup or cast straight in.
void markSelected(TZSprite* sprite, bool selected) {
    if (!sprite) {
        return;
    }
    // The closing dot ties the match to the end of the base name: "a_selected.png" counts as
    // marked, "a_selected_b.png" does not.
    const std::string marked = std::string(kSelectedSeparator) + kSelectedSuffix + ".";
    const bool shown = sprite->getSpriteFileName().find(marked) != std::string::npos;
    if (selected && !shown) {
        sprite->loadSpriteTextureAddSuffix(kSelectedSeparator, kSelectedSuffix, false);
    } else if (!selected && shown) {
        sprite->loadSpriteTextureRemoveSuffix(kSelectedSeparator, false);
    }
}

} // namespace

// Both calls run for whatever pen is given, so going from the bucket pen to the hollow pen removes
// one control and adds the other, and show == false removes both.
void ColoringScene::showPenSpecialToolbar(bool show, int pen) {
    showPenBucketFillToolbar(show && pen == kLayerBucketPenId);
    showPenHollowToolbar(show && pen == kHollowPenId);
}

void ColoringScene::showPenBucketFillToolbar(bool show) {
    // During a replay this returns for hiding as well as showing, so a toolbar that is already
    // there stays.
    if (isReplaying || !uiRenderLayer) {
        return;
    }
    auto* layout = dynamic_cast<TZLayerPList*>(uiRenderLayer->getChildByTag(kPenBucketToolbarTag));
    if (!show) {
        if (layout) {
            layout->removeFromParentAndCleanup(true);
        }
        return;
    }
    if (!layout) {
        layout = TZLayerPList::create(kPenBucketToolbarLayout);
        if (!layout) {
            eng::log("showPenBucketFillToolbar: no layout %s", kPenBucketToolbarLayout);
            return;
        }
        // The anchor below counts for the position only with this off; it puts the middle of the
        // toolbar's right edge on the right edge of visibleRect.
        layout->ignoreAnchorPointForPosition(false);
        layout->setAnchorPoint({1, 0.5f});
        layout->setPosition(visibleRect.getMaxX(), visibleRect.getMidY() + kBucketToolbarRise);
        layout->setScale(kSideControlScale);
        for (const char* name : kBucketButtons) {
            attachPlistButtonClickEvent(
                layout, name,
                [this](eng::Node* node, eng::Touch* touch) {
                    onPenBucketFillToolbarClick(node, touch);
                },
                kSideButtonPriority, kSidePressedOpacity, 1, eng::kWhite3B);
        }
        uiRenderLayer->addChild(layout, kSideControlZ, kPenBucketToolbarTag);
    }
    // Runs on every show, not just when the toolbar is built: a source layer index other than -1
    // overrides the mode picked by an earlier click. It must come before the refresh, or the marks
    // would show the old mode.
    if (getBucketSourceCanvasLayerIndex() != -1) {
        bucketSampleMode = kBucketSampleSource;
    }
    refreshPenBucketToolFillSampleMode(layout);
}

// The five marks form two independent groups: three compare the one bucketSampleMode, two read
// bucketFillGradient and its opposite. Setting either variable and calling this therefore also
// clears the mark that was set before.
void ColoringScene::refreshPenBucketToolFillSampleMode(TZLayerPList* layout) {
    if (!layout) {
        return;
    }
    markSelected(layout->getSubSpriteByKey("layer"), bucketSampleMode == kBucketSampleCurrent);
    markSelected(layout->getSubSpriteByKey("specified"), bucketSampleMode == kBucketSampleSource);
    markSelected(layout->getSubSpriteByKey("multilayer"), bucketSampleMode == kBucketSampleAll);
    markSelected(layout->getSubSpriteByKey("color"), !bucketFillGradient);
    markSelected(layout->getSubSpriteByKey("gradient"), bucketFillGradient);
}

void ColoringScene::onPenBucketFillToolbarClick(eng::Node* node, eng::Touch*) {
    auto* layout =
        uiRenderLayer
            ? dynamic_cast<TZLayerPList*>(uiRenderLayer->getChildByTag(kPenBucketToolbarTag))
            : nullptr;
    if (!layout || !node) {
        return;
    }
    // The buttons share one handler, so the clicked node is turned back into its layout key. An
    // unknown key returns below before anything changes.
    const std::string key = layout->getSubKeyByNode(node);
    const char* tip = nullptr;
    if (key == "layer") {
        bucketSampleMode = kBucketSampleCurrent;
        tip = inInterfaceLanguage("Current Layer", "当前图层", "現在のレイヤー");
    } else if (key == "specified") {
        bucketSampleMode = kBucketSampleSource;
        tip = inInterfaceLanguage("Specified layer", "指定图层", "指定レイヤー");
    } else if (key == "multilayer") {
        bucketSampleMode = kBucketSampleAll;
        tip = inInterfaceLanguage("All Layer", "所有图层", "全てのレイヤー");
    } else if (key == "color") {
        // The colour and gradient branches refresh the marks themselves because they open their
        // pad and return, skipping the shared refresh and the tip at the end.
        bucketFillGradient = false;
        refreshPenBucketToolFillSampleMode(layout);
        showColorPadBig(selectedColor);
        return;
    } else if (key == "gradient") {
        bucketFillGradient = true;
        refreshPenBucketToolFillSampleMode(layout);
        // The layer bucket keeps its own fill type: the pad's colours only.
        showColorPadGradient([] { return true; }, false);
        return;
    } else {
        return;
    }
    refreshPenBucketToolFillSampleMode(layout);
    showTipInfo(tip, kSideTipRow, eng::kBlack3B, eng::kWhite3B, -1, kSideTipSeconds, true);
}

void ColoringScene::showPenHollowToolbar(bool show) {
    if (isReplaying || !uiRenderLayer) {
        return;
    }
    eng::Node* button = uiRenderLayer->getChildByTag(kPenHollowButtonTag);
    if (!show) {
        if (button) {
            button->removeFromParentAndCleanup(true);
        }
        return;
    }
    if (!button) {
        TZSprite* sprite = TZSprite::create(kPenHollowButtonImage);
        if (!sprite) {
            eng::log("showPenHollowToolbar: no image %s", kPenHollowButtonImage);
            return;
        }
        sprite->setAnchorPoint({1, 0.5f});
        sprite->setPosition(visibleRect.getMaxX(), visibleRect.getMidY() - kHollowButtonDrop);
        sprite->setScale(kSideControlScale);
        sprite->setTouchPriorityInfo(kSideButtonPriority, true, true, false, false, false);
        // A press shows as a drop in opacity instead of a colour change.
        sprite->pressedByColor = false;
        sprite->pressedByOpacity = true;
        sprite->pressedOpacity = kSidePressedOpacity;
        sprite->setOnClick(
            [this](eng::Node* node, eng::Touch* touch) { onPenHollowToolbarClick(node, touch); });
        uiRenderLayer->addChild(sprite, kSideControlZ, kPenHollowButtonTag);
    }
    // Also needed for a button that already existed, since the pen may have changed its
    // preserve-edge state, or been replaced, since the last show.
    refreshPenHollowToolbarStatus();
}

void ColoringScene::refreshPenHollowToolbarStatus() {
    if (!uiRenderLayer) {
        return;
    }
    auto* button = dynamic_cast<TZSprite*>(uiRenderLayer->getChildByTag(kPenHollowButtonTag));
    // The cast gives null for a pen of another class, which leaves the button unmarked.
    const auto* hollow =
        strokeCanvas ? dynamic_cast<const PenExHollow*>(strokeCanvas->getPen()) : nullptr;
    markSelected(button, hollow && hollow->isPreserveEdgeEnabled());
}

void ColoringScene::onPenHollowToolbarClick(eng::Node*, eng::Touch*) {
    if (!strokeCanvas) {
        return;
    }
    // While the canvas draws a bezier the click only shows the tip; the pen and the mark keep
    // their state.
    if (strokeCanvas->isTouchDrawBezier()) {
        showTipInfo(inInterfaceLanguage("Disabled", "不可用", "使用できません"), kSideTipRow);
        return;
    }
    auto* hollow = dynamic_cast<PenExHollow*>(strokeCanvas->getPen());
    if (!hollow) {
        return;
    }
    const bool on = !hollow->isPreserveEdgeEnabled();
    hollow->setPreserveEdgeEnabled(on, on);
    refreshPenHollowToolbarStatus();
    // Switching off ends here; only switching on shows a tip and records a replay command.
    if (!on) {
        return;
    }
    showTipInfo(inInterfaceLanguage("Preserve Edge", "保留边缘", "エッジを保持"), kSideTipRow);
    newRecordReplayCmd(ReplayCmdPreserveEdgeOn);
}

void ColoringScene::setPenHollowPreserveEdgeOff() {
    // Both tests must hold: penId names the hollow pen and the canvas's pen really is one.
    // Otherwise nothing is touched, not even the button.
    auto* hollow = strokeCanvas && penId == kHollowPenId
                       ? dynamic_cast<PenExHollow*>(strokeCanvas->getPen())
                       : nullptr;
    if (!hollow) {
        return;
    }
    hollow->setPreserveEdgeEnabled(false, false);
    refreshPenHollowToolbarStatus();
}

// The slider belongs to the layer, the layer is handed to the dialog, and the dialog is a child of
// uiRenderLayer. The returned pointer is therefore a borrowed one; the callers use it only to
// decide whether to show their tip.
MySlider* ColoringScene::showPenPopUpSlider(const char* labelFormat, int max, int value,
                                            const eng::Point& anchor, const eng::Point& position,
                                            void (ColoringScene::*released)(MySlider*, int)) {
    if (!uiRenderLayer) {
        return nullptr;
    }
    MySlider* slider = MySlider::create(kPenSliderTrackImage, kPenSliderProgressImage,
                                        kPenSliderThumbImage, labelFormat, 0, max);
    if (!slider) {
        eng::log("pen pop-up: the slider images cannot be loaded");
        return nullptr;
    }
    slider->setScale(TO_SCALE_WIDTH_IF_LT_I5 * kSideControlScale);
    slider->setValue(static_cast<float>(value), false);
    slider->showValueOnSliderButton(static_cast<int>(kPenSliderValueFontSize * s_retinaScale),
                                    2 / s_retinaScale, eng::kBlack3B);
    slider->setOnValueChangedEnded([this, released](eng::Node* node, int v) {
        (this->*released)(static_cast<MySlider*>(node), v);
    });
    // Moves the thumb to 0 and then calls the same handler as a release, so a reset is applied and
    // stored along the same path.
    slider->setOnButtonDblClick([this, released](eng::Node* node, int) {
        auto* double_clicked = static_cast<MySlider*>(node);
        double_clicked->setValue(0, false);
        (this->*released)(double_clicked, 0);
    });

    // Measured after setScale, so the box is the slider's scaled size. A box of 200 by 30 gives a
    // layer of 300 by 130 with the slider centred at (150, 65).
    const eng::Size box = slider->boundingBox().size;
    TZLayer* layer = TZLayer::create();
    layer->setIncludeChildrenForRect(false);
    layer->ignoreAnchorPointForPosition(false);
    layer->setContentSize({box.width + kPopUpMargin, box.height + kPopUpMargin});
    layer->setAnchorPoint(anchor);
    layer->setPosition(position);
    slider->setPosition(layer->getContentSize().width / 2, layer->getContentSize().height / 2);
    layer->addChild(slider);

    RQModalDialog* dialog = RQModalDialog::create(layer);
    if (!dialog) {
        eng::log("pen pop-up: no dialog");
        return nullptr;
    }
    dialog->setOnClickOutsideAutoClose(true, true);
    dialog->setMaskOpacity(kPopUpMaskOpacity);
    uiRenderLayer->addChild(dialog, kPopUpZ);
    dialog->show(kPopUpShowType);
    return slider;
}

void ColoringScene::showShakeCorrectionToolbar() {
    if (!strokeCanvas || !bottomToolbar) {
        return;
    }
    // With a toolbar 100 high and a saved y of 0, the centre of the pop-up lies at 2 * 100 + 0 +
    // 60 = 260.
    const float y =
        2 * bottomToolbar->boundingBox().size.height + getBottomToolbarSavedY() + kShakePopUpRise;
    // Level 1 shows as 0 and level 4 as 3; the release handler adds the 1 back.
    if (!showPenPopUpSlider("%d", kShakeSliderMax, strokeCanvas->getShakeCorrection() - 1,
                            {0.5f, 0.5f}, {winSize.width / 2, y},
                            &ColoringScene::onShakeCorrectionSliderChanged)) {
        return;
    }
    showTipInfo(inInterfaceLanguage("Correction", "防抖", "手ぶれ補正"), kPopUpTipRow);
}

// The canvas is set first because the item's mark and the stored number are both read back from
// it. A release at 2 passes level 3 to the canvas, and "penShake" receives the level the canvas
// then reports, not the slider's number.
void ColoringScene::onShakeCorrectionSliderChanged(MySlider* slider, int value) {
    if (!strokeCanvas) {
        return;
    }
    strokeCanvas->setShakeCorrection(value + 1);
    setSubToolbarItemSelected(historyColorCount + kShakeCorrectionItemOffset,
                              strokeCanvas->isShakeCorrection());
    if (slider) {
        slider->setValue(static_cast<float>(value), false);
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setIntegerForKey("penShake", strokeCanvas->getShakeCorrection());
    store->flush();
}

void ColoringScene::showSimulatePencilToolbar(const eng::Point& position) {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (!pen) {
        return;
    }
    // The pen keeps a fraction and the slider a whole percentage: 0.25 opens at 25.
    const int value = static_cast<int>(pen->getSimulatePencilMinScale() * 100);
    if (!showPenPopUpSlider("%d%%", kPencilMinSliderMax, value, {1, 0.5f}, position,
                            &ColoringScene::onSimulatePencilSliderChanged)) {
        return;
    }
    showTipInfo(
        inInterfaceLanguage("Min value of gradient", "渐变最小值", "グラデーションの最小値"),
        kPopUpTipRow);
}

void ColoringScene::onSimulatePencilSliderChanged(MySlider*, int value) {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (!pen) {
        return;
    }
    // The pen changes even when it has no saving key; only the storing is skipped then. A release
    // at 30 sets 0.3 and, for the key "pen2", stores 30 under "pen2_pencilMin", which is read back
    // when the pen's settings are loaded.
    pen->setSimulatePencilMinScale(static_cast<float>(value) / 100);
    const std::string key = getCurrentPenSavingKey();
    if (key.empty()) {
        return;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setIntegerForKey((key + "_pencilMin").c_str(), value);
    store->flush();
}
