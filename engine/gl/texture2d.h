#pragma once
// A 2D GL texture made from an Image or from raw pixels.
//
// Rows go up as given: the image's first row (its top) sits at t = 0, so a quad that maps
// v = 0 to its top edge shows the image upright. Textures are never padded to a power of two,
// so getMaxS/T are 1; the content size is the pixel size unless initWithData was given another.
//
// New textures filter LINEAR and clamp to the edge. A texture larger than GL_MAX_TEXTURE_SIZE
// is refused with a log line before any GL call, so no GL error is left behind.

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/gl/gl.h"

namespace eng {

class Image;

class Texture2D : public Object {
public:
    enum class PixelFormat {
        RGBA8888, // 4 bytes a pixel
        RGB888,   // 3 bytes a pixel, rows tightly packed
    };

    struct TexParams {
        GLenum minFilter = GL_LINEAR;
        GLenum magFilter = GL_LINEAR;
        GLenum wrapS = GL_CLAMP_TO_EDGE;
        GLenum wrapT = GL_CLAMP_TO_EDGE;
    };

    Texture2D() = default;
    ~Texture2D() override;

    // RGBA images upload as RGBA8888, RGB ones as RGB888; premultiplied as the image says.
    bool initWithImage(Image* image);
    // `data` holds pixelsWide * pixelsHigh pixels of `format`, rows tightly packed (null leaves
    // the pixels undefined). Initialising again replaces the GL texture.
    bool initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                      const Size& contentSize, bool premultipliedAlpha = false);

    GLuint getName() const { return m_name; }
    PixelFormat getPixelFormat() const { return m_format; }
    int getPixelsWide() const { return m_pixelsWide; }
    int getPixelsHigh() const { return m_pixelsHigh; }
    const Size& getContentSize() const { return m_contentSize; }
    float getMaxS() const { return 1; }
    float getMaxT() const { return 1; }
    bool hasPremultipliedAlpha() const { return m_premultipliedAlpha; }
    bool hasMipmaps() const { return m_hasMipmaps; }

    // Binds the texture on unit 0 (left active) and sets the four parameters. The filters are
    // remembered for getMinFilter/getMagFilter.
    void setTexParameters(GLenum minFilter, GLenum magFilter, GLenum wrapS, GLenum wrapT);
    void setTexParameters(const TexParams& params);
    // LINEAR, or LINEAR_MIPMAP_LINEAR minification once mipmapped.
    void setAntiAliasTexParameters();
    // NEAREST both ways.
    void setAliasTexParameters();
    void generateMipmap();
    GLenum getMinFilter() const { return m_params.minFilter; }
    GLenum getMagFilter() const { return m_params.magFilter; }
    GLenum getWrapS() const { return m_params.wrapS; }
    GLenum getWrapT() const { return m_params.wrapT; }

    // Uploads a w x h rectangle of rows exactly as given at (x, y) of level 0, binding the
    // texture on texture unit `unit` (left active). With `pbo` != 0 the pixels come from that
    // pixel-unpack buffer at offset 0 and `pixels` is not read; that needs ES 3, and the
    // buffer is unbound afterwards. Lower mipmap levels are not touched. False and a log line
    // for a rectangle outside the texture or a buffer upload on ES 2.
    bool updateWithData(const void* pixels, int x, int y, int width, int height, GLuint unit = 0,
                        GLuint pbo = 0);
    // Replaces the whole image, size included, keeping the format and the parameters (the
    // mipmaps are made again when the texture had them). The content size becomes the new
    // pixel size.
    bool replaceWithData(const void* pixels, int width, int height);

private:
    void upload(const void* data, int width, int height);
    void warnIfStrictES2(const char* what) const;
    bool isPowerOfTwo() const;

    GLuint m_name = 0;
    PixelFormat m_format = PixelFormat::RGBA8888;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    Size m_contentSize;
    bool m_premultipliedAlpha = false;
    bool m_hasMipmaps = false;
    TexParams m_params;
};

} // namespace eng
