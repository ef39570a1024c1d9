#pragma once
// Sprites drawn with a fragment program of their own (built once per key and kept in the
// engine's shader cache) and an optional mask texture on unit 1 ("u_mask"): colour, hue,
// mask-colour and grey effects on a texture.

#include "engine/core/color.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/texture2d.h"
#include "engine/render/sprite.h"

class TZSpriteShader : public eng::Sprite {
public:
    TZSpriteShader() = default;
    ~TZSpriteShader() override;

    bool initWithTexture(eng::Texture2D* texture) override;
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect) override;
    // The engine sprite, then the program cached under getShaderName() (built from the
    // standard vertex shader and getShader_frag() when missing), "u_mask" looked up, and
    // onInitShaderEnded(). False when the sprite or the program cannot be made.
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, bool rotated) override;

    virtual const char* getShader_frag() const = 0;
    virtual const char* getShaderName() const = 0;
    virtual void onInitShaderEnded() {}

    // Retained; null removes it.
    void setMaskTexture(eng::Texture2D* texture);
    eng::Texture2D* getMaskTexture() const { return maskTexture; }

    // Program and built-in uniforms, blend, onBeforeDraw(), the mask on unit 1, the texture on
    // unit 0, one strip of 4 vertices, one draw counted.
    void draw() override;

protected:
    // Sprites of a subclass on a texture (autoreleased); null when init fails.
    template <class T> static T* createShaderSprite(eng::Texture2D* texture) {
        T* sprite = new T();
        if (!sprite->initWithTexture(texture)) {
            delete sprite;
            return nullptr;
        }
        sprite->autorelease();
        return sprite;
    }

    eng::Texture2D* maskTexture = nullptr;
    GLint maskUniformLocation = -1;
};

// "myColor": the W3C non-separable Color blend of the mask over the texture.
class TZSpriteShaderColor : public TZSpriteShader {
public:
    static TZSpriteShaderColor* createWithTexture(eng::Texture2D* texture) {
        return createShaderSprite<TZSpriteShaderColor>(texture);
    }
    const char* getShader_frag() const override;
    const char* getShaderName() const override { return "myColor"; }
    // Sets the identity MVP while drawing to a render target, then the before-draw callback.
    void onBeforeDraw() override;
    // Draws the sprite as a quad over the whole bound render target.
    void visitToRender();

protected:
    bool visitingToRender = false;
};

// "myColorOld": hue and saturation of the mask with the lightness of the texture.
class TZSpriteShaderColorOld : public TZSpriteShader {
public:
    static TZSpriteShaderColorOld* createWithTexture(eng::Texture2D* texture) {
        return createShaderSprite<TZSpriteShaderColorOld>(texture);
    }
    const char* getShader_frag() const override;
    const char* getShaderName() const override { return "myColorOld"; }
};

// "myHueValue": the texture's hue turned by hueValue (a fraction of a turn).
class TZSpriteShaderHueValue : public TZSpriteShader {
public:
    static TZSpriteShaderHueValue* createWithTexture(eng::Texture2D* texture) {
        return createShaderSprite<TZSpriteShaderHueValue>(texture);
    }
    const char* getShader_frag() const override;
    const char* getShaderName() const override { return "myHueValue"; }
    void onInitShaderEnded() override;
    void onBeforeDraw() override;
    // Clamped to 0..1.
    void setHueValue(float hue);
    float getHueValue() const { return hueValue; }

protected:
    GLint hueLocation = -1;
    float hueValue = 0;
};

// "myOnlyMaskColor": keeps only the texels whose mask colour is within 5/255 of maskColor.
class TZSpriteShaderOnlyMaskColor : public TZSpriteShader {
public:
    static TZSpriteShaderOnlyMaskColor* createWithTexture(eng::Texture2D* texture) {
        return createShaderSprite<TZSpriteShaderOnlyMaskColor>(texture);
    }
    const char* getShader_frag() const override;
    const char* getShaderName() const override { return "myOnlyMaskColor"; }
    void onInitShaderEnded() override;
    void onBeforeDraw() override;
    void setMaskColor(const eng::Color4F& color) { maskColor = color; }
    const eng::Color4F& getMaskColor() const { return maskColor; }

protected:
    GLint maskColorLocation = -1;
    eng::Color4F maskColor;
};

// "myGray": Rec. 709 luma, alpha kept, the vertex colour ignored.
class TZSpriteShaderGray : public TZSpriteShader {
public:
    static TZSpriteShaderGray* createWithTexture(eng::Texture2D* texture) {
        return createShaderSprite<TZSpriteShaderGray>(texture);
    }
    const char* getShader_frag() const override;
    const char* getShaderName() const override { return "myGray"; }
};
