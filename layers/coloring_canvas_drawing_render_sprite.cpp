#include "layers/coloring_canvas_drawing_render_sprite.h"

#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/scene/director.h"

#include <cstddef>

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
    eng::gl::enableVertexAttribs(eng::kVertexAttribFlagPosColorTex);
    // Client-side arrays: nothing may be bound to ARRAY_BUFFER while the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const unsigned char*>(&getQuad());
    constexpr GLsizei kStride = sizeof(eng::V3F_C4B_T2F);
    glVertexAttribPointer(eng::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(eng::V3F_C4B_T2F, vertices));
    glVertexAttribPointer(eng::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(eng::V3F_C4B_T2F, colors));
    glVertexAttribPointer(eng::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(eng::V3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}
