#pragma once
// The tip sprite of every pen, made cheap to draw many times a pass: prepareDraw sets the GL
// state once (blend, texture on unit 0, attributes pointed at the sprite's own quad) and each
// draw then costs the program's uniforms, the before-draw callback and one four-vertex strip.

#include "engine/core/vertex.h"
#include "engine/render/sprite.h"

class TZPenSprite : public eng::Sprite {
public:
    // Null when the engine sprite cannot be initialised with the texture.
    static TZPenSprite* createWithTexture(eng::Texture2D* texture);

    ~TZPenSprite() override;

    // The sprite's blend function, its texture on unit 0 and the position, colour and
    // texture-coordinate attributes on its quad (stride 24 bytes).
    void prepareDraw();
    // Binds the current texture on unit 0 again, after the pen changed the tip texture.
    void updateDrawTexture();
    // Program and built-in uniforms, the before-draw callback, one strip of 4 vertices, one
    // draw counted. Blend, texture and attributes are prepareDraw's.
    void draw() override;
    // Push, own transform, draw, pop: no children and no visibility test.
    void visit() override;
    // The sprite's rectangle through its node-to-parent transform, z the vertex z, colours and
    // texture coordinates kept; stored in the sprite and returned.
    const eng::V3F_C4B_T2F_Quad& getTransformQuadForParent();

private:
    eng::V3F_C4B_T2F_Quad m_parentQuad;
};
