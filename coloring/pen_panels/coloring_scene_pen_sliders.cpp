/*
 * Builds the slider beside the canvas in one pass: images and range first, then thumb priority,
 * edge placement, value and label, and last the attachment to the scene, so a caller gets back a
 * finished slider or null.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"

MySlider* ColoringScene::createPenSizeOpacitySlider(const char* labelFormat, int min, int max,
                                                    int value, bool leftSide) {
    MySlider* slider = MySlider::create(kPenSliderTrackImage, kPenSliderProgressImage,
                                        kPenSliderThumbImage, labelFormat, min, max);
    if (!slider) {
        eng::log("createPenSizeOpacitySlider: no slider for \"%s\"",
                 labelFormat ? labelFormat : "");
        return nullptr;
    }
    // Before the slider enters the scene: the thumb registers with the priority it has then.
    if (TZSprite* thumb = slider->getSliderButton()) {
        thumb->touchPriority = kPenSliderThumbPriority;
    }
    slider->setScale(TO_SCALE_WIDTH_IF_LT_I5 * 0.5f);
    if (leftSide) {
        // The anchor sits on the side facing the screen edge, so the gap stays kPenSliderMargin
        // however wide the scaled slider is. No vertical position is set here; that is left to the
        // caller.
        slider->setAnchorPoint({0, 0});
        slider->setPositionX(visibleRect.getMinX() + kPenSliderMargin);
    } else {
        slider->setAnchorPoint({1, 0});
        slider->setPositionX(visibleRect.getMaxX() - kPenSliderMargin);
    }
    slider->setValue(static_cast<float>(value), false);
    slider->showValueOnSliderButton(static_cast<int>(kPenSliderValueFontSize * s_retinaScale),
                                    2 / s_retinaScale, eng::kBlack3B);
    // Without uiRenderLayer the scene itself becomes the parent.
    eng::Node* parent = uiRenderLayer ? static_cast<eng::Node*>(uiRenderLayer) : this;
    parent->addChild(slider, kPenSliderZ);
    return slider;
}
