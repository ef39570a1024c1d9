/*
 * Runs a brush whose size picks a ready-made disc from a sprite sheet instead of scaling one tip.
 * init loads the sheet, sets the blend and records the base values; from then on setPenSize
 * chooses frame, tip scale and spacing together. normalPenSize holds the whole-number size that
 * the getters report.
 */
#include "paint/brushes/pen_ex_normal.h"

#include "app/base/app_globals.h"
#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool PenExNormal::s_useTextureNew = true;

PenExNormal* PenExNormal::create() {
    return eng::create<PenExNormal>();
}

bool PenExNormal::init() {
    usesTextureNew = s_useTextureNew;
    const char* sheet = usesTextureNew ? kSheetNew : kSheetOld;
    const char* texture = usesTextureNew ? kTextureNew : kTextureOld;
    if (!eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet, texture)) {
        eng::log("PenExNormal: the tip sheet %s does not load", sheet);
        return false;
    }
    if (!PenEx::init(texture)) {
        return false;
    }
    if (usesTextureNew) {
        if (OPENGL_VER >= 3.0f) {
            // The maximum keeps overlapping stamps level: two at alpha 0.5 stay at 0.5, whereas
            // the fallback blend below adds them up to 0.75.
            setPenBlendMode(eng::BlendFunc{GL_ONE, GL_ONE});
            setPenBlendEquation(GL_MAX);
        } else {
            setPenBlendMode(eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
            setPenBlendEquation(GL_FUNC_ADD);
        }
        setPenShaderType(kShaderTypeOnlyUserAlpha, 1.2f);
        setSupportSimulatePencilOpacity(true);
    }
    const float r = s_retinaScale;
    // The base version is called because this class's own setDrawStep does nothing.
    TZPen::setDrawStep(static_cast<int>(0.3f * r));
    setTipScale(3);
    normalPenSize = 3;
    setPenOpacity(255);
    saveCurrentProperties();
    setTipScale(1);
    // Size 3 was entered above only for the record. Clearing it makes the next setPenSize(3) run
    // in full; otherwise it would return early and no frame would be set.
    normalPenSize = 0;
    setPenSize(3);
    smoothPenTextures(this, false);
    return true;
}

eng::SpriteFrame* PenExNormal::frameForSize(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "brushn%03d.png", n);
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    eng::SpriteFrame* frame = cache->spriteFrameByName(name);
    // Both sheets may use the same frame names, so a frame is accepted only if it lies on this
    // pen's texture. Size 7 looks up "brushn007.png".
    if (!frame || frame->getTexture() != getPenTexture()) {
        cache->addSpriteFramesWithFile(usesTextureNew ? kSheetNew : kSheetOld,
                                       usesTextureNew ? kTextureNew : kTextureOld);
        frame = cache->spriteFrameByName(name);
    }
    if (!frame) {
        eng::log("PenExNormal: no tip frame %s", name);
    }
    return frame;
}

void PenExNormal::setPenSize(float size, int) {
    if (size == normalPenSize) {
        return;
    }
    // Fractions are dropped before the limits apply: 7.9 gives 7, 0.4 gives 1 and 50 gives 30. If
    // the frame is missing, the tip keeps its old frame although the size has changed.
    const int n = std::clamp(static_cast<int>(size), kMinSize, kMaxSize);
    normalPenSize = static_cast<float>(n);
    const bool halfFrame = !s_useTextureNew && n == 1 && !s_isRetinaCanvas;
    if (eng::SpriteFrame* frame = frameForSize(halfFrame ? 2 : n)) {
        penSprite->setDisplayFrame(frame);
    }
    setTipScale(halfFrame ? 0.5f : 1.0f);
    // At retina scale 2, size 30 gives a spacing of 6 and size 3 gives 0.
    TZPen::setDrawStep(static_cast<int>(static_cast<float>(n) / 10 * s_retinaScale));
}

float PenExNormal::getPenSize(int) const {
    return normalPenSize;
}

void PenExNormal::setDrawStep(int) {}

int PenExNormal::getPenDrawingSize() const {
    return static_cast<int>((normalPenSize + 4) * s_retinaScale);
}
