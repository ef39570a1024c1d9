/*
 * Shows a rectangle of a texture on a scene node by keeping one four-vertex quad up to date and
 * passing it to GL when drawn. Creation and re-initialisation lead to the three-argument
 * initWithTexture, which resets the look and ends in setTextureRect. Rect, flip and frame changes
 * also go through setTextureRect, which rewrites texture coordinates and positions, while
 * updateColor rewrites the vertex colours. These rebuilds read member state, so a new texture,
 * offset or flip has to be stored before the rebuild runs.
 */
#include "engine/render/sprite.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture_cache.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/director.h"

#include <utility>

namespace eng {

namespace {

// Autorelease comes only after a successful init, so a failed sprite can be deleted here without
// the pool still holding it.
template <class Init> Sprite* makeSprite(Init init) {
    auto* sprite = new Sprite();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// Scales a channel by alpha / 255, rounded to nearest: 100 at alpha 130 gives 13127 / 255 = 51,
// where plain truncation would give 50. Alpha 255 returns the channel unchanged.
uint8_t premultiplied(uint8_t channel, uint8_t alpha) {
    return static_cast<uint8_t>((unsigned(channel) * alpha + 127u) / 255u);
}

Rect wholeTexture(const Texture2D* texture) {
    return texture ? Rect(Point(), texture->getContentSize()) : Rect();
}

} // namespace

Sprite* Sprite::create() {
    return makeSprite([](Sprite* sprite) { return sprite->init(); });
}

Sprite* Sprite::create(const std::string& file) {
    return makeSprite([&](Sprite* sprite) { return sprite->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return makeSprite([&](Sprite* sprite) { return sprite->initWithFile(file, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeSprite([&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return makeSprite([&](Sprite* sprite) { return sprite->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return makeSprite([&](Sprite* sprite) { return sprite->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return makeSprite([&](Sprite* sprite) { return sprite->initWithSpriteFrameName(name); });
}

Sprite::Sprite() {
    const Color4B white{255, 255, 255, 255};
    for (V3F_C4B_T2F* vertex : {&m_quad.bl, &m_quad.tl, &m_quad.br, &m_quad.tr}) {
        vertex->colors = white;
    }
}

Sprite::~Sprite() {
    safeRelease(m_displayedFrame);
    safeRelease(m_texture);
}

bool Sprite::init() {
    return initWithTexture(nullptr, Rect(), false);
}

bool Sprite::initWithFile(const std::string& file) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        log("Sprite: no texture for %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, wholeTexture(texture));
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        log("Sprite: no texture for %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: initWithSpriteFrame without a frame");
        return false;
    }
    // The sprite may hold the only reference to the frame, which the re-init lets go.
    frame->retain();
    // The init clears the offset and sizes the node to the trimmed rect. setDisplayFrame then
    // supplies the frame's offset and original size and holds the frame, so it has to come second.
    const bool made = initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    if (made) {
        setDisplayFrame(frame);
    }
    frame->release();
    return made;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->spriteFrameByName(name);
    if (!frame) {
        log("Sprite: no sprite frame named %s", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    return initWithTexture(texture, wholeTexture(texture));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// Flips and offset are cleared before setTextureRect because it places the quad by them. Clearing
// the quad matters for a null texture: setTextureCoords then writes nothing, and old coordinates
// would linger. m_vertexZ is not reset, and setVertexRect writes it back into the new quad.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    m_flipX = false;
    m_flipY = false;
    m_unflippedOffsetPositionFromCenter = Point();
    m_quad = V3F_C4B_T2F_Quad();
    safeRelease(m_displayedFrame);
    setAnchorPoint(Point(0.5f, 0.5f));
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureColor));
    assignRetained(m_texture, texture);
    updateBlendFunc();
    Node::setColor(kWhite3B);
    Node::setOpacity(255);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

// Setting the same texture again returns early, so a custom blend survives it. After a real change
// the texture coordinates are still normalised by the old texture's size until setTextureRect
// runs, as setDisplayFrame does next.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == m_texture) {
        return;
    }
    assignRetained(m_texture, texture);
    updateBlendFunc();
}

// Replaces any blend set by hand. The setOpacityModifyRGB call also rewrites the vertex colours,
// so blend and colours stay in the same premultiplied or straight form.
void Sprite::updateBlendFunc() {
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = kBlendAlphaPremultiplied;
        setOpacityModifyRGB(true);
    } else {
        m_blendFunc = kBlendAlphaNonPremultiplied;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// The order matters: setTextureCoords reads m_rectRotated, and setVertexRect reads both m_rect and
// the content size.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    m_rectRotated = rotated;
    m_rect = rect;
    setContentSize(untrimmedSize);
    setTextureCoords(rect);
    setVertexRect();
}

// Centres the rect in the content box, then shifts it by the offset. Content 100 x 80, rect 60 x
// 40 and offset (10, -5) put the bottom left at (30, 15) and the top right at (90, 55). With flipX
// the offset becomes -10 and the quad spans x 10 to 70, the mirror image within the box.
void Sprite::setVertexRect() {
    Point offset = m_unflippedOffsetPositionFromCenter;
    if (m_flipX) {
        offset.x = -offset.x;
    }
    if (m_flipY) {
        offset.y = -offset.y;
    }
    const Size& content = getContentSize();
    m_offsetPosition = Point(offset.x + (content.width - m_rect.size.width) / 2,
                             offset.y + (content.height - m_rect.size.height) / 2);
    const float x1 = m_offsetPosition.x;
    const float y1 = m_offsetPosition.y;
    const float x2 = x1 + m_rect.size.width;
    const float y2 = y1 + m_rect.size.height;
    m_quad.bl.vertices = {x1, y1, m_vertexZ};
    m_quad.br.vertices = {x2, y1, m_vertexZ};
    m_quad.tl.vertices = {x1, y2, m_vertexZ};
    m_quad.tr.vertices = {x2, y2, m_vertexZ};
}

void Sprite::setTextureCoords(const Rect& rect) {
    if (!m_texture) {
        return;
    }
    const float width = static_cast<float>(m_texture->getPixelsWide());
    const float height = static_cast<float>(m_texture->getPixelsHigh());
    // t = 0 is the image's top row, so the rect's top edge is its smaller t.
    if (m_rectRotated) {
        // Stored turned clockwise: the sprite's left edge runs along the area's top row.
        float left = rect.origin.x / width;
        // Width and height trade places because the stored area is turned. A rect (10, 20, 60, 40)
        // in a 200 x 100 texture covers s 0.05 to 0.25 and t 0.2 to 0.8.
        float right = (rect.origin.x + rect.size.height) / width;
        float top = rect.origin.y / height;
        float bottom = (rect.origin.y + rect.size.width) / height;
        // The sprite's horizontal axis runs along t here, so a horizontal flip swaps top and
        // bottom, and a vertical one left and right.
        if (m_flipX) {
            std::swap(top, bottom);
        }
        if (m_flipY) {
            std::swap(left, right);
        }
        m_quad.bl.texCoords = {left, top};
        m_quad.br.texCoords = {left, bottom};
        m_quad.tl.texCoords = {right, top};
        m_quad.tr.texCoords = {right, bottom};
    } else {
        // The same rect (10, 20, 60, 40) in a 200 x 100 texture, not rotated, covers s 0.05 to
        // 0.35 and t 0.2 to 0.6.
        float left = rect.origin.x / width;
        float right = (rect.origin.x + rect.size.width) / width;
        float top = rect.origin.y / height;
        float bottom = (rect.origin.y + rect.size.height) / height;
        if (m_flipX) {
            std::swap(left, right);
        }
        if (m_flipY) {
            std::swap(top, bottom);
        }
        m_quad.bl.texCoords = {left, bottom};
        m_quad.br.texCoords = {right, bottom};
        m_quad.tl.texCoords = {left, top};
        m_quad.tr.texCoords = {right, top};
    }
}

// Offset and texture go in before setTextureRect, which positions the quad by the one and
// normalises by the size of the other. The flips are kept and apply to the new frame.
void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: setDisplayFrame without a frame");
        return;
    }
    assignRetained(m_displayedFrame, frame);
    m_unflippedOffsetPositionFromCenter = frame->getOffset();
    setTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

// Builds the frame from current state rather than returning m_displayedFrame, so it also works
// after a plain setTextureRect. The offset is the unflipped one, so flips are not baked into the
// frame.
SpriteFrame* Sprite::displayFrame() const {
    return SpriteFrame::createWithTexture(m_texture, m_rect, m_rectRotated,
                                          m_unflippedOffsetPositionFromCenter, getContentSize());
}

// Compares values, not the frame pointer. Offset and original size are left out, so frames
// differing only in those both count as displayed.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && frame->getTexture() == m_texture && frame->getRect() == m_rect &&
           frame->isRotated() == m_rectRotated;
}

void Sprite::setFlipX(bool flipX) {
    if (m_flipX != flipX) {
        m_flipX = flipX;
        // Passing the content size, not m_rect.size, keeps the untrimmed size of a trimmed frame.
        setTextureRect(m_rect, m_rectRotated, getContentSize());
    }
}

void Sprite::setFlipY(bool flipY) {
    if (m_flipY != flipY) {
        m_flipY = flipY;
        setTextureRect(m_rect, m_rectRotated, getContentSize());
    }
}

// Null both when no program is set and when the node's program is not a GLProgram; draw treats the
// two alike.
GLProgram* Sprite::getShaderProgram() const {
    return dynamic_cast<GLProgram*>(Node::getShaderProgram());
}

// The stored value serves later rebuilds by setVertexRect; the loop updates the present quad
// without one.
void Sprite::setVertexZ(float z) {
    m_vertexZ = z;
    for (V3F_C4B_T2F* vertex : {&m_quad.bl, &m_quad.tl, &m_quad.br, &m_quad.tr}) {
        vertex->vertices.z = z;
    }
}

// Target and selector are set together or cleared together, so onBeforeDraw needs to test only the
// target.
void Sprite::setOnBeforeDraw(Object* target, SEL_CallFuncN selector) {
    m_beforeDrawFunction = nullptr;
    m_beforeDrawTarget = selector ? target : nullptr;
    m_beforeDrawSelector = target ? selector : nullptr;
}

void Sprite::setOnBeforeDraw(std::function<void(Node*)> callback) {
    m_beforeDrawTarget = nullptr;
    m_beforeDrawSelector = nullptr;
    m_beforeDrawFunction = std::move(callback);
}

void Sprite::onBeforeDraw() {
    if (m_beforeDrawTarget) {
        (m_beforeDrawTarget->*m_beforeDrawSelector)(this);
    } else if (m_beforeDrawFunction) {
        m_beforeDrawFunction(this);
    }
}

void Sprite::draw() {
    ENG_ASSERT_MAIN_THREAD();
    // The null renderer: visited, nothing drawn, as for every other node.
    if (!Director::getInstance()->getFrameRenderer()) {
        return;
    }
    Object* node = Node::getShaderProgram();
    GLProgram* program = getShaderProgram();
    if (!program || !program->isLinked()) {
        // The flag is needed besides the pointer: m_reportedProgram starts as null, so a missing
        // program would otherwise look already reported.
        if (!m_programReported || m_reportedProgram != node) {
            log("Sprite: %s program, nothing drawn", program ? "an unlinked" : "no usable");
            m_programReported = true;
            m_reportedProgram = node;
        }
        return;
    }
    // A usable program re-arms the log, so a later failure is reported again, even for the same
    // program.
    m_programReported = false;
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    onBeforeDraw();
    gl::bindTexture2DN(0, m_texture ? m_texture->getName() : 0);
    // The four vertices are read on from bl in the order bl, tl, br, tr, which the strip turns
    // into the triangles bl-tl-br and tl-br-tr. Reordering the quad's members would break the
    // shape.
    gl::texturedVertexPointers(&m_quad.bl);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Director::getInstance()->addDrawCalls(1);
}

void Sprite::setOpacityModifyRGB(bool modify) {
    Node::setOpacityModifyRGB(modify);
    updateColor();
}

// The base class goes first because updateColor reads the displayed colour it works out; the
// opacity override follows the same order.
void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    updateColor();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

// Alpha is the opacity in both forms. Colour (200, 100, 50) at opacity 128 is written as (100, 50,
// 25, 128) when opacity modifies RGB, otherwise as (200, 100, 50, 128).
void Sprite::updateColor() {
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    Color4B vertexColor{color.r, color.g, color.b, opacity};
    if (isOpacityModifyRGB()) {
        vertexColor.r = premultiplied(color.r, opacity);
        vertexColor.g = premultiplied(color.g, opacity);
        vertexColor.b = premultiplied(color.b, opacity);
    }
    for (V3F_C4B_T2F* vertex : {&m_quad.bl, &m_quad.tl, &m_quad.br, &m_quad.tr}) {
        vertex->colors = vertexColor;
    }
}

} // namespace eng
