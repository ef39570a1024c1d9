#pragma once
// A label drawn from a character map: a texture cut into equal itemWidth x itemHeight cells,
// counted row by row from the top left, where character c shows cell (c - startChar). Each
// byte of the text is one character; a character whose cell lies outside the texture (or
// before startChar) keeps its place and draws nothing. The content size is (characters x
// itemWidth, itemHeight); the first character's cell sits at the content's left edge.
//
// Colour and opacity work as on a sprite: the quads' vertex colours follow the displayed
// colour and opacity, premultiplied by the opacity when opacity modifies RGB. A premultiplied
// texture (the director's statistics texture, label textures) draws with (ONE,
// ONE_MINUS_SRC_ALPHA) and opacity-modifies-RGB, a straight one with (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA) without. All characters draw in one call through a TextureAtlas with
// the node's program ("ShaderPositionTextureColor" unless set).

#include "engine/core/color.h"
#include "engine/gl/gl_program.h"
#include "engine/scene/node.h"

#include <string>

namespace eng {

class Texture2D;
class TextureAtlas;

class LabelAtlas : public Node {
public:
    static LabelAtlas* create(const std::string& text, Texture2D* texture, int itemWidth,
                              int itemHeight, unsigned startChar);

    LabelAtlas() = default;
    ~LabelAtlas() override;

    // False (logged) without a texture or with a cell size under 1 pixel.
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        unsigned startChar);

    void setString(const std::string& text);
    const std::string& getString() const { return m_string; }

    Texture2D* getTexture() const { return m_texture; }
    TextureAtlas* getTextureAtlas() const { return m_atlas; }
    int getItemWidth() const { return m_itemWidth; }
    int getItemHeight() const { return m_itemHeight; }
    unsigned getStartChar() const { return m_startChar; }

    void setBlendFunc(const BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    // The node's program as a GLProgram (set it with Node::setShaderProgram).
    GLProgram* getShaderProgram() const;

    void draw() override;

    void setOpacityModifyRGB(bool modify) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

private:
    void updateQuads();
    void updateColor();

    std::string m_string;
    Texture2D* m_texture = nullptr;
    TextureAtlas* m_atlas = nullptr;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    unsigned m_startChar = 0;
    BlendFunc m_blendFunc = kBlendAlphaNonPremultiplied;
    bool m_programReported = false;
};

} // namespace eng
