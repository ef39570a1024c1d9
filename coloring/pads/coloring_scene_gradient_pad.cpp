/*
 * Keeps the pair being edited in the tints of the "colorStart" and "colorEnd" sprites: opening
 * copies the scene's two colours into them, and closing copies them back. A change of colour,
 * centre or palette pair ends in refreshColorPadGradientColor, which refills one preview image and
 * uploads it to the texture already on screen. The palette list is built anew for a page and found
 * again by its tag. While the pad is being built colorPadGradient is not set yet, so the building
 * methods take the pad as a parameter, whereas the button and list handlers do nothing until that
 * pointer is set.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/pads/my_color_pad.h"
#include "paint/tz_graphics.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_switch.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/input/touch.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kCenterSwitchX = 45;
constexpr float kCenterSwitchY = 102;
constexpr float kCenterSwitchScale = 0.6f;
constexpr float kCenterLabelFontSize = 40;
constexpr float kCenterLabelGap = 10;
constexpr float kPageLabelFontSize = 30;
// Measured leftwards from the "up" arrow, not from the pad's edge.
constexpr float kPageLabelLeft = 50;
// Labels are made at a large font size and shown at half of it: 40 appears as 20, and 30 as 15.
constexpr float kLabelScale = 0.5f;

// A texture of the image's pixels, or null with a log line.
eng::Texture2D* textureOf(eng::Image* image) {
    auto* texture = new eng::Texture2D();
    if (!texture->initWithImage(image)) {
        // Not autoreleased yet at this point, so a failed texture has to be deleted by hand.
        delete texture;
        eng::log("colour pad: no texture for a %dx%d image", image->getWidth(), image->getHeight());
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

// A transparent image of the mask's size.
eng::Ref<eng::Image> blankLike(const eng::Image* mask) {
    eng::Ref<eng::Image> image =
        eng::adopted(TZGraphics::createNewImage(mask->getWidth(), mask->getHeight(), 0));
    if (image) {
        // The fill paints inside the mask's border only, so whatever it does not reach must start
        // with alpha 0 or it would show around the shape.
        std::memset(image->getData(), 0, image->getDataLen());
    }
    return image;
}

} // namespace

void ColoringScene::showColorPadGradient(const PadClosedCallback& closedCallback,
                                         bool fixedCenter) {
    gradientPadClosedCallback = closedCallback;
    TZLayerPList* pad = loadColorPadLayout(kGradientLayoutFile);
    if (!pad) {
        return;
    }
    makeColorPadPanel(pad, kGradientPadWidth, kGradientPadHeight);
    // This loop tints all four sprites with UI_COLOR, so it has to run before the real colours are
    // set below; the other way round the start and end buttons would lose the pair they stand for.
    for (const char* name : {"color", "colorStart", "colorEnd", "switch"}) {
        attachColorPadGradientNodeEvent(pad, name);
    }
    TZSprite* preview = pad->getSubSpriteByKey("color");
    if (TZSprite* start = pad->getSubSpriteByKey("colorStart")) {
        start->setColor(secondColor);
    }
    if (TZSprite* end = pad->getSubSpriteByKey("colorEnd")) {
        end->setColor(selectedColor);
    }

    // The switch is on when the centre is fixed in the middle, the opposite sense of
    // gradientCenterAtTouch. With fixedCenter it is still added, on but hidden, because
    // refreshColorPadGradientColor reads the choice from the switch and not from a parameter; the
    // stored gradientCenterAtTouch is then left as it was.
    if (MySwitch* centre = MySwitch::create(UI_BG_WHITE, fixedCenter || !gradientCenterAtTouch)) {
        centre->setPosition(kCenterSwitchX, kCenterSwitchY);
        centre->setScale(kCenterSwitchScale);
        pad->addChild(centre, 10, kTagGradientCenterSwitch);
        if (fixedCenter) {
            centre->setVisible(false);
        } else {
            centre->setOnValueChangedCallback([this, pad](eng::Node*, bool on) {
                gradientCenterAtTouch = !on;
                refreshColorPadGradientColor(pad);
            });
            eng::LabelTTF* label = eng::LabelTTF::create(
                MyColorPad::localized("Center", "中心", "センター"), "", kCenterLabelFontSize);
            if (label) {
                label->setScale(kLabelScale);
                label->setColor(UI_COLOR);
                label->setAnchorPoint(eng::Point(0, 0.5f));
                label->setPosition(centre->boundingBox().getMaxX() + kCenterLabelGap,
                                   kCenterSwitchY);
                pad->addChild(label, 10);
            }
        }
    }

    if (preview) {
        // Takes off the UI_COLOR tint given by the loop above, which would otherwise colour the
        // gradient itself.
        preview->setColor(eng::kWhite3B);
        preview->setScale(1 / s_retinaScale);
        if (!gradientPreviewMask) {
            gradientPreviewMask = loadRgbaImage(kGradientPreviewFile, "showColorPadGradient");
        }
        // The output has the mask's size, and refreshColorPadGradientColor relies on that: it uses
        // the mask's width and height for both the fill and the upload.
        if (gradientPreviewMask && !gradientPreviewImage) {
            gradientPreviewImage = blankLike(gradientPreviewMask.get());
        }
        if (gradientPreviewImage) {
            // The texture is made once here, before the first refresh; later refreshes only
            // replace its pixels.
            if (eng::Texture2D* texture = textureOf(gradientPreviewImage.get())) {
                preview->setTexture(texture);
            }
        }
    }
    refreshColorPadGradientColor(pad);
    createColorPadGradientPalette(pad, gradientPaletteIndex);
    for (const char* name : {"up", "down"}) {
        // "down" goes to the next palette and "up" to the previous one. The "up" arrow is flipped
        // vertically below.
        const bool next = std::strcmp(name, "down") == 0;
        if (TZSprite* arrow =
                makeColorPadButton(pad, name, [this, pad, next](eng::Node*, eng::Touch*) {
                    // The interval of 250 ms is longer than the 0.2 s paging animation, so that a
                    // tap does not start a second change while the lists are still moving. Paging
                    // by a drag does not pass through this check.
                    if (TZUtils::canClick("gradientPaletteClick", kGradientPagingIntervalMs)) {
                        colorPadGradientPaletteShowNextPrev(pad, next, true);
                    }
                })) {
            arrow->setColor(UI_COLOR);
            arrow->setFlipY(!next);
        }
    }
    refreshColorPadGradientPageLabel(pad);

    RQModalDialog* dialog =
        showColorPadDialog(pad, rqoutside_selector(ColoringScene::onColorPadGradientOutsideClick));
    if (!dialog) {
        return;
    }
    // Set only once the dialog exists. The call below needs the pointer, as
    // onColorPadGradientBtnClick returns at once when it is null; its null touch hooks the end
    // colour without opening the big pad.
    colorPadGradient = pad;
    colorPadGradientDialog = dialog;
    onColorPadGradientBtnClick(pad->getSubSpriteByKey("colorEnd"), nullptr);
}

void ColoringScene::attachColorPadGradientNodeEvent(TZLayerPList* pad, const std::string& name) {
    if (TZSprite* button =
            makeColorPadButton(pad, name, [this](eng::Node* node, eng::Touch* touch) {
                onColorPadGradientBtnClick(node, touch);
            })) {
        button->setColor(UI_COLOR);
    }
}

eng::Color3B ColoringScene::gradientPadColor(const char* name) {
    // Answers black when no pad is open or the layout lacks the sprite, so a caller that wants the
    // chosen pair must ask before colorPadGradient is cleared.
    TZSprite* sprite = colorPadGradient ? colorPadGradient->getSubSpriteByKey(name) : nullptr;
    return sprite ? sprite->getColor() : eng::Color3B{0, 0, 0};
}

void ColoringScene::refreshColorPadGradientColor(TZLayerPList* pad) {
    TZSprite* preview = pad ? pad->getSubSpriteByKey("color") : nullptr;
    eng::Image* mask = gradientPreviewMask.get();
    eng::Image* output = gradientPreviewImage.get();
    TZSprite* start = pad ? pad->getSubSpriteByKey("colorStart") : nullptr;
    TZSprite* end = pad ? pad->getSubSpriteByKey("colorEnd") : nullptr;
    // Also covers a pad whose images failed to load and one that has been closed, since closing
    // drops both images.
    if (!preview || !mask || !output || !start || !end) {
        return;
    }
    const int width = mask->getWidth();
    const int height = mask->getHeight();
    auto* centreSwitch = dynamic_cast<MySwitch*>(pad->getChildByTag(kTagGradientCenterSwitch));
    // A pad without the switch counts as not centred.
    const bool centred = centreSwitch && centreSwitch->isSwitchOn();
    eng::Point centre;
    // Yields both values for the fill: the radius as the result and the centre through the last
    // argument. The rectangle is in mask pixels, the same units in which gradientOffset is stored.
    const int radius = calcGradientFillCenterAndRadius(
        gradientOffset, eng::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)),
        !centred, centre);
    if (!fillStack) {
        fillStack = std::make_unique<TZStack<TZPoint>>();
    }
    // The buffer holds one entry per mask pixel, is shared with the swatches and only grows: a
    // 100x80 mask needs 8000 entries, and a smaller one later uses the front part of the same
    // buffer.
    if (fillVisited.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        fillVisited.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    const eng::Color3B from = start->getColor();
    const eng::Color3B to = end->getColor();
    // The seed is the middle pixel whatever the gradient's centre is, so moving the centre changes
    // the shading and not the area that gets filled. The mask must therefore have its middle
    // inside the border. The output is passed twice, so each refresh paints over the previous
    // gradient.
    TZGraphics::floodFillBorderColorGradient(
        mask, output, output,
        eng::Point(static_cast<float>(width / 2), static_cast<float>(height / 2)),
        eng::Color4B{from.r, from.g, from.b, 255}, eng::Color4B{to.r, to.g, to.b, 255}, centre,
        radius, *fillStack, fillVisited.data());
    if (eng::Texture2D* texture = preview->getTexture()) {
        texture->updateWithData(output->getData(), 0, 0, width, height);
    }
}

eng::Texture2D* ColoringScene::createGradientSwatchTexture(eng::Image* mask,
                                                           const eng::Color3B& start,
                                                           const eng::Color3B& end) {
    eng::Ref<eng::Image> swatch = blankLike(mask);
    if (!swatch) {
        return nullptr;
    }
    const int width = mask->getWidth();
    const int height = mask->getHeight();
    if (fillVisited.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        fillVisited.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    const eng::Point centre(static_cast<float>(width / 2), static_cast<float>(height / 2));
    // Seed and gradient centre are the same point here. The radius is the distance from the middle
    // to a corner, so the end colour is reached at the corners: a 60x80 mask has its centre at
    // (30, 40) and a radius of 50. fillStack is dereferenced without a test;
    // createColorPadGradientPalette creates it before calling this.
    TZGraphics::floodFillBorderColorGradient(
        mask, swatch.get(), swatch.get(), centre, eng::Color4B{start.r, start.g, start.b, 255},
        eng::Color4B{end.r, end.g, end.b, 255}, centre,
        static_cast<int>(std::hypot(centre.x, centre.y)), *fillStack, fillVisited.data());
    return textureOf(swatch.get());
}

// Adds a list under kTagGradientPaletteList without looking for an older one, so when paging, the
// caller has to retag or remove the old list first.
void ColoringScene::createColorPadGradientPalette(TZLayerPList* pad, int index) {
    const eng::Rect* rect = pad ? pad->getRectByKey("scrollRect") : nullptr;
    if (!rect) {
        eng::log("createColorPadGradientPalette: the layout has no \"scrollRect\"");
        return;
    }
    if (!fillStack) {
        fillStack = std::make_unique<TZStack<TZPoint>>();
    }
    // Loaded once and used for all the swatches of the palette. When it cannot be read the items
    // show their bare plates, and can still be chosen.
    eng::Ref<eng::Image> mask = loadRgbaImage(kGradientSwatchFile, "createColorPadGradientPalette");
    const eng::Color3B current[] = {gradientPadColor("colorStart"), gradientPadColor("colorEnd")};
    const int pairs = getGradientColorPlistPaletteColorCount(index);
    std::vector<TZSprite*> items;
    int lastMatch = -1;
    for (int j = 0; j < pairs; ++j) {
        eng::Color3B start;
        eng::Color3B end;
        getGradientColorPlistColor(index, j, &start, &end);
        const bool match = start == current[0] && end == current[1];
        if (match) {
            // If the palette holds the same pair twice, both are marked and the later one decides
            // the scroll position.
            lastMatch = j;
        }
        TZSprite* item = createColorPadListItem(match, rect->getMidY());
        eng::Texture2D* texture =
            mask ? createGradientSwatchTexture(mask.get(), start, end) : nullptr;
        if (TZSprite* swatch = texture ? TZSprite::createWithTexture(texture) : nullptr) {
            const eng::Size size = item->getContentSize();
            swatch->setPosition(size.width / 2, size.height / 2);
            // Above the plate: the plate is opaque, its rim and selected ring show round it.
            item->addChild(swatch, 1, kTagGradientSwatch);
        }
        items.push_back(item);
    }
    TZHScrollLayer* list = createColorPadList(items, kGradientItemWidth, *rect,
                                              [this](eng::Node* node, eng::Touch* touch) {
                                                  onColorPadGradientScrollItemClick(node, touch);
                                              });
    list->setOnMoveEnded([this](eng::Node* node, TZMoveEvent* event) {
        onColorPadGradientPaletteScrollMoveEnded(node, event);
    });
    list->setFirstPageLoaded(true);
    // Scrolls so that three items precede the match: for a match at 6 the list starts at item 3.
    // Matches 0 to 3 leave the list at its start.
    if (lastMatch >= 4) {
        list->setPositionX(list->getItemScrollPosition(std::max(0, lastMatch - 3)));
    }
    pad->addChild(list, 5, kTagGradientPaletteList);
}

void ColoringScene::refreshColorPadGradientPageLabel(TZLayerPList* pad) {
    // The index counts from 0 and the label from 1, so index 0 of 12 palettes reads "1/12".
    const std::string text = std::to_string(gradientPaletteIndex + 1) + "/" +
                             std::to_string(getGradientColorPlistPaletteCount());
    auto* label = dynamic_cast<eng::LabelTTF*>(pad->getChildByTag(kTagGradientPageLabel));
    if (label) {
        label->setString(text);
        return;
    }
    // The first call creates the label, and later calls find it by its tag and change only the
    // text. Without an "up" sprite there is nothing to place it by, so none is added.
    TZSprite* up = pad->getSubSpriteByKey("up");
    label = eng::LabelTTF::create(text, "", kPageLabelFontSize);
    if (!label || !up) {
        return;
    }
    label->setScale(kLabelScale);
    label->setColor(UI_COLOR);
    label->setPosition(up->getPositionX() - kPageLabelLeft, up->getPositionY());
    pad->addChild(label, 10, kTagGradientPageLabel);
}

void ColoringScene::colorPadGradientPaletteShowNextPrev(TZLayerPList* pad, bool next,
                                                        bool animated) {
    const int count = getGradientColorPlistPaletteCount();
    if (!pad || count < 1) {
        return;
    }
    // Wraps at both ends: with 5 palettes, next from 4 gives 0 and previous from 0 gives 4. A
    // single palette pages to itself.
    gradientPaletteIndex =
        next ? (gradientPaletteIndex + 1 >= count ? 0 : gradientPaletteIndex + 1)
             : (gradientPaletteIndex - 1 < 0 ? count - 1 : gradientPaletteIndex - 1);
    // The sign gives the direction for both lists: for next the old items rise by 100 while the
    // new ones start 100 lower and rise into place.
    const float away = next ? kGradientPagingDistance : -kGradientPagingDistance;
    if (auto* old = dynamic_cast<TZScrollLayer*>(pad->getChildByTag(kTagGradientPaletteList))) {
        // Both lists are children of the pad during the animation. Without the tag the old one can
        // no longer be found, so the lookups below and in the click handler get the new list;
        // disabling it keeps it from being used while it fades.
        old->setTag(-1);
        old->setEnabled(false, true);
        if (animated) {
            for (int i = 0; i < old->getItemCount(); ++i) {
                if (eng::Node* item = old->getItem(i)->getContentNode()) {
                    item->runAction(eng::Spawn::createWithTwoActions(
                        eng::MoveBy::create(kGradientPagingSeconds, eng::Point(0, away)),
                        eng::Sequence::createWithTwoActions(
                            eng::FadeOut::create(kGradientPagingSeconds), eng::Hide::create())));
                }
            }
            // The items carry the movement and the fade, while the list itself only waits the same
            // 0.2 s and then removes itself. This also matters when a drag on this very list
            // started the paging, because the list is not removed while its own callback is still
            // running.
            old->runAction(eng::Sequence::createWithTwoActions(
                eng::DelayTime::create(kGradientPagingSeconds), eng::RemoveSelf::create()));
        } else {
            old->removeFromParent();
        }
    }
    createColorPadGradientPalette(pad, gradientPaletteIndex);
    if (animated) {
        if (auto* list =
                dynamic_cast<TZScrollLayer*>(pad->getChildByTag(kTagGradientPaletteList))) {
            for (int i = 0; i < list->getItemCount(); ++i) {
                if (eng::Node* item = list->getItem(i)->getContentNode()) {
                    // The start position is shifted by the distance of the move that follows, so
                    // the items finish exactly where the list laid them out.
                    item->setPositionY(item->getPositionY() - away);
                    item->runAction(
                        eng::MoveBy::create(kGradientPagingSeconds, eng::Point(0, away)));
                }
            }
        }
    }
    refreshColorPadGradientPageLabel(pad);
}

void ColoringScene::onColorPadGradientBtnClick(eng::Node* node, eng::Touch* touch) {
    TZLayerPList* pad = colorPadGradient;
    auto* sprite = dynamic_cast<TZSprite*>(node);
    if (!pad || !sprite) {
        return;
    }
    const std::string name = pad->getSubKeyByNode(node);
    if (name == "color") {
        // The touch becomes a point in mask pixels counted from the top, while node space counts
        // from the bottom. One ratio, taken from the heights, serves both axes. With a mask 200
        // high and a sprite 100 high, a touch at (30, 20) gives a ratio of 2 and the offset (60,
        // 160). The point is stored even while the switch is on.
        if (touch && gradientPreviewMask) {
            const eng::Point at = sprite->convertTouchToNodeSpace(touch);
            const eng::Size size = sprite->getContentSize();
            const float height = static_cast<float>(gradientPreviewMask->getHeight());
            const float ratio = size.height > 0 ? height / size.height : 1;
            gradientOffset = eng::Point(at.x * ratio, height - at.y * ratio);
        }
        refreshColorPadGradientColor(pad);
    } else if (name == "colorStart" || name == "colorEnd") {
        // There is one hook, so the button clicked last receives the colours. It holds the pad's
        // sprite by raw pointer, which is why closing the pad clears it.
        setColorPadBigColorChangedCallback([this, sprite](const eng::Color3B& colour) {
            sprite->setColor(colour);
            refreshColorPadGradientColor(colorPadGradient);
            return false;
        });
        if (touch) {
            showColorPadBig(sprite->getColor());
        }
    } else if (name == "switch") {
        TZSprite* start = pad->getSubSpriteByKey("colorStart");
        TZSprite* end = pad->getSubSpriteByKey("colorEnd");
        if (start && end) {
            const eng::Color3B first = start->getColor();
            start->setColor(end->getColor());
            end->setColor(first);
        }
        refreshColorPadGradientColor(pad);
    }
}

void ColoringScene::onColorPadGradientScrollItemClick(eng::Node* node, eng::Touch*) {
    TZLayerPList* pad = colorPadGradient;
    if (!pad || !node) {
        return;
    }
    // The tag is the item's place in the list, set by createColorPadList, and equals the pair's
    // index in the current palette because the items were added in that order.
    const int pair = node->getTag();
    eng::Color3B start;
    eng::Color3B end;
    getGradientColorPlistColor(gradientPaletteIndex, pair, &start, &end);
    if (TZSprite* sprite = pad->getSubSpriteByKey("colorStart")) {
        sprite->setColor(start);
    }
    if (TZSprite* sprite = pad->getSubSpriteByKey("colorEnd")) {
        sprite->setColor(end);
    }
    refreshColorPadGradientColor(pad);
    if (auto* list = dynamic_cast<TZScrollLayer*>(pad->getChildByTag(kTagGradientPaletteList))) {
        // Marks by index, so of two equal pairs only the one clicked is shown as selected here.
        markColorPadListItems(list, pair);
    }
}

void ColoringScene::onColorPadGradientPaletteScrollMoveEnded(eng::Node* node, TZMoveEvent*) {
    auto* list = dynamic_cast<TZScrollLayer*>(node);
    if (!list || !colorPadGradient) {
        return;
    }
    // The fraction is dropped before comparing, so a drag must pass the limit by a whole unit.
    // With a minimum of -300 the limit is -370: -370.9 becomes -370 and does not page, whereas
    // -371 goes to the next palette. Past the maximum the same rule leads to the previous one.
    const float x = std::trunc(list->getScrollPosition());
    if (x < list->getMinPosition() - kGradientOverDrag) {
        list->setEnabled(false, true);
        colorPadGradientPaletteShowNextPrev(colorPadGradient, true, true);
    } else if (x > list->getMaxPosition() + kGradientOverDrag) {
        list->setEnabled(false, true);
        colorPadGradientPaletteShowNextPrev(colorPadGradient, false, true);
    }
}

void ColoringScene::onColorPadGradientOutsideClick(RQModalDialog* dialog, eng::Touch*) {
    // The back key and an outside touch may both close it; the first one applies.
    if (!dialog || dialog != colorPadGradientDialog) {
        return;
    }
    gradientPreviewMask = nullptr;
    gradientPreviewImage = nullptr;
    // Must go before the pad does, since the hook captured one of its sprites.
    setColorPadBigColorChangedCallback(nullptr);
    // Both colours are read while colorPadGradient still points at the pad; after it is cleared
    // below, gradientPadColor would answer black.
    secondColor = gradientPadColor("colorStart");
    selectedColor = gradientPadColor("colorEnd");
    addPenHistoryColor();
    colorPadGradient = nullptr;
    colorPadGradientDialog = nullptr;
    closeColorPadDialog(dialog);
    // Asked last, when the scene's colours are set and no gradient pad counts as open, so the
    // callback works with the final choice. With no callback, gradient fill is entered.
    if (!gradientPadClosedCallback || !gradientPadClosedCallback()) {
        enterFillMode(historyColorCount + 2, 0, false);
    }
}
