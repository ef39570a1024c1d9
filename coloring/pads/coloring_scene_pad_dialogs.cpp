/*
 * Holds the steps shared by the colour pads: load a layout, give it a panel, wire its buttons,
 * fill a horizontal list and show the whole in a modal dialog. A pad is built completely before
 * showColorPadDialog takes it, and closeColorPadDialog undoes the observers registered there. List
 * items are known by their index, which is stored as the tag of the content node and lets a click
 * handler or markColorPadListItems find the entry again.
 */
#include "coloring/coloring_scene.h"

#include "coloring/pads/my_pick_color.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/core/weak_ref.h"
#include "engine/io/notification_center.h"

TZLayerPList* ColoringScene::loadColorPadLayout(const char* file) {
    // Null when the layout cannot be loaded, after a log line; callers have to test it.
    TZLayerPList* pad = TZLayerPList::create(file);
    if (!pad) {
        eng::log("colour pad: the layout %s cannot be loaded", file);
    }
    return pad;
}

float ColoringScene::canvasBaseRotation() const {
    // The rotation is read from the user tag of the canvas layer, and is 0 while there is no such
    // layer.
    return coloringLayer ? static_cast<float>(coloringLayer->getUserTag()) : 0;
}

void ColoringScene::makeColorPadPanel(TZLayerPList* pad, float width, float height) {
    ColoringCommon::setColorPadMediumLayerBg(pad, canvasBaseRotation(), false,
                                             static_cast<int>(width), static_cast<int>(height),
                                             kPadDragBand);
}

RQModalDialog* ColoringScene::showColorPadDialog(TZLayerPList* pad,
                                                 SEL_RQOutsideClickHandler outside) {
    // Pad and dialog get the same priority; the pad's buttons and lists take
    // kPadButtonTouchPriority instead.
    pad->touchPriority = kPadTouchPriority;
    RQModalDialog* dialog = RQModalDialog::create(pad);
    if (!dialog) {
        eng::log("colour pad: no dialog");
        return nullptr;
    }
    dialog->touchPriority = kPadTouchPriority;
    dialog->setOnClickOutside(this, outside);
    // Without a UI layer the scene itself becomes the parent, so the dialog can be shown either
    // way.
    eng::Node* parent = uiRenderLayer ? static_cast<eng::Node*>(uiRenderLayer) : this;
    parent->addChild(dialog, kPadZ);
    dialog->show(kPadShowType);
    // The dialog may go with the scene while still registered: the handlers then do nothing.
    const eng::WeakRef<RQModalDialog> weak(dialog);
    eng::NotificationCenter* center = eng::NotificationCenter::getInstance();
    // The dialog is the observer's key, which lets closeColorPadDialog remove both registrations
    // with one call.
    center->addObserver(
        dialog,
        [this, weak](eng::Object*) {
            if (RQModalDialog* open = weak.get()) {
                onColorPadNotifiPickColorStart(open);
            }
        },
        MyPickColor::kNotifiPickColorStart, dialog);
    center->addObserver(
        dialog,
        [this, weak](eng::Object*) {
            if (RQModalDialog* open = weak.get()) {
                onColorPadNotifiPickColorEnd(open);
            }
        },
        MyPickColor::kNotifiPickColorEnd, dialog);
    return dialog;
}

void ColoringScene::closeColorPadDialog(RQModalDialog* dialog) {
    // Done first, so that a colour pick starting or ending while the dialog closes no longer
    // reaches it. The dialog must not be null here. It is disabled before closing so that it takes
    // no further input on its way out.
    eng::NotificationCenter::getInstance()->removeAllObservers(dialog);
    dialog->setEnabled(false, true);
    dialog->close(true);
}

TZSprite* ColoringScene::makeColorPadButton(TZLayerPList* pad, const std::string& name,
                                            const TZTouchHandler& click) {
    TZSprite* button = pad->getSubSpriteByKey(name);
    // A layout may lack the sprite: the pad then works without that button, and callers must test
    // the result before tinting it.
    if (!button) {
        eng::log("colour pad: the layout has no sprite \"%s\"", name.c_str());
        return nullptr;
    }
    button->setTouchPriorityInfo(kPadButtonTouchPriority, true, true, false, false, false);
    button->noClickMoveEffect();
    button->setOnClick(click);
    return button;
}

TZSprite* ColoringScene::createColorPadListItem(bool selected, float y) {
    TZSprite* item = TZSprite::create(selected ? kPadItemSelectedFile : kPadItemFile);
    if (!item) {
        // An empty sprite stands in for a plate that cannot be loaded, so the list keeps one item
        // per entry and the indexes still match.
        item = TZSprite::create();
    }
    item->setPositionY(y);
    item->setScale(kPadItemScale);
    item->setCascadeColorEnabled(true);
    // Lets a fade of the plate carry its children along: the gradient pad fades only the item when
    // paging, and the swatch on it has to fade too.
    item->setCascadeOpacityEnabled(true);
    return item;
}

void ColoringScene::markColorPadListItems(TZScrollLayer* list, int selected) {
    // Sets the plate of every item, so the former selection needs no record: with 5 items and 2
    // selected, items 0, 1, 3 and 4 get the plain plate. An index outside the list, such as -1,
    // clears the selection. Children such as swatches stay, because only the plate's own texture
    // changes.
    for (int i = 0; i < list->getItemCount(); ++i) {
        TZScrollItem* cell = list->getItem(i);
        auto* item = cell ? dynamic_cast<TZSprite*>(cell->getContentNode()) : nullptr;
        if (item) {
            item->loadSpriteTexture(i == selected ? kPadItemSelectedFile : kPadItemFile, false);
        }
    }
}

TZHScrollLayer* ColoringScene::createColorPadList(const std::vector<TZSprite*>& items,
                                                  float cellWidth, const eng::Rect& rect,
                                                  const TZTouchHandler& click) {
    eng::Array* cells = eng::Array::create();
    for (size_t i = 0; i < items.size(); ++i) {
        // Overwrites any tag the caller gave the item; click handlers read it as the entry's
        // index.
        items[i]->setTag(static_cast<int>(i));
        cells->addObject(TZScrollItem::create(items[i], cellWidth, rect.size.height));
    }
    TZHScrollLayer* list = TZHScrollLayer::create();
    // Before the items are laid out: they take their touches just above the list's priority.
    list->setTouchPriorityInfo(kPadButtonTouchPriority, false, false, true, false, false);
    list->initWithItems(cells, rect, nullptr, false, nullptr, nullptr, kPadItemPressedOpacity,
                        eng::Color3B{166, 166, 166}, true, false, true, 0, false, nullptr);
    // The list moves sideways only and does not snap to pages. It is returned without a parent, so
    // the caller must add it to its pad.
    list->moveAbleY = false;
    list->pageMode = false;
    list->setOnClick(click);
    return list;
}
