/*
 * Runs the canvas size dialog and carries out the change of size. showResizePadDialog builds the
 * panel, and the two sliders in it hold the chosen size: ratio buttons, swap and slider moves end
 * in their values, from which the preview and the layer count are refreshed. The handlers find the
 * panel again by tag, so they do nothing once the dialog is gone. The ok button stores the size in
 * pendingCanvasWidth and pendingCanvasHeight and asks for confirmation. doResizePadSize makes the
 * change itself: it clears, resizes and saves the canvas, then reloads the scene.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/tz_graphics.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/layer_color.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTouchPriority = -128;
constexpr int kZ = 999;
constexpr int kShowType = 11;
constexpr int kDragBand = 15;
constexpr float kTextSize = 40;
constexpr float kCountTextSize = 30;
constexpr float kTextScale = 0.5f;
constexpr float kIconScale = 0.5f;
constexpr float kSliderScale = 0.5f;
constexpr float kSliderGap = 15;
constexpr float kPixelLabelGap = 20;
constexpr float kRowLabelX = 135;
constexpr float kRowTop = 70;
constexpr float kRowHeight = 80;
constexpr float kSliderValueFontSize = 10;
constexpr float kWidthSliderX = 100;
constexpr float kWidthSliderY = 250;
constexpr float kHeightSliderY = 180;
constexpr float kRatioLockX = 82;
constexpr float kRatioLockY = 215;
constexpr float kSwapGap = 40;
constexpr float kLayersIconGap = 30;
constexpr float kLayersIconDrop = 35;
constexpr float kLayerCountGap = 7;
constexpr float kPreviewTop = 100;
constexpr float kPreviewWidth = 400;
constexpr float kPreviewHeight = 100;
constexpr float kSizeButtonsY = 110;
constexpr float kPresetX = 15;
constexpr const char* kRatioLockFile = "imgs/coloring/color/ratio.png";
constexpr const char* kSwapFile = "imgs/coloring/color/swap.png";
constexpr const char* kLayersFile = "imgs/coloring/color/layers.png";
// Name prefixes beside the import image: temp_del_ marks the picture from before the rescale,
// resize_ the new one until it is moved into place.
constexpr const char* kOldImportPrefix = "temp_del_";
constexpr const char* kStagedImportPrefix = "resize_";
// The canvas every other size counts as customised against, in points.
constexpr float kDefaultPadWidth = 768;
constexpr float kDefaultPadHeight = 1024;
const eng::Color3B kInertGrey{166, 166, 166};

eng::LabelTTF* makeLabel(const std::string& text, float size, const eng::Point& anchor) {
    eng::LabelTTF* label = eng::LabelTTF::create(text, "", size);
    if (label) {
        label->setScale(kTextScale);
        label->setColor(UI_COLOR);
        label->setAnchorPoint(anchor);
    }
    return label;
}

void setLabelText(eng::Node* parent, int tag, const std::string& text) {
    if (auto* label = dynamic_cast<eng::LabelTTF*>(parent->getChildByTag(tag))) {
        label->setString(text);
    }
}

std::string pixels(int value) {
    return TZUtils::stringFormat("%dpx", value);
}

// Accepts a null panel, so callers can pass in the result of getResizePadPanel and test the slider
// alone: a slider that was found proves that the panel exists.
MySlider* sliderOf(eng::Node* panel, int tag) {
    return panel ? dynamic_cast<MySlider*>(panel->getChildByTag(tag)) : nullptr;
}

} // namespace

// Decides whether the dialog can change anything. When false it still opens, as a read-only view
// of the size.
bool ColoringScene::canResizePad() const {
    return isPainting && !isCollaborative && !isAvatarFrame;
}

// Searched by tag at each call and not kept in a member, so there is no pointer to outlive the
// dialog. Null when none is open.
TZLayer* ColoringScene::getResizePadPanel() const {
    auto* dialog = dynamic_cast<RQModalDialog*>(
        uiRenderLayer ? uiRenderLayer->getChildByTag(kResizeDialogTag) : nullptr);
    return dialog ? dynamic_cast<TZLayer*>(dialog->getContentNode()) : nullptr;
}

// An open dialog is found by its tag and blocks a second one. Nothing is attached to the scene
// until the last lines, so an early return leaves the screen unchanged.
void ColoringScene::showResizePadDialog(bool closeOnOutsideClick) {
    if (!uiRenderLayer || uiRenderLayer->getChildByTag(kResizeDialogTag)) {
        return;
    }
    TZLayerPList* panel = TZLayerPList::create(kResizeLayoutFile);
    if (!panel) {
        eng::log("canvas size: the layout %s cannot be loaded", kResizeLayoutFile);
        return;
    }
    const bool editable = canResizePad();
    ColoringCommon::setColorPadMediumLayerBg(panel, canvasBaseRotation(), false,
                                             static_cast<int>(kResizePanelWidth),
                                             static_cast<int>(kResizePanelHeight), kDragBand);
    // An avatar frame shows its fixed window size in place of the canvas size; canResizePad
    // refuses that kind, so these numbers cannot be applied from here.
    const int width = isAvatarFrame ? kAvatarWindowWidth : static_cast<int>(canvasSize.width);
    const int height = isAvatarFrame ? kAvatarWindowHeight : static_cast<int>(canvasSize.height);

    eng::LayerColor* preview = eng::LayerColor::create(
        UI_BG_WHITE ? eng::Color4B{102, 102, 102, 255} : eng::Color4B{255, 255, 255, 255});
    // A colour layer ignores its anchor by default. With the anchor in use, the box stays centred
    // when refreshCanvasSizePreview changes its size.
    preview->ignoreAnchorPointForPosition(false);
    preview->setAnchorPoint(eng::Point(0.5f, 0.5f));
    preview->setPosition(kResizePanelWidth / 2, kResizePanelHeight - kPreviewTop);
    refreshCanvasSizePreview(preview, width, height);
    panel->addChild(preview, 0, kResizePreviewTag);

    int minSide = 0;
    int maxSide = 0;
    Common::getPadSizeMinMax(true, minSide, maxSide);
    MySlider* widthSlider =
        createResizePadSlider(panel, kResizeWidthSliderTag, byLanguage("Width", "宽度", "幅"),
                              minSide, maxSide, width, kWidthSliderX, kWidthSliderY, editable);
    MySlider* heightSlider =
        createResizePadSlider(panel, kResizeHeightSliderTag, byLanguage("Height", "高度", "高さ"),
                              minSide, maxSide, height, kWidthSliderX, kHeightSliderY, editable);
    if (!widthSlider || !heightSlider) {
        return;
    }
    const float sliderRight = widthSlider->boundingBox().getMaxX();

    if (TZSprite* lock = TZSprite::create(kRatioLockFile)) {
        lock->setScale(kIconScale);
        lock->setAnchorPoint(eng::Point(1, 0.5f));
        lock->setPosition(kRatioLockX, kRatioLockY);
        if (editable) {
            lock->setColor(UI_COLOR);
            lock->setSelectedSpriteSuffix("_selected", nullptr, false);
            lock->selectAble = true;
            lock->clickSelectsOnly = false;
            lock->toggleGroup = false;
            lock->setTouchPriorityInfo(kTouchPriority, true, true, false, false, false);
            lock->setOnClick([this](eng::Node* node, eng::Touch*) { onResizePadRatioClick(node); });
        } else {
            lock->setColor(kInertGrey);
        }
        panel->addChild(lock, 1, kResizeRatioLockTag);
    }
    if (TZSprite* swap = TZSprite::create(kSwapFile)) {
        swap->setScale(kIconScale);
        swap->setPosition(sliderRight + kSwapGap, kRatioLockY);
        if (editable) {
            swap->setColor(UI_COLOR);
            swap->setTouchPriorityInfo(kTouchPriority, true, true, false, false, false);
            swap->setOnClick([this](eng::Node*, eng::Touch*) { onResizePadSwapClick(); });
        } else {
            swap->setColor(kInertGrey);
        }
        panel->addChild(swap, 1);
    }
    if (TZSprite* layersIcon = TZSprite::create(kLayersFile)) {
        layersIcon->setScale(kIconScale);
        layersIcon->setColor(UI_COLOR);
        layersIcon->setPosition(sliderRight + kLayersIconGap, kHeightSliderY - kLayersIconDrop);
        panel->addChild(layersIcon, 1);
        if (eng::LabelTTF* count =
                makeLabel(TZUtils::stringFormat("%d", resizePadLayerCount(width, height)),
                          kCountTextSize, eng::Point(0, 0.5f))) {
            count->setPosition(layersIcon->boundingBox().getMaxX() + kLayerCountGap,
                               layersIcon->getPositionY());
            panel->addChild(count, 1, kResizeLayerCountTag);
        }
    }

    createResizePadSizeButton(panel, kResizeFullscreenTag,
                              byLanguage("Fullscreen", "全屏", "全画面"), 95, kSizeButtonsY,
                              editable);
    createResizePadSizeButton(panel, kResize916Tag, "9:16", 195, kSizeButtonsY, editable);
    createResizePadSizeButton(panel, kResize23Tag, "2:3", 265, kSizeButtonsY, editable);
    createResizePadSizeButton(panel, kResize34Tag, "3:4", 335, kSizeButtonsY, editable);
    createResizePadSizeButton(panel, kResize11Tag, "1:1", 405, kSizeButtonsY, editable);
    TZSprite* ok = panel->getSubSpriteByKey("ok");
    TZSprite* keyboard = panel->getSubSpriteByKey("keyboard");
    TZSprite* cancel = panel->getSubSpriteByKey("cancel");
    if (TZButton* preset = createResizePadSizeButton(
            panel, kResizePresetTag, byLanguage("Preset", "预设", "プリセット"), kPresetX,
            ok ? ok->getPositionY() : kSizeButtonsY / 2, editable)) {
        if (eng::LabelTTF* title = preset->getTitleControl()) {
            title->setAnchorPoint(eng::Point(0, 0.5f));
            title->setPositionX(0);
        }
        // This title starts at the button's own position and runs to the right, so the touch area
        // set by createResizePadSizeButton, -70 to 70, is replaced by 0 to 140.
        preset->setCustomizeTouchRect(eng::Rect(0, -30, 140, 60), true);
    }
    const auto click = [this](eng::Node* node, eng::Touch* touch) {
        onResizePadButtonClick(node, touch);
    };
    for (TZSprite* button : {ok, keyboard, cancel}) {
        if (!button) {
            continue;
        }
        button->setColor(UI_COLOR);
        button->setTouchPriorityInfo(kTouchPriority, true, true, false, false, false);
        button->setOnClick(click);
    }
    if (!editable) {
        // A read-only dialog keeps cancel alone and puts it midway: with ok at 300 and keyboard at
        // 100 it moves to 200.
        for (TZSprite* button : {ok, keyboard}) {
            if (button) {
                button->setVisible(false);
                button->setEnabled(false, false);
            }
        }
        if (ok && keyboard && cancel) {
            cancel->setPositionX((ok->getPositionX() + keyboard->getPositionX()) / 2);
        }
    }

    RQModalDialog* dialog = RQModalDialog::create(panel);
    if (!dialog) {
        eng::log("canvas size: no dialog");
        return;
    }
    dialog->touchPriority = kTouchPriority;
    dialog->setOnClickOutsideAutoClose(closeOnOutsideClick, true);
    dialog->setMaskShowTime(0);
    uiRenderLayer->addChild(dialog, kZ, kResizeDialogTag);
    dialog->show(kShowType);
}

// x and y both 0 stand for placement by row: in a parent 400 high, row 2 lies at y = 400 - 70 - 2
// * 80 = 170. The title ends at x and the slider starts 15 to its right. Returns null when the
// slider cannot be made.
MySlider* ColoringScene::createDialogCommonSlider(eng::Node* parent, int tag, int row,
                                                  const std::string& title, int minValue,
                                                  int maxValue, int value, float x, float y,
                                                  bool showValue) {
    if (x == 0 && y == 0) {
        x = kRowLabelX;
        y = parent->getContentSize().height - kRowTop - static_cast<float>(row) * kRowHeight;
    }
    eng::LabelTTF* label = makeLabel(title + ":", kTextSize, eng::Point(1, 0.5f));
    if (label) {
        label->setPosition(x, y);
        parent->addChild(label, 1);
    }
    MySlider* slider = MySlider::create(
        Common::getDialogSliderFileName().c_str(), Common::getDialogSliderLightFileName().c_str(),
        Common::getDialogSliderButtonFileName().c_str(), "%d", minValue, maxValue);
    if (!slider) {
        eng::log("dialog slider %d cannot be made", tag);
        return nullptr;
    }
    slider->setValue(static_cast<float>(value), false);
    slider->setTag(tag);
    slider->setScale(kSliderScale);
    slider->setAnchorPoint(eng::Point(0, 0.5f));
    slider->setPosition(x + kSliderGap, y);
    if (showValue) {
        slider->showValueOnSliderButton(static_cast<int>(kSliderValueFontSize * s_retinaScale),
                                        2 / s_retinaScale, UI_COLOR);
    }
    parent->addChild(slider, 1, tag);
    return slider;
}

// Adds the pixel label under tag + 1, where onResizePadSliderChanged looks for it, so the tag
// after each slider's must stay free. Row 0 is passed but has no effect as long as x and y are not
// both 0.
MySlider* ColoringScene::createResizePadSlider(eng::Node* parent, int tag, const std::string& title,
                                               int minValue, int maxValue, int value, float x,
                                               float y, bool editable) {
    MySlider* slider =
        createDialogCommonSlider(parent, tag, 0, title, minValue, maxValue, value, x, y, false);
    if (!slider) {
        return nullptr;
    }
    if (eng::LabelTTF* label = makeLabel(pixels(value), kTextSize, eng::Point(0, 0.5f))) {
        label->setPosition(slider->boundingBox().getMaxX() + kPixelLabelGap, y);
        parent->addChild(label, 1, tag + 1);
    }
    if (editable) {
        slider->setOnValueChanged(
            [this](eng::Node* node, int moved) { onResizePadSliderChanged(node, moved); });
    }
    slider->setEnabled(editable);
    return slider;
}

// The touch area is given by hand, 140 x 60 around the button's origin, and does not depend on the
// size of the nil.png image. The tag decides what onResizePadSizeButtonClick does.
TZButton* ColoringScene::createResizePadSizeButton(eng::Node* parent, int tag,
                                                   const std::string& title, float x, float y,
                                                   bool editable) {
    TZButton* button = TZButton::create("nil.png");
    if (!button) {
        return nullptr;
    }
    button->setTitle(title.c_str());
    button->setTitleColor(editable ? UI_COLOR : kInertGrey);
    button->setTitleFontSize(kTextSize);
    button->setScale(kTextScale);
    button->setPosition(x, y);
    if (editable) {
        button->setTouchPriorityInfo(kTouchPriority, true, true, false, false, false);
        button->setCustomizeTouchRect(eng::Rect(-70, -30, 140, 60), true);
        button->setOnClick(
            [this](eng::Node* node, eng::Touch*) { onResizePadSizeButtonClick(node); });
    }
    parent->addChild(button, 1, tag);
    return button;
}

// Fits the proportions into 400 x 100: for 1536 x 2048 the factor is the smaller of 400 / 1536 and
// 100 / 2048, which gives a box of 75 x 100. Sizes of zero or less return before the division and
// leave the box as it was.
void ColoringScene::refreshCanvasSizePreview(eng::Node* box, int width, int height) {
    if (!box || width <= 0 || height <= 0) {
        return;
    }
    const float factor = std::min(kPreviewWidth / static_cast<float>(width),
                                  kPreviewHeight / static_cast<float>(height));
    box->setContentSize(
        eng::Size(static_cast<float>(width) * factor, static_cast<float>(height) * factor));
}

// One is added to the custom layer limit, and one more for a picture that is neither painting nor
// photo paint: a limit of 5 gives 6 or 7.
int ColoringScene::resizePadLayerCount(int width, int height) {
    int undo = 0;
    int layerLimit = 0;
    calcCanvasMaxUndoMaxCustomLayers(width, height, &undo, &layerLimit);
    return layerLimit + 1 + (isPainting || isPhotoPaint ? 0 : 1);
}

// Reads the sliders, so it must run after the last setValue of a change, or the preview and the
// count show the old size.
void ColoringScene::refreshResizePadSizeInfo(TZLayer* panel) {
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    MySlider* heightSlider = sliderOf(panel, kResizeHeightSliderTag);
    if (!widthSlider || !heightSlider) {
        return;
    }
    const int width = widthSlider->getValue();
    const int height = heightSlider->getValue();
    refreshCanvasSizePreview(panel->getChildByTag(kResizePreviewTag), width, height);
    setLabelText(panel, kResizeLayerCountTag,
                 TZUtils::stringFormat("%d", resizePadLayerCount(width, height)));
}

// With the lock on, the other slider follows. For a locked ratio of 0.75, moving the width to 1200
// sets the height to 1200 / 0.75 = 1600. A value that would push the other slider past its own
// limits leaves that slider where it is, while the label of the moved one is still updated.
void ColoringScene::onResizePadSliderChanged(eng::Node* node, int value) {
    TZLayer* panel = getResizePadPanel();
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    MySlider* heightSlider = sliderOf(panel, kResizeHeightSliderTag);
    auto* moved = dynamic_cast<MySlider*>(node);
    if (!widthSlider || !heightSlider || (moved != widthSlider && moved != heightSlider)) {
        return;
    }
    MySlider* other = moved == widthSlider ? heightSlider : widthSlider;
    auto* lock = dynamic_cast<TZSprite*>(panel->getChildByTag(kResizeRatioLockTag));
    // The locked width / height is kept in the lock's user tag by onResizePadRatioClick. Zero or a
    // non-finite number is not used, since it is divided by below.
    const float ratio = lock ? lock->getUserTag() : 0;
    if (lock && lock->getIsSelected() && std::isfinite(ratio) && ratio > 0) {
        const float factor = moved == widthSlider ? ratio : 1 / ratio;
        // The smaller side meets the minimum first and the larger one the maximum. With limits 500
        // to 4000 and ratio 0.75, a width below the height may run from 500 to 0.75 * 4000 = 3000,
        // so that the height stays within 4000.
        const bool belowOther = value < other->getValue();
        const int lower = belowOther
                              ? moved->getMinValue()
                              : static_cast<int>(static_cast<float>(other->getMinValue()) * factor);
        const int upper = belowOther
                              ? static_cast<int>(factor * static_cast<float>(other->getMaxValue()))
                              : moved->getMaxValue();
        if (value >= lower && value <= upper) {
            const int follows = static_cast<int>(static_cast<float>(value) / factor);
            other->setValue(static_cast<float>(follows), false);
            setLabelText(panel, other->getTag() + 1, pixels(follows));
        }
    }
    setLabelText(panel, moved->getTag() + 1, pixels(value));
    refreshResizePadSizeInfo(panel);
}

// Takes the ratio at the moment the lock closes: 1536 x 2048 stores 0.75. Opening it leaves the
// old number behind, which is ignored because the slider handler also asks whether the lock is
// selected. The max keeps a height of 0 from dividing.
void ColoringScene::onResizePadRatioClick(eng::Node* node) {
    TZLayer* panel = getResizePadPanel();
    auto* lock = dynamic_cast<TZSprite*>(node);
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    MySlider* heightSlider = sliderOf(panel, kResizeHeightSliderTag);
    if (!lock || !widthSlider || !heightSlider || !lock->getIsSelected()) {
        return;
    }
    lock->setUserTag(static_cast<float>(widthSlider->getValue()) /
                     static_cast<float>(std::max(1, heightSlider->getValue())));
}

// Both values are read before either slider is set, so 1536 x 2048 becomes 2048 x 1536 and neither
// number is lost. The ratio lock is released on the way.
void ColoringScene::onResizePadSwapClick() {
    TZLayer* panel = getResizePadPanel();
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    MySlider* heightSlider = sliderOf(panel, kResizeHeightSliderTag);
    if (widthSlider && heightSlider) {
        setResizeDialogCanvasSize(heightSlider->getValue(), widthSlider->getValue());
    }
}

void ColoringScene::onResizePadSizeButtonClick(eng::Node* node) {
    if (!node) {
        return;
    }
    if (node->getTag() == kResizePresetTag) {
        std::string items = byLanguage("Canvas size", "画布尺寸", "キャンバスサイズ");
        for (const char* preset : RESIZE_PRESET_SIZE) {
            items += std::string("|") + preset;
        }
        TZUtils::showMessageButtonItems(items.c_str(), kResizePresetListTag, this,
                                        actioncallback_selector(ColoringScene::onActionCallback));
        return;
    }
    TZLayer* panel = getResizePadPanel();
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    if (!widthSlider) {
        return;
    }
    // Height divided by width, so 9:16 is 16 / 9 and a width of 1080 asks for a height of 1920.
    float ratio = 0;
    switch (node->getTag()) {
    case kResizeFullscreenTag: {
        const eng::Size screen = TZUtils::getDeviceScreenFullSize();
        ratio = screen.width > 0 ? screen.height / screen.width : 0;
        break;
    }
    case kResize916Tag:
        ratio = 16.0f / 9.0f;
        break;
    case kResize34Tag:
        ratio = 4.0f / 3.0f;
        break;
    case kResize23Tag:
        ratio = 1.5f;
        break;
    case kResize11Tag:
        ratio = 1;
        break;
    default:
        return;
    }
    if (!std::isfinite(ratio) || ratio <= 0) {
        eng::log("canvas size: the screen gives no ratio");
        return;
    }
    int width = widthSlider->getValue();
    int height = 0;
    Common::fixPadSizeInMinMaxByWidth(width, height, ratio, widthSlider->getMinValue(),
                                      widthSlider->getMaxValue());
    setResizeDialogCanvasSize(width, height);
}

// The lock is opened first: if it stayed on, setting the width could make the height follow the
// old ratio, and setting the height could then move the width again.
void ColoringScene::setResizeDialogCanvasSize(int width, int height) {
    TZLayer* panel = getResizePadPanel();
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    MySlider* heightSlider = sliderOf(panel, kResizeHeightSliderTag);
    if (!widthSlider || !heightSlider) {
        return;
    }
    if (auto* lock = dynamic_cast<TZSprite*>(panel->getChildByTag(kResizeRatioLockTag))) {
        lock->setIsSelected(false, false);
    }
    widthSlider->setValue(static_cast<float>(width), true);
    heightSlider->setValue(static_cast<float>(height), true);
}

// Whatever is neither ok nor keyboard closes the dialog. A null button from the layout cannot
// match, because node has been tested before the comparison.
void ColoringScene::onResizePadButtonClick(eng::Node* node, eng::Touch*) {
    TZLayer* panel = getResizePadPanel();
    auto* plist = dynamic_cast<TZLayerPList*>(panel);
    auto* dialog = dynamic_cast<RQModalDialog*>(
        uiRenderLayer ? uiRenderLayer->getChildByTag(kResizeDialogTag) : nullptr);
    if (!plist || !dialog || !node) {
        return;
    }
    const bool ok = node == plist->getSubSpriteByKey("ok");
    const bool keyboard = node == plist->getSubSpriteByKey("keyboard");
    if (!ok && !keyboard) {
        dialog->close(true);
        return;
    }
    MySlider* widthSlider = sliderOf(panel, kResizeWidthSliderTag);
    MySlider* heightSlider = sliderOf(panel, kResizeHeightSliderTag);
    if (!widthSlider || !heightSlider) {
        return;
    }
    // Members and not locals, because the answer to the question or the input arrives later
    // through onActionCallback.
    pendingCanvasWidth = widthSlider->getValue();
    pendingCanvasHeight = heightSlider->getValue();
    if (keyboard) {
        TZUtils::showInputDialog(byLanguage("Width", "宽度", "幅"),
                                 std::to_string(pendingCanvasWidth).c_str(), kResizeWidthInputTag,
                                 this, actioncallback_selector(ColoringScene::onActionCallback),
                                 '1', 0, false);
        return;
    }
    // The size is adjusted before the comparison, so a choice that ends up equal to the present
    // canvas closes the dialog without a question.
    Common::fixPadSize(pendingCanvasWidth, pendingCanvasHeight);
    if (pendingCanvasWidth == static_cast<int>(canvasSize.width) &&
        pendingCanvasHeight == static_cast<int>(canvasSize.height)) {
        dialog->close(true);
        return;
    }
    const std::string width = std::to_string(pendingCanvasWidth);
    const std::string height = std::to_string(pendingCanvasHeight);
    std::string question;
    if (s_isChina) {
        question = "调整大小|将画布大小改为" + width + "x" + height + "？";
        if (pendingCanvasWidth > 2048 || pendingCanvasHeight > 2048) {
            question += "\n画布较大时绘画可能会变慢。";
        }
    } else if (s_isJap) {
        question = "サイズ変更|キャンバスのサイズを" + width + "x" + height + "に変更しますか？";
    } else {
        question = "Resize|Change the canvas size to " + width + "x" + height + "?";
    }
    TZUtils::showMessageYesNo(question.c_str(), kResizeConfirmTag, this,
                              actioncallback_selector(ColoringScene::onActionCallback));
}

// The steps depend on their order: old undo data goes before the new size is set, the reference
// picture is rescaled before the save, and the save comes before gotoScene, because the scene is
// built again from what was saved.
void ColoringScene::doResizePadSize(int width, int height) {
    int minSide = 0;
    int maxSide = 0;
    Common::getPadSizeMinMax(true, minSide, maxSide);
    // Checked again here, because the size arrives as plain numbers and need not come straight
    // from the sliders. During a replay the call is refused.
    if (isReplaying || width < minSide || height < minSide || width > maxSide || height > maxSide) {
        eng::log("canvas size %dx%d is outside %d..%d, nothing changes", width, height, minSide,
                 maxSide);
        return;
    }
    TZUtils::showWaitting("", byLanguage("Saving...", "保存中...", "保存中..."), 0.5f);
    // Read before the canvas changes, so that it still describes the old size for the comparison
    // below.
    const bool wasHd = s_isRetinaCanvas;
    const bool becomesHd = Common::isHdBySize(width, height);
    clearAll(true, true);
    if (defaultCanvas) {
        defaultCanvas->clearUndoAndReleaseCache(true);
    }
    int undo = 0;
    int layerLimit = 0;
    calcCanvasMaxUndoMaxCustomLayers(width, height, &undo, &layerLimit);
    addRecordReplayCmdCanvasSize(width, height, undo, layerLimit);
    // The import image needs work only when the canvas crosses between HD and not HD; a change of
    // size within one class leaves it as it is.
    if (isPaintCopy2 && wasHd != becomesHd && paintCopySprite) {
        rescalePaintCopyImportImage(becomesHd);
    }
    if (defaultCanvas) {
        defaultCanvas->setCanvasSize(width, height, false);
    }
    setAllCanvasRenderDirty();
    const bool saved = saveColoringForce(true);
    TZUtils::hideWaitting();
    if (!saved) {
        // The scene opens the last full save again, at its old size.
        TZUtils::showMessage(saveFailedMessage());
    }
    // Runs after a failed save too: the canvas in memory has been cleared and resized by then.
    Loading::gotoScene(3);
}

// Doubles or halves the reference picture to match the new class: 768 x 1024 becomes 1536 x 2048,
// and the reverse with 0.5. The caller must have checked paintCopySprite for null. A failure is
// not reported back, so the resize goes on without the rescaled picture.
void ColoringScene::rescalePaintCopyImportImage(bool toHd) {
    const std::string reference = getDefRefPhotoFileName();
    if (reference.empty()) {
        return;
    }
    loadPaintCopySprite2(reference, false);
    eng::Texture2D* texture = paintCopySprite->getTexture();
    // The file name on the sprite tells whether the load worked; otherwise another picture would
    // be rendered into the import image.
    if (!texture || paintCopySprite->getSpriteFileName() != reference) {
        return;
    }
    // Opacity and texture rect are reset because the node is rendered as it stands: a faded or
    // cropped sprite would be written to the file that way.
    paintCopySprite->setOpacity(255);
    texture->setAntiAliasTexParameters();
    const eng::Size size = texture->getContentSize();
    paintCopySprite->setTextureRect(eng::Rect(0, 0, size.width, size.height));
    const float factor = toHd ? 2.0f : 0.5f;
    const eng::Size content = paintCopySprite->getContentSize();
    // The reference takes over the image returned by the renderer, so each later return releases
    // it. The max keeps a tiny picture from shrinking to nothing: 1 * 0.5 is cut to 0 and raised
    // to 1.
    eng::Ref<eng::Image> image = eng::adopted(TZGraphics::renderNodeByMipmap(
        paintCopySprite, std::max(1, static_cast<int>(content.width * factor)),
        std::max(1, static_cast<int>(content.height * factor)), nullptr, nullptr, 0));
    if (!image) {
        eng::log("canvas size: the reference %s could not be rendered", reference.c_str());
        return;
    }
    // Written beside the import image first, so a failed write leaves the old one in place.
    const std::string importFile = Common::getImportFileName(s_coloringNo);
    const std::string staged = TZUtils::addFilePrefix(importFile, kStagedImportPrefix);
    const std::string kept = TZUtils::addFilePrefix(importFile, kOldImportPrefix);
    if (!image->saveToFile(staged, false)) {
        TZUtils::deleteFile(staged);
        eng::log("canvas size: the rescaled reference could not be written to %s", staged.c_str());
        return;
    }
    // The kept copy is made once. If one exists from an earlier resize it is not overwritten, so
    // it stays the oldest picture, and the import image is replaced directly.
    if (TZUtils::fileExists(importFile) && !TZUtils::fileExists(kept) &&
        !TZUtils::renameFile(importFile, kept)) {
        TZUtils::deleteFile(staged);
        eng::log("canvas size: %s could not be kept, the import image stays", importFile.c_str());
        return;
    }
    if (!TZUtils::renameFile(staged, importFile)) {
        eng::log("canvas size: the rescaled reference could not replace %s", importFile.c_str());
    }
}

// Compared as whole pixels: at a retina scale of 2 the default is 1536 x 2048, and a canvas of
// that size returns false.
bool ColoringScene::isCustomizePadSize() const {
    return static_cast<int>(canvasSize.width) !=
               static_cast<int>(kDefaultPadWidth * s_retinaScale) ||
           static_cast<int>(canvasSize.height) !=
               static_cast<int>(kDefaultPadHeight * s_retinaScale);
}
