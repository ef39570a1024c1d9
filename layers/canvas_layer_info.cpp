/*
 * Turns layer records into the texts a layer row shows, picking the language from the global flags
 * s_isChina and s_isJap, and manages the fill animation's texture reference.
 */
#include "layers/canvas_layer_info.h"

#include "app/base/app_globals.h"
#include "engine/gl/texture2d.h"

namespace {

// English, Chinese and Japanese, in that order.
struct Texts {
    const char* en;
    const char* zh;
    const char* ja;
};

const char* inInterfaceLanguage(const Texts& texts) {
    // The Chinese flag wins if both are set; English is the fallback.
    return s_isChina ? texts.zh : s_isJap ? texts.ja : texts.en;
}

} // namespace

CanvasFillAniInfo::~CanvasFillAniInfo() {
    // Balances the reference taken in setTexture().
    eng::safeRelease(texture);
}

void CanvasFillAniInfo::setTexture(eng::Texture2D* value) {
    eng::assignRetained(texture, value);
}

std::string canvasLayerDisplayName(const CanvasLayerInfo& layer) {
    switch (layer.type) {
    case CanvasLayerTypeDefault:
        return inInterfaceLanguage({"Default Layer", "默认图层", "デフォルトレイヤー"});
    case CanvasLayerTypeLine:
        return inInterfaceLanguage({"Drawing-Lines Layer", "线稿图层", "線のレイヤー"});
    case CanvasLayerTypeDecorations:
        return inInterfaceLanguage({"Decorations Layer", "装饰物图层", "デコレーションのレイヤー"});
    case CanvasLayerTypeCustom:
        // A name the user gave wins; otherwise number 3 gives "Layer 3" in English.
        if (!layer.name.empty()) {
            return layer.name;
        }
        return inInterfaceLanguage({"Layer ", "图层 ", "レイヤー "}) + std::to_string(layer.number);
    }
    // Reached when the stored 32-bit type matches no enumerator.
    return "Unknown";
}

std::string canvasLayerBlendModeLabel(int32_t blend) {
    switch (blend) {
    case CanvasLayerBlendModeMultiply:
        return inInterfaceLanguage({"Multiply", "正片叠底", "乗算"});
    case CanvasLayerBlendModeScreen:
        return inInterfaceLanguage({"Screen", "滤色", "スクリーン"});
    case CanvasLayerBlendModeLinearDodge:
        return inInterfaceLanguage({"Linear Dodge", "发光", "発光"});
    // Normal lands here with unknown values, so neither gets a label.
    default:
        return "";
    }
}
