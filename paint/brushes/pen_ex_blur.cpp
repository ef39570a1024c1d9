/*
 * Loads the tip, then sets shader, spacing and size before recording them as the slider's
 * baseline.
 */
#include "paint/brushes/pen_ex_blur.h"

#include "app/base/app_globals.h"

PenExBlur* PenExBlur::create() {
    return eng::create<PenExBlur>();
}

bool PenExBlur::init() {
    if (!PenEx::init(kTip)) {
        return false;
    }
    setPenShaderType(kShaderTypeOnlyUserAlpha, 1.0f);
    setDrawStep(static_cast<int>(8 * s_retinaScale));
    setPenSize(0.5f);
    setPenOpacity(255);
    saveCurrentProperties();
    smoothPenTextures(this, true);
    setSupportSimulatePencilOpacity(true);
    setSimulatePencilMinScale(0.3f);
    // About 10 % of 255; set after PenEx::init, which resets it to 255.
    defaultOpacity = 26;
    return true;
}
