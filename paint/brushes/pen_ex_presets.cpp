// The plain presets of the brush table, one row each, and the one builder that reads a row.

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

// How a preset records its 100 % values (saveCurrentProperties) before the tip is smoothed.
enum class Keep {
    // Opacity 255, then recorded.
    kOpaque,
    // Recorded, rescaled by `percent` and recorded again.
    kRescaled,
    // Recorded as set.
    kAsSet,
};

// One preset. Spacing and a scaled scatter are in design points, times s_retinaScale and
// truncated when the pen is made.
struct PresetRow {
    const char* tip = nullptr;
    // The tip sequence "<prefix><first..last>.png" (none without a prefix), drawn in random
    // order when `sequenceRandom`, else in turn.
    const char* sequencePrefix = nullptr;
    int sequenceFirst = 0;
    int sequenceLast = 0;
    bool sequenceRandom = false;
    int shader = PenEx::kShaderTypeTexture;
    float params[3] = {1, 1, 1};
    float spacing = 1;
    // A random size between sizeStart and sizeEnd when sizeEnd is above 0, else `size`.
    float size = 1;
    float sizeStart = 0;
    float sizeEnd = 0;
    // The random rotation range in degrees, 0 for none.
    int randomRotate = 0;
    // -1 leaves the automatic rotation as it is, 0 turns it off, 1 on.
    int autoRotate = -1;
    bool randomFlipX = false;
    // The scatter radius (none when 0) and the stamps per step.
    float scatter = 0;
    bool scatterScaled = false;
    int scatterCount = 1;
    Keep keep = Keep::kOpaque;
    float percent = 1;
    bool pencilOpacity = false;
    // The pencil simulation's smallest scale; 0 leaves it as it is.
    float pencilMinScale = 0;
    bool pencilSize = true;
    bool batchDraw = true;
    bool drawOnTouchEnded = true;
    uint8_t defaultOpacity = 255;
};

// The base row with the fields `fill` sets.
template <class Fill> PresetRow filled(PresetRow base, Fill fill) {
    fill(base);
    return base;
}

PresetRow tip(const char* file) {
    PresetRow row;
    row.tip = file;
    return row;
}

// The alpha-only dabs: type 1 at the multiplier.
PresetRow alphaDab(const char* file, float multiplier) {
    PresetRow row = tip(file);
    row.shader = PenEx::kShaderTypeOnlyUserAlpha;
    row.params[0] = multiplier;
    return row;
}

// Opacity from the pencil pressure, down to a scale of 0.3.
void pencilOpacity(PresetRow& row) {
    row.pencilOpacity = true;
    row.pencilMinScale = 0.3f;
}

// The type-2 nature presets: jittered colour, rescaled to half, one draw per stamp, stamped
// only while the finger moves.
PresetRow nature(const char* file, float hue, float saturation, float value) {
    PresetRow row = tip(file);
    row.shader = PenEx::kShaderTypeHSL;
    row.params[0] = hue;
    row.params[1] = saturation;
    row.params[2] = value;
    row.keep = Keep::kRescaled;
    row.percent = 0.5f;
    row.pencilSize = false;
    row.batchDraw = false;
    row.drawOnTouchEnded = false;
    return row;
}

PresetRow water(float spacing) {
    return filled(alphaDab("newbrush/watercolorCanvasAsset1_1.png", 12.0f), [&](PresetRow& p) {
        p.sequencePrefix = "newbrush/watercolorCanvasAsset1_";
        p.sequenceFirst = 1;
        p.sequenceLast = 12;
        p.sequenceRandom = true;
        p.spacing = spacing;
        p.randomRotate = 255;
        p.defaultOpacity = 128;
    });
}

const PresetRow kCrayon =
    filled(alphaDab("newbrush/crayonCanvasAsset.png", 1.0f), [](PresetRow& p) {
        p.randomRotate = 180;
        pencilOpacity(p);
    });
const PresetRow kChalk = filled(alphaDab("newbrush/chalkCanvasAsset1.png", 1.0f), [](PresetRow& p) {
    p.sequencePrefix = "newbrush/chalkCanvasAsset";
    p.sequenceFirst = 1;
    p.sequenceLast = 5;
    p.spacing = 8;
    p.size = 0.8f;
    p.randomRotate = 180;
    pencilOpacity(p);
});
const PresetRow kBigWater =
    filled(alphaDab("newbrush/largeWatercolorCanvasAsset1_test0.png", 12.0f), [](PresetRow& p) {
        p.spacing = 10;
        p.size = 0.8f;
        p.autoRotate = 1;
        pencilOpacity(p);
        p.defaultOpacity = 128;
    });
const PresetRow kWater = water(1);
const PresetRow kWaterWide = water(5);
const PresetRow kMediumWater = filled(kWater, [](PresetRow& p) { p.pencilMinScale = 0.3f; });
const PresetRow kMediumWater2 = filled(kWaterWide, [](PresetRow& p) { p.pencilSize = false; });
const PresetRow kBristiles = filled(alphaDab("newbrush/bristiles.png", 1.0f), [](PresetRow& p) {
    p.spacing = 2;
    p.randomRotate = 180;
    p.scatter = 16;
    p.scatterScaled = true;
    p.pencilSize = false;
});
const PresetRow kBristiles2 = filled(alphaDab("newbrush/bristiles2.png", 1.0f), [](PresetRow& p) {
    p.size = 0.5f;
    pencilOpacity(p);
});
const PresetRow kMark = filled(alphaDab("newbrush/mark.png", 1.0f), [](PresetRow& p) {
    p.size = 0.4f;
    p.autoRotate = 0;
    pencilOpacity(p);
});
const PresetRow kOil = filled(tip("newbrush/oil.png"), [](PresetRow& p) {
    p.shader = PenEx::kShaderTypeHSL;
    p.params[0] = 0.03f;
    p.params[1] = 0.03f;
    p.params[2] = 0.04f;
    p.spacing = 30;
    p.sizeStart = 0.8f;
    p.sizeEnd = 1.0f;
    p.autoRotate = 1;
    p.keep = Keep::kRescaled;
    p.percent = 0.5f;
    p.pencilSize = false;
    p.batchDraw = false;
});
const PresetRow kSkinSoft = filled(tip("newbrush/skinsoft.png"), [](PresetRow& p) {
    p.spacing = 40;
    p.size = 2.0f;
    p.randomRotate = 80;
    p.keep = Keep::kAsSet;
    p.pencilSize = false;
});
const PresetRow kCloud = filled(tip("newbrush/cloud.png"), [](PresetRow& p) {
    p.spacing = 50;
    p.sizeStart = 0.8f;
    p.sizeEnd = 1.0f;
    p.randomRotate = 68;
    p.keep = Keep::kAsSet;
    p.pencilSize = false;
    p.drawOnTouchEnded = false;
    p.defaultOpacity = 204;
});
const PresetRow kLeaf = filled(nature("newbrush/leaf.png", 0.04f, 0.05f, 0.09f), [](PresetRow& p) {
    p.spacing = 20;
    p.sizeStart = 0.89f;
    p.sizeEnd = 1.0f;
    p.randomRotate = 36;
    p.scatter = 40;
});
const PresetRow kGrass =
    filled(nature("newbrush/grass.png", 0.05f, 0.05f, 0.14f), [](PresetRow& p) {
        p.spacing = 30;
        p.sizeStart = 0.3f;
        p.sizeEnd = 1.0f;
        p.randomFlipX = true;
        p.scatter = 45;
        p.scatterCount = 2;
    });
const PresetRow kMediumPaint = filled(alphaDab("newbrush/mediumPaintBrushCanvasAsset.png", 1.0f),
                                      [](PresetRow& p) { p.autoRotate = 1; });
const PresetRow kBigBrush =
    filled(alphaDab("newbrush/largePaintBrushCanvasAsset.png", 1.0f), [](PresetRow& p) {
        p.size = 0.8f;
        p.autoRotate = 1;
    });

// The textures of the files through the texture cache (autoreleased array), or null (logged)
// when one of them does not load.
eng::Array* loadSequence(const PresetRow& row) {
    const int count = row.sequenceLast - row.sequenceFirst + 1;
    eng::Array* textures = eng::Array::createWithCapacity(static_cast<unsigned>(count));
    for (int i = row.sequenceFirst; i <= row.sequenceLast; ++i) {
        const std::string file = row.sequencePrefix + std::to_string(i) + ".png";
        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(file);
        if (!texture) {
            eng::log("PenEx: the tip image %s does not load", file.c_str());
            return nullptr;
        }
        textures->addObject(texture);
    }
    return textures;
}

// The preset of the row, in the one order every preset is set up in; null when a tip does not
// load.
PenEx* build(const PresetRow& row) {
    eng::Array* textures = nullptr;
    if (row.sequencePrefix) {
        textures = loadSequence(row);
        if (!textures) {
            return nullptr;
        }
    }
    PenEx* pen = PenEx::create(row.tip);
    if (!pen) {
        return nullptr;
    }
    pen->setPenShaderType(row.shader, row.params[0], row.params[1], row.params[2]);
    pen->setDrawStep(scaled(row.spacing));
    if (row.sizeEnd > 0) {
        pen->setPenSizeRandom(row.sizeStart, row.sizeEnd);
    } else {
        pen->setPenSize(row.size);
    }
    if (row.randomRotate > 0) {
        pen->setRandomPenRotate(true, row.randomRotate);
    }
    if (row.autoRotate >= 0) {
        pen->setPenAutoRotate(row.autoRotate == 1);
    }
    if (row.randomFlipX) {
        pen->setRandomFlipX(true);
    }
    if (row.scatter > 0) {
        const int radius = row.scatterScaled ? scaled(row.scatter) : static_cast<int>(row.scatter);
        pen->setRandomRadius(radius, row.scatterCount, false);
    }
    if (textures) {
        pen->setPenTextures(textures, row.sequenceRandom);
    }
    switch (row.keep) {
    case Keep::kOpaque:
        pen->setPenOpacity(255);
        pen->saveCurrentProperties();
        break;
    case Keep::kRescaled:
        pen->saveCurrentProperties();
        pen->setPenPercent(row.percent);
        pen->saveCurrentProperties();
        break;
    case Keep::kAsSet:
        pen->saveCurrentProperties();
        break;
    }
    PenEx::smoothPenTextures(pen, true);
    if (row.pencilOpacity) {
        pen->setSupportSimulatePencilOpacity(true);
    }
    if (row.pencilMinScale > 0) {
        pen->setSimulatePencilMinScale(row.pencilMinScale);
    }
    if (!row.pencilSize) {
        pen->setSupportSimulatePencilSize(false);
    }
    if (!row.batchDraw) {
        pen->setSupportBatchDraw(false);
    }
    if (!row.drawOnTouchEnded) {
        pen->setDrawOnTouchEnded(false);
    }
    pen->setDefaultOpacity(row.defaultOpacity);
    return pen;
}

} // namespace

PenEx* PenEx::createPenCrayon() {
    return build(kCrayon);
}

PenEx* PenEx::createPenChalk() {
    return build(kChalk);
}

PenEx* PenEx::createPenBigWater() {
    return build(kBigWater);
}

PenEx* PenEx::_createPenWater(bool wideSpacing) {
    return build(wideSpacing ? kWaterWide : kWater);
}

PenEx* PenEx::createPenMediumWater() {
    return build(kMediumWater);
}

PenEx* PenEx::createPenMediumWater2() {
    return build(kMediumWater2);
}

PenEx* PenEx::createPenBristiles() {
    return build(kBristiles);
}

PenEx* PenEx::createPenBristiles2() {
    return build(kBristiles2);
}

PenEx* PenEx::createPenMarkBrush() {
    return build(kMark);
}

PenEx* PenEx::createPenOilBrush() {
    return build(kOil);
}

PenEx* PenEx::createPenSkinSoftBrush() {
    return build(kSkinSoft);
}

PenEx* PenEx::createPenCloudBrush() {
    return build(kCloud);
}

PenEx* PenEx::createPenLeafBrush() {
    return build(kLeaf);
}

PenEx* PenEx::createPenGrassBrush() {
    return build(kGrass);
}

PenEx* PenEx::createPenMediumPaint() {
    return build(kMediumPaint);
}

PenEx* PenEx::createPenBigBrush() {
    return build(kBigBrush);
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
