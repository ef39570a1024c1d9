/*
 * Builds two brushes whose two pens are tuned together, and hands their paper texture to the
 * canvas. Creation runs init, which has initDualBrushPen configure the brush itself and return its
 * second pen. Once the brush is attached to a canvas, initDualBrushCanvas passes the paper texture
 * and the dual-brush render to the canvas's blend shader, with the mode and parameters that each
 * subclass supplies through virtual calls.
 */
#include "paint/brushes/pen_ex_water_color.h"

#include "paint/canvas/tz_canvas.h"

#include "app/base/app_globals.h"
#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"

namespace {

// init can still answer true when the second pen is missing, hence the extra test. The plain
// delete belongs before autorelease, which hands the object to the pool.
template <class T> T* createDualBrush(const char* tip) {
    auto* pen = new T();
    if (!pen->init(tip) || !pen->getDualBrushPen()) {
        delete pen;
        return nullptr;
    }
    pen->autorelease();
    PenEx::smoothPenTextures(pen, true);
    PenEx::smoothPenTextures(pen->getDualBrushPen(), true);
    return pen;
}

} // namespace

PenExWaterColor::~PenExWaterColor() {
    eng::safeRelease(waterColorBlendTexture);
}

void PenExWaterColor::initDualBrushCanvas() {
    TZCanvas* canvas = getParentCanvas();
    if (!canvas || !dualBrushRender) {
        return;
    }
    // The paper texture is kept between calls, but the canvas call below has to run each time: a
    // canvas of another size brings a new dual-brush render and so another texture.
    if (!waterColorBlendTexture) {
        eng::assignRetained(waterColorBlendTexture,
                            eng::TextureCache::getInstance()->addImage(kBlendTexture));
        if (!waterColorBlendTexture) {
            eng::log("PenExWaterColor: the blend texture %s does not load", kBlendTexture);
            return;
        }
    }
    canvas->setCanvasBlendTexture(canvasBlendMode(), waterColorBlendTexture,
                                  dualBrushRender->getTexture(), canvasBlendParam1(),
                                  canvasBlendParam2(), eng::Color4F{1, 1, 1, 1});
}

PenExWaterColorBasic* PenExWaterColorBasic::create() {
    return createDualBrush<PenExWaterColorBasic>(kTip);
}

int PenExWaterColorBasic::canvasBlendMode() const {
    return TZCanvas::kCanvasBlendSubtractLinearHeight;
}

TZPen* PenExWaterColorBasic::initDualBrushPen() {
    const float r = s_retinaScale;
    setPenShaderType(kShaderTypeTexture);
    // The cast drops any fraction: a scale of 1.5 gives a spacing of 1.
    setDrawStep(static_cast<int>(r));
    setPenSize(1.0f);
    setPenAutoRotate(true);
    setRandomRadius(3, 2, false);
    setPenOpacity(255);
    setSimulatePencilMinScale(0.3f);
    // The second pen does not exist yet, so nothing here is forwarded to it; it gets its own save,
    // percent, save sequence below.
    saveCurrentProperties();
    setPenPercent(0.8f);
    saveCurrentProperties();

    TZPen* dual = TZPen::create(kDualTip);
    if (!dual) {
        return nullptr;
    }
    dual->setDrawStep(1);
    dual->setPenSize(0.4f);
    dual->setRandomRadius(20, 2, true);
    dual->setRandomPenRotate(true, 180);
    dual->saveCurrentProperties();
    dual->setPenPercent(0.8f);
    dual->saveCurrentProperties();
    dual->setPenOpacity(120);
    return dual;
}

PenExWaterColorBig* PenExWaterColorBig::create() {
    return createDualBrush<PenExWaterColorBig>(kTip);
}

int PenExWaterColorBig::canvasBlendMode() const {
    return TZCanvas::kCanvasBlendSubtractDarken;
}

int PenExWaterColorBig::getPenDrawingSize() const {
    return dualBrushPen ? dualBrushPen->getPenDrawingSize() : PenEx::getPenDrawingSize();
}

TZPen* PenExWaterColorBig::initDualBrushPen() {
    const float r = s_retinaScale;
    setPenShaderType(kShaderTypeTexture);
    setDrawStep(static_cast<int>(8 * r));
    setPenSizeRandom(1.2f, 2.0f);
    setRandomPenRotate(true, 180);
    setRandomRadius(60, 2, false);
    setPenOpacity(255);
    saveCurrentProperties();
    setPenPercent(0.5f);
    saveCurrentProperties();
    // Lowered after both saves, so both ran at opacity 255. In the basic brush it is the second
    // pen whose opacity is set last.
    setPenOpacity(50);

    TZPen* dual = TZPen::create(kDualTip);
    if (!dual) {
        return nullptr;
    }
    dual->setDrawStep(11);
    dual->setPenSize(2.9f);
    dual->setRandomPenRotate(true, 180);
    dual->setRandomRadius(40, 4, false);
    dual->saveCurrentProperties();
    dual->setPenPercent(0.5f);
    dual->saveCurrentProperties();
    return dual;
}
