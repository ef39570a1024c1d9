#pragma once
// Draws one texture as a quad over the whole bound render target (clip-space corners, no node
// transform, no children), with flips, colour, opacity premultiplied into the vertex colour, a
// blend function and a before-draw callback: the way textures are copied and composited
// between render textures.
//
// Texture coordinates: u 0 at the left, v 0 at the top; flipX swaps the u values, flipY the v
// values (a render texture's rows go up, so it shows upright with flipY).

#include "engine/core/color.h"
#include "engine/core/selectors.h"
#include "engine/core/vertex.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/texture2d.h"
#include "engine/scene/node.h"

namespace eng {
class Sprite;
} // namespace eng

class TZVisitTexture : public eng::Node {
public:
    // Null when init fails.
    static TZVisitTexture* create(eng::Texture2D* texture);
    static TZVisitTexture* create();

    ~TZVisitTexture() override;

    // The program as it is (no built-in uniforms), blend, onBeforeDraw(), the texture on unit
    // 0, one strip of 4 vertices, one draw counted.
    void draw() override;
    // Rebuilds a dirty quad, then draw().
    void visit() override;

    virtual eng::GLProgram* getShader();
    using eng::Node::init;
    virtual bool init(eng::Texture2D* texture);
    virtual eng::Texture2D* getTexture() const { return texture; }
    // Retained.
    virtual void setTexture(eng::Texture2D* newTexture);
    virtual const eng::BlendFunc& getBlendFunc() const { return blendFunc; }
    virtual void setBlendFunc(const eng::BlendFunc& newBlendFunc) { blendFunc = newBlendFunc; }
    // Runs the before-draw callback (target, this) when a target is set.
    virtual void onBeforeDraw();

    // The texture for one visit, then none again.
    void visit(eng::Texture2D* onceTexture);
    // The sprite's look as a full-target quad: its flips exclusive-or'ed with these, its
    // colour, opacity, blend function and texture.
    void visit(eng::Sprite* sprite, bool flipX, bool flipY);

    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return flipX; }
    bool isFlipY() const { return flipY; }
    void setColor(const eng::Color3B& newColor) override;
    void setOpacity(uint8_t newOpacity) override;
    const eng::Color3B& getVisitColor() const { return color; }
    uint8_t getVisitOpacity() const { return opacity; }
    void reset(bool newFlipX, bool newFlipY, const eng::Color3B& newColor, uint8_t newOpacity,
               const eng::BlendFunc& newBlendFunc);
    // No flips, white, 255, (ONE, ONE_MINUS_SRC_ALPHA).
    void resetAsDefault();
    // The target is not retained; null removes the callback.
    void setOnBeforeDraw(eng::Object* target, eng::SEL_CallFuncN selector);

    const eng::V3F_C4B_T2F_Quad& getQuad() const { return quad; }

    // The program cached under "tzVisitTex".
    static eng::GLProgram* getDefaultShader();
    // The vertex source that passes clip-space positions through; filters and layer merging
    // pair their fragment programs with it.
    static const char* getDefaultShaderVert();

protected:
    void updateQuads();

    bool flipX = false;
    bool flipY = false;
    bool quadDirty = true;
    eng::Color3B color = eng::kWhite3B;
    uint8_t opacity = 255;
    eng::Object* beforeDrawTarget = nullptr;
    eng::SEL_CallFuncN beforeDrawSelector = nullptr;
    eng::V3F_C4B_T2F_Quad quad;
    eng::Texture2D* texture = nullptr;
    eng::BlendFunc blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
};

// The visitor with its texture moved by a whole-pixel offset (right and up with an unflipped
// quad); the uncovered part is transparent.
class TZVisitTextureTransform : public TZVisitTexture {
public:
    static TZVisitTextureTransform* create();

    // The program cached under "tzVisitTexTransf".
    eng::GLProgram* getShader() override;
    bool init(eng::Texture2D* texture) override;
    // Sets "u_uvOffset" from the offset and the texture size, then the callback.
    void onBeforeDraw() override;

    using TZVisitTexture::visit;
    void visit(eng::Texture2D* onceTexture, const eng::Point& offset);
    void setUVOffset(const eng::Point& offset) { uvOffset = offset; }
    const eng::Point& getUVOffset() const { return uvOffset; }

protected:
    GLint uvOffsetLocation = -1;
    eng::Point uvOffset;
};

// The tent-weighted blur: sample offsets -R + s, -R + 2s, ... below R each way (at most 64),
// weights (R - |x|)(R - |y|).
class TZShaderBlurProgram : public eng::GLProgram {
public:
    // Null (logged) when it does not build.
    static TZShaderBlurProgram* create();
    bool init();
    // "resolution" = 1 / size, "blurRadius" and "sampleStep" in pixels; uses the program.
    void setParamsOnDraw(const eng::Size& size, float blurRadius, float sampleStep);

private:
    GLint resolutionLocation = -1;
    GLint blurRadiusLocation = -1;
    GLint sampleStepLocation = -1;
};

// The texel composited over opaque white.
class TZShaderBGWhiteProgram : public eng::GLProgram {
public:
    static TZShaderBGWhiteProgram* create();
    bool init();
};
