/*
 * Creates the stickers that lie on the decorations layer and decides when they accept touches.
 * createTopper builds and lists the sprite, and the callback it installs asks
 * onTopperTouchAbleBefore at touch time, so a change of tool needs no pass over the existing
 * stickers.
 */
#include "coloring/coloring_scene.h"

#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "toolkit/tz_layer.h"
#include "toolkit/tz_sprite.h"

namespace {

constexpr int kZSticker = 100;
constexpr int kStickerPriority = -2;
constexpr float kPinchMin = 0.1f;
constexpr float kPinchMax = 3;
constexpr int kStickerToolMode = 5;

} // namespace

TZSprite* ColoringScene::createTopper(const std::string& file, eng::Touch* touch) {
    if (!decorationLayer) {
        eng::log("createTopper: no decorations layer for %s", file.c_str());
        return nullptr;
    }
    TZSprite* sticker = TZSprite::create(file);
    if (!sticker) {
        eng::log("createTopper: %s could not be loaded, the sticker is empty", file.c_str());
        sticker = TZSprite::create();
    }
    if (!sticker) {
        return nullptr;
    }
    sticker->setScale(canvasScale);
    // The limits are absolute scales, hence the factor: at a canvasScale of 0.5 the sticker starts
    // at 0.5 and pinches between 0.05 and 1.5.
    sticker->zoomScaleMin = kPinchMin * canvasScale;
    sticker->zoomScaleMax = kPinchMax * canvasScale;
    sticker->setTouchPriorityInfo(kStickerPriority, true, true, true, true, true);
    sticker->setOnTouchAbleBefore([this](eng::Node* node, eng::Touch* begun) {
        return onTopperTouchAbleBefore(node, begun);
    });
    sticker->setPosition(touch ? decorationLayer->convertToNodeSpace(touch->getLocation())
                               : eng::Point());
    decorationLayer->addChild(sticker, kZSticker);
    stickers.push_back(sticker);
    return sticker;
}

bool ColoringScene::onTopperTouchAbleBefore(eng::Node*, eng::Touch*) {
    return toolMode == kStickerToolMode;
}
