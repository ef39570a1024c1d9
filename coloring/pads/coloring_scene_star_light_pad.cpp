/*
 * Builds the star-light pad, keeps its preview in step with the chosen colour and texture, and
 * makes the image for the star-light fill. Opening assembles the preview, buttons and list first
 * and stores the pad and dialog pointers only once the dialog exists; the click handlers find
 * their controls through those pointers and do nothing while they are null. A chosen texture goes
 * straight into starLightNo, but a chosen colour lives in the colour button until closing copies
 * it to selectedColor. createFillStarLightImage works from these two members.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite_batch_node.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr eng::BlendFunc kAdditive{GL_ONE, GL_ONE};
// Panel size for a layout without a "dialogRect".
constexpr float kDefaultPadWidth = 420;
constexpr float kDefaultPadHeight = 330;

} // namespace

int ColoringScene::validStarLightNo(int number) {
    return number >= 1 && number <= kStarLightCount ? number : 1;
}

std::string ColoringScene::starLightFile(const char* folder, int number) {
    // Three digits and the terminator fit, as the number is first brought into 1..17: 3 gives
    // "003", 40 gives "001".
    char name[8];
    std::snprintf(name, sizeof(name), "%03d", validStarLightNo(number));
    return std::string(folder) + name + ".png";
}

void ColoringScene::setStarLightTiles(TZLayerTile* tiles, int number) {
    tiles->setSpriteFile(starLightFile(kStarLightTextureFolder, number), 1, -1,
                         kStarLightTileColumns, kStarLightTileRows);
    if (eng::SpriteBatchNode* batch = tiles->getTileSpriteBatchNode()) {
        if (eng::Array* children = batch->getChildren()) {
            for (unsigned i = 0; i < children->count(); ++i) {
                if (auto* tile = dynamic_cast<eng::Sprite*>(children->objectAtIndex(i))) {
                    tile->setBlendFunc(kAdditive);
                }
            }
        }
    }
}

void ColoringScene::showColorPadStarLight() {
    TZLayerPList* pad = loadColorPadLayout(kStarLightLayoutFile);
    if (!pad) {
        return;
    }
    const eng::Rect* dialogRect = pad->getRectByKey("dialogRect");
    makeColorPadPanel(pad, dialogRect ? dialogRect->size.width : kDefaultPadWidth,
                      dialogRect ? dialogRect->size.height : kDefaultPadHeight);
    // A local copy: an out-of-range starLightNo is displayed as 1 but not changed by opening the
    // pad.
    const int number = validStarLightNo(starLightNo);
    TZSprite* light = pad->getSubSpriteByKey("starlight");
    TZSprite* colour = pad->getSubSpriteByKey("color");
    if (light) {
        light->setScale(1 / s_retinaScale);
        light->setBlendFunc(kAdditive);
        light->setFlipY(true);
        light->setVisible(number == 1);
        // Taken after the scale is set, so it is the area the light really covers; the tiles,
        // their clip area and the colour layer are all placed by it.
        const eng::Rect box = light->boundingBox();
        // Texture 1 is shown by the plain light, so the tiles begin with texture 2 at least:
        // number 1 loads 2 and hides it, number 5 loads 5 and shows it. Making the layer even when
        // hidden lets a later list click switch to it.
        if (TZLayerTile* tiles =
                TZLayerTile::create(starLightFile(kStarLightTextureFolder, std::max(number, 2)), 1,
                                    -1, kStarLightTileColumns, kStarLightTileRows)) {
            setStarLightTiles(tiles, std::max(number, 2));
            tiles->setContentSize(light->getContentSize());
            tiles->setScale(light->getScale());
            tiles->setAnchorPoint(eng::Point(0.25f, 0.25f));
            tiles->setPosition(box.getMinX(), box.getMaxY());
            tiles->setClipArea(box, true);
            tiles->setVisible(number != 1);
            pad->addSubNode(kStarLightTileName, tiles);
        }
        const eng::Color4B base{selectedColor.r, selectedColor.g, selectedColor.b, 255};
        if (eng::LayerColor* layer =
                eng::LayerColor::create(base, box.size.width, box.size.height)) {
            layer->setPosition(box.origin);
            // Under the sparkles, which add to it, and over the panel's background.
            pad->addChild(layer, -1, kTagStarLightColorLayer);
        }
        // The light is hidden for textures 2 to 17 but remains the preview's button, so it must
        // take touches while invisible.
        light->invisibleTouchAble = true;
    }
    const TZTouchHandler click = [this](eng::Node* node, eng::Touch* touch) {
        onColorPadStarLightBtnClick(node, touch);
    };
    makeColorPadButton(pad, "starlight", click);
    if (makeColorPadButton(pad, "color", click)) {
        // The button's tint is the pad's working colour: the big pad opens with it and closing
        // reads it back.
        colour->setColor(selectedColor);
    }

    if (const eng::Rect* rect = pad->getRectByKey("scrollRect")) {
        std::vector<TZSprite*> items;
        for (int i = 1; i <= kStarLightCount; ++i) {
            TZSprite* item = createColorPadListItem(i == number, rect->getMidY());
            if (TZSprite* icon = TZSprite::create(starLightFile(kStarLightIconFolder, i))) {
                const eng::Size size = item->getContentSize();
                icon->setPosition(size.width / 2, size.height / 2);
                // Above the plate, as the gradient swatches: the plate is opaque.
                item->addChild(icon, 1);
            }
            items.push_back(item);
        }
        TZHScrollLayer* list = createColorPadList(
            items, kStarLightItemWidth, *rect, [this](eng::Node* node, eng::Touch* touch) {
                onColorPadStarLightScrollItemClick(node, touch);
            });
        list->setFirstPageLoaded(true);
        // Number 10 asks for the position of item 6, three before its own index 9; numbers 1 to 4
        // are held at item 0.
        list->setPositionX(list->getItemScrollPosition(std::max(0, number - 4)));
        pad->addChild(list, 5);
    } else {
        eng::log("showColorPadStarLight: the layout has no \"scrollRect\"");
    }

    RQModalDialog* dialog =
        showColorPadDialog(pad, rqoutside_selector(ColoringScene::onColorPadStarLightOutsideClick));
    if (!dialog) {
        return;
    }
    // Stored before the call below, which returns without installing the colour callback if it
    // finds no pad here.
    colorPadStarLight = pad;
    colorPadStarLightDialog = dialog;
    onColorPadStarLightBtnClick(colour, nullptr);
}

void ColoringScene::onColorPadStarLightBtnClick(eng::Node*, eng::Touch* touch) {
    TZLayerPList* pad = colorPadStarLight;
    TZSprite* colour = pad ? pad->getSubSpriteByKey("color") : nullptr;
    if (!colour) {
        return;
    }
    // The callback looks the pad up again each time instead of keeping `pad`, so a colour arriving
    // after the pad has closed changes nothing.
    setColorPadBigColorChangedCallback([this](const eng::Color3B& chosen) {
        if (TZLayerPList* open = colorPadStarLight) {
            if (eng::Node* layer = open->getChildByTag(kTagStarLightColorLayer)) {
                layer->setColor(chosen);
            }
            if (TZSprite* button = open->getSubSpriteByKey("color")) {
                button->setColor(chosen);
            }
        }
        return false;
    });
    if (touch) {
        // Starts from the button's colour, since selectedColor is still the old one until the pad
        // closes.
        showColorPadBig(colour->getColor());
    }
}

void ColoringScene::onColorPadStarLightScrollItemClick(eng::Node* node, eng::Touch*) {
    TZLayerPList* pad = colorPadStarLight;
    if (!pad || !node) {
        return;
    }
    // Item tags count from 0 and textures from 1: tag 4 chooses texture 5.
    starLightNo = validStarLightNo(node->getTag() + 1);
    auto* tiles = dynamic_cast<TZLayerTile*>(pad->getSubNodeByKey(kStarLightTileName));
    // Texture 1 needs no tiles, so they keep their last texture and are only hidden below.
    if (tiles && starLightNo > 1) {
        setStarLightTiles(tiles, starLightNo);
    }
    if (eng::Node* light = pad->getSubNodeByKey("starlight")) {
        light->setVisible(starLightNo == 1);
    }
    if (tiles) {
        tiles->setVisible(starLightNo != 1);
    }
    if (auto* list = dynamic_cast<TZScrollLayer*>(node->getParent())) {
        markColorPadListItems(list, starLightNo - 1);
    }
}

void ColoringScene::onColorPadStarLightOutsideClick(RQModalDialog* dialog, eng::Touch*) {
    // The back key and an outside touch may both close it; the first one applies.
    if (!dialog || dialog != colorPadStarLightDialog) {
        return;
    }
    setColorPadBigColorChangedCallback(nullptr);
    if (TZSprite* colour =
            colorPadStarLight ? colorPadStarLight->getSubSpriteByKey("color") : nullptr) {
        selectedColor = colour->getColor();
    }
    addPenHistoryColor();
    // Both pointers are cleared before the dialog closes, so a second call for it fails the check
    // at the top and the colour is applied once.
    colorPadStarLight = nullptr;
    colorPadStarLightDialog = nullptr;
    closeColorPadDialog(dialog);
    enterFillMode(historyColorCount + 3, 0, false);
}

void ColoringScene::createFillStarLightImage() {
    // Reset before loading, so a failed load cannot leave the previous fill image in use.
    fillTextureImageType = -1;
    fillTextureImageHue = 0;
    fillTextureImage = nullptr;
    fillTextureHasAlpha = false;
    eng::Ref<eng::Image> image = loadRgbaImage(starLightFile(kStarLightTextureFolder, starLightNo),
                                               "createFillStarLightImage");
    if (!image) {
        return;
    }
    unsigned char* pixels = image->getData();
    const int add[] = {selectedColor.r, selectedColor.g, selectedColor.b};
    // Steps over whole four-byte pixels; a shorter remainder at the end is not touched.
    for (size_t i = 0; i + 3 < image->getDataLen(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            // The sum is made in int and capped before the cast: 200 + 100 is stored as 255
            // instead of wrapping round to 44.
            pixels[i + c] = static_cast<unsigned char>(std::min(pixels[i + c] + add[c], 255));
        }
        pixels[i + 3] = 255;
    }
    fillTextureImage = image;
}
