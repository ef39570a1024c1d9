/*
 * Splits drawing a pen tip into state set once and a small cost per stamp. For direct drawing,
 * prepareDraw comes first, then visit applies the sprite's transform and calls draw, which relies
 * on the state still being in place. For batching, getTransformQuadForParent works out the corners
 * on the CPU instead, and the pen puts the quad in its atlas. Without a frame renderer the GL work
 * is skipped.
 */
#include "paint/pen/tz_pen_sprite.h"

#include "engine/gl/gl_state.h"
#include "engine/scene/director.h"
#include "engine/scene/matrix_stack.h"

TZPenSprite* TZPenSprite::createWithTexture(eng::Texture2D* texture) {
    auto* sprite = new TZPenSprite();
    if (!sprite->initWithTexture(texture)) {
        // Not yet handed to autorelease, so a failed sprite is deleted directly.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

TZPenSprite::~TZPenSprite() = default;

// Without a frame renderer (no GL) nodes are visited but nothing is drawn.
static bool canDraw() {
    return eng::Director::getInstance()->getFrameRenderer() != nullptr;
}

void TZPenSprite::prepareDraw() {
    if (!canDraw()) {
        return;
    }
    const eng::BlendFunc& blend = getBlendFunc();
    eng::gl::blendFunc(blend.src, blend.dst);
    eng::gl::bindTexture2DN(0, getTexture() ? getTexture()->getName() : 0);
    eng::gl::texturedVertexPointers(&getQuad().bl);
}

void TZPenSprite::updateDrawTexture() {
    if (!canDraw()) {
        return;
    }
    // Only the binding is renewed; blend and attributes from prepareDraw stay as they are.
    eng::gl::bindTexture2DN(0, getTexture() ? getTexture()->getName() : 0);
}

void TZPenSprite::draw() {
    eng::GLProgram* program = getShaderProgram();
    if (!canDraw() || !program || !program->isLinked()) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins();
    onBeforeDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}

void TZPenSprite::visit() {
    eng::MatrixStack& modelView = eng::matrixStack(eng::MatrixMode::ModelView);
    modelView.push();
    transform();
    draw();
    modelView.pop();
}

const eng::V3F_C4B_T2F_Quad& TZPenSprite::getTransformQuadForParent() {
    const eng::AffineTransform t = nodeToParentTransform();
    const eng::Point& offset = getOffsetPosition();
    const eng::Size& size = getTextureRect().size;
    const float x1 = offset.x;
    const float y1 = offset.y;
    const float x2 = x1 + size.width;
    const float y2 = y1 + size.height;
    const float z = getVertexZ();
    auto place = [&](eng::V3F_C4B_T2F& vertex, float x, float y) {
        vertex.vertices.x = t.a * x + t.c * y + t.tx;
        vertex.vertices.y = t.b * x + t.d * y + t.ty;
        vertex.vertices.z = z;
    };
    // Copying first keeps colours and texture coordinates; place then overwrites the positions.
    // With scale 0.5, no rotation and tx 100, x = 20 lands at 110. The returned reference is to
    // this member, so the next call overwrites it.
    m_parentQuad = getQuad();
    place(m_parentQuad.bl, x1, y1);
    place(m_parentQuad.tl, x1, y2);
    place(m_parentQuad.br, x2, y1);
    place(m_parentQuad.tr, x2, y2);
    return m_parentQuad;
}
