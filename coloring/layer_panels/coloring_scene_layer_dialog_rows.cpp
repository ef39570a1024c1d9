/*
 * Builds the layer dialog's scrolling list and keeps its rows in step with the layers. The last
 * layer is the top row, so index and row convert by count - 1 - n, and each placed row carries its
 * position as its tag. A full refresh replaces the list, while adding, moving or deleting a layer
 * edits the list's items in place. These paths then restack and renumber the rows before selecting
 * one, because selection turns the tag back into a layer index. Selecting runs the click handler,
 * which sets the current layer, recolours the rows and moves the arrows.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "coloring/core/coloring_texts.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_visit_texture.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/input/touch.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRowHeight = 100;
// The decorations row from data version 220 on.
constexpr float kDecorationsRowHeight = 62;
constexpr int kDecorationsRowVersion = 219;
constexpr float kBackgroundX = 8;
constexpr float kBackgroundWidth = 493;
constexpr float kEyeX = 40;
constexpr float kEyeScale = 0.8f;
constexpr float kThumbnailX = 105;
// A clipped layer's thumbnail and label both shift right by 40, which makes room for the clipping
// icon at 94.
constexpr float kClippedThumbnailX = 145;
constexpr float kThumbnailWidth = 63;
constexpr float kThumbnailHeight = 84;
constexpr float kLabelX = 150;
constexpr float kClippedLabelX = 190;
// Half the distance between two things stacked in a row: the name over the blend mode, or the lock
// over the opacity lock.
constexpr float kLabelRaise = 15;
constexpr float kLockX = 385;
constexpr float kClippingX = 94;
constexpr float kArrowUpX = 430;
constexpr float kArrowDownX = 470;
constexpr float kArrowScale = 0.8f;
constexpr int kNameFontSize = 40;
constexpr int kBlendFontSize = 30;
// Labels are created at twice their shown size: 40 appears as 20, and 30 as 15.
constexpr float kLabelScale = 0.5f;
const eng::Color3B kBucketSourceColour{0, 255, 255};
constexpr const char* kEyeShownFile = "imgs/coloring/color/eye_open.png";
constexpr const char* kEyeHiddenFile = "imgs/coloring/color/eye.png";
constexpr const char* kLockFile = "imgs/coloring/color/lock.png";
constexpr const char* kLockOpacityFile = "imgs/coloring/color/lockOpacity.png";
constexpr const char* kClippingFile = "imgs/coloring/color/clippingMask.png";
constexpr const char* kArrowFile = "imgs/coloring/color/moveup.png";

// Normal gives an empty text, which is not shown: the status refresh removes the blend label for
// that mode.
const char* blendModeName(CanvasLayerBlendMode mode) {
    switch (mode) {
    case CanvasLayerBlendModeMultiply:
        return inInterfaceLanguage("Multiply", "正片叠底", "乗算");
    case CanvasLayerBlendModeScreen:
        return inInterfaceLanguage("Screen", "滤色", "スクリーン");
    case CanvasLayerBlendModeLinearDodge:
        return inInterfaceLanguage("Linear Dodge", "发光", "発光");
    case CanvasLayerBlendModeNormal:
        break;
    }
    return "";
}

TZSprite* rowButton(const char* file, float x, int tag, int priority) {
    TZSprite* button = TZSprite::create(file);
    if (!button) {
        eng::log("layer dialog: %s cannot be loaded", file);
        return nullptr;
    }
    // Height 0 is the row's middle line, because a row's origin lies halfway up its left edge.
    button->setPosition(x, 0);
    button->setScale(kArrowScale);
    button->setColor(UI_COLOR);
    button->setTag(tag);
    button->setTouchPriorityInfo(priority, true, true, false, false, false);
    return button;
}

// An icon of the row: added when missing, removed when `shown` is false.
TZSprite* rowIcon(eng::Node* row, int tag, const char* file, bool shown, bool tinted) {
    auto* icon = dynamic_cast<TZSprite*>(row->getChildByTag(tag));
    if (!shown) {
        if (icon) {
            icon->removeFromParent();
        }
        return nullptr;
    }
    // An icon already in the row is kept as it is, so the file and the tint count only when it is
    // first made. The caller sets the position each time.
    if (!icon) {
        icon = TZSprite::create(file);
        if (!icon) {
            eng::log("layer dialog: %s cannot be loaded", file);
            return nullptr;
        }
        if (tinted) {
            icon->setColor(UI_COLOR);
        }
        row->addChild(icon, 2, tag);
    }
    return icon;
}

eng::LabelTTF* rowLabel(const std::string& text, int fontSize, int tag) {
    eng::LabelTTF* label = eng::LabelTTF::create(text, "", static_cast<float>(fontSize));
    label->setScale(kLabelScale);
    // Anchored at the left end, so that names of different lengths start at the same x.
    label->setAnchorPoint(eng::Point(0, 0.5f));
    label->setColor(UI_COLOR);
    label->setTag(tag);
    return label;
}

} // namespace

TZVScrollLayer* ColoringScene::canvasLayerList(TZLayerPList* layout) {
    return layout ? dynamic_cast<TZVScrollLayer*>(layout->getChildByTag(kLayerDialogListTag))
                  : nullptr;
}

// With four layers, index 0 is row 3. This holds only while the list has one row per layer;
// without a dialog or a list the result is null, which the refresh methods take as nothing to do.
TZLayer* ColoringScene::canvasLayerRow(TZLayerPList* layout, int index) const {
    TZVScrollLayer* list = canvasLayerList(layout);
    const int row = static_cast<int>(layers.size()) - 1 - index;
    TZScrollItem* item = list ? list->getItem(row) : nullptr;
    return item ? dynamic_cast<TZLayer*>(item->getContentNode()) : nullptr;
}

// The reverse of canvasLayerRow, read from the tag that refreshCanvasLayerItems writes. After rows
// are added, moved or removed, the tags must be renewed before this is called, or it names the
// wrong layer.
int ColoringScene::canvasLayerIndexOfRow(const eng::Node* row) const {
    return static_cast<int>(layers.size()) - 1 - row->getTag();
}

// The list's rectangle is in the dialog's space, so the touch is converted to that first. Rows
// scrolled out of sight still exist as nodes, and this test keeps them from taking touches outside
// the visible part.
bool ColoringScene::isTouchInCanvasLayerList(eng::Touch* touch) const {
    return layerDialog && touch &&
           canvasLayerListRect().containsPoint(
               layerDialog->convertToNodeSpace(touch->getLocation()));
}

// Being the bucket source outweighs the interface theme. A plain row goes from 5 to 20 when
// selected on a white interface and from 20 to 70 on a dark one; a source row goes from 20 to 50
// on either.
uint8_t ColoringScene::canvasLayerRowBackgroundOpacity(bool selected, bool bucketSource) {
    if (selected) {
        return bucketSource ? 50 : UI_BG_WHITE ? 20 : 70;
    }
    return bucketSource ? 20 : UI_BG_WHITE ? 5 : 20;
}

void ColoringScene::_refreshCanvasLayerDialog(TZLayerPList* layout) {
    if (!layout) {
        return;
    }
    TZVScrollLayer* old = canvasLayerList(layout);
    const bool first = old == nullptr;
    // Read before the old list is removed, so that a rebuild keeps the place the user had scrolled
    // to.
    const float position = old ? old->getScrollPosition() : 0;
    if (old) {
        old->removeFromParent();
    }
    eng::Array* items = eng::Array::create();
    // Counts down so that the last layer becomes the first item, the top row.
    for (int index = static_cast<int>(layers.size()) - 1; index >= 0; --index) {
        if (TZScrollItem* item = createCanvasLayerItem(index)) {
            items->addObject(item);
        }
    }
    TZVScrollLayer* list = TZVScrollLayer::create();
    list->setTouchPriorityInfo(kLayerDialogTouchPriority, false, false, true, false, false);
    list->pageMode = false;
    const eng::Rect rect = canvasLayerListRect();
    list->initWithItems(items, rect, nullptr, false, nullptr, nullptr, 255, eng::kWhite3B, false,
                        false, true, 0, false, nullptr);
    list->setPositionY(position);
    list->setFirstPageLoaded(true);
    layout->addChild(list, 1, kLayerDialogListTag);
    // Needs the list to be in the layout already, since it finds it there by tag, and has to run
    // before the selection below, which relies on the row tags.
    refreshCanvasLayerItems(layout);
    // A newly opened dialog has no earlier scroll position, so it starts at the current layer's
    // row, or at the top row when no valid layer is current.
    if (first) {
        const int count = static_cast<int>(layers.size());
        const int row = isCanvasLayerIndex(currentLayerIndex) ? count - 1 - currentLayerIndex : 0;
        list->setPositionY(std::floor(list->getItemScrollPosition(row)));
    }
    list->updateScrollPosition(0, 0);
    selectCanvasLayerItem(layout, currentLayerIndex);
}

// Builds one row with its handlers, but leaves its position and tag to refreshCanvasLayerItems.
// Children are placed around the row's middle line, with y running from -height / 2 to height / 2.
// An index outside the layers gives null.
TZScrollItem* ColoringScene::createCanvasLayerItem(int index) {
    if (!isCanvasLayerIndex(index)) {
        return nullptr;
    }
    const CanvasLayerInfo& info = layers[static_cast<size_t>(index)];
    const float height =
        info.type == CanvasLayerTypeDecorations && dataVersion > kDecorationsRowVersion
            ? kDecorationsRowHeight
            : kRowHeight;
    TZLayer* row = TZLayer::create();
    row->setContentSize(eng::Size(kLayerRowWidth, height));

    // Two units lower than the row, which leaves a thin gap between neighbours. The full opacity
    // is provisional: selecting a row sets the opacity of each background.
    eng::LayerColor* background = eng::LayerColor::create(
        eng::Color4B{UI_COLOR.r, UI_COLOR.g, UI_COLOR.b, 255}, kBackgroundWidth, height - 2);
    background->ignoreAnchorPointForPosition(false);
    background->setAnchorPoint(eng::Point(0, 0.5f));
    background->setPosition(kBackgroundX, 0);
    row->addChild(background, 0, kLayerRowBackgroundTag);

    if (canHideCanvasLayer(index)) {
        if (TZSprite* eye = TZSprite::create(info.visible ? kEyeShownFile : kEyeHiddenFile)) {
            eye->setPosition(kEyeX, 0);
            eye->setScale(kEyeScale);
            eye->setColor(UI_COLOR);
            // The eye carries its layer index itself; refreshCanvasLayerItems rewrites it whenever
            // the rows are renumbered.
            eye->setUserTag(static_cast<float>(index));
            eye->setTouchPriorityInfo(kLayerRowEyeTouchPriority, true, true, false, false, false);
            // The eye takes touches on its own, apart from the row, so it needs its own test
            // against the visible rectangle.
            eye->setOnTouchAbleBefore(
                [this](eng::Node*, eng::Touch* touch) { return isTouchInCanvasLayerList(touch); });
            eye->setOnClick(
                [this](eng::Node* node, eng::Touch* touch) { onCanvasLayerEyeClick(node, touch); });
            row->addChild(eye, 2, kLayerRowEyeTag);
        }
    }
    if (info.type == CanvasLayerTypeDefault || info.type == CanvasLayerTypeLine ||
        info.type == CanvasLayerTypeCustom) {
        if (TZSprite* thumbnail = createCanvasLayerThumbnail(info)) {
            row->addChild(thumbnail, 1, kLayerRowThumbnailTag);
        }
    }
    eng::LabelTTF* name = rowLabel(getCanvasLayerName(info), kNameFontSize, kLayerRowNameTag);
    name->setPosition(kLabelX, 0);
    row->addChild(name, 2);
    // Runs once the thumbnail and the name are in the row, because it finds them by tag and shifts
    // them for a clipped or blended layer.
    refreshCanvasLayerItemStatus(row, info);

    row->setTouchPriorityInfo(kLayerRowTouchPriority, false, true, false, false, false);
    row->noClickMoveEffect();
    // The origin is on the middle line, so the touch area starts half a height below it: a row of
    // 100 reaches from -50 to 50, one of 62 from -31 to 31.
    row->setCustomizeTouchRect(eng::Rect(kBackgroundX, -height / 2, kLayerRowWidth, height), true);
    row->setOnTouchAbleBefore([this](eng::Node* node, eng::Touch* touch) {
        return onCanvasLayerItemTouchAbleBefore(node, touch);
    });
    row->setOnWillMoveTo([this](eng::Node* node, TZMoveEvent* event) {
        return onCanvasLayerItemWillMoveTo(node, event);
    });
    // Setting the will-move-to handler made the row move-able; it moves only while dragged.
    row->moveAble = false;
    row->setOnTouchEnded(
        [this](eng::Node* node, TZMoveEvent* event) { onCanvasLayerItemTouchEnded(node, event); });
    row->setOnClick(
        [this](eng::Node* node, eng::Touch* touch) { onCanvasLayerItemClick(node, touch); });
    row->setOnDblClick(
        [this](eng::Node* node, eng::Touch* touch) { onCanvasLayerItemDblClick(node, touch); });
    return TZScrollItem::create(row, kLayerRowWidth, height);
}

// The thumbnail draws from the canvas's own texture, cut to the used rectangle. Null when the
// layer has no canvas texture or the rectangle is empty; the row is then built without a picture.
TZSprite* ColoringScene::createCanvasLayerThumbnail(const CanvasLayerInfo& info) {
    auto* canvas = dynamic_cast<TZCanvas*>(info.canvas);
    eng::Sprite* canvasSprite = canvas ? canvas->getCanvasSprite() : nullptr;
    eng::Texture2D* texture = canvasSprite ? canvasSprite->getTexture() : nullptr;
    if (!texture) {
        return nullptr;
    }
    eng::Rect rect = canvasSprite->getTextureRect();
    // An avatar frame shows just the avatar window, centred in the canvas, instead of the whole
    // picture.
    if (isAvatarFrame) {
        rect = eng::Rect(rect.getMidX() - kAvatarWindowWidth / 2,
                         rect.getMidY() - kAvatarWindowHeight / 2, kAvatarWindowWidth,
                         kAvatarWindowHeight);
    }
    TZSprite* thumbnail = TZSprite::createWithTexture(texture);
    if (!thumbnail || rect.size.width <= 0 || rect.size.height <= 0) {
        return nullptr;
    }
    thumbnail->setTextureRect(rect);
    thumbnail->setFlipY(true);
    // The smaller ratio fits the picture into 63 by 84 without distorting it: 1000 by 1000 gives
    // min(0.063, 0.084), so 63 by 63. The size test above keeps zero out of these divisions.
    thumbnail->setScale(
        std::min(kThumbnailWidth / rect.size.width, kThumbnailHeight / rect.size.height));
    eng::ShaderCache* cache = eng::ShaderCache::getInstance();
    // The program is made for the first thumbnail and then shared through the cache. If it cannot
    // be made, the thumbnail keeps the shader it was created with.
    eng::GLProgram* program = cache->programForKey(kBGWhiteProgramKey);
    if (!program) {
        program = TZShaderBGWhiteProgram::create();
        if (program) {
            cache->addProgram(program, kBGWhiteProgramKey);
        }
    }
    if (program) {
        thumbnail->setShaderProgram(program);
    }
    thumbnail->setPosition(kThumbnailX, 0);
    return thumbnail;
}

// Brings the icons, the indents and the blend label in line with the layer's state. It can be run
// again on the same row, since each part is added, removed or moved as needed.
void ColoringScene::refreshCanvasLayerItemStatus(TZLayer* row, const CanvasLayerInfo& info) {
    TZSprite* lock = rowIcon(row, kLayerRowLockTag, kLockFile, info.locked, true);
    TZSprite* lockOpacity =
        rowIcon(row, kLayerRowLockOpacityTag, kLockOpacityFile, info.lockedOpacity, false);
    // Both locks share one x. Together they sit 15 above and 15 below the middle; when one goes,
    // the other returns to 0.
    if (lock) {
        lock->setPosition(kLockX, lockOpacity ? kLabelRaise : 0);
    }
    if (lockOpacity) {
        lockOpacity->setPosition(kLockX, lock ? -kLabelRaise : 0);
    }
    if (TZSprite* clipping =
            rowIcon(row, kLayerRowClippingTag, kClippingFile, info.clippingMask, false)) {
        clipping->setPosition(kClippingX, 0);
    }
    const float thumbnailX = info.clippingMask ? kClippedThumbnailX : kThumbnailX;
    const float labelX = info.clippingMask ? kClippedLabelX : kLabelX;
    if (eng::Node* thumbnail = row->getChildByTag(kLayerRowThumbnailTag)) {
        thumbnail->setPositionX(thumbnailX);
    }
    const bool blended = info.blend != CanvasLayerBlendModeNormal;
    if (eng::Node* name = row->getChildByTag(kLayerRowNameTag)) {
        name->setPosition(labelX, blended ? kLabelRaise : 0);
    }
    auto* blend = dynamic_cast<eng::LabelTTF*>(row->getChildByTag(kLayerRowBlendTag));
    // The blend label exists only while the mode is not Normal. Without it the name has already
    // been set back to the middle line above.
    if (!blended) {
        if (blend) {
            blend->removeFromParent();
        }
        return;
    }
    if (!blend) {
        blend = rowLabel("", kBlendFontSize, kLayerRowBlendTag);
        row->addChild(blend, 2);
    }
    blend->setString(blendModeName(info.blend));
    blend->setPosition(labelX, -kLabelRaise);
}

void ColoringScene::refreshCanvasLayerItemStatus(TZLayerPList* layout, int index) {
    if (TZLayer* row = canvasLayerRow(layout, index)) {
        refreshCanvasLayerItemStatus(row, layers[static_cast<size_t>(index)]);
    }
}

void ColoringScene::refreshCanvasLayerItemEyeStatus(TZLayerPList* layout, int index) {
    TZLayer* row = canvasLayerRow(layout, index);
    auto* eye = row ? dynamic_cast<TZSprite*>(row->getChildByTag(kLayerRowEyeTag)) : nullptr;
    // A layer that cannot be hidden has a row without an eye, so there may be nothing to update.
    if (eye) {
        eye->loadSpriteTexture(
            layers[static_cast<size_t>(index)].visible ? kEyeShownFile : kEyeHiddenFile, false);
    }
}

// The opacity depends on whether this is the current layer, so after a change of selection the row
// left behind needs this call as well as the new one.
void ColoringScene::refreshCanvasLayerItemBucketSourceLayerStatus(TZLayerPList* layout, int index) {
    TZLayer* row = canvasLayerRow(layout, index);
    auto* background =
        row ? dynamic_cast<eng::LayerColor*>(row->getChildByTag(kLayerRowBackgroundTag)) : nullptr;
    if (!background) {
        return;
    }
    const bool source = layers[static_cast<size_t>(index)].bucketSource;
    background->setColor(source ? kBucketSourceColour : UI_COLOR);
    background->setOpacity(canvasLayerRowBackgroundOpacity(index == currentLayerIndex, source));
}

// Stacks the rows downwards from the top of the scroll rectangle and renumbers them. With the top
// at 300 and heights 62 and 100, the middles are 269 and 188. The drag marker is placed by the
// same walk, so the two must keep the same order and heights.
void ColoringScene::refreshCanvasLayerItems(TZLayerPList* layout) {
    TZVScrollLayer* list = canvasLayerList(layout);
    if (!list) {
        return;
    }
    const int count = list->getItemCount();
    float top = list->getScrollRect().getMaxY();
    for (int position = 0; position < count; ++position) {
        TZScrollItem* item = list->getItem(position);
        eng::Node* row = item->getContentNode();
        row->setPosition(0, top - item->cellHeight / 2);
        row->setTag(position);
        if (auto* eye = dynamic_cast<TZSprite*>(row->getChildByTag(kLayerRowEyeTag))) {
            eye->setUserTag(static_cast<float>(count - 1 - position));
        }
        top -= item->cellHeight;
    }
    list->refreshAllScrollItemsSize(false);
}

// Expects the new layer to be in the layers already: with four layers counting the new one, index
// 2 goes in at position 1.
void ColoringScene::refreshCanvasLayerCreateItem(TZLayerPList* layout, int index) {
    TZVScrollLayer* list = canvasLayerList(layout);
    TZScrollItem* item = list ? createCanvasLayerItem(index) : nullptr;
    if (!item) {
        return;
    }
    const int position = static_cast<int>(layers.size()) - 1 - index;
    list->getItems()->insertObject(item, static_cast<unsigned>(position));
    // A row is held twice, as an item of the list and as a child node. Adding or deleting one has
    // to touch both, whereas a move changes just the item order.
    list->addChild(item->getContentNode());
    refreshCanvasLayerItems(layout);
    selectCanvasLayerItem(layout, index);
}

// Called after the layer itself has moved. It does nothing unless the list has exactly one row per
// layer, since the positions would otherwise point at the wrong rows.
void ColoringScene::moveCanvasLayerItemTo(TZLayerPList* layout, int from, int to) {
    TZVScrollLayer* list = canvasLayerList(layout);
    const int count = static_cast<int>(layers.size());
    if (!list || list->getItemCount() != count || !isCanvasLayerIndex(from) ||
        !isCanvasLayerIndex(to)) {
        return;
    }
    eng::Array* items = list->getItems();
    eng::Object* item = items->objectAtIndex(static_cast<unsigned>(count - 1 - from));
    // Taking the item out of the array could release its last reference, so it is held until it is
    // back in.
    item->retain();
    items->removeObjectAtIndex(static_cast<unsigned>(count - 1 - from));
    // The position is where the row ends up once it has left its old place. With five layers,
    // moving 1 to 3 takes out position 3 and inserts at 1.
    items->insertObject(item, static_cast<unsigned>(count - 1 - to));
    item->release();
    refreshCanvasLayerItems(layout);
    selectCanvasLayerItem(layout, to);
}

// Runs after the layer has left the layers. With three layers remaining and index 1 deleted, the
// row is at 3 - 1 = 2 of the four still listed.
void ColoringScene::removeCanvasLayerDialogRow(int deletedIndex) {
    TZVScrollLayer* list = canvasLayerList(layerDialog);
    // The list still holds the deleted layer's row: one more row than layers.
    const int position = static_cast<int>(layers.size()) - deletedIndex;
    TZScrollItem* item = list ? list->getItem(position) : nullptr;
    if (!item) {
        return;
    }
    // The node leaves the list before the item leaves the array, because the item may be freed
    // then and the node is reached through it.
    item->getContentNode()->removeFromParent();
    list->getItems()->removeObjectAtIndex(static_cast<unsigned>(position));
    refreshCanvasLayerItems(layerDialog);
    list->updateScrollPosition(0, 0);
    selectCanvasLayerItem(layerDialog, currentLayerIndex);
}

// Selects as a click would, but without a touch. The click handler works on layerDialog, so the
// layout passed in has to be that same dialog.
void ColoringScene::selectCanvasLayerItem(TZLayerPList* layout, int index) {
    if (TZLayer* row = canvasLayerRow(layout, index)) {
        onCanvasLayerItemClick(row, nullptr);
    }
}

// Puts arrows on the selected row for the directions its layer can move in. A click passes on just
// the direction, so the move applies to the current layer.
void ColoringScene::addCanvasLayerRowArrows(TZLayer* row, int index) {
    const auto inList = [this](eng::Node*, eng::Touch* touch) {
        return isTouchInCanvasLayerList(touch);
    };
    if (canMoveCanvasLayer(index, true)) {
        if (TZSprite* up = rowButton(kArrowFile, kArrowUpX, kLayerRowArrowUpTag,
                                     kLayerDialogButtonTouchPriority)) {
            up->setOnClick([this](eng::Node* node, eng::Touch*) {
                // The click rebuilds the arrows: this one lives until the frame ends.
                node->retain();
                node->autorelease();
                onCanvasLayerButtonClick(kLayerDialogArrowUpKey);
            });
            up->setOnTouchAbleBefore(inList);
            row->addChild(up, 3);
        }
    }
    if (canMoveCanvasLayer(index, false)) {
        if (TZSprite* down = rowButton(kArrowFile, kArrowDownX, kLayerRowArrowDownTag,
                                       kLayerDialogButtonTouchPriority)) {
            down->setFlipY(true);
            down->setOnClick([this](eng::Node* node, eng::Touch*) {
                // Held until the frame ends for the same reason as the up arrow.
                node->retain();
                node->autorelease();
                onCanvasLayerButtonClick(kLayerDialogArrowDownKey);
            });
            down->setOnTouchAbleBefore(inList);
            row->addChild(down, 3);
        }
    }
}

void ColoringScene::onCanvasLayerItemClick(eng::Node* clicked, eng::Touch*) {
    TZVScrollLayer* list = canvasLayerList(layerDialog);
    auto* row = dynamic_cast<TZLayer*>(clicked);
    if (!list || !row) {
        return;
    }
    const int count = static_cast<int>(layers.size());
    const int index = canvasLayerIndexOfRow(row);
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    // Set before the loop, because the background refresh compares each row with it to tell the
    // selected one.
    currentLayerIndex = index;
    // Arrows are cleared from the rows without looking up which was selected before. The double
    // limit keeps the walk inside both the rows and the layers, should their counts differ.
    for (int position = 0; position < list->getItemCount() && position < count; ++position) {
        eng::Node* each = list->getItem(position)->getContentNode();
        each->removeChildByTag(kLayerRowArrowUpTag, true);
        each->removeChildByTag(kLayerRowArrowDownTag, true);
        refreshCanvasLayerItemBucketSourceLayerStatus(layerDialog, count - 1 - position);
    }

    const CanvasLayerInfo& info = layers[static_cast<size_t>(index)];
    if (MySlider* slider = canvasLayerOpacitySlider(layerDialog)) {
        slider->setEnabled(!(info.type == CanvasLayerTypeDecorations ||
                             (isPhotoPaint && info.type == CanvasLayerTypeDefault)));
        // Turns an opacity of 0 to 255 into a percentage: 51 becomes 20.
        slider->setValue(static_cast<float>(info.opacity) / 255 * 100, false);
    }
    addCanvasLayerRowArrows(row, index);

    // The whole row in view.
    const float rowTop = list->getItemScrollPosition2(row->getTag());
    const float rowHeight = list->getItem(row->getTag())->cellHeight;
    // The scroll position that puts the row's bottom at the view's bottom, while rowTop puts its
    // top at the top. With rowTop 400, a view of 300 and a row of 100 this is 200: positions from
    // 200 to 400 stay, 450 becomes 400 and 150 becomes 200.
    const float lowest =
        std::min(rowTop - list->getScrollRect().size.height + rowHeight, list->getMaxPosition());
    if (list->getScrollPosition() > rowTop) {
        list->setPositionY(rowTop);
    } else if (list->getScrollPosition() < lowest) {
        list->setPositionY(lowest);
    }
}

void ColoringScene::onCanvasLayerItemDblClick(eng::Node*, eng::Touch*) {
    // Takes the same path as the dialog's buttons; the row that was clicked is not passed on.
    onCanvasLayerButtonClick("filter");
}
