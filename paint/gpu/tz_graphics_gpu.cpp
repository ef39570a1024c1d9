/*
 * Moves pixels between frame buffers, textures, pixel buffers and memory, and renders nodes into
 * images. The transfer functions hold scope objects that put the frame-buffer and pack-buffer
 * bindings back on every return path. The render functions draw into a render texture lent by the
 * caller or into one of their own, which they release before returning. Images they return carry a
 * reference that the caller must release. Nearly all of it needs a current GL context, and the
 * startup hooks make two of the functions reachable from the application shell.
 */
#include "paint/gpu/tz_graphics_gpu.h"

#include "paint/gpu/tz_sprite_shader.h"
#include "paint/raster/tz_graphics_mask_fill.h"
#include "paint/raster/tz_graphics_pixels.h"

#include "app/shell/app_hooks.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"

#include <algorithm>
#include <cstring>

namespace {

// False until the capabilities have been read, so early calls take the ES 2 path.
bool isES3() {
    return eng::GLCaps::isRead() && eng::GLCaps::get().isES3();
}

// The frame-buffer bindings (read and draw apart on ES 3), put back when it goes.
class FramebufferBindingScope {
public:
    // Binding GL_FRAMEBUFFER on ES 3 sets the draw and the read binding together, so both must be
    // saved even by functions that use only that target.
    FramebufferBindingScope() {
        if (isES3()) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        } else {
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_draw);
        }
    }
    ~FramebufferBindingScope() {
        if (isES3()) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        }
    }
    FramebufferBindingScope(const FramebufferBindingScope&) = delete;
    FramebufferBindingScope& operator=(const FramebufferBindingScope&) = delete;

private:
    GLint m_draw = 0;
    GLint m_read = 0;
};

// The pixel-pack buffer binding, put back when it goes (ES 3 only).
class PackBufferScope {
public:
    // Create this only after isES3 has returned true: ES 2 has no pixel-pack buffer target to
    // query or bind.
    PackBufferScope() { glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_pack); }
    ~PackBufferScope() { glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m_pack)); }
    PackBufferScope(const PackBufferScope&) = delete;
    PackBufferScope& operator=(const PackBufferScope&) = delete;

private:
    GLint m_pack = 0;
};

// What a render pass changes on the node, and gives back.
struct NodeState {
    // Holds scale, position, anchor, rotation and visibility only. A caller that changes anything
    // else, such as a sprite's flip, must save that itself.
    explicit NodeState(eng::Node* node)
        : scaleX(node->getScaleX()), scaleY(node->getScaleY()), position(node->getPosition()),
          anchor(node->getAnchorPoint()), rotation(node->getRotation()),
          visible(node->isVisible()) {}
    void restore(eng::Node* node) const {
        node->setScaleX(scaleX);
        node->setScaleY(scaleY);
        node->setAnchorPoint(anchor);
        node->setPosition(position);
        node->setRotation(rotation);
        node->setVisible(visible);
    }
    float scaleX, scaleY;
    eng::Point position, anchor;
    float rotation;
    bool visible;
};

// Draws the node centred on a target of width x height at scale 1, upright and visible.
void drawCentred(eng::Node* node, eng::RenderTexture* target, int width, int height,
                 float clearValue) {
    // The state is copied before the first setter runs and restored after the target is closed, so
    // the node can be in use in a scene.
    const NodeState saved(node);
    target->beginWithClear(clearValue, clearValue, clearValue, clearValue);
    node->setScale(1);
    node->setAnchorPoint(eng::Point(0.5f, 0.5f));
    // Integer halves put the centre on a whole pixel: a width of 101 gives 50.
    node->setPosition(eng::Point(static_cast<float>(width / 2), static_cast<float>(height / 2)));
    node->setRotation(0);
    node->setVisible(true);
    node->visit();
    target->end();
    saved.restore(node);
}

// A new image with one reference for the caller.
eng::Image* ownedImage(eng::RenderTexture* render, bool flip) {
    // The extra reference is what callers hand on to their own callers; a failed read passes
    // through as null.
    eng::Image* image = render->newImage(flip);
    if (image) {
        image->retain();
    }
    return image;
}

} // namespace

// The rectangle keeps its place, so (x, y) is the corner in both source and texture.
// glCopyTexSubImage2D writes into existing storage, so the texture must already cover the
// rectangle.
void TZGraphicsGPU::glCopyFrameBuffer(GLuint frameBuffer, GLuint texture, int x, int y, int width,
                                      int height) {
    const FramebufferBindingScope bindings;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    eng::gl::bindTexture2DN(1, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, width, height);
}

void TZGraphicsGPU::glCopyFrameBufferToFrameBuffer(GLuint source, GLuint destination, int x, int y,
                                                   int width, int height) {
    if (!isES3()) {
        eng::log("TZGraphics: frame-buffer blits need ES 3; nothing copied");
        return;
    }
    const FramebufferBindingScope bindings;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
    // The read buffer belongs to the frame buffer bound for reading, so it is chosen after the
    // source is bound.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

// The buffer must hold width * height * 4 bytes. The rows can be fetched later with
// glReadPBOToImage, which lets the GPU finish in the meantime.
void TZGraphicsGPU::glCopyFrameBufferToPBO(GLuint frameBuffer, GLuint pbo, int width, int height) {
    if (!isES3()) {
        eng::log("TZGraphics: pixel buffer objects need ES 3; nothing read");
        return;
    }
    const FramebufferBindingScope bindings;
    const PackBufferScope pack;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the last argument is an offset into that buffer, so nullptr means
    // its first byte and not a missing destination.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Copies a rectangle out of a buffer filled with fullWidth x fullHeight RGBA pixels. The
// destination receives packed rows of width * 4 bytes without gaps, so it needs width * height * 4
// bytes.
bool TZGraphicsGPU::glReadPBOToImage(GLuint pbo, unsigned char* destination, int x, int y,
                                     int width, int height, int fullWidth, int fullHeight) {
    if (!isES3()) {
        eng::log("TZGraphics: pixel buffer objects need ES 3; nothing read");
        return false;
    }
    if (!destination || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > fullWidth ||
        y + height > fullHeight) {
        eng::log("TZGraphics: rectangle (%d, %d, %d x %d) is not inside the %d x %d buffer", x, y,
                 width, height, fullWidth, fullHeight);
        return false;
    }
    const PackBufferScope pack;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    const size_t fullRow = static_cast<size_t>(fullWidth) * 4;
    const size_t total = fullRow * static_cast<size_t>(fullHeight);
    // Mapping for reading waits for a pending transfer into the buffer, so the cost of an
    // unfinished read falls here.
    const auto* mapped = static_cast<const unsigned char*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(total), GL_MAP_READ_BIT));
    if (!mapped) {
        eng::log("TZGraphics: pixel buffer %u cannot be mapped", pbo);
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    // Whole rows lie next to each other in the buffer, so a full-width rectangle goes in one copy;
    // a narrower one has to skip the rest of each row.
    if (x == 0 && y == 0 && width == fullWidth && height == fullHeight) {
        std::memcpy(destination, mapped, total);
    } else if (x == 0 && width == fullWidth) {
        std::memcpy(destination, mapped + static_cast<size_t>(y) * fullRow,
                    row * static_cast<size_t>(height));
    } else {
        // In a buffer 100 pixels wide, a 30-pixel-wide rectangle at (10, 20) starts at byte (20 *
        // 100 + 10) * 4 = 8040. Each copy takes 120 bytes and the source moves on by 400.
        const unsigned char* from = mapped + (static_cast<size_t>(y) * fullWidth + x) * 4;
        for (int i = 0; i < height; ++i) {
            std::memcpy(destination + row * static_cast<size_t>(i), from, row);
            from += fullRow;
        }
    }
    // This acts on the bound buffer, so it must run before the scope object restores the old
    // binding.
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    return true;
}

// No pixel-pack buffer may be bound on ES 3, or GL would take destination as an offset into it.
// The destination needs width * height * 4 bytes.
void TZGraphicsGPU::glReadFrameBufferToImage(GLuint frameBuffer, unsigned char* destination, int x,
                                             int y, int width, int height) {
    const FramebufferBindingScope bindings;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    if (isES3()) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    // RGBA rows are multiples of four bytes, so this alignment adds no padding between them.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

// Renders a node at a requested size. If that is the node's own size, one pass is enough.
// Otherwise the node is drawn at full size into first, and first's sprite is then drawn scaled
// into second through mipmaps, which keeps strong reductions smooth.
eng::Image* TZGraphicsGPU::renderNodeByMipmap(eng::Node* node, int width, int height,
                                              eng::RenderTexture* first, eng::RenderTexture* second,
                                              float clearValue) {
    if (!node || width <= 0 || height <= 0) {
        eng::log("TZGraphics: renderNodeByMipmap needs a node and a size above 0");
        return nullptr;
    }
    const int cw = static_cast<int>(node->getContentSize().width);
    const int ch = static_cast<int>(node->getContentSize().height);
    const bool scaled = width != cw || height != ch;
    // Only the scaled path divides by the content size. Without scaling it equals the requested
    // size, which is already known to be above 0.
    if (scaled && (cw <= 0 || ch <= 0)) {
        eng::log("TZGraphics: renderNodeByMipmap of a node without size");
        return nullptr;
    }
    // ES 2 builds mipmaps only for power-of-two textures, so the first pass is rounded up and the
    // node sits in the middle of it.
    const int renderWidth = scaled ? TZGraphicsPixels::nextPOT(cw) : cw;
    const int renderHeight = scaled ? TZGraphicsPixels::nextPOT(ch) : ch;

    eng::RenderTexture* madeFirst = nullptr;
    // A lent texture is used without a size check, so it must match renderWidth x renderHeight.
    // madeFirst stays null in that case, and only a texture made here is released at the end.
    if (!first) {
        first = madeFirst = eng::RenderTexture::create(renderWidth, renderHeight);
        if (!first) {
            return nullptr;
        }
        first->retain();
    }
    drawCentred(node, first, renderWidth, renderHeight, clearValue);

    eng::Image* result = nullptr;
    if (!scaled) {
        result = ownedImage(first, true);
    } else {
        eng::RenderTexture* madeSecond = nullptr;
        if (!second) {
            second = madeSecond = eng::RenderTexture::create(width, height);
            if (second) {
                second->retain();
            }
        }
        eng::Sprite* sprite = first->getSprite();
        if (second && sprite) {
            // The mipmaps are built from what the texture holds now, so this must follow the
            // drawing of the node.
            first->getTexture()->generateMipmap();
            first->getTexture()->setAntiAliasTexParameters();
            const NodeState saved(sprite);
            // NodeState does not cover the flip, and the sprite may belong to a texture lent by
            // the caller, so the flip is saved separately.
            const bool flipY = sprite->isFlipY();
            second->beginWithClear(clearValue, clearValue, clearValue, clearValue);
            // The smaller ratio keeps the proportions. A 600 x 400 node for a 300 x 100 image gets
            // min(0.5, 0.25) = 0.25 and covers 150 x 100 in the middle; the rest keeps the clear
            // value.
            sprite->setScale(std::min(static_cast<float>(width) / static_cast<float>(cw),
                                      static_cast<float>(height) / static_cast<float>(ch)));
            sprite->setAnchorPoint(eng::Point(0.5f, 0.5f));
            sprite->setPosition(
                eng::Point(static_cast<float>(width / 2), static_cast<float>(height / 2)));
            sprite->setRotation(0);
            sprite->setFlipY(true);
            sprite->setVisible(true);
            sprite->visit();
            second->end();
            sprite->setFlipY(flipY);
            saved.restore(sprite);
            result = ownedImage(second, true);
        } else {
            eng::log("TZGraphics: renderNodeByMipmap has no %d x %d target", width, height);
        }
        eng::safeRelease(madeSecond);
    }
    eng::safeRelease(madeFirst);
    return result;
}

// Draws the node at its own content size, cut to whole pixels. A lent render texture is not
// measured against that size, so the caller has to supply a fitting one.
eng::Image* TZGraphicsGPU::renderNode(eng::Node* node, bool flip, eng::RenderTexture* render,
                                      float clearValue) {
    if (!node) {
        return nullptr;
    }
    const int width = static_cast<int>(node->getContentSize().width);
    const int height = static_cast<int>(node->getContentSize().height);
    eng::RenderTexture* made = nullptr;
    if (!render) {
        render = made = eng::RenderTexture::create(width, height);
        if (!render) {
            return nullptr;
        }
        render->retain();
    }
    drawCentred(node, render, width, height, clearValue);
    eng::Image* result = ownedImage(render, flip);
    eng::safeRelease(made);
    return result;
}

// Times a gradient fill row by row and gives up once the budget is exceeded. False can mean too
// slow or unsuitable images. Rows filled before giving up stay in output.
bool TZGraphicsGPU::testPerformanceFillColorGradientByMask(
    const eng::Image* regionMap, const eng::Color4B& key, eng::Image* canvas, eng::Image* output,
    const eng::Color4B& start, const eng::Color4B& end, const eng::Point& centre, int radius,
    int64_t budgetMs) {
    const eng::Image* images[] = {regionMap, canvas, output};
    for (const eng::Image* image : images) {
        // regionMap is first in the array, so its null test has already returned before its size
        // is read for the other images.
        if (!image || !image->hasAlpha() || image->getWidth() != regionMap->getWidth() ||
            image->getHeight() != regionMap->getHeight()) {
            eng::log("TZGraphics: the fill speed test needs three RGBA images of one size");
            return false;
        }
    }
    const TZGradientMaskFill fill(key, start, end, centre, radius);
    const int width = regionMap->getWidth();
    const int height = regionMap->getHeight();
    const int64_t started = TZUtils::millisecond();
    for (int row = 0; row < height; ++row) {
        if (!fill.isEmpty()) {
            fill.fillRows(regionMap->getData(), canvas->getData(), output->getData(), width, row,
                          row + 1);
        }
        // The clock is read after every row, so an overrun is noticed at most one row late.
        // Exactly budgetMs still passes: with 100, a time of 100 is accepted and 101 is not.
        if (TZUtils::millisecond() - started > budgetMs) {
            return false;
        }
    }
    eng::log("check fill time:%lld", static_cast<long long>(TZUtils::millisecond() - started));
    return true;
}

// Uploads the image as a texture, draws it through the hue shader and reads the result back. The
// source image itself is not changed.
eng::Image* TZGraphicsGPU::changeImageHueByRender(eng::Image* image, float hue,
                                                  eng::RenderTexture* render) {
    if (!image || !image->hasAlpha()) {
        eng::log("TZGraphics: changeImageHueByRender needs an RGBA image");
        return nullptr;
    }
    auto* texture = new eng::Texture2D();
    if (!texture->initWithImage(image)) {
        eng::log("TZGraphics: no texture of the %d x %d image", image->getWidth(),
                 image->getHeight());
        texture->release();
        return nullptr;
    }
    TZSpriteShaderHueValue* sprite = TZSpriteShaderHueValue::createWithTexture(texture);
    // From here on the sprite is the texture's only user; this function gives up its reference
    // whether or not the sprite was made.
    texture->release();
    if (!sprite) {
        return nullptr;
    }
    sprite->retain();
    // With the anchor and position at the origin, the sprite covers a target of the image's size
    // exactly.
    sprite->setAnchorPoint(eng::Point(0, 0));
    sprite->setPosition(eng::Point(0, 0));
    sprite->setHueValue(hue);

    const int width = image->getWidth();
    const int height = image->getHeight();
    eng::RenderTexture* made = nullptr;
    // A lent target is used only when its sprite has exactly the image's size. Otherwise a new one
    // takes its place, and if that cannot be made, render is null and so is the result.
    const bool fits = render && render->getSprite() &&
                      render->getSprite()->getContentSize().width == static_cast<float>(width) &&
                      render->getSprite()->getContentSize().height == static_cast<float>(height);
    if (!fits) {
        render = made = eng::RenderTexture::create(width, height);
        if (made) {
            made->retain();
        }
    }
    eng::Image* result = nullptr;
    if (render) {
        render->beginWithClear(0, 0, 0, 0);
        sprite->visit();
        render->end();
        result = ownedImage(render, true);
    }
    sprite->release();
    eng::safeRelease(made);
    return result;
}

void TZGraphicsGPU::installStartupHooks() {
    // One image serves as region map, canvas and output, so the test writes into the image it is
    // given.
    AppHooks::fillSpeedTest.install([](eng::Image* image, int limitMs) -> std::optional<bool> {
        return testPerformanceFillColorGradientByMask(image, {255, 255, 255, 255}, image, image,
                                                      {20, 100, 200, 255}, {200, 20, 100, 255},
                                                      eng::Point(768, 1024), 1024, limitMs);
    });
    // Reads whatever frame buffer is bound when the hook is called, starting at the origin; pixels
    // must have room for width * height * 4 bytes.
    AppHooks::readFrameBuffer.install([](uint8_t* pixels, int width, int height) {
        GLint bound = 0;
        // On ES 3 this query gives the draw binding, and the call below binds that buffer for
        // reading too.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glReadFrameBufferToImage(static_cast<GLuint>(bound), pixels, 0, 0, width, height);
        return true;
    });
}
