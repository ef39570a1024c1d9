/*
 * Builds the strip of items that a tool slides out of the bottom toolbar, and turns a click on an
 * item into a mode, a colour pad or a setting. A table row gives the images of a strip; the items
 * are numbered from 0, with the recent colours first for pens and fills, and that number is the
 * tag which the click handlers and the selection marks go by. subToolbarName must name the strip
 * while it is open, since clicks and the saved scroll position depend on it. Closing clears the
 * open state at once, while the old strip is still sliding away.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/seams/coloring_toolbar_seams.h"
#include "layers/coloring_canvas_drawing.h"
#include "toolkit/bars/common_toolkit.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/io/user_default.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <algorithm>
#include <cmath>

namespace {

// One row describes one strip. The name is what subToolbarName holds while the strip is open, and
// findKind returns null for a name without a row.
struct SubToolbarKind {
    const char* name;
    // Sprite-frame prefix for the pen sheet, else an image folder.
    const char* prefix;
    // The tool's own images. Recent colours are put in front of them and are not counted here.
    int count;
    bool recentColours;
    bool fromSpriteFrames;
};

// The counts agree with the click handlers: 32 pen items are the numbers base to base + 31 in
// onPenSubToolbarItem, and 7 fill items are base to base + 6 in onFillSubToolbarItem. Adding or
// reordering images means changing those branches too.
constexpr SubToolbarKind kKinds[] = {
    {"pen", "pen", 32, true, true},
    {"fill", "imgs/coloring/fill/small/", 7, true, false},
    {"texture", "imgs/coloring/texture/small/", 22, false, false},
    {"topper", "imgs/coloring/topper/small/", 65, false, false},
    {"bg", "imgs/coloring/bg/small/", 29, false, false},
};

constexpr float kSlideSeconds = 0.2f;
constexpr float kStripGap = 5;
constexpr float kItemPadding = 10;
// An image this narrow or less is missing.
constexpr float kMissingImageWidth = 10;
constexpr float kRecentLeft = 25;
constexpr float kRecentTopRowY = 85;
constexpr float kRecentGap = 12;
constexpr float kRecentSecondRowDrop = 10;
constexpr float kClipGap = 5;
constexpr float kPopDelay = 0.3f;
constexpr float kPopSeconds = 0.2f;
constexpr float kPopScale = 1.25f;
constexpr const char* kSelectedSuffix = "selected";

const SubToolbarKind* findKind(const std::string& name) {
    for (const SubToolbarKind& kind : kKinds) {
        if (name == kind.name) {
            return &kind;
        }
    }
    return nullptr;
}

// The China flag is tested before the Japan flag, and English is the fallback when neither is set.
const char* localised(const char* english, const char* chinese, const char* japanese) {
    return s_isChina ? chinese : s_isJap ? japanese : english;
}

const char* disabledText() {
    return localised("Disabled", "不可用", "使用できません");
}

TZSprite* makeItemSprite(const std::string& name, bool fromSpriteFrames) {
    TZSprite* sprite =
        fromSpriteFrames ? TZSprite::createWithSpriteFrameName(name) : TZSprite::create(name);
    if (!sprite) {
        // Kept as an empty item, so the numbers of the others do not change; it gets no width.
        eng::log("sub-toolbar: no image %s", name.c_str());
        sprite = TZSprite::create();
    }
    return sprite;
}

// The order the items are shown in; their numbers stay.
std::vector<int> displayOrder(const std::string& name, int count, int base) {
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    // Item base + 18 moves to place base + 3, and the items between shift one place right. With
    // base 0 the order becomes 0, 1, 2, 18, 3, 4 ... 17, 19. The size test keeps the rotated range
    // inside the vector.
    if (name == "pen" && base + 18 < count) {
        std::rotate(order.begin() + base + 3, order.begin() + base + 18, order.begin() + base + 19);
    } else if (name == "fill" && base + 6 < count) {
        // The same for fills: with base 0 the seven items are shown as 0, 1, 2, 3, 6, 4, 5.
        std::rotate(order.begin() + base + 4, order.begin() + base + 6, order.begin() + base + 7);
    }
    return order;
}

} // namespace

// The caller sets subToolbarName before this call, as restoreBottomSubToolbar does; here the name
// just selects the row and the refreshes. An already open strip is not closed, and subToolbar
// simply moves on to the new one.
void ColoringScene::createAndShowBottomSubToolbar(const std::string& name) {
    const SubToolbarKind* kind = findKind(name);
    if (!kind || !bottomToolbar) {
        return;
    }
    TZLayer* strip = CommonToolkit::createColoringBottomToolbarBgLayer(255);
    if (!strip) {
        return;
    }
    strip->setAnchorPoint({0, 0});
    strip->setPosition({0, 0});
    strip->setTouchPriorityInfo(kSubToolbarPriority, true, true, false, false, false);
    strip->noClickMoveEffect();
    bottomToolbar->addChild(strip, kSubToolbarZ);
    // Set before the items are built because getSubToolbarItem, which the selection marks below
    // use, starts from subToolbar.
    subToolbar = strip;
    const bool pen = name == "pen";
    // The pen images are frames of this sheet, so it has to be loaded before the first
    // createWithSpriteFrameName.
    if (pen) {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kPenSheet);
    }
    const eng::Size size = strip->getContentSize();

    // The offset of the tool's own items. With 10 recent colours the pen strip has 42 items, and
    // its first own item is number 10; strips without recent colours start at 0.
    const int base = kind->recentColours ? historyColorCount : 0;
    std::vector<TZSprite*> items;
    for (int i = 0; i < base; ++i) {
        TZSprite* top = pen ? TZSprite::createWithSpriteFrameName("pencolortop.png")
                            : TZSprite::create("imgs/coloring/color/top.png");
        TZSprite* colour = pen ? TZSprite::createWithSpriteFrameName("pencolor.png")
                               : TZSprite::create("imgs/coloring/color/white2.png");
        // An empty sprite stands in for a missing frame, so item i still matches history colour i.
        if (!top) {
            top = TZSprite::create();
        }
        top->setScale(kRecentColourListScale);
        if (colour) {
            const eng::Size topSize = top->getContentSize();
            // The tinted sprite sits centred behind its frame. Its tag lets onPenSubToolbarItem
            // read the colour back from the item itself.
            colour->setPosition({topSize.width / 2, topSize.height / 2});
            colour->setColor(getHistoryColor(i));
            top->addChild(colour, -1, kRecentColourChildTag);
        }
        items.push_back(top);
    }
    char** files = TZUtils::createFileList(kind->prefix, kind->count, 1, 3);
    for (int i = 0; i < kind->count && files; ++i) {
        items.push_back(makeItemSprite(files[i], kind->fromSpriteFrames));
    }
    TZUtils::deleteFileList(files, kind->count);

    const int count = static_cast<int>(items.size());
    std::vector<float> widths(items.size());
    for (int i = 0; i < count; ++i) {
        TZSprite* item = items[static_cast<size_t>(i)];
        item->setPositionY(size.height / 2);
        // The width is taken as drawn, scale included: a recent-colour frame 100 wide at scale
        // 0.23 counts as 23 and gets a cell of 33. An item of 10 or less is hidden and keeps the
        // width 0 from the vector's initialisation.
        const float width = item->getContentSize().width * item->getScaleX();
        if (width <= kMissingImageWidth) {
            item->setVisible(false);
        } else {
            widths[static_cast<size_t>(i)] = width + kItemPadding;
        }
    }
    // Gives the item an empty cell without removing it, so the numbers of the items after it stay
    // valid. A number outside the strip is ignored.
    auto hide = [&](int number) {
        if (number >= 0 && number < count) {
            widths[static_cast<size_t>(number)] = 0;
            items[static_cast<size_t>(number)]->setVisible(false);
        }
    };
    // These two are the inside-lines and line-colour modes, which onPenSubToolbarItem also refuses
    // under the same condition.
    if (pen && (isPainting || isPhotoPaint)) {
        hide(base + 1);
        hide(base + 2);
    }
    if (name == "bg") {
        const bool background = backgroundSprite && backgroundSprite->isVisible();
        const bool paper = paperTile && paperTile->isVisible();
        // With neither a background nor a paper visible, the first item is the one in use and gets
        // the selected look.
        if (!background && !paper && count > 0) {
            items[0]->loadSpriteTextureAddSuffix("_", kSelectedSuffix, false);
        }
        if (isPainting || TZUtils::getPlatformKeyValueBool("disCustomizeBg", false)) {
            hide(2);
        }
    }

    eng::Array* cells = eng::Array::create();
    // Only the cells follow the display order. The items vector stays indexed by number, and the
    // tags set below come from that index, so a moved item still does its own action.
    for (int number : displayOrder(name, count, base)) {
        cells->addObject(TZScrollItem::create(items[static_cast<size_t>(number)],
                                              widths[static_cast<size_t>(number)], size.height));
    }
    TZHScrollLayer* list = TZHScrollLayer::create();
    list->pageMode = false;
    list->initWithItems(cells, {0, 0, size.width, size.height}, nullptr, false, nullptr, nullptr,
                        255, eng::kWhite3B, false, false, true, 0, false, nullptr);
    list->setTouchPriorityInfo(kSubToolbarListPriority, true, false, true, false, false);
    list->moveAbleY = false;

    const float rotation = coloringLayer ? coloringLayer->getUserTag() : 0;
    for (int number = 0; number < count; ++number) {
        TZSprite* item = items[static_cast<size_t>(number)];
        item->setTag(number);
        item->setTouchPriorityInfo(kSubToolbarItemPriority, false, true, true, false, false);
        item->noClickMoveEffect();
        item->setRotation(rotation);
        // The saved position and scale are the item's state at rest; the entry animation below
        // reads the scale back. fixRecentColourItems saves them again for the items it moves or
        // rescales.
        item->saveCurrentPosition();
        item->saveCurrentScale();
        item->setOnTouchAbleBefore(
            this, tzveto_selector(ColoringScene::onBottomSubToolbarTouchAbleBefore));
        item->setOnWillMoveTo([this](eng::Node* node, TZMoveEvent* event) {
            return onBottomSubToolbarWillMoveTo(node, event);
        });
        item->setOnClick(this, tzhandler_selector(ColoringScene::onBottomSubToolbarClick));
        item->setOnTouchAble(this, tzhandler_selector(ColoringScene::onTouchBeginEffect));
        item->setOnTouchEnded([this](eng::Node* node, TZMoveEvent* event) {
            onTouchEndEffect(node);
            onBottomSubToolbarTouchEnded(node, event);
        });
    }
    // Must come before the saved scroll position is applied, since the new places are computed
    // from where the list stands now.
    if (kind->recentColours) {
        fixRecentColourItems(strip, list, items);
    }
    // Added once every item is set up: the touch handlers register as the items enter.
    strip->addChild(list, 0, kSubToolbarListTag);
    // An entry exists once this tool's strip has been closed by hideBottomSubToolbar. Its absence
    // marks a first opening, which starts unscrolled and gets the entry animation below.
    const auto saved = subToolbarScrollX.find(name);
    const bool firstOpening = saved == subToolbarScrollX.end();
    if (!firstOpening) {
        list->setPositionX(saved->second);
        list->setFirstPageLoaded(true);
    }
    // The strip rises from y 0 to its height less the gap: one 120 high stops at 115.
    strip->runAction(eng::MoveTo::create(kSlideSeconds, {0, size.height - kStripGap}));

    // The marks are set after the list has joined the strip; before that getSubToolbarItem would
    // not find the items inside the list.
    if (pen) {
        setSubToolbarItemSelected(base + 31, magnifierEnabled);
        setSubToolbarItemSelected(base + 23, strokeCanvas && strokeCanvas->isShakeCorrection());
        refreshPenCanvasSpecialModeStatus();
        refreshPenSelectedStatus();
        refreshPenHistoryColor();
    } else if (name == "fill") {
        refreshFillSelectedStatus();
        refreshFillHistoryColor();
    } else if (name == "texture") {
        refreshTextureSelectedStatus();
    }

    for (TZSprite* item : items) {
        item->setCascadeOpacityEnabled(true);
        if (!firstOpening || !item->isVisible()) {
            continue;
        }
        // The wait of 0.3 s outlasts the 0.2 s slide, so items appear on a strip that has arrived.
        // They fade in while growing to 1.25 times the saved scale, then settle: an item saved at
        // 0.6 goes to 0.75 and back.
        const float scale = item->getSavedScale();
        item->setOpacity(0);
        item->runAction(eng::Sequence::create(
            {eng::DelayTime::create(kPopDelay),
             eng::Spawn::createWithTwoActions(eng::ScaleTo::create(kPopSeconds, kPopScale * scale),
                                              eng::FadeIn::create(kPopSeconds)),
             eng::ScaleTo::create(kPopSeconds, scale)}));
    }
}

void ColoringScene::fixRecentColourItems(TZLayer* strip, TZHScrollLayer* list,
                                         const std::vector<TZSprite*>& items) {
    const int base = historyColorCount;
    // Besides the recent colours, the item right after them is needed: the colour pad, at index
    // base.
    if (static_cast<int>(items.size()) <= base) {
        return;
    }
    // Out of the list, onto the strip at the same place (the list has not scrolled yet).
    for (int i = 0; i <= base; ++i) {
        TZSprite* item = items[static_cast<size_t>(i)];
        const eng::Point place = item->getPosition() + list->getPosition();
        // Detaching drops the parent's reference, so the extra retain keeps the item alive until
        // the strip holds it. Passing false for cleanup leaves its actions and callbacks in place.
        item->retain();
        item->removeFromParentAndCleanup(false);
        item->setPosition(place);
        strip->addChild(item);
        item->release();
    }
    // With an odd count the second row gets the extra item: 7 colours give 3 above and 4 below.
    const int firstRow = base / 2;
    float x = kRecentLeft;
    float secondRowY = kRecentTopRowY;
    for (int i = 0; i < base; ++i) {
        TZSprite* item = items[static_cast<size_t>(i)];
        if (i == firstRow) {
            x = kRecentLeft;
        }
        item->setScale(kRecentColourScale);
        item->setAnchorPoint({0, 0.5f});
        item->setPosition({x, i < firstRow ? kRecentTopRowY : secondRowY});
        item->saveCurrentPosition();
        item->saveCurrentScale();
        // The bounding box already includes the scale of 0.6, so a frame 100 wide takes 60 plus
        // the gap of 12, and the items of a row start at x 25, 97, 169.
        x += item->boundingBox().size.width + kRecentGap;
        // The last item of the first row sets the height of the second: a box 80 high puts it at y
        // 70. With a single colour the first row is empty, and the item stays at the initial y of
        // 85.
        if (i == firstRow - 1) {
            secondRowY = item->boundingBox().size.height - kRecentSecondRowDrop;
        }
    }
    TZSprite* pad = items[static_cast<size_t>(base)];
    pad->saveCurrentPosition();
    // The list must not draw over the fixed items, so its clip area starts to the right of the
    // pad. If the pad ends at 300.4 and the clip runs from 0 to 1000, the shift is 305: the clip
    // then starts at 305 with width 695, its right edge unmoved.
    eng::Rect clip = list->getClipArea();
    const float shift = std::floor(pad->boundingBox().getMaxX() + kClipGap - clip.getMinX());
    if (shift > 0) {
        clip.origin.x += shift;
        clip.size.width -= shift;
        list->setClipArea(clip, true);
    }
}

// Safe to call with no strip open. The scroll position has to be stored before the name is cleared
// further down, because the name is its key.
void ColoringScene::hideBottomSubToolbar() {
    TZLayer* strip = subToolbar;
    if (!strip) {
        return;
    }
    if (eng::Node* list = strip->getChildByTag(kSubToolbarListTag)) {
        subToolbarScrollX[subToolbarName] = list->getPositionX();
    }
    // A strip closed while still sliding in stops where it is, and the drop is then relative to
    // that point.
    strip->stopAllActions();
    // The drop is longer than the rise: at scale 1 a strip 120 high rises to 115 and falls by 125,
    // ending at -10.
    const float drop = strip->getContentSize().height * strip->getScaleY() + kStripGap;
    strip->runAction(eng::Sequence::create({eng::MoveBy::create(kSlideSeconds, {0, -drop}),
                                            eng::CallFunc::create([this, strip] {
                                                // If another strip starts closing meanwhile,
                                                // closingSubToolbar points to that one. The older
                                                // strip then just removes itself, and the closing is
                                                // reported for the latest.
                                                if (closingSubToolbar == strip) {
                                                    onSubToolbarClosed();
                                                }
                                            }),
                                            eng::RemoveSelf::create()}));
    closingSubToolbar = strip;
    // Cleared now, not when the slide ends, so a new strip can open at once and item lookups no
    // longer reach the old one.
    subToolbar = nullptr;
    subToolbarName.clear();
}

// Remembers the name without closing the strip. With none open the name is empty, which makes the
// later restore do nothing.
void ColoringScene::saveBottomSubToolbar() {
    savedSubToolbarName = subToolbar ? subToolbarName : std::string();
}

void ColoringScene::restoreBottomSubToolbar() {
    // A strip opened since the save wins over the saved one. The saved name is dropped either way,
    // so one save serves one restore.
    if (!subToolbar && !savedSubToolbarName.empty()) {
        subToolbarName = savedSubToolbarName;
        createAndShowBottomSubToolbar(subToolbarName);
    }
    savedSubToolbarName.clear();
}

TZSprite* ColoringScene::getSubToolbarItem(int number) const {
    if (!subToolbar) {
        return nullptr;
    }
    // Items are looked for in the list first and then on the strip itself, where
    // fixRecentColourItems has put the recent colours and the pad.
    eng::Node* list = subToolbar->getChildByTag(kSubToolbarListTag);
    eng::Node* item = list ? list->getChildByTag(number) : nullptr;
    if (!item) {
        item = subToolbar->getChildByTag(number);
    }
    return dynamic_cast<TZSprite*>(item);
}

void ColoringScene::setSubToolbarItemSelected(int number, bool selected) {
    TZSprite* item = getSubToolbarItem(number);
    if (!item) {
        return;
    }
    // The file name is the record of the look: "a_selected.png" counts as selected. Acting just on
    // a difference keeps the suffix from being added twice.
    const std::string& file = item->getSpriteFileName();
    const bool shown = file.find(std::string("_") + kSelectedSuffix + ".") != std::string::npos;
    if (selected && !shown) {
        item->loadSpriteTextureAddSuffix("_", kSelectedSuffix, false);
    } else if (!selected && shown) {
        item->loadSpriteTextureRemoveSuffix("_", false);
    }
}

void ColoringScene::onBottomSubToolbarClick(eng::Node* node, void* event) {
    if (!node) {
        return;
    }
    if (event) {
        TZUtils::playEffect("selected", false);
    }
    // The tag counts from 0 but textures, toppers and backgrounds count from 1, so the first item
    // passes 1. Pens and fills get the raw number, as theirs is offset by the recent colours.
    const int item = node->getTag();
    if (subToolbarName == "pen") {
        onPenSubToolbarItem(item, node);
    } else if (subToolbarName == "fill") {
        onFillSubToolbarItem(item);
    } else if (subToolbarName == "texture") {
        restartCanvasBezierModeIfOn();
        enterTextureMode(item + 1);
        refreshTextureSelectedStatus();
    } else if (subToolbarName == "topper") {
        enterTopperMode(item + 1);
    } else if (subToolbarName == "bg") {
        changeColoringBackground(item + 1);
    }
}

void ColoringScene::onPenSubToolbarItem(int item, eng::Node* node) {
    const int base = historyColorCount;
    const bool noLineModes = isPainting || isPhotoPaint;
    if (item >= 0 && item < base) {
        if (auto* colour = node->getChildByTag(kRecentColourChildTag)) {
            changeSelectedColor(colour->getColor(), true);
        }
    } else if (item == base) {
        showColorPadBig(selectedColor);
    } else if (item == base + 1 || item == base + 2) {
        if (!noLineModes) {
            togglePenDrawingMode(item == base + 1 ? PenDrawingModeItem::InsideLines
                                                  : PenDrawingModeItem::LineColour);
        }
    } else if (item >= base + 3 && item <= base + 22) {
        // The 20 items from base + 3 to base + 22 become tools 1 to 20; with base 10, item 13 is
        // tool 1 and item 32 is tool 20.
        selectPenTool(item - base - 2);
    } else if (item == base + 23) {
        showShakeCorrectionToolbar();
    } else if (item >= base + 24 && item <= base + 28) {
        // The order must match the item numbers: base + 24 reads index 0, the straight line, and
        // base + 28 reads index 4, the polygon.
        static constexpr PenDrawingModeItem kModes[] = {
            PenDrawingModeItem::StraightLine, PenDrawingModeItem::Rectangle,
            PenDrawingModeItem::Circle, PenDrawingModeItem::Curve, PenDrawingModeItem::Polygon};
        togglePenDrawingMode(kModes[item - base - 24]);
    } else if (item == base + 29) {
        if (isPainting) {
            // Special canvas modes are left before the layers are flipped.
            exitCanvasAllSpecialMode();
            flipAllCanvasLayer(true);
        } else {
            showTipInfo(disabledText(), 1);
        }
    } else if (item == base + 30) {
        ColoringToolbarSeams::showColoringLayerAsGray(*this);
    } else if (item == base + 31) {
        magnifierEnabled = !magnifierEnabled;
        // The choice is stored in the user defaults as well as in the field, and the item's mark
        // follows at once.
        eng::UserDefault::getInstance()->setBoolForKey("magnifyingGlass", magnifierEnabled);
        setSubToolbarItemSelected(item, magnifierEnabled);
        showTipInfo(magnifierEnabled
                        ? localised("Show magnifier", "显示放大镜", "ルーペを表示")
                        : localised("Don't show magnifier", "不显示放大镜", "ルーペを表示しない"),
                    1);
    }
}

void ColoringScene::onFillSubToolbarItem(int item) {
    const int base = historyColorCount;
    randomColorFill = false;
    // Choosing a recent fill, a pad or the transparent fill detaches whatever was listening to the
    // big colour pad. The two items after these leave that callback alone.
    if (item <= base + 4) {
        setColorPadBigColorChangedCallback(nullptr);
    }
    if (item >= 0 && item < base) {
        const FillHistoryItem entry = getFillHistoryEntry(item);
        switch (entry.kind) {
        case FillHistoryItem::kColour:
            selectedColor = entry.first;
            enterFillMode(base + 1, 0, false);
            break;
        // A gradient entry keeps its second colour first: entry.first goes to secondColor and
        // entry.second to selectedColor.
        case FillHistoryItem::kGradient:
            secondColor = entry.first;
            selectedColor = entry.second;
            enterFillMode(base + 2, 0, false);
            break;
        case FillHistoryItem::kStarLight:
            selectedColor = entry.first;
            starLightNo = entry.number;
            enterFillMode(base + 3, 0, false);
            break;
        // Here the entry's number is itself the fill type, passed on with its hue. The other kinds
        // use a fixed type counted from base.
        case FillHistoryItem::kTexture:
            enterFillMode(entry.number, entry.hue, false);
            break;
        default:
            break;
        }
    } else if (item == base) {
        showColorPadBig(selectedColor);
    } else if (item == base + 1) {
        enterFillMode(base + 1, 0, false);
    } else if (item == base + 2) {
        // The pad is opened and the type noted directly, without enterFillMode, so the mark has to
        // be refreshed here.
        showColorPadGradient(nullptr, false);
        fillType = base + 2;
        refreshFillSelectedStatus();
    } else if (item == base + 3) {
        showColorPadStarLight();
        fillType = base + 3;
        refreshFillSelectedStatus();
    } else if (item == base + 4) {
        showTipInfo(localised("Transparent Color", "透明色", "透明色"), 1);
        enterFillMode(base + 4, 0, false);
    } else if (item == base + 5) {
        // Nothing is cleared at this point. The answer comes to onActionCallback, which can
        // recognise the question by its tag.
        TZUtils::showMessageYesNo(
            localised("AutoColoring|Are you sure clear the canvas and start automatic random "
                      "coloring?",
                      "自动上色|确定要清空画布并开始自动随机上色吗？",
                      "自動塗り|キャンバスをクリアして自動ランダム塗りを始めますか？"),
            kAutoColoringQuestionTag, this,
            actioncallback_selector(ColoringScene::onActionCallback));
    } else if (item == base + 6) {
        showColorPadFillTexture();
    }
}
