/*
 * Fills the node's content box with one colour, as a four-vertex strip rebuilt on each draw. The
 * shorter initialisers funnel into the three-argument initWithColor, which splits the colour into
 * the node's own colour and opacity. draw reads both back through getDisplayColor4F, so this layer
 * keeps no colour of its own. programForDraw decides whether there is anything to draw with.
 */
#include "engine/render/layer_color.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/scene/director.h"

namespace eng {

namespace {

// A failed init can delete the layer outright because the reference from new is still the sole
// one. On success that reference goes to autorelease, so a caller that wants to keep the layer has
// to retain it.
template <class Init> LayerColor* make(Init init) {
    auto* layer = new LayerColor();
    if (!init(layer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

} // namespace

LayerColor* LayerColor::create() {
    return eng::create<LayerColor>();
}

LayerColor* LayerColor::create(const Color4B& color) {
    return make([&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return make([&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

bool LayerColor::init() {
    return initWithColor(Color4B{0, 0, 0, 0});
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The base init sets the content size to the window's, so it has to run before the
    // setContentSize below.
    if (!Layer::init()) {
        return false;
    }
    m_blendFunc = kBlendAlphaNonPremultiplied;
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
    setContentSize(Size(width, height));
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionColor));
    return true;
}

void LayerColor::changeWidth(float width) {
    setContentSize(Size(width, getContentSize().height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(getContentSize().width, height));
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

GLProgram* LayerColor::programForDraw(const char* className) {
    // The null renderer draws nothing, and there may be no context.
    if (!Director::getInstance()->getFrameRenderer()) {
        return nullptr;
    }
    // A program of another type also comes out null here and is then replaced by the standard one.
    auto* program = dynamic_cast<GLProgram*>(getShaderProgram());
    if (!program) {
        // Made before the built-in programs were loaded.
        program = ShaderCache::getInstance()->programForKey(kShaderPositionColor);
        setShaderProgram(program);
    }
    if (!program || !program->isLinked()) {
        log("%s: no linked program, not drawn", className);
        return nullptr;
    }
    return program;
}

void LayerColor::draw() {
    Director* director = Director::getInstance();
    GLProgram* program = programForDraw("LayerColor");
    if (!program) {
        return;
    }
    const Size& size = getContentSize();
    // Strip order is bottom-left, bottom-right, top-left, top-right: 100 x 50 gives (0,0),
    // (100,0), (0,50), (100,50).
    const GLfloat vertices[] = {0, 0, size.width, 0, 0, size.height, size.width, size.height};
    const Color4F c = getDisplayColor4F();
    const GLfloat colors[] = {c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a,
                              c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};

    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    gl::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    // Client-side arrays: no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The arrays are read when glDrawArrays runs, so they must stay in scope until then.
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    director->addDrawCalls(1);
}

} // namespace eng
