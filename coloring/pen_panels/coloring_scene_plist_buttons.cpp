/*
 * Turns a named sub-sprite that a layout already holds into a button by setting its tint, touch
 * behaviour, pressed look and click handler in place, and hands back that same sprite.
 */
#include "coloring/coloring_scene.h"

#include "toolkit/nodes/tz_node_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"

TZSprite* ColoringScene::attachPlistButtonClickEvent(TZNodePList* layout, const std::string& key,
                                                     const TZTouchHandler& handler,
                                                     int touchPriority, uint8_t pressedOpacity,
                                                     float touchRectScale,
                                                     const eng::Color3B& color) {
    // A null layout takes the same path as an unknown key: a log line and a null result, which the
    // caller has to check.
    TZSprite* button = layout ? layout->getSubSpriteByKey(key) : nullptr;
    if (!button) {
        eng::log("attachPlistButtonClickEvent: the layout has no sprite \"%s\"", key.c_str());
        return nullptr;
    }
    button->setColor(color);
    button->setTouchPriorityInfo(touchPriority, true, true, false, false, false);
    // The pressed look is the opacity alone: the tint stays while pressed.
    button->pressedByColor = false;
    button->pressedByOpacity = true;
    button->pressedOpacity = pressedOpacity;
    // At a factor of 1 the sprite keeps the touch rectangle it already has.
    if (touchRectScale != 1) {
        button->setCustomizeTouchRect(touchRectScale);
    }
    button->setOnClick(handler);
    return button;
}
