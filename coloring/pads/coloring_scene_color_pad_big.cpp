/*
 * Shares one colour pad among the scene's users. showColorPadBig makes it on first use and gives
 * it a handler at each opening; the answer arrives in onColorPadCallback, which passes a colour to
 * changeSelectedColor or starts the eyedropper after a short delay. The borrower's hook is dropped
 * at once after a colour, but after a pick only when the notification of its end comes in.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "coloring/pads/my_color_pad.h"
#include "coloring/pads/my_pick_color.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/log.h"
#include "engine/io/notification_center.h"
#include "engine/scene/action_instant.h"

void ColoringScene::showColorPadBig(const eng::Color3B& colour) {
    if (!colorPadBig) {
        colorPadBig = MyColorPad::create();
        if (!colorPadBig) {
            eng::log("showColorPadBig: the colour pad cannot be made");
            return;
        }
        eng::Node* parent = uiRenderLayer ? static_cast<eng::Node*>(uiRenderLayer) : this;
        parent->addChild(colorPadBig, kColorPadBigZ);
    }
    TZLayer* content = colorPadBig->getContentLayer();
    // The canvas layer carries its base rotation in its user tag; without that layer the pad
    // stands upright.
    const float rotation = coloringLayer ? static_cast<float>(coloringLayer->getUserTag()) : 0;
    content->setRotation(rotation);
    // Turned, the pad's height lies across the screen.
    content->setScale(rotation == 0 ? TO_SCALE_WIDTH
                                    : (visibleRect.size.width - 30) / MyColorPad::kContentHeight);
    colorPadBig->showColorPad(colour, [this](const eng::Color3B& chosen, bool pick) {
        onColorPadCallback(chosen, pick);
    });
}

void ColoringScene::setColorPadBigColorChangedCallback(const ColorChangedCallback& callback) {
    colorPadBigColorChangedCallback = callback;
}

void ColoringScene::onClosePadClosed() {
    setColorPadBigColorChangedCallback(nullptr);
}

void ColoringScene::onColorPadBigNotifiPickColorEnd(eng::Object*) {
    onClosePadClosed();
    eng::NotificationCenter::getInstance()->removeObserver(this, MyPickColor::kNotifiPickColorEnd);
}

void ColoringScene::onColorPadCallback(const eng::Color3B& colour, bool pickRequested) {
    if (pickRequested) {
        // Registered before the delayed start, so the end of the pick cannot be missed; the
        // handler removes the observer again.
        eng::NotificationCenter::getInstance()->addObserver(
            this, [this](eng::Object* object) { onColorPadBigNotifiPickColorEnd(object); },
            MyPickColor::kNotifiPickColorEnd, nullptr);
        thisRunActionDelay(kColorPadBigPickDelay,
                           eng::CallFunc::create([this] { startPickColor(); }));
        return;
    }
    // The colour is passed on before the hook is cleared, or a borrower's callback would be gone
    // before it could take the colour.
    changeSelectedColor(colour, true);
    onClosePadClosed();
}
