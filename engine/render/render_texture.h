#pragma once
// An offscreen render target: a texture of an exact pixel size attached to a framebuffer, with
// a stencil or depth-stencil renderbuffer only when asked, and a sprite that shows it.
//
// Orientation: between begin() and end(), world (x, y) is framebuffer pixel (x, y) with row 0
// at the bottom. The texture keeps that order (row 0 at t = 0), so the default sprite is
// flipped vertically to show the content upright; newImage() turns the rows top-first.
// Everything drawn in is premultiplied, so the texture is marked premultiplied and the default
// sprite draws with (ONE, ONE_MINUS_SRC_ALPHA) and opacity-modifies-RGB.
//
// The node has no content size of its own: the sprite is a child at the node's origin,
// anchored at its centre, so the picture is centred on the node's position. A new target is
// transparent black.
//
// begin()/end() pairs nest, across targets and inside a framebuffer the caller bound: end()
// binds again whatever framebuffer was bound at the matching begin().
//
// Every read-back and copy binds the target's framebuffer for its own work and puts the
// caller's binding back. Main (GL) thread only.

#include "engine/core/object.h"
#include "engine/gl/gl.h"
#include "engine/gl/texture2d.h"
#include "engine/scene/node.h"

#include <string>
#include <vector>

namespace eng {

class Image;
class Sprite;

class RenderTexture : public Node {
public:
    enum class DepthStencilFormat {
        NONE,
        STENCIL8, // an 8-bit stencil renderbuffer
        D24S8,    // a packed 24-bit depth, 8-bit stencil renderbuffer
    };

    // Null and a log line for a zero or negative size, a side above GL_MAX_TEXTURE_SIZE (or,
    // with a renderbuffer, GL_MAX_RENDERBUFFER_SIZE), a format other than RGBA8888, or a
    // framebuffer GL does not report complete.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                 DepthStencilFormat depthStencil = DepthStencilFormat::NONE);
    // The same target with no sprite: getSprite() is null.
    static RenderTexture*
    createWithoutSprite(int width, int height,
                        DepthStencilFormat depthStencil = DepthStencilFormat::NONE);

    RenderTexture() = default;
    ~RenderTexture() override;

    bool initWithWidthAndHeight(int width, int height,
                                Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                DepthStencilFormat depthStencil = DepthStencilFormat::NONE);
    bool initWithoutSprite(int width, int height,
                           DepthStencilFormat depthStencil = DepthStencilFormat::NONE);

    // Makes the sprite that shows `texture` (autoreleased); called once by the init that makes
    // a sprite. By default a Sprite of the texture with flipY set, blend (ONE,
    // ONE_MINUS_SRC_ALPHA) and opacity-modifies-RGB.
    virtual Sprite* createNewRenderSprite(Texture2D* texture);

    // The sprite, or null. setSprite retains the new one and adds it as a child when it has no
    // parent, removing the old one from the children; null detaches the sprite.
    Sprite* getSprite() const { return m_sprite; }
    void setSprite(Sprite* sprite);
    Texture2D* getTexture() const { return m_texture; }
    GLuint getFBO() const { return m_fbo; }
    DepthStencilFormat getDepthStencilFormat() const { return m_depthStencil; }
    // The size of the current texture in pixels.
    int getPixelsWide() const;
    int getPixelsHigh() const;

    // Remembers the bound framebuffer (draw and read on ES 3) and the viewport, binds this
    // target with the viewport (0, 0, w, h) and pushes projection = ortho(0, w, 0, h, -1, 1)
    // and model-view = identity.
    void begin();
    // begin(), then clears colour (and the depth and stencil the target has) to the values
    // given, putting back the clear colour, depth and stencil values that were set.
    void beginWithClear(float r, float g, float b, float a, float depth = 1, int stencil = 0);
    // Pops both matrices and binds again the framebuffer and viewport of the matching begin().
    // Without a begin, a logged no-op.
    void end();
    // beginWithClear() and end().
    void clear(float r, float g, float b, float a);
    // Inside its own begin()/end(): with blending disabled, one quad over the whole target of
    // exactly (r, g, b, a) (bytes rounded from the floats) with the "ShaderPositionColor"
    // program; counts one draw. The blend enable state is put back afterwards.
    void clearByDraw(float r, float g, float b, float a);

    // A new RGBA image of the whole target (premultiplied, autoreleased): rows top-first when
    // flipped, else bottom-first as GL reads them. Null and a log line when the image cannot
    // be allocated.
    Image* newImage(bool flip = true);
    // The upright image, as PNG or JPEG (without alpha) by the path's extension, written
    // through a temporary file and a rename. False and a log line on failure.
    bool saveToFile(const std::string& path);

    // Allocates (true) or frees (false) a second texture of the same size, format, and
    // filters. False and a log line when it cannot be made.
    bool enableSwapTexture(bool enable);
    bool canSwapTexture() const { return m_swapTexture != nullptr; }
    // Copies the current content into the second texture, which then becomes the
    // framebuffer's attachment, the sprite's texture and getTexture(); the first becomes the
    // second. The sprite keeps its blend and opacity-modifies-RGB. False and a log line
    // without a second texture.
    bool swapTexture();
    // Minification and magnification filters of both textures; the wrap modes stay.
    void setTextureFilter(GLenum minFilter, GLenum magFilter);
    // The filters of the current texture.
    void getTextureFilter(GLenum& minFilter, GLenum& magFilter) const;

    // A new texture of `pixels` (width * height RGBA pixels, rows uploaded as given,
    // premultiplied) with the old texture's parameters becomes the target's and the sprite's
    // texture (the sprite's rect follows the new size); the old one is released. A second
    // texture follows the new size. The framebuffer still holds the old texture until
    // recreateFBO(). False and a log line for an impossible size.
    bool replaceTextureWithData(const void* pixels, int width, int height);
    // Attaches the current texture to the framebuffer again, resizing the renderbuffer to it.
    // False and a log line when the framebuffer is not complete afterwards.
    bool recreateFBO();
    // Texture2D::updateWithData on the current texture.
    bool updateWithData(const void* pixels, int x, int y, int width, int height, GLuint unit = 0,
                        GLuint pbo = 0);
    // A new texture (autoreleased) with the same content and parameters: a framebuffer blit on
    // ES 3, glCopyTexSubImage2D on ES 2. Null and a log line when it cannot be made.
    Texture2D* copyTexture() const;

private:
    struct SavedTarget {
        GLint drawFramebuffer = 0;
        GLint readFramebuffer = 0;
        GLint viewport[4] = {};
    };

    bool initTarget(int width, int height, Texture2D::PixelFormat format,
                    DepthStencilFormat depthStencil, bool withSprite);
    // With this target's framebuffer bound.
    void allocateRenderbuffer(int width, int height);
    void clearNewTarget();
    // Gives the sprite the current texture, keeping its blend and opacity-modifies-RGB; its
    // rect becomes the whole texture when the size changed.
    void showTexture(bool sizeChanged);
    // A premultiplied RGBA texture (one reference for the caller) with the current texture's
    // parameters; null when it cannot be made.
    Texture2D* makeTexture(const void* pixels, int width, int height) const;

    Texture2D* m_texture = nullptr;
    Texture2D* m_swapTexture = nullptr;
    Sprite* m_sprite = nullptr;
    GLuint m_fbo = 0;
    GLuint m_renderbuffer = 0;
    DepthStencilFormat m_depthStencil = DepthStencilFormat::NONE;
    std::vector<SavedTarget> m_saved;
};

} // namespace eng
