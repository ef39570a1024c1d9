/*
 * Renders a scene into an offscreen texture and hands the result out as a child sprite, an image,
 * a file or another texture. Creation checks the request, builds the texture, framebuffer and
 * optional renderbuffer, clears them, then asks the sprite factory for a sprite. Between begin()
 * and end() drawing goes to the framebuffer while the caller's bindings and viewport wait on the
 * m_saved stack. Three things have to agree on the current texture: m_texture, the framebuffer's
 * colour attachment and the sprite. swapTexture() moves all three, while replaceTextureWithData()
 * leaves the attachment to a later recreateFBO().
 */
#include "engine/render/render_texture.h"

#include "engine/core/color.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/image/image.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/matrix_stack.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace eng {

namespace {

struct FramebufferBindings {
    GLint draw = 0;
    GLint read = 0;
};

// On ES 3 the draw and read bindings may differ; GL_FRAMEBUFFER_BINDING is the draw one.
FramebufferBindings currentFramebuffers() {
    FramebufferBindings bindings;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bindings.draw);
    bindings.read = bindings.draw;
    if (GLCaps::get().isES3()) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bindings.read);
    }
    return bindings;
}

void bindFramebuffers(const FramebufferBindings& bindings) {
    // Binding GL_FRAMEBUFFER sets draw and read together. On ES 2 the two saved values are equal,
    // so the separate draw and read targets below, which ES 2 lacks, are not reached there.
    if (bindings.draw == bindings.read) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bindings.draw));
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bindings.draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bindings.read));
}

// Puts back the caller's framebuffers when a read-back or copy is done with the target's.
class KeepFramebuffers {
public:
    // Saves on construction, so it has to be declared before the first glBindFramebuffer of a
    // scope. The destructor then restores on each way out, early returns included.
    KeepFramebuffers() : m_saved(currentFramebuffers()) {}
    ~KeepFramebuffers() { bindFramebuffers(m_saved); }
    // A copy would restore the same bindings a second time, at a moment its owner did not choose.
    KeepFramebuffers(const KeepFramebuffers&) = delete;
    KeepFramebuffers& operator=(const KeepFramebuffers&) = delete;

private:
    FramebufferBindings m_saved;
};

// glReadPixels into client memory: alignment 4 and, on ES 3, no pixel-pack buffer (which would
// turn the pointer into a buffer offset); both put back afterwards.
class ClientPackState {
public:
    ClientPackState() {
        glGetIntegerv(GL_PACK_ALIGNMENT, &m_alignment);
        // RGBA rows are width * 4 bytes, already a multiple of 4, so this alignment adds no
        // padding and the rows land tightly packed.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (GLCaps::get().isES3()) {
            glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_packBuffer);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }
    ~ClientPackState() {
        glPixelStorei(GL_PACK_ALIGNMENT, m_alignment);
        // Stays 0 on ES 2, where it is not queried, and when no buffer was bound; in both cases
        // there is nothing to bind again.
        if (m_packBuffer) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m_packBuffer));
        }
    }
    ClientPackState(const ClientPackState&) = delete;
    ClientPackState& operator=(const ClientPackState&) = delete;

private:
    GLint m_alignment = 4;
    GLint m_packBuffer = 0;
};

Texture2D::TexParams paramsOf(const Texture2D* texture) {
    Texture2D::TexParams params;
    params.minFilter = texture->getMinFilter();
    params.magFilter = texture->getMagFilter();
    params.wrapS = texture->getWrapS();
    params.wrapT = texture->getWrapT();
    return params;
}

// Both formats other than NONE carry stencil bits, so this also answers whether the target has a
// renderbuffer at all. initTarget() and recreateFBO() use it that way.
bool hasStencil(RenderTexture::DepthStencilFormat format) {
    return format != RenderTexture::DepthStencilFormat::NONE;
}

bool hasDepth(RenderTexture::DepthStencilFormat format) {
    return format == RenderTexture::DepthStencilFormat::D24S8;
}

// Swaps rows from the outside in through a one-row buffer. With height 5, rows 0 and 4 change
// places, then 1 and 3, and row 2 stays; a height of 0 or 1 swaps nothing.
void flipRows(unsigned char* data, size_t rowBytes, int height) {
    std::vector<unsigned char> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = data + size_t(top) * rowBytes;
        unsigned char* b = data + size_t(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// Clamps first, then rounds to nearest: 0.5 gives 127.5 and so 128, 1.5 gives 255 and -0.2 gives
// 0. Without the clamp the cast would wrap values out of range.
GLubyte toByte(float value) {
    const float clamped = value < 0 ? 0 : value > 1 ? 1 : value;
    return static_cast<GLubyte>(std::lround(clamped * 255));
}

// Shared by the create functions. A target whose init failed has not been autoreleased yet, so it
// is deleted directly, and the destructor frees whatever init had made by then. On success the
// caller gets an autoreleased object and must retain it to keep it.
template <class Init> RenderTexture* make(Init init) {
    auto* target = new RenderTexture();
    if (!init(target)) {
        delete target;
        return nullptr;
    }
    target->autorelease();
    return target;
}

} // namespace

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     DepthStencilFormat depthStencil) {
    return make([&](RenderTexture* target) {
        return target->initWithWidthAndHeight(width, height, format, depthStencil);
    });
}

RenderTexture* RenderTexture::createWithoutSprite(int width, int height,
                                                  DepthStencilFormat depthStencil) {
    return make([&](RenderTexture* target) {
        return target->initWithoutSprite(width, height, depthStencil);
    });
}

// Also runs for a target whose init stopped half way, so each GL name is tested before it is
// deleted. It makes GL calls and therefore needs the context that created the names.
RenderTexture::~RenderTexture() {
    if (m_fbo) {
        glDeleteFramebuffers(1, &m_fbo);
    }
    if (m_renderbuffer) {
        glDeleteRenderbuffers(1, &m_renderbuffer);
    }
    safeRelease(m_sprite);
    safeRelease(m_texture);
    safeRelease(m_swapTexture);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           DepthStencilFormat depthStencil) {
    return initTarget(width, height, format, depthStencil, true);
}

bool RenderTexture::initWithoutSprite(int width, int height, DepthStencilFormat depthStencil) {
    return initTarget(width, height, Texture2D::PixelFormat::RGBA8888, depthStencil, false);
}

// The common path of both inits. Checks that need no GL objects come first, so a refused request
// leaves nothing to free; after that come texture, framebuffer, renderbuffer, completeness check,
// clear and sprite, each relying on the one before.
bool RenderTexture::initTarget(int width, int height, Texture2D::PixelFormat format,
                               DepthStencilFormat depthStencil, bool withSprite) {
    ENG_ASSERT_MAIN_THREAD();
    // A non-zero framebuffer name marks a target that was set up before; a second init would
    // overwrite its names and pointers and leak them.
    if (m_fbo) {
        log("RenderTexture: already initialised");
        return false;
    }
    if (!Node::init()) {
        return false;
    }
    // makeTexture() has RGBA8888 built in, and newImage() reads four bytes per pixel, so another
    // format could not be honoured.
    if (format != Texture2D::PixelFormat::RGBA8888) {
        log("RenderTexture: only RGBA8888 targets are made");
        return false;
    }
    if (width <= 0 || height <= 0) {
        log("RenderTexture: impossible size %d x %d", width, height);
        return false;
    }
    const int textureLimit = GLCaps::get().maxTextureSize;
    // A side equal to the limit passes: with a limit of 4096, 4096 x 4096 is accepted and 4097 x 1
    // is refused.
    if (width > textureLimit || height > textureLimit) {
        log("RenderTexture: %d x %d is larger than GL_MAX_TEXTURE_SIZE %d", width, height,
            textureLimit);
        return false;
    }
    // The renderbuffer has a limit of its own, which may differ from the texture limit, so it is
    // checked only for targets that will have one.
    if (hasStencil(depthStencil)) {
        GLint renderbufferLimit = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferLimit);
        if (width > renderbufferLimit || height > renderbufferLimit) {
            log("RenderTexture: %d x %d is larger than GL_MAX_RENDERBUFFER_SIZE %d", width, height,
                renderbufferLimit);
            return false;
        }
    }
    if (hasDepth(depthStencil) && !GLCaps::get().isES3() &&
        !GLCaps::get().hasExtension("GL_OES_packed_depth_stencil")) {
        log("RenderTexture: D24S8 needs ES 3 or GL_OES_packed_depth_stencil");
        return false;
    }
    m_texture = makeTexture(nullptr, width, height);
    if (!m_texture) {
        log("RenderTexture: no %d x %d texture", width, height);
        return false;
    }
    // Set before the steps below because allocateRenderbuffer() and clearNewTarget() choose their
    // storage and clear bits from this member, not from the argument.
    m_depthStencil = depthStencil;

    // Declared ahead of the first bind, so the caller's framebuffer comes back on success and on
    // both failure returns below.
    KeepFramebuffers keep;
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_texture->getName(), 0);
    if (hasStencil(depthStencil)) {
        allocateRenderbuffer(width, height);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("RenderTexture: the %d x %d framebuffer is incomplete (status 0x%x)", width, height,
            status);
        return false;
    }
    // Has to follow the completeness check, since clearing an incomplete framebuffer is a GL
    // error, and has to run while the new framebuffer is still bound.
    clearNewTarget();

    if (withSprite) {
        // The factory is virtual and is handed a texture that is already attached and cleared. A
        // null result fails the whole init, so a target without a sprite has to come from
        // initWithoutSprite().
        Sprite* sprite = createNewRenderSprite(m_texture);
        if (!sprite) {
            log("RenderTexture: the sprite factory made no sprite");
            return false;
        }
        setSprite(sprite);
    }
    return true;
}

// Null pixels allocate storage whose content is undefined, so the callers that pass null clear it
// or copy over it. The size in points equals the size in pixels here.
Texture2D* RenderTexture::makeTexture(const void* pixels, int width, int height) const {
    auto* texture = new Texture2D();
    if (!texture->initWithData(pixels, Texture2D::PixelFormat::RGBA8888, width, height,
                               Size(static_cast<float>(width), static_cast<float>(height)), true)) {
        texture->release();
        return nullptr;
    }
    // The very first texture has no predecessor and keeps the parameters initWithData() gave it.
    // Later ones, for a swap, a replacement or a copy, take over the current filters and wrap
    // modes.
    if (m_texture) {
        texture->setTexParameters(paramsOf(m_texture));
    }
    return texture;
}

// Makes the renderbuffer name on first use and afterwards gives the same name new storage, which
// discards its old depth and stencil content. The attachment goes to whatever framebuffer is
// bound, and the caller's renderbuffer binding is put back at the end.
void RenderTexture::allocateRenderbuffer(int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    if (!m_renderbuffer) {
        glGenRenderbuffers(1, &m_renderbuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    if (hasDepth(m_depthStencil)) {
        // Attached twice rather than as DEPTH_STENCIL_ATTACHMENT, which ES 2 lacks.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  m_renderbuffer);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
}

// A new texture's content is undefined: the whole of it is cleared, whatever scissor is set.
void RenderTexture::clearNewTarget() {
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    // Starts with colour and gains a bit for each buffer the target really has, so a plain colour
    // target is cleared with the colour bit alone.
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    GLfloat depth = 1;
    GLint stencil = 0;
    if (hasDepth(m_depthStencil)) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        glClearDepthf(1);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (hasStencil(m_depthStencil)) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
        glClearStencil(0);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // glClear obeys the scissor rectangle, so with the test left on, pixels outside the rectangle
    // would keep undefined content.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(bits);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClearDepthf(depth);
    glClearStencil(stencil);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

Sprite* RenderTexture::createNewRenderSprite(Texture2D* texture) {
    Sprite* sprite = Sprite::createWithTexture(texture);
    if (!sprite) {
        return nullptr;
    }
    // The texture has row 0 at the bottom of the picture while a sprite expects the top row there,
    // so without the flip the content would appear upside down.
    sprite->setFlipY(true);
    sprite->setBlendFunc(kBlendAlphaPremultiplied);
    sprite->setOpacityModifyRGB(true);
    return sprite;
}

void RenderTexture::setSprite(Sprite* sprite) {
    // Without this check, setting the same sprite again would release it below before retaining
    // it, which could destroy it in between.
    if (sprite == m_sprite) {
        return;
    }
    if (m_sprite) {
        // A sprite that was placed under some other parent stays there; only this node's own child
        // is removed. The reference taken by this class is dropped in either case.
        if (m_sprite->getParent() == this) {
            removeChild(m_sprite, true);
        }
        m_sprite->release();
    }
    m_sprite = sprite;
    if (m_sprite) {
        m_sprite->retain();
        // A sprite that already has a parent is kept and updated by this class but not moved, so
        // the target's picture can be shown elsewhere in the scene.
        if (!m_sprite->getParent()) {
            addChild(m_sprite);
        }
    }
}

int RenderTexture::getPixelsWide() const {
    return m_texture ? m_texture->getPixelsWide() : 0;
}

int RenderTexture::getPixelsHigh() const {
    return m_texture ? m_texture->getPixelsHigh() : 0;
}

// The bindings and viewport are read before anything is changed and pushed on a stack, which is
// what lets pairs nest. The matrices are kept on the matrix stacks instead, so each begin() needs
// exactly one end() or both kinds of stack go out of step.
void RenderTexture::begin() {
    ENG_ASSERT_MAIN_THREAD();
    SavedTarget saved;
    const FramebufferBindings bindings = currentFramebuffers();
    saved.drawFramebuffer = bindings.draw;
    saved.readFramebuffer = bindings.read;
    glGetIntegerv(GL_VIEWPORT, saved.viewport);
    m_saved.push_back(saved);

    const int width = getPixelsWide();
    const int height = getPixelsHigh();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, width, height);
    MatrixStack& projection = matrixStack(MatrixMode::Projection);
    projection.push();
    // Makes one unit equal one pixel. In a 200 x 100 target the point (50, 25) becomes (-0.5,
    // -0.5) in clip space, and the viewport maps that back to pixel (50, 25).
    projection.load(Mat4::orthographic(0, float(width), 0, float(height), -1, 1));
    MatrixStack& modelView = matrixStack(MatrixMode::ModelView);
    modelView.push();
    modelView.loadIdentity();
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    begin();
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    GLfloat oldDepth = 1;
    GLint oldStencil = 0;
    // The depth and stencil arguments have no effect on a target that lacks the matching buffer.
    if (hasDepth(m_depthStencil)) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (hasStencil(m_depthStencil)) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClearColor(r, g, b, a);
    glClear(bits);
    glClearColor(color[0], color[1], color[2], color[3]);
    // The same conditions as above, so a clear value that was not read is not written back either.
    if (hasDepth(m_depthStencil)) {
        glClearDepthf(oldDepth);
    }
    if (hasStencil(m_depthStencil)) {
        glClearStencil(oldStencil);
    }
}

void RenderTexture::end() {
    ENG_ASSERT_MAIN_THREAD();
    // Popping without a matching begin() would remove matrices that belong to the caller, so
    // nothing is touched.
    if (m_saved.empty()) {
        log("RenderTexture::end without begin");
        return;
    }
    // Copied rather than referenced, because pop_back() destroys the element while its values are
    // still needed below.
    const SavedTarget saved = m_saved.back();
    m_saved.pop_back();
    matrixStack(MatrixMode::Projection).pop();
    matrixStack(MatrixMode::ModelView).pop();
    bindFramebuffers({saved.drawFramebuffer, saved.readFramebuffer});
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
}

// Leaves depth and stencil at beginWithClear()'s defaults, so buffers the target has are cleared
// to 1 and 0 as well.
void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearByDraw(float r, float g, float b, float a) {
    GLProgram* program = ShaderCache::getInstance()->programForKey(kShaderPositionColor);
    // Checked before begin(), so this return leaves no unmatched begin() behind.
    if (!program || !program->isLinked()) {
        log("RenderTexture::clearByDraw: no linked \"%s\" program", kShaderPositionColor);
        return;
    }
    begin();
    const GLboolean blend = glIsEnabled(GL_BLEND);
    // Clip space corners: the quad covers the viewport, whatever the matrices.
    const GLfloat vertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLubyte c[4] = {toByte(r), toByte(g), toByte(b), toByte(a)};
    const GLubyte colors[] = {c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3],
                              c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3]};
    program->use();
    program->setUniformsForBuiltinsIdentity();
    // With blending on, a translucent colour would mix with the old content instead of replacing
    // it.
    glDisable(GL_BLEND);
    gl::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    // The pointers below are addresses of local arrays. With an array buffer bound, GL would read
    // them as offsets into that buffer.
    gl::unbindBuffers();
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // Normalised, so the bytes reach the shader as 0 to 1: 255 becomes 1.0 and 128 about 0.502.
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Director::getInstance()->addDrawCalls(1);
    if (blend) {
        glEnable(GL_BLEND);
    }
    end();
}

// Reads the framebuffer's colour attachment, not m_texture itself, so after
// replaceTextureWithData() the new pixels show up here once recreateFBO() has run.
Image* RenderTexture::newImage(bool flip) {
    ENG_ASSERT_MAIN_THREAD();
    const int width = getPixelsWide();
    const int height = getPixelsHigh();
    auto* image = new Image();
    if (!image->initWithSize(width, height, true)) {
        log("RenderTexture::newImage: no %d x %d image", width, height);
        image->release();
        return nullptr;
    }
    {
        // The inner scope ends as soon as the pixels are read, which gives the caller its bindings
        // and pack state back before the rows are flipped on the CPU.
        KeepFramebuffers keep;
        ClientPackState pack;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image->getData());
    }
    if (flip) {
        flipRows(image->getData(), size_t(width) * 4, height);
    }
    image->autorelease();
    return image;
}

bool RenderTexture::saveToFile(const std::string& path) {
    // The image is autoreleased by newImage(), so neither return has to release it.
    Image* image = newImage(true);
    if (!image || !image->saveToFile(path)) {
        log("RenderTexture::saveToFile: %s not written", path.c_str());
        return false;
    }
    return true;
}

bool RenderTexture::enableSwapTexture(bool enable) {
    ENG_ASSERT_MAIN_THREAD();
    if (!enable) {
        safeRelease(m_swapTexture);
        return true;
    }
    // Enabling twice keeps the existing texture and reports success.
    if (m_swapTexture) {
        return true;
    }
    // Its content is undefined at first, which does no harm because swapTexture() copies over all
    // of it before showing it.
    m_swapTexture = makeTexture(nullptr, getPixelsWide(), getPixelsHigh());
    if (!m_swapTexture) {
        log("RenderTexture::enableSwapTexture: no second texture");
        return false;
    }
    return true;
}

bool RenderTexture::swapTexture() {
    ENG_ASSERT_MAIN_THREAD();
    if (!m_swapTexture) {
        log("RenderTexture::swapTexture: no second texture");
        return false;
    }
    {
        KeepFramebuffers keep;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        gl::bindTexture2DN(0, m_swapTexture->getName());
        // Copies from the framebuffer, where the first texture is still attached, into the second
        // one bound just above. Attaching the second texture before the copy would make source and
        // destination the same image, which GL leaves undefined.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, getPixelsWide(), getPixelsHigh());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               m_swapTexture->getName(), 0);
    }
    // Follows the attachment change, so m_texture again names what the framebuffer draws into;
    // showTexture() then passes that pointer to the sprite.
    std::swap(m_texture, m_swapTexture);
    showTexture(false);
    return true;
}

void RenderTexture::showTexture(bool sizeChanged) {
    if (!m_sprite) {
        return;
    }
    // Read before setTexture() and written back after it, so values set on the sprite hold
    // whatever setTexture() does to them.
    const BlendFunc blend = m_sprite->getBlendFunc();
    const bool modifyRGB = m_sprite->isOpacityModifyRGB();
    m_sprite->setTexture(m_texture);
    m_sprite->setBlendFunc(blend);
    m_sprite->setOpacityModifyRGB(modifyRGB);
    // With an unchanged size the sprite's rect is left alone, so a part of the texture chosen by
    // the caller survives a swap.
    if (sizeChanged) {
        m_sprite->setTextureRect(
            Rect(0, 0, float(m_texture->getPixelsWide()), float(m_texture->getPixelsHigh())));
    }
}

void RenderTexture::setTextureFilter(GLenum minFilter, GLenum magFilter) {
    // Both textures are changed so that a later swap does not alter the filtering. Each starts
    // from its own parameters, which keeps its wrap modes.
    for (Texture2D* texture : {m_texture, m_swapTexture}) {
        if (texture) {
            Texture2D::TexParams params = paramsOf(texture);
            params.minFilter = minFilter;
            params.magFilter = magFilter;
            texture->setTexParameters(params);
        }
    }
}

void RenderTexture::getTextureFilter(GLenum& minFilter, GLenum& magFilter) const {
    minFilter = m_texture ? m_texture->getMinFilter() : GLenum(GL_LINEAR);
    magFilter = m_texture ? m_texture->getMagFilter() : GLenum(GL_LINEAR);
}

// Needs a target whose init succeeded. The new texture is made while the old one is alive, since
// makeTexture() copies the old parameters, and on failure the target keeps the old texture.
bool RenderTexture::replaceTextureWithData(const void* pixels, int width, int height) {
    ENG_ASSERT_MAIN_THREAD();
    Texture2D* texture = makeTexture(pixels, width, height);
    if (!texture) {
        log("RenderTexture::replaceTextureWithData: no %d x %d texture", width, height);
        return false;
    }
    // Has to be worked out before m_texture changes, because the size getters read that member.
    const bool sizeChanged = width != getPixelsWide() || height != getPixelsHigh();
    m_texture->release();
    m_texture = texture;
    if (m_swapTexture && sizeChanged) {
        m_swapTexture->replaceWithData(nullptr, width, height);
    }
    showTexture(sizeChanged);
    return true;
}

// The step that completes replaceTextureWithData(): until it runs, begin() takes its viewport from
// the new texture while drawing still goes to the old attachment.
bool RenderTexture::recreateFBO() {
    ENG_ASSERT_MAIN_THREAD();
    KeepFramebuffers keep;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           m_texture->getName(), 0);
    if (hasStencil(m_depthStencil)) {
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        GLint width = 0;
        GLint height = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
        // Storage is renewed only when the size differs, because renewing it discards the stencil
        // and depth content. ES 2 treats attachments of unequal size as incomplete, so a changed
        // size cannot be left as it is.
        if (width != getPixelsWide() || height != getPixelsHigh()) {
            allocateRenderbuffer(getPixelsWide(), getPixelsHigh());
        }
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("RenderTexture::recreateFBO: the framebuffer is incomplete (status 0x%x)", status);
        return false;
    }
    return true;
}

bool RenderTexture::updateWithData(const void* pixels, int x, int y, int width, int height,
                                   GLuint unit, GLuint pbo) {
    return m_texture->updateWithData(pixels, x, y, width, height, unit, pbo);
}

Texture2D* RenderTexture::copyTexture() const {
    ENG_ASSERT_MAIN_THREAD();
    const int width = getPixelsWide();
    const int height = getPixelsHigh();
    Texture2D* copy = makeTexture(nullptr, width, height);
    if (!copy) {
        log("RenderTexture::copyTexture: no %d x %d texture", width, height);
        return nullptr;
    }
    KeepFramebuffers keep;
    // ES 3 can read from one framebuffer and draw into another, so a temporary framebuffer around
    // the copy receives a blit. The rectangles are equal, so GL_NEAREST moves pixels one to one
    // without scaling.
    if (GLCaps::get().isES3()) {
        GLuint target = 0;
        glGenFramebuffers(1, &target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               copy->getName(), 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        // A blit is scissored; the copy is of the whole target.
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        if (scissor) {
            glEnable(GL_SCISSOR_TEST);
        }
        // Unbound before it is deleted; the caller's own bindings come back when keep goes out of
        // scope.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &target);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        gl::bindTexture2DN(0, copy->getName());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    }
    // Hands makeTexture()'s single reference to the autorelease pool, so a caller that wants to
    // keep the copy has to retain it.
    copy->autorelease();
    return copy;
}

} // namespace eng
