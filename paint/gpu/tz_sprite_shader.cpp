/*
 * Gives each effect sprite its own fragment program and draws its quad directly with GL.
 * Initialisation fetches the shared program, then lets the subclass look up its uniforms; draw()
 * later calls onBeforeDraw() so the subclass can load their values. Since sprites of one class
 * share a program, values are kept in the sprite and sent again at each draw.
 */
#include "paint/gpu/tz_sprite_shader.h"

#include "paint/gpu/tz_shader_sources.h"

#include "engine/gl/gl_state.h"
#include "engine/gl/shaders.h"
#include "engine/scene/director.h"

#include <algorithm>

TZSpriteShader::~TZSpriteShader() {
    eng::safeRelease(maskTexture);
}

// Only the overload with `rotated` sets the program, so this one depends on the engine's version
// reaching that virtual overload.
bool TZSpriteShader::initWithTexture(eng::Texture2D* texture) {
    return eng::Sprite::initWithTexture(texture);
}

bool TZSpriteShader::initWithTexture(eng::Texture2D* texture, const eng::Rect& rect) {
    return eng::Sprite::initWithTexture(texture, rect);
}

bool TZSpriteShader::initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, bool rotated) {
    if (!eng::Sprite::initWithTexture(texture, rect, rotated)) {
        return false;
    }
    eng::GLProgram* program = tzshader::programForKey(
        getShaderName(), eng::shader::positionTextureColor_vert, getShader_frag());
    // The engine part is already initialised here, so a caller must discard the sprite on false,
    // as createShaderSprite does.
    if (!program) {
        return false;
    }
    maskUniformLocation = program->getUniformLocation("u_mask");
    setShaderProgram(program);
    // Comes after setShaderProgram because the subclasses read getShaderProgram() in this
    // callback.
    onInitShaderEnded();
    return true;
}

// The fragment programs sample the mask with the sprite's own texture coordinates, so it must be
// laid out like the sprite's texture.
void TZSpriteShader::setMaskTexture(eng::Texture2D* texture) {
    eng::assignRetained(maskTexture, texture);
}

void TZSpriteShader::draw() {
    eng::GLProgram* program = getShaderProgram();
    if (!eng::Director::getInstance()->getFrameRenderer() || !program || !program->isLinked()) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins();
    const eng::BlendFunc& blend = getBlendFunc();
    eng::gl::blendFunc(blend.src, blend.dst);
    // Runs after the built-in uniforms so that a subclass can replace them, as TZSpriteShaderColor
    // does with the matrix.
    onBeforeDraw();
    if (maskTexture) {
        program->setUniformLocationWith1i(maskUniformLocation, 1);
        eng::gl::bindTexture2DN(1, maskTexture->getName());
    }
    eng::gl::bindTexture2DN(0, getTexture() ? getTexture()->getName() : 0);
    eng::gl::texturedVertexPointers(&getQuad().bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}

const char* TZSpriteShaderColor::getShader_frag() const {
    return tzshader::tzshader_sprite_color_frag;
}

void TZSpriteShaderColor::onBeforeDraw() {
    if (visitingToRender && getShaderProgram()) {
        getShaderProgram()->setUniformsForBuiltinsIdentity();
    }
    eng::Sprite::onBeforeDraw();
}

// Only the corner positions are swapped, so colours and texture coordinates still apply. The flag
// makes onBeforeDraw() set the identity matrix, which lets the -1..1 corners reach clip space
// unchanged; both must be in place before visit() and undone after it, or later normal draws would
// fill the target.
void TZSpriteShaderColor::visitToRender() {
    eng::V3F_C4B_T2F_Quad& quad = getQuad();
    const eng::V3F_C4B_T2F_Quad saved = quad;
    quad.tl.vertices = {-1, 1, 0};
    quad.bl.vertices = {-1, -1, 0};
    quad.tr.vertices = {1, 1, 0};
    quad.br.vertices = {1, -1, 0};
    visitingToRender = true;
    visit();
    quad.tl.vertices = saved.tl.vertices;
    quad.bl.vertices = saved.bl.vertices;
    quad.tr.vertices = saved.tr.vertices;
    quad.br.vertices = saved.br.vertices;
    visitingToRender = false;
}

const char* TZSpriteShaderColorOld::getShader_frag() const {
    return tzshader::tzshader_sprite_color_frag_old;
}

const char* TZSpriteShaderHueValue::getShader_frag() const {
    return tzshader::tzshader_sprite_huevalue_frag;
}

void TZSpriteShaderHueValue::onInitShaderEnded() {
    hueLocation = getShaderProgram()->getUniformLocation("u_hue");
}

void TZSpriteShaderHueValue::onBeforeDraw() {
    getShaderProgram()->setUniformLocationWith1f(hueLocation, hueValue);
    eng::Sprite::onBeforeDraw();
}

// Values outside the range are clamped, not wrapped: 1.3 becomes 1, a full turn that shows the
// original hue, not 0.3.
void TZSpriteShaderHueValue::setHueValue(float hue) {
    hueValue = std::clamp(hue, 0.0f, 1.0f);
}

const char* TZSpriteShaderOnlyMaskColor::getShader_frag() const {
    return tzshader::tzshader_sprite_onlymaskcolor_frag;
}

void TZSpriteShaderOnlyMaskColor::onInitShaderEnded() {
    maskColorLocation = getShaderProgram()->getUniformLocation("u_maskColor");
}

void TZSpriteShaderOnlyMaskColor::onBeforeDraw() {
    // The fragment program compares only red, green and blue; the alpha sent here has no effect.
    getShaderProgram()->setUniformLocationWith4f(maskColorLocation, maskColor.r, maskColor.g,
                                                 maskColor.b, maskColor.a);
    eng::Sprite::onBeforeDraw();
}

// This program has no u_mask, so a mask set on the sprite does not change the result.
const char* TZSpriteShaderGray::getShader_frag() const {
    return tzshader::tzshader_sprite_gray_frag;
}
