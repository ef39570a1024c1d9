/*
 * Shows the current fill in the open sub-toolbars and runs the fill opacity slider.
 * refreshFillHistoryColor compares recent entries with the record createCurrentFillHistoryItem
 * builds from the scene's fields, redraws their swatches and switches the item pictures between
 * plain and selected. Swatches and dots are children found by tag, so a repeated refresh can reuse
 * them; gradients are made anew, and an item that changes kind is emptied first. The slider writes
 * fillOpacity and is set from it again at each showing.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"
#include "engine/render/clipping_node.h"

#include <cmath>

namespace {

// Adds the picture's colour to what lies beneath, so its black parts leave the swatch colour
// unchanged.
constexpr eng::BlendFunc kAdditive{GL_ONE, GL_ONE};
constexpr const char* kSelectedSuffix = "selected";
constexpr const char* kSelectedGraySuffix = "selectedgray";
constexpr int kTextureStripItems = 22;

// The centre in the node's own coordinates, which is where its children are placed.
eng::Point centreOf(const eng::Node* node) {
    const eng::Size size = node->getContentSize();
    return {size.width / 2, size.height / 2};
}

eng::Texture2D* textureFor(const std::string& file) {
    // Null is passed on after the log line; the callers test for it before they build or change a
    // sprite.
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(file);
    if (!texture) {
        eng::log("refreshFillHistoryColor: no image %s", file.c_str());
    }
    return texture;
}

// The swatch child of that tag, after the item has been emptied when it holds none.
eng::Node* swatchOrEmptied(eng::Node* item, int tag) {
    // A missing child means the item shows another kind or nothing, so its old children must go
    // before the caller adds a new swatch. The null result tells the caller to build one.
    eng::Node* swatch = item->getChildByTag(tag);
    if (!swatch) {
        item->removeAllChildrenWithCleanup(true);
    }
    return swatch;
}

const char* opacityLabel() {
    // A printf pattern: for 50 the English one reads "Opacity 50%".
    return s_isChina || s_isJap ? "透明度 %d%%" : "Opacity %d%%";
}

} // namespace

FillHistoryItem ColoringScene::createCurrentFillHistoryItem() const {
    // With a base of 10, fill type 11 is a colour, 12 a gradient, 13 a star light and 16 upwards a
    // texture. 14 and 15, like 10 and below, match no branch and leave the item as constructed.
    const int base = historyColorCount;
    FillHistoryItem item;
    if (fillType == base + 1) {
        item.kind = FillHistoryItem::kColour;
        item.first = selectedColor;
    } else if (fillType == base + 2) {
        item.kind = FillHistoryItem::kGradient;
        // Here the selected colour comes second, unlike in the other kinds; drawFillHistorySwatch
        // passes the two on in this order.
        item.first = secondColor;
        item.second = selectedColor;
    } else if (fillType == base + 3) {
        item.kind = FillHistoryItem::kStarLight;
        item.first = selectedColor;
        item.number = starLightNo;
    } else if (fillType > base + 5) {
        item.kind = FillHistoryItem::kTexture;
        // The full fill type is stored, not the pattern's file number, because fillPatternFile
        // takes off the base itself.
        item.number = fillType;
        item.hue = fillTextureHue;
    }
    return item;
}

void ColoringScene::refreshFillHistoryColor() {
    // The same item numbers stand for other things in the texture sub-toolbar, so the name is
    // tested as well as the pointer.
    if (subToolbarName != "fill" || !subToolbar) {
        return;
    }
    const FillHistoryItem current = createCurrentFillHistoryItem();
    for (int i = 0; i < historyColorCount; ++i) {
        TZSprite* item = getSubToolbarItem(i);
        if (!item) {
            continue;
        }
        // Slots beyond the end of the history get an empty entry, which clears any swatch left on
        // the item.
        const FillHistoryItem entry = i < static_cast<int>(fillHistory.size())
                                          ? fillHistory[static_cast<size_t>(i)]
                                          : FillHistoryItem();
        drawFillHistorySwatch(item, entry);
        if (entry.isSameFill(current)) {
            // A white first colour takes the grey mark. Textures are left out of the test because
            // their record carries no colour in `first`.
            const bool white =
                entry.kind != FillHistoryItem::kTexture && entry.first == eng::kWhite3B;
            item->loadSpriteTextureAddSuffix("_", white ? kSelectedGraySuffix : kSelectedSuffix,
                                             false);
        } else {
            item->loadSpriteTextureRemoveSuffix("_", false);
        }
    }
}

void ColoringScene::drawFillHistorySwatch(TZSprite* item, const FillHistoryItem& entry) {
    const eng::Point centre = centreOf(item);
    switch (entry.kind) {
    case FillHistoryItem::kColour: {
        eng::Node* swatch = swatchOrEmptied(item, kRecentColourChildTag);
        if (!swatch) {
            swatch = eng::Sprite::create(kFillSwatchFile);
            if (!swatch) {
                eng::log("refreshFillHistoryColor: no image %s", kFillSwatchFile);
                return;
            }
            swatch->setPosition(centre);
            // Depth -1 draws the swatch behind the item's own picture, which carries the selected
            // mark.
            item->addChild(swatch, -1, kRecentColourChildTag);
        }
        // One picture serves all colours: the tint is set here on new and reused swatches alike.
        swatch->setColor(entry.first);
        break;
    }
    case FillHistoryItem::kGradient: {
        // Both colours go into the texture itself, so an old swatch cannot simply be tinted again
        // and is replaced at each refresh.
        item->removeAllChildrenWithCleanup(true);
        if (!fillStack) {
            fillStack = std::make_unique<TZStack<TZPoint>>();
        }
        eng::Ref<eng::Image> mask = loadRgbaImage(kGradientSwatchFile, "refreshFillHistoryColor");
        eng::Texture2D* texture =
            mask ? createGradientSwatchTexture(mask.get(), entry.first, entry.second) : nullptr;
        // If the mask or the texture could not be made, the item stays empty.
        if (eng::Sprite* swatch = texture ? eng::Sprite::createWithTexture(texture) : nullptr) {
            swatch->setPosition(centre);
            item->addChild(swatch, -1, kFillSwatchGradientTag);
        }
        break;
    }
    case FillHistoryItem::kStarLight: {
        const std::string file = starLightFile(kStarLightIconFolder, entry.number);
        // Fetched before the branches, as both need it. A missing picture does not stop the
        // swatch: the tinted base is still drawn.
        eng::Texture2D* texture = textureFor(file);
        eng::Node* swatch = swatchOrEmptied(item, kFillSwatchStarLightTag);
        if (swatch) {
            auto* sparkle = dynamic_cast<eng::Sprite*>(item->getChildByTag(kFillSwatchSparkleTag));
            if (sparkle && texture) {
                sparkle->setTexture(texture);
                // The rectangle is set along with the texture, since the new picture may differ in
                // size from the old one.
                sparkle->setTextureRect(eng::Rect(eng::Point(), texture->getContentSize()));
            }
        } else {
            swatch = eng::Sprite::create(kFillSwatchFile);
            if (!swatch) {
                eng::log("refreshFillHistoryColor: no image %s", kFillSwatchFile);
                return;
            }
            swatch->setPosition(centre);
            // The base lies at -2 and the sparkle at -1: additive blending needs the coloured base
            // drawn first.
            item->addChild(swatch, -2, kFillSwatchStarLightTag);
            if (eng::Sprite* sparkle =
                    texture ? eng::Sprite::createWithTexture(texture) : nullptr) {
                sparkle->setBlendFunc(kAdditive);
                sparkle->setPosition(centre);
                item->addChild(sparkle, -1, kFillSwatchSparkleTag);
            }
        }
        // Only the base is tinted; the sparkle keeps its own colours.
        swatch->setColor(entry.first);
        break;
    }
    case FillHistoryItem::kTexture: {
        eng::Texture2D* texture =
            textureFor(fillPatternFile(kFillPatternIconFolder, entry.number, ".jpg"));
        // The clip in the item and the icon in the clip use the same tag, which cannot clash
        // because each is looked up under its own parent.
        auto* clip = dynamic_cast<eng::ClippingNode*>(swatchOrEmptied(item, kFillSwatchTextureTag));
        TZSpriteShaderHueValue* icon = nullptr;
        if (clip) {
            icon =
                dynamic_cast<TZSpriteShaderHueValue*>(clip->getChildByTag(kFillSwatchTextureTag));
            if (icon && texture) {
                icon->setTexture(texture);
                icon->setTextureRect(eng::Rect(eng::Point(), texture->getContentSize()));
            }
        } else {
            eng::Sprite* stencil = eng::Sprite::create(kFillSwatchFile);
            icon = texture ? TZSpriteShaderHueValue::createWithTexture(texture) : nullptr;
            // Tested before the clip is built, so a failure leaves the emptied item without a
            // half-made swatch.
            if (!stencil || !icon) {
                eng::log("refreshFillHistoryColor: no texture swatch for fill type %d",
                         entry.number);
                return;
            }
            clip = eng::ClippingNode::create(stencil);
            // With a threshold of 0 the stencil counts only where its picture is not fully
            // transparent, which cuts the icon to the swatch's shape.
            clip->setAlphaThreshold(0);
            clip->setPosition(centre);
            clip->addChild(icon, 0, kFillSwatchTextureTag);
            item->addChild(clip, -1, kFillSwatchTextureTag);
        }
        if (icon) {
            // Set on new and reused icons alike, as two entries may share a pattern and differ in
            // hue.
            icon->setHueValue(entry.hue);
        }
        break;
    }
    default:
        item->removeAllChildrenWithCleanup(true);
        break;
    }
}

eng::Sprite* ColoringScene::setSelectionDot(eng::Node* item, bool show) {
    auto* dot = dynamic_cast<eng::Sprite*>(item->getChildByTag(kSelectionDotTag));
    // Null comes back for a hidden dot as well as for a failed one, so callers style a dot only
    // when there is one.
    if (!show) {
        if (dot) {
            dot->removeFromParentAndCleanup(true);
        }
        return nullptr;
    }
    if (!dot) {
        dot = eng::Sprite::create(kSelectionDotFile);
        if (!dot) {
            eng::log("selection dot: no image %s", kSelectionDotFile);
            return nullptr;
        }
        dot->setPosition(centreOf(item));
        item->addChild(dot, 1, kSelectionDotTag);
    }
    return dot;
}

void ColoringScene::refreshFillSelectedStatus() {
    if (subToolbarName != "fill" || !subToolbar) {
        return;
    }
    const int base = historyColorCount;
    // All textures share one item: with a base of 10, types 16, 17 and 40 all mark item 16. A type
    // of 10 or below marks none of the six.
    const int current = fillType > base + 5 ? base + 6 : fillType;
    for (int number = base + 1; number <= base + 6; ++number) {
        TZSprite* item = getSubToolbarItem(number);
        if (!item) {
            continue;
        }
        eng::Sprite* dot = setSelectionDot(item, number == current);
        if (!dot) {
            continue;
        }
        if (number == base + 4 || number == base + 6) {
            dot->setColor(kSelectionDotGrey);
        }
        if (number == base + 6) {
            const eng::Point centre = centreOf(item);
            // Scale and place are set to fixed values, not changed step by step, so repeated
            // refreshes do not move the dot.
            dot->setScale(kTextureItemDotScale);
            dot->setPosition(centre.x, centre.y + kTextureItemDotRise);
        }
    }
}

void ColoringScene::refreshTextureSelectedStatus() {
    if (subToolbarName != "texture" || !subToolbar) {
        return;
    }
    for (int number = 0; number < kTextureStripItems; ++number) {
        if (TZSprite* item = getSubToolbarItem(number)) {
            // Items count from 0 and textureNo from 1: textureNo 1 marks item 0, and 0 marks none.
            if (eng::Sprite* dot = setSelectionDot(item, number + 1 == textureNo)) {
                dot->setColor(kSelectionDotGrey);
            }
        }
    }
}

MySlider* ColoringScene::getFillOpacitySlider() const {
    // The cast of a null pointer is null, which is how showFillOpacitySliderBar knows it must
    // still make the slider.
    return dynamic_cast<MySlider*>(fillOpacitySlider);
}

void ColoringScene::showFillOpacitySliderBar() {
    if (isReplaying) {
        return;
    }
    MySlider* slider = getFillOpacitySlider();
    if (!slider) {
        slider =
            createPenSizeOpacitySlider(opacityLabel(), kFillOpacityMin, kFillOpacityMax, 0, false);
        if (!slider) {
            return;
        }
        // 5 percent gives 1275 / 100 = 12 and 100 gives 255. The same handler serves the changes
        // and their end.
        const MySliderValueHandler changed = [this](eng::Node*, int value) {
            // value / 100 * 255, truncated, in whole numbers.
            fillOpacity = static_cast<uint8_t>(value * 255 / 100);
        };
        slider->setOnValueChanged(changed);
        slider->setOnValueChangedEnded(changed);
        slider->setOnButtonDblClick([this, slider](eng::Node*, int) {
            // The field is set directly, without relying on setValue to call the handler.
            fillOpacity = 255;
            slider->setValue(kFillOpacityMax, false);
        });
        fillOpacitySlider = slider;
    }
    // Worked out in fractions because of the earlier truncation: 50 percent was stored as 127 and
    // comes back as about 49.8.
    slider->setValue(static_cast<float>(fillOpacity) / 255 * 100, false);
    slider->setVisible(true);
}

void ColoringScene::hideFillOpacitySliderBar() {
    // Hidden, not removed, so the next showing finds the slider with its handlers in place.
    if (fillOpacitySlider) {
        fillOpacitySlider->setVisible(false);
    }
}
