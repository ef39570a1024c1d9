/*
 * Builds the flower stamp by configuring a plain PenEx in a fixed order, and derives its drawing
 * size from the visible flower.
 */
#include "paint/brushes/pen_ex_flower_brush.h"

#include "app/base/app_globals.h"

PenExFlowerBrush* PenExFlowerBrush::create() {
    auto* pen = new PenExFlowerBrush();
    if (!pen->init(kTip)) {
        delete pen;
        return nullptr;
    }
    pen->autorelease();
    const float r = s_retinaScale;
    pen->setPenShaderType(kShaderTypeHSL, 0.03f, 0.05f, 0.11f);
    pen->setDrawStep(static_cast<int>(40 * r));
    pen->setPenSizeRandom(0.64f, 1.0f);
    pen->setRandomPenRotate(true, 162);
    // Recorded before setPenPercent so that the scaling has these values to start from, and again
    // afterwards so that the reduced state becomes the recorded one.
    pen->saveCurrentProperties();
    pen->setPenPercent(0.5f);
    pen->saveCurrentProperties();
    smoothPenTextures(pen, true);
    pen->setSupportSimulatePencilSize(false);
    pen->setSupportBatchDraw(false);
    pen->setDrawOnTouchEnded(false);
    return pen;
}

int PenExFlowerBrush::getPenDrawingSize() const {
    // With the preset's random end of 1 and a retina scale of 2 this gives 320.
    return static_cast<int>(s_retinaScale * kFlowerPixels * penSizeRandomEnd);
}
