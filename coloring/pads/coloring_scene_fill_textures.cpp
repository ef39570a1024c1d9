/*
 * Prepares the picture a texture fill paints with and builds the pad for choosing pattern and hue.
 * createFillTextureImage keeps one finished picture together with the type and hue it was made
 * for, and reuses it while both stay the same. The pad puts an icon list, a preview and a hue
 * slider on one layer and wraps it in a dialog. Moving the slider changes fillTextureHue and the
 * preview only; the picture follows at the next createFillTextureImage call.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas_render.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/tz_graphics.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/file_utils.h"

#include <cstdio>

namespace {

constexpr eng::Rect kFillTextureListRect{6, 76, 467, 367};
constexpr eng::Point kFillTexturePreviewPlace{79, 41};
constexpr eng::Point kFillTextureHueSliderPlace{292, 41};
constexpr float kFillTextureHueSliderScale = 0.5f;
constexpr int kFillTextureHueSliderFontSize = 10;

// The pad's order of file numbers: the larger icons first.
std::vector<int> fillTexturePadOrder() {
    // Two ranges in turn: from the first large icon to the last file, then from the first file up
    // to just before the large ones, so no number appears twice.
    std::vector<int> order;
    for (int n = ColoringScene::kFirstLargeFillPatternIcon;
         n <= ColoringScene::kLastFillPatternFile; ++n) {
        order.push_back(n);
    }
    for (int n = ColoringScene::kFirstFillPatternFile;
         n < ColoringScene::kFirstLargeFillPatternIcon; ++n) {
        order.push_back(n);
    }
    return order;
}

// Whether some pixel of the first row is not opaque; an image without alpha has none.
bool firstRowHasTransparency(const eng::Image* image) {
    // Only the top row is read, so a picture counts as transparent by its upper edge alone.
    if (!image->hasAlpha()) {
        return false;
    }
    const unsigned char* row = image->getData();
    for (int x = 0; x < image->getWidth(); ++x) {
        if (row[x * 4 + 3] < 255) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ColoringScene::fillPatternFile(const char* folder, int fillType,
                                           const char* extension) const {
    char number[16];
    // With a base of 10, fill type 16 gives 16 - 10 + 1 = 7, written "007". This undoes the number
    // + base - 1 of createFillTextureList, so the two must change together.
    std::snprintf(number, sizeof(number), "%03d", fillType - historyColorCount + 1);
    return std::string(folder) + number + extension;
}

void ColoringScene::createFillTextureImage(int fillType, float hue) {
    // The hue can be compared exactly because the stored one is a plain copy of an earlier
    // argument. After a failure there is no picture, so the next call tries again even with the
    // same values.
    if (fillTextureImage && fillTextureImageType == fillType && fillTextureImageHue == hue) {
        return;
    }
    // The old picture is dropped first, so that each early return below leaves no pattern instead
    // of one that belongs to another type or hue.
    fillTextureImage = nullptr;
    fillTextureHasAlpha = false;
    fillTextureHue = hue;
    fillTextureImageType = fillType;
    fillTextureImageHue = hue;

    std::string file = fillPatternFile(kFillPatternFolder, fillType, ".jpg");
    // The .png name is not tested: if that file is missing too, the load below fails and logs the
    // name.
    if (!eng::FileUtils::getInstance()->isFileExist(file)) {
        file = fillPatternFile(kFillPatternFolder, fillType, ".png");
    }
    eng::Ref<eng::Image> image = eng::adopted(new eng::Image());
    if (!image->initWithImageFile(file)) {
        eng::log("createFillTextureImage: no pattern for fill type %d (%s); the fill paints "
                 "nothing",
                 fillType, file.c_str());
        return;
    }
    // Taken from the picture as loaded, before the steps below replace it; a JPEG has no alpha and
    // gives false.
    fillTextureHasAlpha = firstRowHasTransparency(image.get());
    // A picture without alpha is copied into an opaque RGBA one, so the hue step gets the same
    // pixel layout for both file types.
    if (!image->hasAlpha()) {
        eng::Ref<eng::Image> rgba =
            eng::adopted(TZGraphics::createNewImage(image->getWidth(), image->getHeight(), 255));
        if (!rgba) {
            return;
        }
        TZGraphics::copyNonAlphaImageToAlphaImage(rgba.get(), image.get());
        image = rgba;
    }
    // The slider's two ends, 0 and 1, skip the shift and keep the loaded colours.
    if (hue > 0 && hue < 1) {
        // A canvas-sized pattern borrows the stroke canvas's target instead of making one.
        eng::RenderTexture* render = nullptr;
        if (strokeCanvas && image->getWidth() == static_cast<int>(canvasSize.width) &&
            image->getHeight() == static_cast<int>(canvasSize.height)) {
            // Borrowing overwrites the stroke canvas, so nothing still needed may be on it when
            // this method is called.
            render = strokeCanvas->getRender();
        }
        eng::Ref<eng::Image> shifted =
            eng::adopted(TZGraphics::changeImageHueByRender(image.get(), hue, render));
        // Wiped before the result is tested, so a failed shift leaves no pattern pixels on the
        // stroke canvas either.
        if (render) {
            strokeCanvas->clear(0, 0, 0, 0);
        }
        if (!shifted) {
            eng::log("createFillTextureImage: the hue of %s cannot be shifted; the fill paints "
                     "nothing",
                     file.c_str());
            return;
        }
        image = shifted;
    }
    // Reached only when every step has succeeded, so a picture that is present fits the type and
    // hue recorded above.
    fillTextureImage = image;
}

void ColoringScene::showColorPadFillTexture() {
    TZLayer* pad = TZLayer::create();
    if (!pad) {
        return;
    }
    ColoringCommon::setColorPadMediumLayerBg(pad, canvasBaseRotation(), false, kFillTexturePadWidth,
                                             kFillTexturePadHeight, kPadDragBand);
    // A pad without its list, preview or slider is still shown; only a missing layer or dialog
    // ends the method.
    if (TZVScrollLayer* list = createFillTextureList()) {
        pad->addChild(list, 0, kFillTexturePadListTag);
    }
    const std::string icon = fillPatternFile(kFillPatternIconFolder, patternFillType, ".jpg");
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(icon);
    TZSpriteShaderHueValue* preview =
        texture ? TZSpriteShaderHueValue::createWithTexture(texture) : nullptr;
    if (preview) {
        const float width = preview->getContentSize().width;
        // Brings icons of different sizes to one preview width; a width of 0 would divide by zero
        // and keeps scale 1 instead.
        preview->setScale(width > 0 ? kFillTexturePreviewWidth / width : 1);
        preview->setPosition(kFillTexturePreviewPlace);
        // The shader shifts the hue while drawing, so the preview can follow the slider without a
        // new picture being made.
        preview->setHueValue(fillTextureHue);
        pad->addChild(preview, 0, kFillTexturePreviewTag);
    } else {
        eng::log("showColorPadFillTexture: no preview of %s", icon.c_str());
    }
    createFillTextureHueSlider(pad);

    RQModalDialog* dialog = RQModalDialog::create(pad);
    if (!dialog) {
        eng::log("showColorPadFillTexture: no dialog");
        return;
    }
    dialog->setOnClickOutside(this,
                              rqoutside_selector(ColoringScene::onColorPadFillTextureOutsideClick));
    eng::Node* parent = uiRenderLayer ? static_cast<eng::Node*>(uiRenderLayer) : this;
    // The comparison matters when a newer pad has been opened before this one reports its closing:
    // the fields then belong to the newer dialog and must stay.
    dialog->setOnClosed([this, dialog](eng::Node*, bool) {
        if (colorPadFillTextureDialog == dialog) {
            colorPadFillTexture = nullptr;
            colorPadFillTextureDialog = nullptr;
        }
    });
    parent->addChild(dialog, kPadZ);
    dialog->show(kPadShowType);
    // Set once the dialog is showing; the closing handler above clears both, so they do not point
    // to a pad that has gone.
    colorPadFillTexture = pad;
    colorPadFillTextureDialog = dialog;
}

TZVScrollLayer* ColoringScene::createFillTextureList() {
    const std::vector<int> order = fillTexturePadOrder();
    eng::Array* rows = eng::Array::create();
    const int base = historyColorCount;
    // Steps by whole rows; the inner loop also stops at the end of the order, so the last row may
    // be shorter.
    for (size_t first = 0; first < order.size(); first += kFillTextureIconsPerRow) {
        TZLayer* row = TZLayer::create();
        for (size_t k = 0; k < kFillTextureIconsPerRow && first + k < order.size(); ++k) {
            const int number = order[first + k];
            // File number 7 with a base of 10 becomes fill type 16.
            const int fillType = number + base - 1;
            // Made without its picture, which is loaded when its row comes into view, so opening
            // the pad need not load all icons.
            TZSprite* icon = TZSprite::spriteWithoutLoad(
                fillPatternFile(kFillPatternIconFolder, fillType, ".jpg").c_str());
            icon->setPosition(kFillTextureFirstIconX + kFillTextureCell * static_cast<float>(k), 0);
            // The large icons are scaled so that both sizes can share one cell width.
            icon->setScale(number >= kFirstLargeFillPatternIcon ? kFillTextureLargeIconScale : 1);
            icon->setTouchPriorityInfo(kFillTextureIconPriority, false, true, false, false, false);
            icon->setOnClick([this](eng::Node* node, eng::Touch* touch) {
                onColorPadFillTextureClick(node, touch);
            });
            // The fill type is the tag, so an icon's node alone tells which pattern it stands for.
            row->addChild(icon, 0, fillType);
        }
        rows->addObject(
            TZScrollItem::create(row, kFillTextureListRect.size.width, kFillTextureCell));
    }
    TZVScrollLayer* list = TZVScrollLayer::create();
    list->setTouchPriorityInfo(kFillTextureListPriority, false, false, true, false, false);
    list->initWithItems(rows, kFillTextureListRect, nullptr, true, nullptr, nullptr, 255,
                        eng::kWhite3B, false, false, true, 0, false, nullptr);
    list->pageMode = false;
    list->moveAbleX = false;
    // Back where the list was left, with the rows in view loaded.
    list->setFirstPageLoaded(true);
    list->setPositionY(fillTexturePadScrollY);
    // Takes the same offset as the position above, or the pictures loaded would not be those of
    // the rows in view.
    list->refreshLazyLoadPage(fillTexturePadScrollY);
    return list;
}

void ColoringScene::createFillTextureHueSlider(TZLayer* pad) {
    MySlider* slider = MySlider::create(
        Common::getDialogSliderFileName().c_str(), Common::getDialogSliderLightFileName().c_str(),
        Common::getDialogSliderButtonFileName().c_str(), "%d", 0, 100);
    if (!slider) {
        eng::log("showColorPadFillTexture: no hue slider");
        return;
    }
    slider->setPosition(kFillTextureHueSliderPlace);
    slider->setScale(kFillTextureHueSliderScale);
    // The slider counts in hundredths: a hue of 0.35 shows as 35, and the handler turns 35 back
    // into 0.35.
    slider->setValue(fillTextureHue * 100, false);
    // At an s_retinaScale of 2 the two numbers are 20 and 1, at 1 they are 10 and 2: their product
    // stays 20 apart from the truncation.
    slider->showValueOnSliderButton(static_cast<int>(kFillTextureHueSliderFontSize * s_retinaScale),
                                    2 / s_retinaScale, eng::kBlack3B);
    // The slider is the pad's child, so the pad outlives its handlers.
    const MySliderValueHandler changed = [this, pad](eng::Node*, int value) {
        // Only the field and the preview change here, which keeps a drag light; the fill's picture
        // is not rebuilt.
        fillTextureHue = static_cast<float>(value) / 100;
        if (auto* preview =
                dynamic_cast<TZSpriteShaderHueValue*>(pad->getChildByTag(kFillTexturePreviewTag))) {
            // The preview is looked up by tag at each change and may be absent when its icon could
            // not be loaded; the hue is then still stored.
            preview->setHueValue(fillTextureHue);
        }
    };
    slider->setOnValueChanged(changed);
    slider->setOnValueChangedEnded(changed);
    pad->addChild(slider, 0, kFillTextureHueSliderTag);
}
