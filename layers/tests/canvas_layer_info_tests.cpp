// The layer records: the names and labels a layer row shows in each interface language, and the
// fill animation's hold on its texture.

#include "layers/canvas_layer_info.h"

#include "app/base/app_globals.h"
#include "engine/gl/texture2d.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Language { English, Chinese, Japanese };

// Switches the two language globals for one scope and puts the earlier values back at its end, so
// a case cannot leak its language into later tests.
class LanguageScope {
public:
    // The initialisers save the globals before the body overwrites them. English is neither flag
    // set, so it needs no assignment of its own.
    explicit LanguageScope(Language language) : m_china(s_isChina), m_jap(s_isJap) {
        s_isChina = language == Language::Chinese;
        s_isJap = language == Language::Japanese;
    }
    ~LanguageScope() {
        s_isChina = m_china;
        s_isJap = m_jap;
    }

private:
    bool m_china;
    bool m_jap;
};

// The type comes as a plain int so that a case can also pass 0 or 5, which are expected to show as
// Unknown. The default number of -1 is the one a fresh layer has.
CanvasLayerInfo layerOf(int type, int number = -1, std::string name = {}) {
    CanvasLayerInfo layer;
    layer.type = static_cast<CanvasLayerType>(type);
    layer.number = number;
    layer.name = std::move(name);
    return layer;
}

TEST(CanvasLayerInfo, DefaultsAreThoseOfAFreshLayer) {
    CanvasLayerInfo layer;
    EXPECT_EQ(layer.number, -1);
    EXPECT_TRUE(layer.name.empty());
    EXPECT_EQ(layer.opacity, 255);
    EXPECT_FALSE(layer.locked || layer.lockedOpacity || layer.clippingMask || layer.bucketSource);
    EXPECT_EQ(layer.blend, CanvasLayerBlendModeNormal);
    EXPECT_TRUE(layer.drawCanvasSprite);
    EXPECT_EQ(layer.canvas, nullptr);
    EXPECT_EQ(layer.attachmentTexture, nullptr);
    EXPECT_FALSE(layer.dirtyForSave || layer.dirtyForTempSave);
    // The bitwise or is zero only when each of the four values is zero, so one check covers the
    // whole rectangle.
    EXPECT_EQ(layer.rx | layer.ry | layer.rw | layer.rh, 0);
    static_assert(sizeof(CanvasLayerType) == 4 && sizeof(CanvasLayerBlendMode) == 4,
                  "both are stored as 32-bit values");
}

struct NameCase {
    Language language;
    CanvasLayerInfo layer;
    const char* shown;
};

// The type picks the label, and type 4 adds its number, as in Layer 7. A name of the layer's own
// wins over both: type 4 with number 7 and the name Sky shows just Sky. Unknown stays English in
// the Chinese case too.
TEST(CanvasLayerInfo, DisplayNamesFollowTheInterfaceLanguage) {
    const NameCase cases[] = {
        {Language::English, layerOf(1), "Default Layer"},
        {Language::Chinese, layerOf(1), "默认图层"},
        {Language::Japanese, layerOf(1), "デフォルトレイヤー"},
        {Language::English, layerOf(2), "Drawing-Lines Layer"},
        {Language::Chinese, layerOf(2), "线稿图层"},
        {Language::Japanese, layerOf(2), "線のレイヤー"},
        {Language::English, layerOf(3), "Decorations Layer"},
        {Language::Chinese, layerOf(3), "装饰物图层"},
        {Language::Japanese, layerOf(3), "デコレーションのレイヤー"},
        {Language::English, layerOf(4, 7), "Layer 7"},
        {Language::Chinese, layerOf(4, 7), "图层 7"},
        {Language::Japanese, layerOf(4, 7), "レイヤー 7"},
        {Language::Japanese, layerOf(4, 7, "Sky"), "Sky"},
        {Language::English, layerOf(5), "Unknown"},
        {Language::Chinese, layerOf(0), "Unknown"},
    };
    for (const NameCase& c : cases) {
        // Lives for one pass of the loop, so the globals are restored before the next case sets
        // its own language.
        LanguageScope language(c.language);
        EXPECT_EQ(canvasLayerDisplayName(c.layer), c.shown)
            << "type " << c.layer.type << " language " << static_cast<int>(c.language);
    }
}

// Mode 0 and the values 9 and -1 outside the labelled range give an empty label, not a placeholder
// text.
TEST(CanvasLayerInfo, BlendLabelsShowNothingForNormalOrUnknownModes) {
    struct Case {
        Language language;
        int blend;
        const char* label;
    } const cases[] = {
        {Language::English, 0, ""},
        {Language::English, 1, "Multiply"},
        {Language::English, 2, "Screen"},
        {Language::English, 3, "Linear Dodge"},
        {Language::Chinese, 1, "正片叠底"},
        {Language::Chinese, 2, "滤色"},
        {Language::Chinese, 3, "发光"},
        {Language::Japanese, 1, "乗算"},
        {Language::Japanese, 2, "スクリーン"},
        {Language::Japanese, 3, "発光"},
        {Language::Japanese, 0, ""},
        {Language::English, 9, ""},
        {Language::English, -1, ""},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.language);
        EXPECT_EQ(canvasLayerBlendModeLabel(c.blend), c.label) << "mode " << c.blend;
    }
}

// Follows the reference count: 1 from new, 2 once the info holds the texture, still 2 after
// setting the same one again, and 1 when the info is destroyed.
TEST(CanvasFillAniInfo, ReleasesItsTextureExactlyOnce) {
    auto* texture = new eng::Texture2D();
    {
        CanvasFillAniInfo info;
        info.setTexture(texture);
        EXPECT_EQ(texture->retainCount(), 2u);
        info.setTexture(texture);
        EXPECT_EQ(texture->retainCount(), 2u) << "setting the same texture again";
    }
    EXPECT_EQ(texture->retainCount(), 1u);
    // Gives up the reference from new, which the test kept so that the count could still be read
    // after the info was gone.
    texture->release();
}

} // namespace
