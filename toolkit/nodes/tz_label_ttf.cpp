/*
 * Gives a TTF label the touchable base's interface, with autoreleased factories and empty or null
 * answers for the texture, suffix and cloning calls.
 */
#include "toolkit/nodes/tz_label_ttf.h"

TZLabelTTF* TZLabelTTF::create() {
    return eng::create<TZLabelTTF>();
}

TZLabelTTF* TZLabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                               eng::TextHAlignment alignment) {
    auto* label = new TZLabelTTF();
    if (!label->initWithString(text, fontName, fontSize, eng::Size(), alignment)) {
        // Deleted directly, because autorelease is only called after a successful init.
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

TZLabelTTF::TZLabelTTF() = default;

TZLabelTTF::~TZLabelTTF() = default;

void TZLabelTTF::loadSpriteTexture(bool /*async*/) {}

void TZLabelTTF::unloadSpriteTexture() {}

void TZLabelTTF::loadSpriteTextureAddSuffix(const std::string& /*separator*/,
                                            const std::string& /*suffixOrFile*/, bool /*async*/) {}

void TZLabelTTF::loadSpriteTextureRemoveSuffix(const std::string& /*separator*/, bool /*async*/) {}

// Both arguments are ignored, and a caller has to check for null.
TZBase* TZLabelTTF::clone(bool /*withEvents*/, bool /*clonePlainSprites*/) {
    return nullptr;
}
