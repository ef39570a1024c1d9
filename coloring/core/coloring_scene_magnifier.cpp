/*
 * Shows a magnifier above the last stroke point and runs the scene's side of picking a colour.
 * Opening the eyedropper hides the magnifier and posts a start notification; its callback selects
 * the colour, removes the overlay and posts the end. The pickingColor flag spans that whole path
 * and a short delay after it.
 */
#include "coloring/coloring_scene.h"

#include "coloring/core/coloring_magnifier.h"
#include "coloring/pads/my_pick_color.h"
#include "layers/coloring_canvas_drawing.h"

#include "engine/io/notification_center.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

void ColoringScene::showAndRefreshMagnifyingGlass() {
    if (!strokeCanvas) {
        return;
    }
    if (!magnifier) {
        // The magnifier is made with the view's scale, or 1 when there is no view.
        const eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
        magnifier = ColoringMagnifier::create(view ? view->getScaleX() : 1.0f);
        if (!magnifier) {
            return;
        }
        addChild(magnifier, kMagnifierZ);
    }
    const eng::Point point =
        strokeCanvas->convertToWorldSpace(strokeCanvas->getLastTouchDrawingPoint());
    magnifier->readAround(point);
    magnifier->setPosition(point.x, point.y + kMagnifierAbove);
    magnifier->setVisible(true);
}

void ColoringScene::hideMagnifyingGlass() {
    if (magnifier) {
        magnifier->setVisible(false);
    }
}

void ColoringScene::startPickColor() {
    if (pickingColor) {
        return;
    }
    hideMagnifyingGlass();
    eng::NotificationCenter::getInstance()->postNotification(MyPickColor::kNotifiPickColorStart);
    eyedropper =
        MyPickColor::create([this](const eng::Color3B& colour) { onPickColorEnded(colour); });
    if (!eyedropper) {
        // The start has already been posted, so a failed creation posts the end as well to keep
        // the two paired. pickingColor is still false, so another attempt is possible.
        eng::NotificationCenter::getInstance()->postNotification(MyPickColor::kNotifiPickColorEnd);
        return;
    }
    addChild(eyedropper, kEyedropperZ);
    pickingColor = true;
}

void ColoringScene::onPickColorEnded(const eng::Color3B& colour) {
    changeSelectedColor(colour, true);
    if (eyedropper) {
        // The report comes from inside the overlay's own handler: it lives to the frame's end.
        eyedropper->retain();
        eyedropper->autorelease();
        eyedropper->removeFromParent();
        eyedropper = nullptr;
    }
    eng::NotificationCenter::getInstance()->postNotification(MyPickColor::kNotifiPickColorEnd);
    // The flag outlives the overlay by 0.1 seconds, and startPickColor returns early until the
    // action clears it.
    thisRunActionDelay(kPickColorRearmSeconds,
                       eng::CallFunc::create([this] { pickingColor = false; }));
}
