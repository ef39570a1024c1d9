/*
 * Keeps the size and opacity of the stroke canvas's pen in step with the sliders, the UserDefault
 * store and a short preview stroke. Size lives in the pen as a factor of its saved size, while
 * opacity lives on the canvas sprite. The pen slider handlers convert their value to these units
 * and hand it to setPenNewPenSizeAndOpacity, which applies it and saves it on request; usable
 * stored values come back through the same method unsaved. Sliders are made on first show and
 * afterwards only shown or hidden, with the size and opacity ones refilled from the pen each time.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "coloring/core/coloring_texts.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The stroke canvas's pens with a size slider of their own range, in pen-size units.
struct AbsoluteSizeRange {
    int pen;
    int min;
    int max;
};
// A pen listed here has its slider number used directly as the pen size; a pen without a row gets
// the percentage range instead. Pen 19 is listed too, so its tolerance travels through the same
// size field and the same "_size" key.
constexpr AbsoluteSizeRange kAbsoluteSizeRanges[] = {
    {2, 1, 30}, {16, 1, 30}, {17, 1, 100}, {19, 0, 255}, {20, 5, 30}};
// Pen 16 of pictures recorded by data version 215 and below is the older pen of sizes 1 to 3.
constexpr int kOldPen16MaxVersion = 215;
constexpr int kOldPen16MaxSize = 3;
// Any other pen: percent of its saved size.
constexpr int kRelativeSizeMin = 20;
// For a saved size of 10, the range of 20 to 500 percent means sizes 2 to 50. The upper end also
// bounds what is accepted from the store.
constexpr int kRelativeSizeMax = 500;
constexpr int kLayerBucketOpacityMin = 0;
constexpr int kOpacityMin = 1;
constexpr int kOpacityMax = 100;
constexpr int kMandalaMin = 1;
constexpr int kMandalaMax = 36;
constexpr int kPaintCopyOpacityMax = 100;
// Upper limit for a stored minimum when it is loaded, equal to the far end of the pen-settings
// pop-up.
constexpr int kPencilMinMax = 50;
// Both pencil effects start on for the pen tool's pen 2.
constexpr const char* kPencilOnByDefaultKey = "pen2";
// Kept free at both ends of the sample line, measured in the preview canvas's own units, not in
// those of the plate around it.
constexpr float kPreviewMargin = 50;
constexpr float kEraserPreviewGrey = 0.85f;

// Null means that the slider works in percent. The pointer refers to the constant table, so it
// stays valid.
const AbsoluteSizeRange* absoluteSizeRange(int pen) {
    for (const AbsoluteSizeRange& range : kAbsoluteSizeRanges) {
        if (range.pen == pen) {
            return &range;
        }
    }
    return nullptr;
}

eng::UserDefault* store() {
    return eng::UserDefault::getInstance();
}

// The slider members are held as plain nodes. The cast turns both a missing slider and a node of
// another type into null, so callers need a single test.
MySlider* asSlider(eng::Node* node) {
    return dynamic_cast<MySlider*>(node);
}

} // namespace

MySlider* ColoringScene::getPenSizeSlider() const {
    return asSlider(penSizeSlider);
}

MySlider* ColoringScene::getPenOpacitySlider() const {
    return asSlider(penOpacitySlider);
}

MySlider* ColoringScene::getMandalaSlider() const {
    return asSlider(mandalaSlider);
}

MySlider* ColoringScene::getPaintCopyOpacitySlider() const {
    return asSlider(paintCopyOpacitySlider);
}

// The id comes from the pen on the stroke canvas, not from penId. Without a preset the result is
// -1, which has no row in the range table and so leads to the percentage slider.
int ColoringScene::currentPenExId() const {
    const PenEx* pen = strokePenEx();
    return pen ? pen->getBrushId() : -1;
}

bool ColoringScene::isPenSizeSliderAbsolute() const {
    return absoluteSizeRange(currentPenExId()) != nullptr;
}

// False while layer editing targets a canvas layer. The size handlers pass the result as their
// save flag, so a size chosen then changes the pen but not its stored setting.
bool ColoringScene::penSettingsStorable() const {
    return !(layerEditing && isCanvasLayerIndex(layerEditing->targetLayerIndex));
}

// Pen and sprite are updated before anything else, so an unsaved call still takes effect at once.
// Such a call returns before the preview, which means refreshPreview counts only together with
// save.
void ColoringScene::setPenNewPenSizeAndOpacity(float size, uint8_t opacity, bool save,
                                               bool refreshPreview) {
    if (!strokeCanvas) {
        return;
    }
    if (TZPen* pen = strokeCanvas->getPen()) {
        const float saved = pen->getSavedPenSize();
        // The pen takes a factor, not a size: size 15 over a saved size of 10 gives 1.5. A saved
        // size of 0 would divide by zero, so the size itself is passed instead.
        pen->setPenPercent(saved == 0 ? size : size / saved);
    }
    if (eng::Sprite* sprite = strokeCanvas->getCanvasSprite()) {
        sprite->setOpacity(opacity);
    }
    if (!save) {
        return;
    }
    // The preview reads size and opacity from the pen and the sprite, so it has to follow the
    // updates above. It comes before the key test, so a pen without a saving key is previewed too.
    if (refreshPreview) {
        showPenPreviewView();
    }
    const std::string key = getCurrentPenSavingKey();
    if (key.empty()) {
        return;
    }
    store()->setFloatForKey(key + "_size", size);
    // Stored as the raw sprite opacity of 0 to 255, not as the slider's percentage.
    store()->setIntegerForKey(key + "_opacity", opacity);
    store()->flush();
}

// A photo-paint import writes pen 1's size and opacity into this store every time it is
// opened (the scene's constructor), so pen1 there always starts at size 1 and opacity 77.
void ColoringScene::setPenNewPenSizeAndOpacityFromFile() {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    const std::string key = getCurrentPenSavingKey();
    if (!pen || key.empty()) {
        return;
    }
    // -1 stands for a missing entry, and it also fails both range tests below.
    const float size = store()->getFloatForKey(key + "_size", -1);
    const int opacity = store()->getIntegerForKey(key + "_opacity", -1);
    // The slider's far end bounds what a stored size may be; anything else was never written
    // by this scene and counts as absent.
    const AbsoluteSizeRange* range = absoluteSizeRange(currentPenExId());
    // With a saved size of 10 the limit is 50; for pen 16 it is 30, whatever its saved size.
    const float largest = range
                              ? static_cast<float>(range->max)
                              : pen->getSavedPenSize() * static_cast<float>(kRelativeSizeMax) / 100;
    // isfinite rejects NaN and infinity. The floor of 1 keeps the limit above zero when the saved
    // size is 0.
    const bool sizeUsable = std::isfinite(size) && size > 0 && size <= std::max(largest, 1.0f);
    const bool opacityUsable = opacity >= 0 && opacity <= 255;
    // Size and opacity are taken as a pair: one unusable value drops both. The fallback then sets
    // only the sprite's opacity and leaves the pen's size as it is.
    if (sizeUsable && opacityUsable) {
        setPenNewPenSizeAndOpacity(size, static_cast<uint8_t>(opacity), false, true);
    } else {
        // Two missing entries are normal for a pen that was never adjusted, so only a pair holding
        // some other value is logged.
        if (size != -1 || opacity != -1) {
            eng::log("pen settings: %s holds size %f and opacity %d; the preset's apply",
                     key.c_str(), size, opacity);
        }
        const PenEx* preset = strokePenEx();
        if (eng::Sprite* sprite = strokeCanvas->getCanvasSprite()) {
            sprite->setOpacity(preset ? preset->getDefaultOpacity() : 255);
        }
    }
    const bool pencilByDefault = key == kPencilOnByDefaultKey;
    // The pencil settings are loaded whether or not the size and opacity were usable.
    pen->setDoSimulatePencilSize(store()->getBoolForKey(key + "_pencil", pencilByDefault));
    pen->setDoSimulatePencilOpacity(
        store()->getBoolForKey(key + "_pencilOpacity", pencilByDefault));
    const int current = static_cast<int>(pen->getSimulatePencilMinScale() * 100);
    // Without an entry, the pen's own minimum goes through the same percentage and clamp. A stored
    // 80 becomes 0.5, and so does a pen's own 0.8.
    const int minimum = store()->getIntegerForKey(key + "_pencilMin", current);
    pen->setSimulatePencilMinScale(static_cast<float>(std::clamp(minimum, 0, kPencilMinMax)) / 100);
}

// The slider must not be null. Label and range are set together because one slider serves all
// pens, and either could be left over from the previous one.
void ColoringScene::refreshPenSizeSliderRange(MySlider* slider) {
    const int pen = currentPenExId();
    const char* size = inInterfaceLanguage("Size %d%%", "粗细 %d%%", "サイズ %d%%");
    const AbsoluteSizeRange* range = absoluteSizeRange(pen);
    if (!range) {
        slider->setLabelFormat(size);
        slider->setMinMaxValue(kRelativeSizeMin, kRelativeSizeMax);
        return;
    }
    int max = range->max;
    if (pen == kSalixLeafPenId) {
        slider->setLabelFormat(inInterfaceLanguage("Blur %d", "模糊 %d", "ぼかし %d"));
    } else if (pen == kLayerBucketPenId) {
        slider->setLabelFormat(inInterfaceLanguage("Tolerance %d", "容差 %d", "トレランス %d"));
    } else {
        slider->setLabelFormat(size);
        // Pictures of data version 215 or below end at 3 here, so the range is 1 to 3 instead of 1
        // to 30.
        if (pen == 16 && dataVersion <= kOldPen16MaxVersion) {
            max = kOldPen16MaxSize;
        }
    }
    slider->setMinMaxValue(range->min, max);
}

void ColoringScene::showPenSizeAndOpacitySliderBar(bool showOpacity, bool showSize) {
    if (isReplaying) {
        return;
    }
    const int pen = currentPenExId();
    const bool blurTool = pen == kBlurToolPenId;
    // These two tests override the caller's flags, and everything below uses the changed values:
    // the blur tool gets no opacity slider, the glow pen no size slider. The setVisible calls at
    // the end then hide such a slider if an earlier pen left it showing.
    if (blurTool) {
        showOpacity = false;
    }
    if (pen == kGlowPenId) {
        showSize = false;
    }
    // The mandala slider appears only together with the opacity slider. Neither it nor the
    // paint-copy slider is hidden by this method; hidePenSizeAndOpacitySliderBar does that.
    if (showOpacity && isMandala && !blurTool) {
        showMandalaSlider();
    }
    if (isPaintCopy2) {
        showPaintCopyOpacitySlider();
    }
    if (showSize) {
        if (!penSizeSlider) {
            // The empty label and zero range are placeholders. refreshPenSizeSliderRange fills
            // them in below on every show, because the pen may have changed since the slider was
            // made.
            penSizeSlider = createPenSizeOpacitySlider("", 0, 0, 0, true);
            if (MySlider* slider = getPenSizeSlider()) {
                slider->setOnValueChangedEnded(
                    [this](eng::Node*, int value) { onPenSizeSliderChanged(value); });
                slider->setOnButtonDblClick(
                    [this](eng::Node*, int) { onPenSizeSliderDoubleClicked(); });
            }
        }
        if (MySlider* slider = getPenSizeSlider()) {
            refreshPenSizeSliderRange(slider);
        }
    }
    if (showOpacity) {
        if (!penOpacitySlider) {
            penOpacitySlider = createPenSizeOpacitySlider(
                inInterfaceLanguage("Opacity %d%%", "透明度 %d%%", "透明度 %d%%"), kOpacityMin,
                kOpacityMax, 0, false);
            if (MySlider* slider = getPenOpacitySlider()) {
                slider->setOnValueChangedEnded(
                    [this](eng::Node*, int value) { onPenOpacitySliderChanged(value); });
                slider->setOnButtonDblClick(
                    [this](eng::Node*, int) { onPenOpacitySliderDoubleClicked(); });
            }
        }
        if (MySlider* slider = getPenOpacitySlider()) {
            slider->setMinMaxValue(pen == kLayerBucketPenId ? kLayerBucketOpacityMin : kOpacityMin,
                                   kOpacityMax);
        }
    }
    TZPen* current = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    // Without a pen there is nothing to fill in, so the sliders keep the value and visibility they
    // had.
    if (!current) {
        return;
    }
    if (MySlider* slider = getPenSizeSlider()) {
        if (showSize) {
            const float size = current->getPenSize();
            const float saved = current->getSavedPenSize();
            // Size 15 with a saved size of 10 shows as 150 for a percentage pen and as 15 for a
            // pen with its own range. A saved size of 0 also shows the plain size, which avoids
            // the division.
            slider->setValue(isPenSizeSliderAbsolute() || saved == 0 ? size : size / saved * 100,
                             false);
        }
        slider->setVisible(showSize);
    }
    if (MySlider* slider = getPenOpacitySlider()) {
        if (showOpacity) {
            const eng::Sprite* sprite = strokeCanvas->getCanvasSprite();
            const float saved = current->getSavedPenOpacity();
            const float opacity = sprite ? sprite->getOpacity() : 255;
            // The percentage is relative to the pen's saved opacity, not to 255: a sprite opacity
            // of 100 with a saved 200 shows as 50. A saved opacity of 0 shows as 0 instead of
            // dividing by it.
            slider->setValue(saved == 0 ? 0 : opacity / saved * 100, false);
        }
        slider->setVisible(showOpacity);
    }
}

// The sliders are only made invisible, so their callbacks survive and the next show reuses the
// same nodes.
void ColoringScene::hidePenSizeAndOpacitySliderBar() {
    for (eng::Node* slider :
         {penSizeSlider, penOpacitySlider, mandalaSlider, paintCopyOpacitySlider}) {
        if (slider) {
            slider->setVisible(false);
        }
    }
}

void ColoringScene::showMandalaSlider() {
    if (!mandalaSlider) {
        // mandalaCount is read only when the slider is made. Code that changes it later must move
        // the slider as well, as the double click below does.
        mandalaSlider =
            createPenSizeOpacitySlider(inInterfaceLanguage("Rotation %d", "旋转 %d", "回転 %d"),
                                       kMandalaMin, kMandalaMax, mandalaCount, true);
        if (MySlider* slider = getMandalaSlider()) {
            slider->setOnValueChangedEnded([this](eng::Node*, int value) { mandalaCount = value; });
            slider->setOnButtonDblClick([this](eng::Node* node, int) {
                mandalaCount = kMandalaCountDefault;
                static_cast<MySlider*>(node)->setValue(kMandalaCountDefault, false);
            });
        }
    }
    if (mandalaSlider) {
        mandalaSlider->setVisible(true);
    }
}

void ColoringScene::showPaintCopyOpacitySlider() {
    if (!paintCopyOpacitySlider) {
        // Multiplying before dividing keeps the integer result from collapsing to 0 or 1: an
        // opacity of 128 gives 12800 / 255 = 50.
        const int value = paintCopySprite ? paintCopySprite->getOpacity() * 100 / 255 : 100;
        paintCopyOpacitySlider = createPenSizeOpacitySlider(
            inInterfaceLanguage("Opacity %d%%", "透明度 %d%%", "透明度 %d%%"), 0,
            kPaintCopyOpacityMax, value, true);
        const auto opacityOf = [](int v) {
            // The clamp keeps the result within a byte. Whole-number division rounds down, so 50
            // becomes 127 and not the 128 it may have come from.
            return static_cast<uint8_t>(std::clamp(v, 0, kPaintCopyOpacityMax) * 255 / 100);
        };
        if (MySlider* slider = getPaintCopyOpacitySlider()) {
            // Changes alter only the sprite, for instant feedback; the store is written once, when
            // the change ends.
            slider->setOnValueChanged([this, opacityOf](eng::Node*, int v) {
                if (paintCopySprite) {
                    paintCopySprite->setOpacity(opacityOf(v));
                }
            });
            slider->setOnValueChangedEnded([this, opacityOf](eng::Node*, int v) {
                if (paintCopySprite) {
                    paintCopySprite->setOpacity(opacityOf(v));
                }
                // The key carries s_coloringNo, so each number has its own entry. The stored value
                // is the 0 to 255 opacity, not the percentage.
                store()->setIntegerForKey("paintCopyOpacity" + std::to_string(s_coloringNo),
                                          opacityOf(v));
                store()->flush();
            });
        }
    }
    if (paintCopyOpacitySlider) {
        paintCopyOpacitySlider->setVisible(true);
    }
}

void ColoringScene::onPenSizeSliderChanged(int value) {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    const eng::Sprite* sprite = strokeCanvas ? strokeCanvas->getCanvasSprite() : nullptr;
    if (!pen || !sprite) {
        return;
    }
    // For a percentage pen with a saved size of 10, slider value 150 gives size 15. The sprite's
    // present opacity is passed along unchanged because the setter always writes both.
    const float size = isPenSizeSliderAbsolute()
                           ? static_cast<float>(value)
                           : static_cast<float>(value) / 100 * pen->getSavedPenSize();
    setPenNewPenSizeAndOpacity(size, sprite->getOpacity(), penSettingsStorable(), false);
}

void ColoringScene::onPenSizeSliderDoubleClicked() {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    const eng::Sprite* sprite = strokeCanvas ? strokeCanvas->getCanvasSprite() : nullptr;
    if (!pen || !sprite) {
        return;
    }
    setPenNewPenSizeAndOpacity(pen->getSavedPenSize(), sprite->getOpacity(), penSettingsStorable(),
                               false);
    // Moves the thumb to the restored size by refilling the slider from the pen. Passing the
    // opacity slider's present visibility keeps a hidden one from appearing.
    showPenSizeAndOpacitySliderBar(penOpacitySlider && penOpacitySlider->isVisible(), true);
}

void ColoringScene::onPenOpacitySliderChanged(int value) {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (!pen) {
        return;
    }
    const float opacity = static_cast<float>(value) / 100 * pen->getSavedPenOpacity();
    // Value 50 with a saved opacity of 200 gives 100. The clamp has to come before the cast, since
    // converting a float outside the byte's range is undefined in C++.
    setPenNewPenSizeAndOpacity(pen->getPenSize(),
                               static_cast<uint8_t>(std::clamp(std::trunc(opacity), 0.0f, 255.0f)),
                               true, false);
}

void ColoringScene::onPenOpacitySliderDoubleClicked() {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (!pen) {
        return;
    }
    const PenEx* preset = strokePenEx();
    // A preset returns to its default opacity; a pen that is no preset returns to its saved one.
    setPenNewPenSizeAndOpacity(pen->getPenSize(),
                               preset ? preset->getDefaultOpacity() : pen->getSavedPenOpacity(),
                               true, false);
    showPenSizeAndOpacitySliderBar(true, penSizeSlider && penSizeSlider->isVisible());
}

void ColoringScene::showPenPreviewView() {
    const int pen = currentPenExId();
    if (pen == kSalixLeafPenId || pen == kBlurToolPenId || pen == kLayerBucketPenId) {
        return;
    }
    // drawPenPreview uses the stroke canvas and its pen without testing them, so this check has to
    // stay ahead of it.
    if (!strokeCanvas || !strokeCanvas->getPen()) {
        return;
    }
    // Plate and canvas are built once and kept. If the image fails to load, both members stay
    // unset and the next call tries again.
    if (!penPreview) {
        TZSprite* plate = TZSprite::create(kPenPreviewImage);
        if (!plate) {
            eng::log("showPenPreviewView: no image %s", kPenPreviewImage);
            return;
        }
        TZCanvas* canvas = TZCanvas::create();
        canvas->setCanvasSize(static_cast<int>(kPenPreviewWidth * s_retinaScale),
                              static_cast<int>(kPenPreviewHeight * s_retinaScale));
        if (eng::Sprite* sprite = canvas->getCanvasSprite()) {
            sprite->setOpacityModifyRGB(true);
        }
        // Undoes the enlarged canvas size: at a retina scale of 2 the canvas has twice the width
        // and height and is drawn at half scale, so it fills the same area in finer detail.
        canvas->setScale(1 / s_retinaScale);
        const eng::Size plateSize = plate->getContentSize();
        canvas->setPosition(plateSize.width / 2, plateSize.height / 2);
        plate->addChild(canvas);
        plate->setPosition(winSize.width / 2, winSize.height / 2);
        plate->setVisible(false);
        addChild(plate, kPenPreviewZ);
        penPreview = plate;
        penPreviewCanvas = canvas;
    }
    // Set on every show, as the canvas rotation can differ from the one at the last preview.
    penPreview->setRotation(canvasBaseRotation());
    drawPenPreview();
    // A delayed Hide from the previous preview may still be pending; left running, it would hide
    // this one too early.
    penPreview->stopAllActions();
    penPreview->setVisible(true);
    penPreview->runAction(eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kPenPreviewSeconds), eng::Hide::create()));
}

void ColoringScene::drawPenPreview() {
    TZPen* strokePen = strokeCanvas->getPen();
    const bool eraser = toolMode == kToolErase;
    const float grey = eraser ? kEraserPreviewGrey : 0;
    // The eraser is shown on opaque light grey, where its white line stands out; other tools draw
    // on a fully transparent canvas.
    penPreviewCanvas->clear(grey, grey, grey, eraser ? 1 : 0);

    // A preset is drawn by a copy: a dual brush keeps its render with the stroke canvas, and
    // any line the preview draws would leave its traces in the pen that draws the next stroke,
    // which a replay (it shows no preview) would then draw otherwise. A texture brush is lent.
    TZPen* drawing = strokePen;
    if (const PenEx* preset = strokePenEx()) {
        drawing = PenEx::createPen(preset->getBrushId());
        // Failing here leaves the stroke canvas untouched, because its pen is taken away only in
        // the other branch. The preview canvas is then merely cleared.
        if (!drawing) {
            eng::log("showPenPreviewView: no pen %d to draw with", preset->getBrushId());
            return;
        }
        const float saved = strokePen->getSavedPenSize();
        // The copy starts from the preset, so the chosen size is carried over as a factor: size 15
        // over a saved 10 gives 1.5. A saved size of 0 falls back to 1.
        drawing->setPenPercent(saved == 0 ? 1 : strokePen->getPenSize() / saved);
        drawing->setDoSimulatePencilSize(strokePen->isDoSimulatePencilSize());
        drawing->setDoSimulatePencilOpacity(strokePen->isDoSimulatePencilOpacity());
        drawing->setSimulatePencilMinScale(strokePen->getSimulatePencilMinScale());
    } else {
        // The extra reference keeps the pen alive while the stroke canvas no longer holds it. The
        // release at the end balances it, so no return may be added in between.
        strokePen->retain();
        strokeCanvas->setPen(nullptr);
    }
    // Read before the eraser branch can overwrite it, because a lent pen must get this colour back
    // at the end.
    const eng::Color3B colour = strokePen->getPenColor();
    if (eraser) {
        drawing->setPenColor(penId == kGlowPenId ? eng::kBlack3B : eng::kWhite3B);
    } else {
        drawing->setPenColor(colour);
    }
    penPreviewCanvas->setPen(drawing);
    if (eng::Sprite* sprite = penPreviewCanvas->getCanvasSprite()) {
        const eng::Sprite* stroke = strokeCanvas->getCanvasSprite();
        sprite->setOpacity(stroke ? stroke->getOpacity() : 255);
    }

    const float w = static_cast<float>(penPreviewCanvas->getCanvasWidth());
    const float h = static_cast<float>(penPreviewCanvas->getCanvasHeight());
    penPreviewCanvas->beginDraw();
    if (penId == kGlowPenId) {
        const eng::Point centre{w / 2, h / 2};
        // The glow pen's sample runs from the centre to the middle of the edge at y = h, and its
        // line start has to be set before drawing. Other pens draw a level line at half height.
        drawing->setContinuousLineStartPoint(centre);
        penPreviewCanvas->drawLine(centre, {w / 2, h});
    } else {
        penPreviewCanvas->drawLine(eng::Point{kPreviewMargin, h / 2},
                                   eng::Point{w - kPreviewMargin, h / 2});
    }
    penPreviewCanvas->endDraw();
    auto* dualBrush = dynamic_cast<PenEx*>(drawing);
    // A hollow pen may keep part of its result in a separate render texture. That is visited onto
    // the canvas only after endDraw, once the line has been drawn.
    eng::RenderTexture* dual =
        penId == kHollowPenId && dualBrush ? dualBrush->needVisitDualBrushRender() : nullptr;
    if (dual && dual->getSprite() && visitTexture) {
        penPreviewCanvas->beginRenderVisit();
        visitTexture->visit(dual->getSprite(), false, true);
        penPreviewCanvas->endRenderVisit(true);
    }

    // The preview canvas gives up the pen before a lent one goes back to the stroke canvas.
    penPreviewCanvas->setPen(nullptr);
    // The pointers are equal only for a lent pen. Its colour is restored first, then the canvas
    // gets it back, and only then is the extra reference dropped.
    if (drawing == strokePen) {
        strokePen->setPenColor(colour);
        strokeCanvas->setPen(strokePen);
        strokePen->release();
    }
}
