/*
 * Keeps a prepared quad and sends it to the bound target with the visitor's current texture and
 * blend function. Setters for flips, colour and opacity only mark the quad dirty; visit() rebuilds
 * it once and goes on to draw(), which calls onBeforeDraw() for last-moment uniforms. The virtual
 * getShader() and onBeforeDraw() are the hooks through which the transform variant brings in its
 * own program and pixel offset. The blur and white-background programs stand apart from the
 * visitors: they are compiled by buildProgram() and handed out autoreleased.
 */
#include "paint/gpu/tz_visit_texture.h"

#include "paint/gpu/tz_shader_sources.h"

#include "engine/core/log.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shaders.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"

TZVisitTexture* TZVisitTexture::create(eng::Texture2D* texture) {
    return eng::create<TZVisitTexture>(texture);
}

TZVisitTexture* TZVisitTexture::create() {
    return eng::create<TZVisitTexture>(static_cast<eng::Texture2D*>(nullptr));
}

TZVisitTexture::~TZVisitTexture() {
    eng::safeRelease(texture);
}

bool TZVisitTexture::init(eng::Texture2D* newTexture) {
    if (!eng::Node::init()) {
        return false;
    }
    color = eng::kWhite3B;
    opacity = 255;
    setTexture(newTexture);
    blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // Virtual call, so a subclass gets its own program here while this init does the rest.
    eng::GLProgram* program = getShader();
    if (!program) {
        return false;
    }
    setShaderProgram(program);
    quad = eng::V3F_C4B_T2F_Quad();
    // Built at once, so the first visit() finds nothing dirty.
    updateQuads();
    quadDirty = false;
    return true;
}

eng::GLProgram* TZVisitTexture::getShader() {
    return getDefaultShader();
}

eng::GLProgram* TZVisitTexture::getDefaultShader() {
    return tzshader::programForKey("tzVisitTex", getDefaultShaderVert(),
                                   eng::shader::positionTextureColor_frag);
}

const char* TZVisitTexture::getDefaultShaderVert() {
    return tzshader::tzshader_visittexture_vert;
}

void TZVisitTexture::setTexture(eng::Texture2D* newTexture) {
    if (newTexture != texture) {
        eng::assignRetained(texture, newTexture);
    }
}

void TZVisitTexture::setFlipX(bool flip) {
    if (flip != flipX) {
        flipX = flip;
        quadDirty = true;
    }
}

void TZVisitTexture::setFlipY(bool flip) {
    if (flip != flipY) {
        flipY = flip;
        quadDirty = true;
    }
}

// The base class gets the value too, but the comparison runs against this class's own copy, the
// one updateQuads() reads.
void TZVisitTexture::setColor(const eng::Color3B& newColor) {
    eng::Node::setColor(newColor);
    if (newColor != color) {
        color = newColor;
        quadDirty = true;
    }
}

void TZVisitTexture::setOpacity(uint8_t newOpacity) {
    eng::Node::setOpacity(newOpacity);
    if (newOpacity != opacity) {
        opacity = newOpacity;
        quadDirty = true;
    }
}

void TZVisitTexture::reset(bool newFlipX, bool newFlipY, const eng::Color3B& newColor,
                           uint8_t newOpacity, const eng::BlendFunc& newBlendFunc) {
    setFlipX(newFlipX);
    setFlipY(newFlipY);
    setColor(newColor);
    setOpacity(newOpacity);
    setBlendFunc(newBlendFunc);
}

void TZVisitTexture::resetAsDefault() {
    reset(false, false, eng::kWhite3B, 255, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
}

// Only a plain pointer to the target is kept, so the callback must be removed before the target is
// destroyed.
void TZVisitTexture::setOnBeforeDraw(eng::Object* target, eng::SEL_CallFuncN selector) {
    beforeDrawTarget = target;
    beforeDrawSelector = target ? selector : nullptr;
}

void TZVisitTexture::onBeforeDraw() {
    if (beforeDrawTarget && beforeDrawSelector) {
        (beforeDrawTarget->*beforeDrawSelector)(this);
    }
}

void TZVisitTexture::updateQuads() {
    // The corners stay put and only the sampling is mirrored: with flipX the left corners take u =
    // 1 and the right ones u = 0.
    const float left = flipX ? 1.0f : 0.0f;
    const float right = flipX ? 0.0f : 1.0f;
    const float top = flipY ? 1.0f : 0.0f;
    const float bottom = flipY ? 0.0f : 1.0f;
    quad.tl.vertices = {-1, 1, 0};
    quad.bl.vertices = {-1, -1, 0};
    quad.tr.vertices = {1, 1, 0};
    quad.br.vertices = {1, -1, 0};
    quad.tl.texCoords = {left, top};
    quad.bl.texCoords = {left, bottom};
    quad.tr.texCoords = {right, top};
    quad.br.texCoords = {right, bottom};
    // The colour is premultiplied to suit the GL_ONE source factor, which adds the source
    // unscaled. The product is an int, so 255 * 255 does not overflow, and the division truncates:
    // red 200 at opacity 128 gives 25600 / 255 = 100, while alpha stays 128.
    const eng::Color4B vertexColor{static_cast<uint8_t>(color.r * opacity / 255),
                                   static_cast<uint8_t>(color.g * opacity / 255),
                                   static_cast<uint8_t>(color.b * opacity / 255), opacity};
    for (eng::V3F_C4B_T2F* vertex : {&quad.bl, &quad.tl, &quad.br, &quad.tr}) {
        vertex->colors = vertexColor;
    }
}

// draw() does not look at quadDirty, so calling it directly after a setter would send the old
// texture coordinates and colours.
void TZVisitTexture::visit() {
    if (quadDirty) {
        updateQuads();
        quadDirty = false;
    }
    draw();
}

void TZVisitTexture::draw() {
    auto* program = static_cast<eng::GLProgram*>(eng::Node::getShaderProgram());
    // An early return here skips the before-draw callback as well.
    if (!eng::Director::getInstance()->getFrameRenderer() || !program || !program->isLinked()) {
        return;
    }
    program->use();
    eng::gl::blendFunc(blendFunc.src, blendFunc.dst);
    // Runs after use() because uniform calls act on the current program, and before the bind
    // below, so a texture the hook leaves on unit 0 is replaced.
    onBeforeDraw();
    eng::gl::bindTexture2DN(0, texture ? texture->getName() : 0);
    // The strip reads four vertices in a row from bl, so the quad's members must lie together in
    // memory, in an order that zigzags across the rectangle.
    eng::gl::texturedVertexPointers(&quad.bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    eng::Director::getInstance()->addDrawCalls(1);
}

void TZVisitTexture::visit(eng::Texture2D* onceTexture) {
    setTexture(onceTexture);
    visit();
    // Drops the reference taken for this visit; a texture set earlier through setTexture() is gone
    // afterwards too.
    setTexture(nullptr);
}

void TZVisitTexture::visit(eng::Sprite* sprite, bool extraFlipX, bool extraFlipY) {
    if (!sprite) {
        return;
    }
    // On two bools != is exclusive or: a sprite flipped in y and visited with extraFlipY comes out
    // unflipped. These settings stay on the visitor, so a later plain visit needs resetAsDefault()
    // to return to neutral ones.
    reset(sprite->isFlipX() != extraFlipX, sprite->isFlipY() != extraFlipY, sprite->getColor(),
          sprite->getOpacity(), sprite->getBlendFunc());
    visit(sprite->getTexture());
}

TZVisitTextureTransform* TZVisitTextureTransform::create() {
    return eng::create<TZVisitTextureTransform>(static_cast<eng::Texture2D*>(nullptr));
}

eng::GLProgram* TZVisitTextureTransform::getShader() {
    return tzshader::programForKey("tzVisitTexTransf", getDefaultShaderVert(),
                                   tzshader::tzshader_visittexture_frag);
}

bool TZVisitTextureTransform::init(eng::Texture2D* newTexture) {
    if (!TZVisitTexture::init(newTexture)) {
        return false;
    }
    uvOffset = eng::Point(0, 0);
    uvOffsetLocation = getShader()->getUniformLocation("u_uvOffset");
    return true;
}

// Turns the pixel offset into texture coordinates: (10, 10) on a 200 x 100 texture gives (-0.05,
// 0.1). The signs differ because u grows to the right but v grows downwards. A missing or
// zero-sized texture skips the division, and the uniform keeps its last value. It is set on every
// draw because visitors share the cached program and its uniforms.
void TZVisitTextureTransform::onBeforeDraw() {
    if (texture && texture->getPixelsWide() > 0 && texture->getPixelsHigh() > 0) {
        getShader()->setUniformLocationWith2f(
            uvOffsetLocation, -uvOffset.x / static_cast<float>(texture->getPixelsWide()),
            uvOffset.y / static_cast<float>(texture->getPixelsHigh()));
    }
    TZVisitTexture::onBeforeDraw();
}

// The offset outlasts the call though the texture does not, so a following visit without an offset
// is shifted as well.
void TZVisitTextureTransform::visit(eng::Texture2D* onceTexture, const eng::Point& offset) {
    uvOffset = offset;
    TZVisitTexture::visit(onceTexture);
}

TZShaderBlurProgram* TZShaderBlurProgram::create() {
    auto* program = new TZShaderBlurProgram();
    if (!program->init()) {
        // Deleted directly, since nothing else holds the program before it reaches the autorelease
        // pool.
        delete program;
        return nullptr;
    }
    program->autorelease();
    return program;
}

namespace {

bool buildProgram(eng::GLProgram* program, const char* fragment, const char* name) {
    if (!program->initWithSources(eng::shader::positionTextureColor_vert, fragment)) {
        eng::log("%s: does not compile", name);
        return false;
    }
    // Attribute locations take effect at the next link, so they must be bound before link();
    // uniform locations exist only after it.
    program->addAttribute(eng::GLProgram::kAttributeNamePosition, eng::kVertexAttribPosition);
    program->addAttribute(eng::GLProgram::kAttributeNameColor, eng::kVertexAttribColor);
    program->addAttribute(eng::GLProgram::kAttributeNameTexCoord, eng::kVertexAttribTexCoords);
    if (!program->link()) {
        eng::log("%s: does not link", name);
        return false;
    }
    program->updateUniforms();
    return true;
}

} // namespace

bool TZShaderBlurProgram::init() {
    if (!buildProgram(this, tzshader::tzshader_blur, "TZShaderBlurProgram")) {
        return false;
    }
    resolutionLocation = getUniformLocation("resolution");
    blurRadiusLocation = getUniformLocation("blurRadius");
    sampleStepLocation = getUniformLocation("sampleStep");
    return true;
}

// use() comes first because the uniforms go to the current program. Both sides of the size must be
// non-zero: 200 x 100 gives a resolution of (0.005, 0.01), one pixel in texture coordinates.
void TZShaderBlurProgram::setParamsOnDraw(const eng::Size& size, float blurRadius,
                                          float sampleStep) {
    use();
    setUniformLocationWith2f(resolutionLocation, 1 / size.width, 1 / size.height);
    setUniformLocationWith1f(blurRadiusLocation, blurRadius);
    setUniformLocationWith1f(sampleStepLocation, sampleStep);
}

TZShaderBGWhiteProgram* TZShaderBGWhiteProgram::create() {
    auto* program = new TZShaderBGWhiteProgram();
    if (!program->init()) {
        delete program;
        return nullptr;
    }
    program->autorelease();
    return program;
}

bool TZShaderBGWhiteProgram::init() {
    return buildProgram(this, tzshader::tzshader_bgwhite, "TZShaderBGWhiteProgram");
}
