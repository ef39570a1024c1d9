/*
 * Places, moves and removes the stickers of the decorations layer. A drag up out of the strip
 * passes the checks, pauses the strip's scrolling and creates a sticker held in activeSticker;
 * later moves of that drag position it, and the lift resumes scrolling and lets it go. Once
 * placed, a sticker calls back here for its own touches. Outside a replay these steps are
 * recorded, and a removal is recorded before the sticker leaves `stickers`, since records name it
 * by its index there.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "coloring/saving/replay_commands.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/lists/tz_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kZSticker = 100;
constexpr int kStickerPriority = -2;
constexpr float kPinchMin = 0.1f;
constexpr float kPinchMax = 3;
constexpr int kStickerToolMode = 5;
// isDragOutUp's thresholds for a drag out of the strip.
constexpr float kDragOutA = 30;
constexpr float kDragOutB = 50;
constexpr float kDragOutC = 10;

// Compares pointers only and never reads the node; null counts as not listed.
bool listed(const std::vector<eng::Node*>& stickers, eng::Node* sticker) {
    return sticker && std::find(stickers.begin(), stickers.end(), sticker) != stickers.end();
}

} // namespace

TZSprite* ColoringScene::createTopper(const std::string& file, eng::Touch* touch) {
    if (!decorationLayer) {
        eng::log("createTopper: no decorations layer for %s", file.c_str());
        return nullptr;
    }
    TZSprite* sticker = TZSprite::create(file);
    // An image that fails to load still gives an entry in `stickers`, so stickers placed later get
    // the same indexes as if it had loaded.
    if (!sticker) {
        eng::log("createTopper: %s could not be loaded, the sticker is empty", file.c_str());
        sticker = TZSprite::create();
    }
    if (!sticker) {
        return nullptr;
    }
    // With a canvasScale of 2 the sticker starts at scale 2 and pinches between 0.2 and 6.
    sticker->setScale(canvasScale);
    sticker->zoomScaleMin = kPinchMin * canvasScale;
    sticker->zoomScaleMax = kPinchMax * canvasScale;
    sticker->setTouchPriorityInfo(kStickerPriority, true, true, true, true, true);
    sticker->setOnTouchAbleBefore([this](eng::Node* node, eng::Touch* begun) {
        return onTopperTouchAbleBefore(node, begun);
    });
    sticker->setOnTouchEnded(
        [this](eng::Node* node, TZMoveEvent* event) { onTopperTouchEnded(node, event); });
    sticker->setOnDblClick(
        [this](eng::Node* node, eng::Touch* second) { onTopperDblClick(node, second); });
    sticker->setPosition(touch ? decorationLayer->convertToNodeSpace(touch->getLocation())
                               : eng::Point());
    decorationLayer->addChild(sticker, kZSticker);
    // The list holds plain pointers that keep nothing alive, so a sticker must leave the layer and
    // the list together, as in removeTopper.
    stickers.push_back(sticker);
    return sticker;
}

bool ColoringScene::checkCanAddTopper() {
    // The layer's node and its record can each hide it, and both must be visible; without a record
    // of this type the node alone decides.
    const auto record = std::find_if(layers.begin(), layers.end(), [](const CanvasLayerInfo& l) {
        return l.type == CanvasLayerTypeDecorations;
    });
    const bool visible = decorationLayer && decorationLayer->isVisible() &&
                         (record == layers.end() || record->visible);
    if (!visible) {
        showTipInfo(s_isChina ? "选中的图层不可见。"
                    : s_isJap ? "選択したレイヤーが非表示。"
                              : "Selected layer invisible.",
                    1);
        return false;
    }
    // With 255 placed one more is allowed and gets index 255, the largest a byte holds.
    if (static_cast<int>(stickers.size()) >= kMaxStickers) {
        eng::log("checkCanAddTopper: %d stickers placed already", kMaxStickers);
        showTipInfo(s_isChina ? "贴纸数量已达上限"
                    : s_isJap ? "ステッカーが多すぎます"
                              : "Too many stickers",
                    1);
        return false;
    }
    return true;
}

bool ColoringScene::onTopperTouchAbleBefore(eng::Node*, eng::Touch*) {
    // The mode is read at each touch, not when the sticker is made, so a change of tool takes
    // effect on stickers already placed.
    return toolMode == kStickerToolMode;
}

void ColoringScene::onTopperTouchEnded(eng::Node* node, TZMoveEvent* event) {
    auto* sticker = dynamic_cast<TZSprite*>(node);
    if (!sticker || !event || !listed(stickers, sticker)) {
        return;
    }
    // A tap of 199 ms flips, one of 200 ms does not. The flip comes before the record, which is
    // therefore made from the sticker's final state.
    if (sticker->isMaybeClick() && event->milliseconds < kStickerFlipTapMs) {
        sticker->setFlipX(!sticker->isFlipX());
    }
    if (!isReplaying) {
        addRecordReplayCmdTopper(ReplayCmdStickerChange, sticker, 0);
    }
    removeTopperIfOutside(sticker);
}

void ColoringScene::onTopperDblClick(eng::Node* node, eng::Touch*) {
    if (!listed(stickers, node)) {
        return;
    }
    // The record must come first: after removeTopper the sticker has no index to be named by.
    if (!isReplaying) {
        addRecordReplayCmdTopper(ReplayCmdStickerRemove, node, 0);
    }
    removeTopper(node);
}

bool ColoringScene::removeTopperIfOutside(eng::Node* sticker) {
    if (!sticker || !sticker->getParent() || !coloringLayer) {
        return false;
    }
    const eng::Size canvas = coloringLayer->getContentSize();
    // The box is in the parent's coordinates, so the test relies on these matching
    // coloringLayer's. On a canvas 1000 wide, a box whose left edge is at x 1000 still touches it;
    // at 1001 it is outside.
    const eng::Rect box = sticker->boundingBox();
    const eng::Point corners[] = {{box.getMinX(), box.getMinY()},
                                  {box.getMinX(), box.getMaxY()},
                                  {box.getMaxX(), box.getMinY()},
                                  {box.getMaxX(), box.getMaxY()}};
    for (const eng::Point& corner : corners) {
        if (corner.x >= 0 && corner.x <= canvas.width && corner.y >= 0 &&
            corner.y <= canvas.height) {
            return false;
        }
    }
    // The sticker stays listed while it shrinks, so no index shifts until the callback records the
    // removal and carries it out in one step.
    sticker->runAction(eng::Sequence::createWithTwoActions(
        eng::ScaleTo::create(kStickerShrinkSeconds, 0), eng::CallFunc::create([this, sticker] {
            if (!isReplaying) {
                addRecordReplayCmdTopper(ReplayCmdStickerRemove, sticker, 0);
            }
            removeTopper(sticker);
        })));
    return true;
}

void ColoringScene::removeTopper(eng::Node* sticker) {
    if (!sticker) {
        return;
    }
    // Otherwise the next move of a strip drag would position a sticker that is gone.
    if (sticker == activeSticker) {
        activeSticker = nullptr;
    }
    // Later stickers move down one index: with four listed, removing index 1 turns 2 and 3 into 1
    // and 2. A replay therefore has to remove in the recorded order.
    stickers.erase(std::remove(stickers.begin(), stickers.end(), sticker), stickers.end());
    // A double tap and the shrink remove the sticker from inside its own touch handler or
    // action, which go on using it: it lives until the end of the frame.
    sticker->retain();
    sticker->autorelease();
    sticker->removeFromParent();
}

std::string ColoringScene::stickerFile(int number) {
    char file[64];
    // The number is padded to three digits, so 7 gives 007.png.
    std::snprintf(file, sizeof(file), "imgs/coloring/topper/big/%03d.png", number);
    return file;
}

TZScrollLayer* ColoringScene::stripListOf(eng::Node* item) {
    // The search starts at the parent and stops at the nearest list, so an item that is itself a
    // list is not returned.
    for (eng::Node* node = item ? item->getParent() : nullptr; node; node = node->getParent()) {
        if (auto* list = dynamic_cast<TZScrollLayer*>(node)) {
            return list;
        }
    }
    return nullptr;
}

bool ColoringScene::isStickerStripItem(eng::Node* item) {
    const auto* sprite = dynamic_cast<TZSprite*>(item);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return sprite && sprite->getSpriteFileName().rfind(kStickerStripFolder, 0) == 0;
}

bool ColoringScene::onBottomSubToolbarWillMoveTo(eng::Node* item, TZMoveEvent* event) {
    if (!event || !isStickerStripItem(item)) {
        return false;
    }
    TZScrollLayer* list = stripListOf(item);
    const bool paused = list && list->isScrollPaused();
    // A paused list with a sticker in hand means this drag has already placed one. Testing it
    // first makes further moves carry that sticker instead of creating another.
    if (paused && activeSticker) {
        if (event->touch && activeSticker->getParent()) {
            activeSticker->setPosition(
                activeSticker->getParent()->convertToNodeSpace(event->touch->getLocation()));
        }
        return false;
    }
    // The drag is tested first because checkCanAddTopper shows a tip when it refuses, which a
    // sideways scroll must not set off.
    if (event->isDragOutUp(kDragOutA, kDragOutB, kDragOutC) && checkCanAddTopper()) {
        if (list) {
            list->pauseScroll();
        }
        // The item with tag 0 gives sticker 1, file 001.png.
        const int number = item->getTag() + 1;
        enterTopperMode(number);
        activeSticker = createTopper(stickerFile(number), event->touch);
        if (activeSticker && !isReplaying) {
            addRecordReplayCmdTopper(ReplayCmdStickerAdd, activeSticker, number);
        }
    }
    return false;
}

void ColoringScene::onBottomSubToolbarTouchEnded(eng::Node* item, TZMoveEvent*) {
    if (!isStickerStripItem(item)) {
        return;
    }
    TZScrollLayer* list = stripListOf(item);
    // Scrolling that is not paused means the touch placed nothing, as with a plain tap or scroll.
    if (!list || !list->isScrollPaused()) {
        return;
    }
    list->resumeScroll();
    endActiveSticker();
}

void ColoringScene::endActiveSticker() {
    // The pointer is emptied before anything else, so a second call finds no sticker and records
    // nothing.
    eng::Sprite* sticker = std::exchange(activeSticker, nullptr);
    if (!sticker) {
        return;
    }
    if (!isReplaying) {
        // The add record was made where the sticker left the strip; this one follows once it has
        // reached its final place.
        addRecordReplayCmdTopper(ReplayCmdStickerChange, sticker, 0);
    }
    removeTopperIfOutside(sticker);
}
