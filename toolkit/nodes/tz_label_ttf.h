#pragma once
// TZLabelTTF: a text label made touchable by TZBase, with the sprite's pressed look (on and
// off in pairs), fades and touch registration. It has no texture of its own to load or swap,
// cannot be cloned, and is not a toolkit node for convertToTZBase: a layer's forwarding and
// the recursive state helpers pass over it.

#include "toolkit/base/tz_touchable_node.h"

#include "engine/text/label_ttf.h"

#include <string>

extern template class TZTouchableNode<eng::LabelTTF>;

class TZLabelTTF : public TZTouchableNode<eng::LabelTTF> {
public:
    // Empty text in the default font; null on failure.
    static TZLabelTTF* create();
    // No fixed dimensions; null on failure.
    static TZLabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                              eng::TextHAlignment alignment);

    TZLabelTTF();
    ~TZLabelTTF() override;

    // A label has no texture to load or unload.
    void loadSpriteTexture(bool async) override;
    void unloadSpriteTexture() override;
    // Null: labels are not cloned this way.
    TZBase* clone(bool withEvents, bool clonePlainSprites) override;
    // A label has no looks by file name.
    void loadSpriteTextureAddSuffix(const std::string& separator, const std::string& suffixOrFile,
                                    bool async) override;
    void loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) override;
};
