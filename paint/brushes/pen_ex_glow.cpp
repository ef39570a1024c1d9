/*
 * Draws the glow as a single scaled sprite placed at the touch start. The drag shape base clears
 * the canvas before each drawFigure, so only the latest stamp remains.
 */
#include "paint/brushes/pen_ex_glow.h"

#include "app/base/app_globals.h"

#include <cmath>

bool PenExGlow::s_drawAsEllipse = true;

PenExGlow* PenExGlow::create() {
    return eng::create<PenExGlow>();
}

bool PenExGlow::init() {
    if (!PenEx::init(kTipFile)) {
        return false;
    }
    setDrawOnTouchEnded(false);
    setSupportSimulatePencilSize(false);
    smoothPenTextures(this, true);
    setPenShaderType(kShaderTypeOnlyUserAlpha, 1.0f);
    saveCurrentProperties();
    return true;
}

void PenExGlow::drawFigure(const eng::Point& start, const eng::Point& end) {
    const float r = s_retinaScale;
    float w = 0;
    float h = 0;
    if (s_drawAsEllipse) {
        // The absolute value keeps a drag to the left or downwards from giving a negative scale,
        // which would mirror the stamp. At retina scale 1 a drag of 128 by 64 gives scales 0.5 and
        // 0.25.
        w = std::fabs(end.x - start.x);
        h = std::fabs(end.y - start.y);
        penSprite->setScaleX(w / (kTipSide * r));
        penSprite->setScaleY(h / (kTipSide * r));
    } else {
        w = std::hypot(end.x - start.x, end.y - start.y);
        h = w;
        penSprite->setScale(w / (kTipSide * r));
    }
    penSprite->setPosition(start);
    if (hasRenderer()) {
        penSprite->prepareDraw();
        penSprite->visit();
    }
    // Both corners are taken around the start, as the stamp is placed there and not between start
    // and end.
    calculateDrawedRect(eng::Point(start.x + w, start.y + h));
    calculateDrawedRect(eng::Point(start.x - w, start.y - h));
}
