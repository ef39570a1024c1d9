/*
 * Sets up a loadable pen whose overridden line, curve and stamp calls are empty, so a stroke can
 * run through it without leaving paint.
 */
#include "paint/brushes/pen_ex_blank.h"

PenExBlank* PenExBlank::create() {
    auto* pen = new PenExBlank();
    // The pen joins the autorelease pool only after init succeeds, so a failure has to delete it
    // directly.
    if (!pen->init(kTip)) {
        delete pen;
        return nullptr;
    }
    pen->autorelease();
    pen->setPenShaderType(kShaderTypeTexture);
    // Step and size are plain values here, without the s_retinaScale factor.
    pen->setDrawStep(1);
    pen->setPenSize(80);
    pen->saveCurrentProperties();
    smoothPenTextures(pen, false);
    pen->setSupportSimulatePencilSize(false);
    return pen;
}

void PenExBlank::drawLine(const eng::Point&, const eng::Point&) {}

void PenExBlank::drawLine(const eng::Point*, int) {}

void PenExBlank::drawLine(const TZBezierPoint*, int) {}

void PenExBlank::drawBezier(const eng::Point&, const eng::Point&, const eng::Point&,
                            const eng::Point&, int, int) {}

void PenExBlank::drawBezier(const TZBezierPoint*, int) {}

void PenExBlank::drawQuadraticBezier(const eng::Point&, const eng::Point&, const eng::Point&) {}

void PenExBlank::_visitSprite(const eng::Point&, const eng::Point&, const eng::Point&, bool) {}
