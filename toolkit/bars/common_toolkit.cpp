/*
 * Builds the background bars that toolbars sit on. Both functions return a node that is placed or
 * sized but not yet added to a scene, so the caller adds it. The home bar is a single image,
 * positioned here and set up to catch touches; the colouring bar is a plain layer covered with
 * repeated tiles, and its position is left to the caller.
 */
#include "toolkit/bars/common_toolkit.h"

#include "app/utils/tz_utils.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/scene/director.h"

TZSprite* CommonToolkit::createBottomToolbarBgSprite() {
    TZSprite* bar = TZSprite::create(kHomeBottomBarFile);
    if (!bar) {
        eng::log("createBottomToolbarBgSprite: cannot load %s", kHomeBottomBarFile);
        return nullptr;
    }
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // The safe-area inset is 0 on this platform: the bar sits on the bottom edge, nothing below.
    const float bottom = TZUtils::getSafeAreaInset().origin.y;
    bar->setAnchorPoint(eng::Point(0.5f, 0));
    bar->setPosition(eng::Point(win.width * 0.5f, bottom));
    bar->clickAble = true;
    bar->noClickMoveEffect();
    bar->swallowTouches = true;
    bar->touchPriority = kBottomBarPriority;
    return bar;
}

TZLayer* CommonToolkit::createColoringBottomToolbarBgLayer(uint8_t opacity) {
    TZLayer* bar = TZLayer::create();
    if (!bar) {
        return nullptr;
    }
    bar->setContentSize(eng::Size(kColoringBarWidth, kColoringBarHeight));
    bar->setIgnoreAnchorPointForPosition(false);
    bar->setAnchorPoint(eng::Point(0.5f, 0));
    // Six tiles of 128 fill the 768 width exactly, the last starting at 640; the tile count, tile
    // width and bar width must change together.
    for (int i = 0; i < kColoringBarTiles; ++i) {
        TZSprite* tile = TZSprite::createWithSpriteFrameName(kColoringBottomBarFrame);
        if (!tile) {
            eng::log("createColoringBottomToolbarBgLayer: no sprite frame %s",
                     kColoringBottomBarFrame);
            // The tiles share one frame, so if it is missing the rest would fail too; stopping
            // gives one log line instead of six.
            break;
        }
        tile->setOpacity(opacity);
        tile->setAnchorPoint(eng::Point(0, 0));
        tile->setPosition(eng::Point(kColoringBarTileWidth * static_cast<float>(i), 0));
        bar->addChild(tile, -1);
    }
    bar->setCustomizeTouchRect(1.0f);
    bar->setIncludeChildrenForRect(false);
    return bar;
}
