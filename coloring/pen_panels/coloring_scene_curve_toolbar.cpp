/*
 * Shows the side buttons for curves and polygons and for rectangles and circles, and turns their
 * clicks into settings of strokeCanvas. The show methods put a toolbar or button into
 * uiRenderLayer under a fixed tag; the refresh methods find it by that tag and copy the canvas
 * state onto it, and the click handlers write changes back. No pointer to these nodes is stored,
 * so a removed one is simply not found. During a replay the show and refresh methods return at
 * once, for hiding as well as showing.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_commands.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"

namespace {

constexpr int kSideToolbarZ = 1;
constexpr float kSideToolbarScale = 0.5f;
constexpr float kSideToolbarRaise = 90;
constexpr int kSideButtonPriority = -120;
constexpr uint8_t kSideButtonPressedOpacity = 100;
// The user tag of the curve toolbar: which layout it was built from.
constexpr float kCurveToolbarUserTag = 1;
// The two tag values are exact as floats, so comparing them with == is reliable.
constexpr float kPolygonToolbarUserTag = 0;
constexpr const char* kSelectedSuffix = "_selected";

constexpr int kCurvatureMin = 0;
constexpr int kCurvatureMax = 10;
constexpr int kCurvatureDefault = 3;
constexpr int kCurvatureThumbPriority = -111;
constexpr float kCurvatureSliderGap = 50;
constexpr float kCurvatureSliderRotation = -90;
constexpr int kCurvatureValueFontSize = 20;

const char* disabledText() {
    return inInterfaceLanguage("Disabled", "不可用", "使用できません");
}

} // namespace

// Both kinds of side control are anchored at the middle of their right edge, so this point is on
// the screen's right border, 90 above the centre. A visible area of 1024 by 768 from the origin
// gives (1024, 474).
eng::Point ColoringScene::sideToolbarPosition() const {
    return {visibleRect.getMaxX(), visibleRect.getMidY() + kSideToolbarRaise};
}

void ColoringScene::showCanvasBezierToolbar(bool show, bool curve) {
    if (isReplaying || !uiRenderLayer) {
        return;
    }
    eng::Node* existing = uiRenderLayer->getChildByTag(kCurveToolbarTag);
    const float wanted = curve ? kCurveToolbarUserTag : kPolygonToolbarUserTag;
    const auto* built = dynamic_cast<TZLayerPList*>(existing);
    // The layout already on screen is kept as it is, without a refresh. Asking for the other
    // layout falls through, removes the old toolbar and builds anew.
    if (built && show && built->getUserTag() == wanted) {
        return;
    }
    // Removal goes by the tag alone, so with show false either layout disappears and curve has no
    // effect.
    if (existing) {
        existing->removeFromParentAndCleanup(true);
    }
    if (!show) {
        return;
    }
    TZLayerPList* toolbar = TZLayerPList::create(curve ? kCurveToolbarFile : kPolygonToolbarFile);
    if (!toolbar) {
        return;
    }
    toolbar->setUserTag(wanted);
    toolbar->ignoreAnchorPointForPosition(false);
    toolbar->setAnchorPoint({1, 0.5f});
    toolbar->setPosition(sideToolbarPosition());
    toolbar->setScale(kSideToolbarScale);
    const auto click = [this](eng::Node* node, eng::Touch* touch) {
        onCanvasBezierToolbarOnClick(node, touch);
    };
    for (const char* key : {"ok", "controlpoint", "close", "offset", "curvature"}) {
        TZSprite* button =
            attachPlistButtonClickEvent(toolbar, key, click, kSideButtonPriority,
                                        kSideButtonPressedOpacity, 1, eng::Color3B{255, 255, 255});
        const std::string name = key;
        // These three have an on and off look. "close" and "curvature" just act, and a key that
        // yields no button is skipped.
        if (button && (name == "ok" || name == "controlpoint" || name == "offset")) {
            button->setSelectedSpriteSuffix(kSelectedSuffix, nullptr, false);
        }
    }
    if (TZSprite* points = toolbar->getSubSpriteByKey("controlpoint")) {
        points->setIsSelected(strokeCanvas && strokeCanvas->isTouchDrawBezierShowPointEnabled(),
                              false);
    }
    if (TZSprite* offset = toolbar->getSubSpriteByKey("offset")) {
        // An offset in either direction counts as on: (0, 12) marks the button and (0, 0) does
        // not.
        const eng::Point point =
            strokeCanvas ? strokeCanvas->getTouchDrawBezierPointOffset() : eng::Point{0, 0};
        offset->setIsSelected(point.x != 0 || point.y != 0, false);
    }
    // The buttons register their touches as they enter the scene, with the settings they have
    // then.
    uiRenderLayer->addChild(toolbar, kSideToolbarZ, kCurveToolbarTag);
    // Has to follow addChild, because the refresh finds the toolbar through its parent and tag.
    refreshCanvasBezierToolbar();
}

void ColoringScene::refreshCanvasBezierToolbar() {
    if (isReplaying || !uiRenderLayer) {
        return;
    }
    auto* toolbar = dynamic_cast<TZLayerPList*>(uiRenderLayer->getChildByTag(kCurveToolbarTag));
    if (TZSprite* ok = toolbar ? toolbar->getSubSpriteByKey("ok") : nullptr) {
        // "ok" is lit while a curve has been begun on the canvas; without a canvas it is unlit.
        ok->setIsSelected(strokeCanvas && strokeCanvas->isTouchDrawBezierBegan(), false);
    }
}

void ColoringScene::onCanvasBezierToolbarOnClick(eng::Node* node, eng::Touch*) {
    auto* toolbar = dynamic_cast<TZLayerPList*>(
        uiRenderLayer ? uiRenderLayer->getChildByTag(kCurveToolbarTag) : nullptr);
    auto* button = dynamic_cast<TZSprite*>(node);
    if (!toolbar || !button || !strokeCanvas) {
        return;
    }
    // "ok" and "close" rebuild or remove the toolbar while its button is still handling the
    // touch: it stays alive until the frame ends.
    toolbar->retain();
    toolbar->autorelease();
    const std::string key = toolbar->getSubKeyByNode(node);
    if (key == "ok") {
        restartCanvasBezierModeIfOn();
    } else if (key == "controlpoint") {
        // The canvas holds this setting, so the new value is the opposite of what it reports, and
        // the button and the replay command follow from it.
        const bool show = !strokeCanvas->isTouchDrawBezierShowPointEnabled();
        strokeCanvas->setTouchDrawBezierShowPointEnabled(show);
        button->setIsSelected(show, false);
        // Only the user clicks this toolbar, so no replay check is needed.
        newRecordReplayCmd(show ? ReplayCmdShowControlPoints : ReplayCmdHideControlPoints);
        if (show) {
            showTipInfo(inInterfaceLanguage("", "显示坐标点，调整位置", ""), 1);
        }
    } else if (key == "close") {
        exitCanvasAllSpecialMode();
    } else if (key == "curvature") {
        // The slider is made on the first click and then kept as a child of the toolbar. It is
        // created hidden, so the toggle below shows it the first time and switches it afterwards.
        // A rebuilt toolbar starts without one.
        auto* slider = dynamic_cast<MySlider*>(toolbar->getChildByTag(kCurvatureSliderTag));
        if (!slider) {
            slider = createCurvatureSlider(toolbar);
        }
        if (slider) {
            slider->setVisible(!slider->isVisible());
        }
    } else if (key == "offset") {
        // This toggle starts from the button's own state, which was taken from the canvas offset
        // when the toolbar was built.
        const bool on = !button->getIsSelected();
        button->setIsSelected(on, false);
        setCanvasDrawingTouchDrawBezierOffsetByCanvasScale(on);
        if (on) {
            showTipInfo(inInterfaceLanguage("", "坐标偏移，避免手指遮挡", ""), 1);
        }
    }
}

// Needs a valid strokeCanvas, which the click handler has checked before calling. Returns null if
// the slider cannot be made, and the click then does nothing.
MySlider* ColoringScene::createCurvatureSlider(TZLayerPList* toolbar) {
    MySlider* slider = MySlider::create(
        "imgs/common/slider_light2.png", "imgs/common/slider_gray.png",
        "imgs/common/slider_white.png", "Curvature %d", kCurvatureMin, kCurvatureMax);
    if (!slider) {
        return nullptr;
    }
    if (TZSprite* thumb = slider->getSliderButton()) {
        thumb->touchPriority = kCurvatureThumbPriority;
    }
    slider->setVisible(false);
    slider->setScale(TO_SCALE_WIDTH_IF_LT_I5);
    slider->setAnchorPoint({0, 0.5f});
    const eng::Rect content = toolbar->getContentRectNotTransform();
    // The slider's left end is its anchor, placed 50 to the left of the toolbar's content at its
    // lower edge. The quarter turn is made about that end.
    slider->setPosition({content.getMinX() - kCurvatureSliderGap, content.getMinY()});
    slider->setRotation(kCurvatureSliderRotation);
    // The canvas value is shown before the change handler is attached, so opening the slider does
    // not write it back.
    slider->setValue(static_cast<float>(strokeCanvas->getTouchDrawBezierCurvature()), false);
    slider->showValueOnSliderButton(kCurvatureValueFontSize, 1, eng::Color3B{0, 0, 0});
    slider->setOnValueChangedEnded([this](eng::Node*, int value) {
        // The slider may outlast the canvas it was opened for, so the pointer is tested again at
        // the time of the change.
        if (strokeCanvas) {
            strokeCanvas->setTouchDrawBezierCurvature(value);
        }
    });
    // The slider owns this callback, so the plain pointer it captures is valid whenever the
    // callback runs.
    slider->setOnButtonDblClick([slider](eng::Node*, int) {
        slider->setValue(static_cast<float>(kCurvatureDefault), true);
    });
    toolbar->addChild(slider, kSideToolbarZ, kCurvatureSliderTag);
    return slider;
}

void ColoringScene::showRectCircleToolbar(bool show) {
    if (isReplaying || !uiRenderLayer) {
        return;
    }
    if (!show) {
        if (eng::Node* shown = uiRenderLayer->getChildByTag(kRectCircleToolbarTag)) {
            shown->removeFromParentAndCleanup(true);
        }
        return;
    }
    // A button already on screen is reused, and the steps after this block still run for it, so a
    // repeated call brings it up to date.
    auto* button = dynamic_cast<TZSprite*>(uiRenderLayer->getChildByTag(kRectCircleToolbarTag));
    if (!button) {
        button = TZSprite::create(kRectCircleButtonFile);
        if (!button) {
            return;
        }
        button->setNormalFileName(kRectCircleButtonFile);
        button->setSelectedFileName(kRectCircleButtonSelectedFile);
        button->setTouchPriorityInfo(kSideButtonPriority, true, true, false, false, false);
        button->pressedByColor = false;
        button->pressedOpacity = kSideButtonPressedOpacity;
        button->setOnClick(
            [this](eng::Node* node, eng::Touch* touch) { onRectCircleToolbarClick(node, touch); });
        button->setAnchorPoint({1, 0.5f});
        button->setPosition(sideToolbarPosition());
        button->setScale(kSideToolbarScale);
        uiRenderLayer->addChild(button, kSideToolbarZ, kRectCircleToolbarTag);
    }
    const TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    // A dual brush does not draw solid shapes. The setting is switched off before the refresh, so
    // the button shows the corrected state.
    if (pen && pen->isDualBrush() && strokeCanvas->getDrawRectCircleAsSolid()) {
        setCanvasDrawingRectCircleSolid(false);
    }
    refreshRectCircleToolbar();
}

void ColoringScene::refreshRectCircleToolbar() {
    if (isReplaying || !uiRenderLayer || !strokeCanvas) {
        return;
    }
    // The canvas decides the look. If the button is not on screen the lookup gives null and
    // nothing happens.
    if (auto* button =
            dynamic_cast<TZSprite*>(uiRenderLayer->getChildByTag(kRectCircleToolbarTag))) {
        button->setIsSelected(strokeCanvas->getDrawRectCircleAsSolid(), false);
    }
}

void ColoringScene::onRectCircleToolbarClick(eng::Node* node, eng::Touch*) {
    auto* button = dynamic_cast<TZSprite*>(node);
    if (!button || !strokeCanvas) {
        return;
    }
    const TZPen* pen = strokeCanvas->getPen();
    // Keeps the dual-brush rule of showRectCircleToolbar: the click gets a notice and leaves the
    // setting and the button unchanged.
    if (pen && pen->isDualBrush()) {
        showTipInfo(disabledText(), 1);
        return;
    }
    // The button is updated directly from the new value, then the same value goes to the canvas
    // setting.
    const bool solid = !strokeCanvas->getDrawRectCircleAsSolid();
    button->setIsSelected(solid, false);
    setCanvasDrawingRectCircleSolid(solid);
}

// Removes whichever of the two controls is shown and is harmless when there is none.
void ColoringScene::hideCurveAndRectangleToolbars() {
    showCanvasBezierToolbar(false, false);
    showRectCircleToolbar(false);
}
