#include "layers/coloring_canvas_drawing_render_sprite.h"

#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/scene/director.h"

ColoringCanvasDrawingRenderSprite*
ColoringCanvasDrawingRenderSprite::createWithTexture(eng::Texture2D* texture) {
    auto* sprite = new ColoringCanvasDrawingRenderSprite();
    if (!sprite->initWithTexture(texture)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

void ColoringCanvasDrawingRenderSprite::setTextureRect(const eng::Rect& rect, bool rotated,
                                                       const eng::Size& untrimmedSize) {
    eng::Sprite::setTextureRect(rect, rotated, untrimmedSize);
    eng::V3F_C4B_T2F_Quad& quad = getQuad();
    quad.bl.vertices = {-1, -1, 0};
    quad.tl.vertices = {-1, 1, 0};
    quad.br.vertices = {1, -1, 0};
    quad.tr.vertices = {1, 1, 0};
}

void ColoringCanvasDrawingRenderSprite::visitToRender() {
    eng::GLProgram* program = getShaderProgram();
    if (!program || !program->isLinked()) {
        return;
    }
    program->use();
    program->setUniformsForBuiltinsIdentity();
    eng::gl::blendFunc(getBlendFunc().src, getBlendFunc().dst);
    onBeforeDraw();
    eng::gl::bindTexture2DN(0, getTexture() ? getTexture()->getName() : 0);
    eng::gl::texturedVertexPointers(&getQuad().bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}
