// The creators of the plain presets of the brush table. Each follows one pattern: the tip,
// the stamp shader and the settings, the 100 % values recorded (and, for a scaled preset,
// rescaled and recorded again), the tip smoothed, then the pencil flags and the switches.

#include "paint/brushes/pen_ex.h"

#include "app/base/app_globals.h"
#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"

#include <string>
#include <vector>

namespace {

int scaled(float k) {
    return static_cast<int>(k * s_retinaScale);
}

// The textures of the files through the texture cache (autoreleased array), or null (logged)
// when one of them does not load.
eng::Array* loadTextures(const std::vector<std::string>& files) {
    eng::Array* textures = eng::Array::createWithCapacity(static_cast<unsigned>(files.size()));
    for (const std::string& file : files) {
        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(file);
        if (!texture) {
            eng::log("PenEx: the tip image %s does not load", file.c_str());
            return nullptr;
        }
        textures->addObject(texture);
    }
    return textures;
}

std::vector<std::string> numberedFiles(const std::string& prefix, int first, int last) {
    std::vector<std::string> files;
    for (int i = first; i <= last; ++i) {
        files.push_back(prefix + std::to_string(i) + ".png");
    }
    return files;
}

// The alpha-only dabs: type 1 at the multiplier, spacing and size, opacity 255, recorded.
PenEx* alphaDab(const char* tip, float multiplier, int step, float size) {
    PenEx* pen = PenEx::create(tip);
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(PenEx::kShaderTypeOnlyUserAlpha, multiplier);
    pen->setDrawStep(step);
    pen->setPenSize(size);
    return pen;
}

// Opacity 255, recorded, smoothed with mipmaps.
void record(PenEx* pen) {
    pen->setPenOpacity(255);
    pen->saveCurrentProperties();
    PenEx::smoothPenTextures(pen, true);
}

// Recorded, rescaled by `percent` and recorded again, smoothed with mipmaps.
void recordScaled(TZPen* pen, float percent) {
    pen->saveCurrentProperties();
    pen->setPenPercent(percent);
    pen->saveCurrentProperties();
    PenEx::smoothPenTextures(pen, true);
}

void pencilOpacity(PenEx* pen) {
    pen->setSupportSimulatePencilOpacity(true);
    pen->setSimulatePencilMinScale(0.3f);
}

// The stamps of the type-2 nature presets: jittered colour, one draw per stamp, stamped only
// while the finger moves.
void natureStamp(PenEx* pen) {
    pen->setSupportSimulatePencilSize(false);
    pen->setSupportBatchDraw(false);
    pen->setDrawOnTouchEnded(false);
}

} // namespace

PenEx* PenEx::createPenCrayon() {
    PenEx* pen = alphaDab("newbrush/crayonCanvasAsset.png", 1.0f, scaled(1), 1.0f);
    if (!pen) {
        return nullptr;
    }
    pen->setRandomPenRotate(true, 180);
    record(pen);
    pencilOpacity(pen);
    return pen;
}

PenEx* PenEx::createPenChalk() {
    eng::Array* textures = loadTextures(numberedFiles("newbrush/chalkCanvasAsset", 1, 5));
    if (!textures) {
        return nullptr;
    }
    PenEx* pen = alphaDab("newbrush/chalkCanvasAsset1.png", 1.0f, scaled(8), 0.8f);
    if (!pen) {
        return nullptr;
    }
    pen->setRandomPenRotate(true, 180);
    pen->setPenTextures(textures, false);
    record(pen);
    pencilOpacity(pen);
    return pen;
}

PenEx* PenEx::createPenBigWater() {
    PenEx* pen =
        alphaDab("newbrush/largeWatercolorCanvasAsset1_test0.png", 12.0f, scaled(10), 0.8f);
    if (!pen) {
        return nullptr;
    }
    pen->setPenAutoRotate(true);
    record(pen);
    pencilOpacity(pen);
    pen->defaultOpacity = 128;
    return pen;
}

PenEx* PenEx::_createPenWater(bool wideSpacing) {
    eng::Array* textures = loadTextures(numberedFiles("newbrush/watercolorCanvasAsset1_", 1, 12));
    if (!textures) {
        return nullptr;
    }
    PenEx* pen = alphaDab("newbrush/watercolorCanvasAsset1_1.png", 12.0f,
                          wideSpacing ? scaled(5) : scaled(1), 1.0f);
    if (!pen) {
        return nullptr;
    }
    pen->setRandomPenRotate(true, 255);
    pen->setPenTextures(textures, true);
    record(pen);
    pen->defaultOpacity = 128;
    return pen;
}

PenEx* PenEx::createPenMediumWater() {
    PenEx* pen = _createPenWater(false);
    if (pen) {
        pen->setSimulatePencilMinScale(0.3f);
    }
    return pen;
}

PenEx* PenEx::createPenMediumWater2() {
    PenEx* pen = _createPenWater(true);
    if (pen) {
        pen->setSupportSimulatePencilSize(false);
    }
    return pen;
}

PenEx* PenEx::createPenBristiles() {
    PenEx* pen = alphaDab("newbrush/bristiles.png", 1.0f, scaled(2), 1.0f);
    if (!pen) {
        return nullptr;
    }
    pen->setRandomPenRotate(true, 180);
    pen->setRandomRadius(scaled(16), 1, false);
    record(pen);
    pen->setSupportSimulatePencilSize(false);
    return pen;
}

PenEx* PenEx::createPenBristiles2() {
    PenEx* pen = alphaDab("newbrush/bristiles2.png", 1.0f, scaled(1), 0.5f);
    if (!pen) {
        return nullptr;
    }
    record(pen);
    pencilOpacity(pen);
    return pen;
}

PenEx* PenEx::createPenMarkBrush() {
    PenEx* pen = alphaDab("newbrush/mark.png", 1.0f, scaled(1), 0.4f);
    if (!pen) {
        return nullptr;
    }
    pen->setPenAutoRotate(false);
    record(pen);
    pencilOpacity(pen);
    return pen;
}

PenEx* PenEx::createPenOilBrush() {
    PenEx* pen = PenEx::create("newbrush/oil.png");
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(kShaderTypeHSL, 0.03f, 0.03f, 0.04f);
    pen->setDrawStep(scaled(30));
    pen->setPenSizeRandom(0.8f, 1.0f);
    pen->setPenAutoRotate(true);
    recordScaled(pen, 0.5f);
    pen->setSupportSimulatePencilSize(false);
    pen->setSupportBatchDraw(false);
    return pen;
}

PenEx* PenEx::createPenSkinSoftBrush() {
    PenEx* pen = PenEx::create("newbrush/skinsoft.png");
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(kShaderTypeTexture);
    pen->setDrawStep(scaled(40));
    pen->setPenSize(2.0f);
    pen->setRandomPenRotate(true, 80);
    pen->saveCurrentProperties();
    smoothPenTextures(pen, true);
    pen->setSupportSimulatePencilSize(false);
    return pen;
}

PenEx* PenEx::createPenCloudBrush() {
    PenEx* pen = PenEx::create("newbrush/cloud.png");
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(kShaderTypeTexture);
    pen->setDrawStep(scaled(50));
    pen->setPenSizeRandom(0.8f, 1.0f);
    pen->setRandomPenRotate(true, 68);
    pen->saveCurrentProperties();
    smoothPenTextures(pen, true);
    pen->setSupportSimulatePencilSize(false);
    pen->setDrawOnTouchEnded(false);
    pen->defaultOpacity = 204;
    return pen;
}

PenEx* PenEx::createPenLeafBrush() {
    PenEx* pen = PenEx::create("newbrush/leaf.png");
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(kShaderTypeHSL, 0.04f, 0.05f, 0.09f);
    pen->setDrawStep(scaled(20));
    pen->setPenSizeRandom(0.89f, 1.0f);
    pen->setRandomPenRotate(true, 36);
    pen->setRandomRadius(40, 1, false);
    recordScaled(pen, 0.5f);
    natureStamp(pen);
    return pen;
}

PenEx* PenEx::createPenGrassBrush() {
    PenEx* pen = PenEx::create("newbrush/grass.png");
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(kShaderTypeHSL, 0.05f, 0.05f, 0.14f);
    pen->setDrawStep(scaled(30));
    pen->setPenSizeRandom(0.3f, 1.0f);
    pen->setRandomFlipX(true);
    pen->setRandomRadius(45, 2, false);
    recordScaled(pen, 0.5f);
    natureStamp(pen);
    return pen;
}

PenEx* PenEx::createPenMediumPaint() {
    PenEx* pen = alphaDab("newbrush/mediumPaintBrushCanvasAsset.png", 1.0f, scaled(1), 1.0f);
    if (!pen) {
        return nullptr;
    }
    pen->setPenAutoRotate(true);
    record(pen);
    return pen;
}

PenEx* PenEx::createPenBigBrush() {
    PenEx* pen = alphaDab("newbrush/largePaintBrushCanvasAsset.png", 1.0f, scaled(1), 0.8f);
    if (!pen) {
        return nullptr;
    }
    pen->setPenAutoRotate(true);
    record(pen);
    return pen;
}

TZPen* PenEx::createErase() {
    TZPen* pen = TZPen::create("newbrush/erase.png");
    if (!pen) {
        return nullptr;
    }
    pen->setDrawStep(scaled(1));
    pen->setPenSize(0.5f);
    pen->saveCurrentProperties();
    pen->setPenOpacity(255);
    pen->saveCurrentProperties();
    smoothPenTextures(pen, true);
    return pen;
}
