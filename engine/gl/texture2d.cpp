/*
 * Creates, fills and configures one GL texture, keeping a copy of its size, format and parameters
 * so that getters need not query GL. The image path feeds into the raw-pixel path, which checks
 * the size, makes the GL name, uploads and then applies default parameters. Later calls bind the
 * texture through the engine's gl helpers and edit it in place, so its name stays the same until
 * it is initialised again or destroyed. The calls that change the texture assert that they run on
 * the main thread. Refused input is logged and reported as false before any state changes.
 */
#include "engine/gl/texture2d.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_state.h"
#include "engine/image/image.h"

namespace eng {

namespace {

GLenum glFormat(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGB888 ? GL_RGB : GL_RGBA;
}

// RGB rows are tightly packed, which GL's default alignment of 4 would misread.
GLint unpackAlignment(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGB888 ? 1 : 4;
}

bool isRepeating(GLenum wrap) {
    return wrap == GL_REPEAT || wrap == GL_MIRRORED_REPEAT;
}

// Sets the unpack alignment for one upload and puts back what the caller had.
class UnpackAlignment {
public:
    explicit UnpackAlignment(GLint alignment) {
        // The old value must be read before it is overwritten, as the destructor puts it back on
        // every way out of the scope.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_previous);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    ~UnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, m_previous); }
    // A copy would restore the alignment a second time, at some later point, over a value set in
    // between.
    UnpackAlignment(const UnpackAlignment&) = delete;
    UnpackAlignment& operator=(const UnpackAlignment&) = delete;

private:
    GLint m_previous = 4;
};

bool sizeFits(int width, int height, const char* what) {
    if (width <= 0 || height <= 0) {
        log("Texture2D: %s: impossible size %d x %d", what, width, height);
        return false;
    }
    const int limit = GLCaps::get().maxTextureSize;
    // A limit of 0 or less switches off the upper check, leaving just the test for positive sizes.
    // Each side is compared on its own, so a texture exactly at the limit passes.
    if (limit > 0 && (width > limit || height > limit)) {
        log("Texture2D: %s: %d x %d is larger than GL_MAX_TEXTURE_SIZE %d", what, width, height,
            limit);
        return false;
    }
    return true;
}

} // namespace

Texture2D::~Texture2D() {
    // Name 0 means that no GL texture was made, as after a refused initialisation.
    if (m_name) {
        gl::deleteTexture(m_name);
    }
}

bool Texture2D::initWithImage(Image* image) {
    if (!image || !image->getData()) {
        log("Texture2D: no image to make a texture of");
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    // The content size equals the pixel size here; callers that want another one use initWithData
    // directly.
    return initWithData(image->getData(),
                        image->hasAlpha() ? PixelFormat::RGBA8888 : PixelFormat::RGB888, width,
                        height, Size(static_cast<float>(width), static_cast<float>(height)),
                        image->isPremultipliedAlpha());
}

bool Texture2D::initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                             const Size& contentSize, bool premultipliedAlpha) {
    ENG_ASSERT_MAIN_THREAD();
    if (!sizeFits(pixelsWide, pixelsHigh, "initWithData")) {
        return false;
    }
    // This comes after the size check, so a refused second initialisation leaves the old texture
    // and its fields intact.
    if (m_name) {
        gl::deleteTexture(m_name);
        m_name = 0;
    }
    // upload reads m_format to pick the GL format and the row alignment, so it has to be set
    // first.
    m_format = format;
    glGenTextures(1, &m_name);
    gl::bindTexture2DN(0, m_name);
    upload(data, pixelsWide, pixelsHigh);
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_contentSize = contentSize;
    m_premultipliedAlpha = premultipliedAlpha;
    m_hasMipmaps = false;
    // Needed for more than tidiness: GL's own default minification filter expects mipmaps, and a
    // texture without them would be incomplete and sample as black. It also drops parameters left
    // from an earlier initialisation.
    setTexParameters(TexParams());
    return true;
}

// Writes level 0 of whatever is bound on the active unit, so the caller must bind this texture
// first. The caller also updates the size fields.
void Texture2D::upload(const void* data, int width, int height) {
    UnpackAlignment alignment(unpackAlignment(m_format));
    const GLenum format = glFormat(m_format);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, data);
}

bool Texture2D::isPowerOfTwo() const {
    // A power of two has a single bit set, so n & (n - 1) clears it to 0: 8 & 7 = 0, but 6 & 5 =
    // 4. The n > 0 test keeps 0 from passing.
    auto pot = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    return pot(m_pixelsWide) && pot(m_pixelsHigh);
}

void Texture2D::warnIfStrictES2(const char* what) const {
    if (GLCaps::get().strictES2 && !isPowerOfTwo()) {
        log("Texture2D: strict ES2: %s on the non-power-of-two texture %u (%d x %d) fails on "
            "ES 2 GPUs without OES_texture_npot",
            what, m_name, m_pixelsWide, m_pixelsHigh);
    }
}

void Texture2D::setTexParameters(GLenum minFilter, GLenum magFilter, GLenum wrapS, GLenum wrapT) {
    TexParams params;
    params.minFilter = minFilter;
    params.magFilter = magFilter;
    params.wrapS = wrapS;
    params.wrapT = wrapT;
    setTexParameters(params);
}

void Texture2D::setTexParameters(const TexParams& params) {
    ENG_ASSERT_MAIN_THREAD();
    if (isRepeating(params.wrapS) || isRepeating(params.wrapT)) {
        warnIfStrictES2("REPEAT wrapping");
    }
    gl::bindTexture2DN(0, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
    m_params = params;
}

void Texture2D::setAntiAliasTexParameters() {
    // Starting from the remembered parameters keeps the wrap modes, since the shared setter writes
    // all four values.
    TexParams params = m_params;
    params.minFilter = m_hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    params.magFilter = GL_LINEAR;
    setTexParameters(params);
}

void Texture2D::setAliasTexParameters() {
    TexParams params = m_params;
    params.minFilter = GL_NEAREST;
    params.magFilter = GL_NEAREST;
    setTexParameters(params);
}

void Texture2D::generateMipmap() {
    ENG_ASSERT_MAIN_THREAD();
    warnIfStrictES2("a mipmap chain");
    gl::bindTexture2DN(0, m_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Only the flag changes, not the filter. The mipmaps are sampled once a mipmapped filter is
    // set, for instance by setAntiAliasTexParameters.
    m_hasMipmaps = true;
}

bool Texture2D::updateWithData(const void* pixels, int x, int y, int width, int height, GLuint unit,
                               GLuint pbo) {
    ENG_ASSERT_MAIN_THREAD();
    // Edges may touch the border: in a texture 4 wide, x = 2 with width 2 passes and x = 3 with
    // width 2 does not. A texture that was never made has size 0 x 0, so any rectangle with an
    // area is refused here.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > m_pixelsWide ||
        y + height > m_pixelsHigh) {
        log("Texture2D: updateWithData: (%d, %d, %d, %d) is outside the %d x %d texture", x, y,
            width, height, m_pixelsWide, m_pixelsHigh);
        return false;
    }
    if (pbo && !GLCaps::get().isES3()) {
        log("Texture2D: updateWithData from a pixel-unpack buffer needs ES 3");
        return false;
    }
    // An empty rectangle inside the texture counts as success, but it returns before the bind, so
    // the active unit stays as it was.
    if (width == 0 || height == 0) {
        return true;
    }
    gl::bindTexture2DN(unit, m_name);
    UnpackAlignment alignment(unpackAlignment(m_format));
    const GLenum format = glFormat(m_format);
    if (pbo) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo);
        // With an unpack buffer bound, the last argument is a byte offset, so nullptr means the
        // start of the buffer.
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, nullptr);
        // Left bound, the buffer would make later uploads treat their memory pointers as offsets
        // into it.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
    }
    return true;
}

bool Texture2D::replaceWithData(const void* pixels, int width, int height) {
    ENG_ASSERT_MAIN_THREAD();
    if (!m_name) {
        log("Texture2D: replaceWithData on a texture that was never made");
        return false;
    }
    if (!sizeFits(width, height, "replaceWithData")) {
        return false;
    }
    gl::bindTexture2DN(0, m_name);
    // Allocates new storage of the new size under the same name, which is why the filters and wrap
    // modes carry over.
    upload(pixels, width, height);
    m_pixelsWide = width;
    m_pixelsHigh = height;
    m_contentSize = Size(static_cast<float>(width), static_cast<float>(height));
    // The upload replaces level 0 alone. The smaller levels would still hold the old picture at
    // the old sizes, so they are rebuilt, after the size fields that the strict ES2 check reads.
    if (m_hasMipmaps) {
        generateMipmap();
    }
    return true;
}

} // namespace eng
