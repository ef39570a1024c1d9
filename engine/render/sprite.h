#pragma once
// A node that draws a rectangle of a texture as one quad.
//
// Rectangles are in texture pixels with the origin at the top left of the image. A rectangle
// may reach past the texture: its texture coordinates then go past 1 unclamped, so a texture
// with REPEAT wrapping tiles. The quad maps v = 0 to the sprite's top edge, so a sprite of an
// image file shows upright.
//
// Every init path ends in the virtual initWithTexture(texture, rect, rotated), which subclasses
// hook. Called on a live sprite it keeps the node (parent, children, position, scale, rotation,
// visibility, z, tag, running state, touch registration) and resets the texture, the rect, the
// content size (= the rect's size), both flips, colour, opacity, opacity-modifies-RGB and the
// blend to the texture's defaults, the anchor to (0.5, 0.5) and the program to the standard
// "ShaderPositionTextureColor".
//
// Blend defaults: a premultiplied texture draws with (ONE, ONE_MINUS_SRC_ALPHA) and
// opacity-modifies-RGB; a straight one (or none) with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) without.
//
// The quad's vertex colours follow the displayed colour and opacity, the colour premultiplied
// by the opacity when opacity modifies RGB.
//
// draw() runs, in this order: (1) use the program and set its built-in uniforms; (2) set the
// blend; (3) onBeforeDraw(); (4) bind the texture on unit 0; (5) feed the quad's attributes
// from client memory; (6) glDrawArrays(TRIANGLE_STRIP, 0, 4); (7) count one draw. A program
// that is missing or did not link draws nothing (logged once per program).

#include "engine/core/color.h"
#include "engine/core/selectors.h"
#include "engine/core/vertex.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/texture2d.h"
#include "engine/scene/node.h"

#include <functional>
#include <string>

namespace eng {

class SpriteFrame;

class Sprite : public Node {
public:
    // An empty sprite: no texture, an empty rect.
    static Sprite* create();
    // Through the texture cache; null when the image cannot be loaded.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null when the sprite-frame cache has no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const Rect& rect);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);
    // The whole texture.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);

    // Retained. A change of texture resets the blend and opacity-modifies-RGB to the new
    // texture's defaults; the rect stays.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture; }
    // Untrimmed, not rotated.
    void setTextureRect(const Rect& rect);
    // The content size becomes `untrimmedSize`; the quad shows `rect` of the texture (turned
    // back when `rotated`), placed by the current frame offset and the flips.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    // Where the quad's bottom-left corner sits in the content box.
    const Point& getOffsetPosition() const { return m_offsetPosition; }

    // Texture, rect, rotation, offset and original size of the frame. The sprite holds the
    // frame until another frame is set or the sprite is initialised again, so a frame on
    // screen counts as used for SpriteFrameCache::removeUnusedSpriteFrames.
    virtual void setDisplayFrame(SpriteFrame* frame);
    // An autoreleased frame of what the sprite shows now.
    SpriteFrame* displayFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // A change calls setTextureRect(rect, rotated, content size).
    void setFlipX(bool flipX);
    void setFlipY(bool flipY);
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }
    void setFlippedX(bool flipX) { setFlipX(flipX); }
    void setFlippedY(bool flipY) { setFlipY(flipY); }
    bool isFlippedX() const { return m_flipX; }
    bool isFlippedY() const { return m_flipY; }

    void setBlendFunc(const BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // The node's program as a GLProgram (set it with Node::setShaderProgram).
    GLProgram* getShaderProgram() const;

    // The quad as drawn: bottom-left, top-left, bottom-right, top-right. Changes stay until the
    // sprite next rebuilds that part (a rect, flip or colour change).
    V3F_C4B_T2F_Quad& getQuad() { return m_quad; }
    const V3F_C4B_T2F_Quad& getQuad() const { return m_quad; }
    // The z of all four vertices.
    void setVertexZ(float z);
    float getVertexZ() const { return m_vertexZ; }

    // The callback onBeforeDraw() runs with this sprite, between setting the blend and binding
    // the texture: the place to set uniforms of a custom program. Setting one form replaces
    // the other; a null target or an empty function removes it. The target is not retained.
    void setOnBeforeDraw(Object* target, SEL_CallFuncN selector);
    void setOnBeforeDraw(std::function<void(Node*)> callback);
    virtual void onBeforeDraw();

    void draw() override;

    void setOpacityModifyRGB(bool modify) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

protected:
    // Writes the vertex colours from the displayed colour and opacity.
    void updateColor();
    void updateBlendFunc();

private:
    void setTextureCoords(const Rect& rect);
    void setVertexRect();

    Texture2D* m_texture = nullptr;
    SpriteFrame* m_displayedFrame = nullptr;
    Rect m_rect;
    bool m_rectRotated = false;
    Point m_offsetPosition;
    // The frame's offset, before the flips mirror it.
    Point m_unflippedOffsetPositionFromCenter;
    bool m_flipX = false;
    bool m_flipY = false;
    BlendFunc m_blendFunc = kBlendAlphaNonPremultiplied;
    V3F_C4B_T2F_Quad m_quad;
    float m_vertexZ = 0;

    Object* m_beforeDrawTarget = nullptr;
    SEL_CallFuncN m_beforeDrawSelector = nullptr;
    std::function<void(Node*)> m_beforeDrawFunction;
    // The unusable program last logged (compared, never dereferenced), so a sprite logs once
    // per program rather than every frame.
    bool m_programReported = false;
    const Object* m_reportedProgram = nullptr;
};

} // namespace eng
