/*
 * Checks texture upload, partial update, replacement, sampling parameters and caching by driving
 * the engine classes and then asking GL itself what happened. Most pixel checks follow one path:
 * known bytes or a generated PNG go into a texture, readTexels pulls level 0 back through a
 * framebuffer, and the result is compared byte for byte with what went in. The texture cache and
 * the file utilities are process-wide singletons, so the fixture resets both around each test.
 * Failure cases look for a logged message and for the absence of a GL error, since a refused call
 * has to return before it touches GL.
 */
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

class TextureTest : public hltest::GLTest {
protected:
    // The singletons outlive a test, so leftovers from the one before are cleared here. The
    // resource root points at the fixture's directory, which lets tests name files by relative
    // path such as "b.png".
    TextureTest() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        eng::TextureCache::getInstance()->removeAllTextures();
    }
    // A derived destructor runs before its base's, so the cached textures are dropped before the
    // GLTest base tears anything down.
    ~TextureTest() override {
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::FileUtils::resetForTests();
    }

    // Writes PNGs into the resource root with PIL: each argument is "name:mode:w:h:seed",
    // pixel (x, y) = ((x * 37 + y * 11 + seed) % 256, (x * 5 + seed) % 256, (y * 29) % 256, a)
    // with a = (x * 50 + y * 7 + 30) % 256 for RGBA.
    void writePngs(const std::vector<std::string>& specs) {
        // Fields are split on colons, so a name must not contain one. For example
        // "sub/a.png:RGBA:4:4:1" gives a 4 x 4 image whose pixel (1, 0) is (38, 6, 0, 80). The
        // format is passed to save explicitly, which lets a file without an extension, such as
        // "bg", still be written as PNG.
        const char* script = R"(
import os, sys
from PIL import Image
root = sys.argv[1]
for entry in sys.argv[2:]:
    name, mode, w, h, seed = entry.split(":")
    w, h, seed = int(w), int(h), int(seed)
    img = Image.new(mode, (w, h))
    for y in range(h):
        for x in range(w):
            px = ((x * 37 + y * 11 + seed) % 256, (x * 5 + seed) % 256, (y * 29) % 256)
            if mode == "RGBA":
                px += ((x * 50 + y * 7 + 30) % 256,)
            img.putpixel((x, y), px)
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG")
)";
        std::vector<std::string> args = {m_dir.path()};
        args.insert(args.end(), specs.begin(), specs.end());
        hltest::CommandResult result = hltest::runPython(script, args);
        // ASSERT_EQ returns from this helper alone. The calling test is marked as failed but
        // carries on, so later failures about unreadable files may stem from here.
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // The texels of level 0 as RGBA, first stored row first, read through a framebuffer.
    static Bytes readTexels(const eng::Texture2D* texture) {
        // Attaching by name makes the result independent of the texture's filters, wrap modes and
        // bound unit. RGB textures read back with alpha 255, which is what rgbaOf fills in. RGBA
        // rows are a multiple of 4 bytes, so the default pack alignment adds no gaps. Framebuffer
        // 0 is bound afterwards, not whichever one was bound before.
        const int w = texture->getPixelsWide();
        const int h = texture->getPixelsHigh();
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               texture->getName(), 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        Bytes texels(size_t(w) * size_t(h) * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return texels;
    }

    // The image's pixels widened to RGBA.
    static Bytes rgbaOf(const eng::Image* image) {
        Bytes out;
        const int channels = image->hasAlpha() ? 4 : 3;
        const size_t count = size_t(image->getWidth()) * size_t(image->getHeight());
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = image->getData() + i * channels;
            out.insert(out.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : (unsigned char)255});
        }
        return out;
    }

    // Byte i is i * 7 + seed, cut to 8 bits: with seed 0 the bytes start 0, 7, 14, and byte 37 is
    // 259 - 256 = 3. Neighbouring bytes differ, so shifted rows or swapped channels show up in a
    // comparison, and different seeds give different content.
    static Bytes pattern(int w, int h, unsigned char seed) {
        Bytes bytes(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(i * 7 + seed);
        }
        return bytes;
    }

    // The result is autoreleased, so callers don't release it. The checks use EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static eng::Texture2D* makeTexture(int w, int h, unsigned char seed) {
        auto* texture = new eng::Texture2D();
        const Bytes bytes = pattern(w, h, seed);
        EXPECT_TRUE(texture->initWithData(bytes.data(), eng::Texture2D::PixelFormat::RGBA8888, w, h,
                                          eng::Size(float(w), float(h))));
        texture->autorelease();
        return texture;
    }

    // Re-reads the capabilities with ENGINE_STRICT_ES2 as given.
    static void setStrictES2(bool strict) {
        // The variable must change before the capabilities are read again, as the flag is picked
        // up during that read. It belongs to the whole process, so a test that turns strict mode
        // on has to turn it off before it ends.
        if (strict) {
            setenv("ENGINE_STRICT_ES2", "1", 1);
        } else {
            unsetenv("ENGINE_STRICT_ES2");
        }
        eng::GLCaps::readFromCurrentContext();
    }
};

// One row of the upload table: `name` becomes the test's suffix and `mode` is the PIL image mode,
// "RGB" or "RGBA".
struct UploadCase {
    const char* name;
    const char* mode;
    int width;
    int height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UploadCase. Failure messages then show the case name instead of raw bytes.
void PrintTo(const UploadCase& c, std::ostream* out) {
    *out << c.name;
}

class TextureUploadTest : public TextureTest, public ::testing::WithParamInterface<UploadCase> {};

// Odd widths make RGB rows that are not a multiple of 4 bytes long.
TEST_P(TextureUploadTest, RowsGoUpAsStoredWithTheImagesSize) {
    const UploadCase& c = GetParam();
    writePngs({std::string("in.png:") + c.mode + ":" + std::to_string(c.width) + ":" +
               std::to_string(c.height) + ":3"});
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithImageFile(m_dir.file("in.png")));
    auto* texture = new eng::Texture2D();
    // The alignment is sampled on both sides of the upload because it is global GL state: an
    // upload that left it at 1 would change how unrelated code's later uploads are read.
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    ASSERT_TRUE(texture->initWithImage(image));
    GLint after = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &after);
    EXPECT_EQ(after, alignment);

    EXPECT_EQ(texture->getPixelFormat(), std::string(c.mode) == "RGB"
                                             ? eng::Texture2D::PixelFormat::RGB888
                                             : eng::Texture2D::PixelFormat::RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), c.width);
    EXPECT_EQ(texture->getPixelsHigh(), c.height);
    EXPECT_EQ(texture->getContentSize(), eng::Size(float(c.width), float(c.height)));
    // A coordinate limit of 1 shows that there is no padding. If width 5 were padded to 8, the
    // image would end at 5 / 8 = 0.625.
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    // Compared with the image's own flag rather than a constant, since the decoder decides whether
    // the pixels are premultiplied.
    EXPECT_EQ(texture->hasPremultipliedAlpha(), image->isPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(texture->getMinFilter(), GLenum(GL_LINEAR));
    EXPECT_EQ(texture->getWrapS(), GLenum(GL_CLAMP_TO_EDGE));
    // The first row read back (t = 0) is the image's first row, and so on down.
    EXPECT_EQ(readTexels(texture), rgbaOf(image));
    EXPECT_TRUE(noGLError());
    texture->release();
    image->release();
}

// The RGB rows are 15 and 3 bytes long, where an alignment of 4 would make GL step 16 and 4 bytes
// and skew each row after the first. The RGBA rows of 24 bytes are the case that needs no special
// alignment.
INSTANTIATE_TEST_SUITE_P(Formats, TextureUploadTest,
                         ::testing::Values(UploadCase{"rgba", "RGBA", 6, 4},
                                           UploadCase{"rgbOddWidth", "RGB", 5, 3},
                                           UploadCase{"rgbOneColumn", "RGB", 1, 7}),
                         [](const ::testing::TestParamInfo<UploadCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return std::string(info.param.name);
                         });

// One texel past the driver's limit is enough, and a 1-texel other side keeps the memory small.
// The limit is read at run time because it differs between GPUs.
TEST_F(TextureTest, ATextureOverTheSizeLimitIsALoggedNull) {
    const int limit = eng::GLCaps::get().maxTextureSize;
    ASSERT_GT(limit, 0);
    hltest::LogCapture logs;
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithSize(limit + 1, 1));
    auto* texture = new eng::Texture2D();
    EXPECT_FALSE(texture->initWithImage(image));
    // Name 0 shows that the refusal came before glGenTextures, so there is no half-made texture to
    // delete.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_TRUE(logs.containsFragment("larger than GL_MAX_TEXTURE_SIZE"));
    EXPECT_TRUE(noGLError());
    texture->release();

    EXPECT_EQ(eng::TextureCache::getInstance()->addImage(image, "tooWide"), nullptr);
    // A failed upload must not leave an entry behind, or later lookups of the key would find a
    // texture without pixels.
    EXPECT_EQ(eng::TextureCache::getInstance()->textureForKey("tooWide"), nullptr);
    image->release();

    // A replacement over the limit leaves the texture as it was.
    eng::Texture2D* small = makeTexture(2, 2, 1);
    const Bytes before = readTexels(small);
    const Bytes tall(size_t(limit + 1) * 4);
    // The same fragment was logged by the refusals above, so without clearing, the next check
    // would pass on an old message.
    logs.clear();
    EXPECT_FALSE(small->replaceWithData(tall.data(), 1, limit + 1));
    EXPECT_TRUE(logs.containsFragment("larger than GL_MAX_TEXTURE_SIZE"));
    EXPECT_EQ(small->getPixelsHigh(), 2);
    EXPECT_EQ(readTexels(small), before);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, ParametersAreSetAndRemembered) {
    eng::Texture2D* texture = makeTexture(8, 8, 0);
    // Asks GL for the value instead of the getter. The getters report the remembered copy, so both
    // sides are checked to catch a parameter that is stored but not sent, or sent but not stored.
    auto glParam = [&](GLenum name) {
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return GLenum(value);
    };
    texture->setTexParameters(GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT);
    EXPECT_EQ(texture->getMinFilter(), GLenum(GL_NEAREST));
    EXPECT_EQ(texture->getMagFilter(), GLenum(GL_LINEAR));
    EXPECT_EQ(glParam(GL_TEXTURE_MIN_FILTER), GLenum(GL_NEAREST));
    EXPECT_EQ(glParam(GL_TEXTURE_WRAP_S), GLenum(GL_REPEAT));
    EXPECT_EQ(glParam(GL_TEXTURE_WRAP_T), GLenum(GL_MIRRORED_REPEAT));

    texture->setAliasTexParameters();
    EXPECT_EQ(texture->getMinFilter(), GLenum(GL_NEAREST));
    EXPECT_EQ(texture->getMagFilter(), GLenum(GL_NEAREST));
    EXPECT_EQ(glParam(GL_TEXTURE_MAG_FILTER), GLenum(GL_NEAREST));
    // The wrap modes stay when only the filters change.
    EXPECT_EQ(glParam(GL_TEXTURE_WRAP_S), GLenum(GL_REPEAT));

    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texture->getMinFilter(), GLenum(GL_LINEAR));
    // Making mipmaps leaves the filter alone. The anti-alias call has to be repeated afterwards to
    // choose the mipmapped minification filter; magnification stays LINEAR because GL has no
    // mipmapped form of it.
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texture->getMinFilter(), GLenum(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(glParam(GL_TEXTURE_MIN_FILTER), GLenum(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(texture->getMagFilter(), GLenum(GL_LINEAR));
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, UpdateWithDataReplacesARectangleThroughTheGivenUnit) {
    eng::Texture2D* texture = makeTexture(4, 3, 0);
    // The expectation starts from the texels as read back, so the final comparison also proves
    // that everything outside the patch is untouched.
    Bytes expected = readTexels(texture);
    const Bytes patch = pattern(2, 2, 99);
    ASSERT_TRUE(texture->updateWithData(patch.data(), 1, 1, 2, 2, 3));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    // Rows as given: the patch's first row lands on stored row 1.
    for (int row = 0; row < 2; ++row) {
        // A patch row is 2 pixels, or 8 bytes. Row 0 goes to byte (1 * 4 + 1) * 4 = 20 and row 1
        // to (2 * 4 + 1) * 4 = 36, which are the texels (1, 1) and (1, 2).
        std::copy(patch.begin() + row * 8, patch.begin() + row * 8 + 8,
                  expected.begin() + ((row + 1) * 4 + 1) * 4);
    }
    EXPECT_EQ(readTexels(texture), expected);

    hltest::LogCapture logs;
    // Columns 3 and 4 are asked for, but the last one is 3: 3 + 2 = 5 exceeds the width of 4. The
    // whole rectangle is refused, not clipped.
    EXPECT_FALSE(texture->updateWithData(patch.data(), 3, 0, 2, 2));
    EXPECT_TRUE(logs.containsFragment("outside the 4 x 3 texture"));
    EXPECT_EQ(readTexels(texture), expected);
    // The update left unit 3 active. Raw glBindTexture calls act on the active unit, so unit 0 is
    // put back.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, UpdateFromAPixelUnpackBufferEqualsTheUploadFromMemory) {
    eng::Texture2D* fromMemory = makeTexture(8, 8, 0);
    eng::Texture2D* fromBuffer = makeTexture(8, 8, 0);
    const Bytes patch = pattern(5, 3, 42);
    // On ES 2 the refusal is what gets tested. Buffer name 1 was not created here; any nonzero
    // value selects the buffer path, and the call returns before binding it.
    if (glesVersion() < 3) {
        hltest::LogCapture logs;
        EXPECT_FALSE(fromBuffer->updateWithData(nullptr, 0, 0, 5, 3, 0, 1));
        EXPECT_TRUE(logs.containsFragment("needs ES 3"));
        EXPECT_TRUE(noGLError());
        return;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(patch.size()), patch.data(), GL_STREAM_DRAW);
    // While an unpack buffer is bound, GL takes the pixel pointer as an offset into that buffer.
    // It must be unbound before the upload from memory below.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    ASSERT_TRUE(fromMemory->updateWithData(patch.data(), 2, 4, 5, 3));
    ASSERT_TRUE(fromBuffer->updateWithData(nullptr, 2, 4, 5, 3, 0, buffer));
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(readTexels(fromBuffer), readTexels(fromMemory));
    // Guards against both updates doing nothing, in which case the two textures would be equal as
    // well.
    EXPECT_NE(readTexels(fromBuffer), readTexels(makeTexture(8, 8, 0)));
    glDeleteBuffers(1, &buffer);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, ReplaceWithDataChangesTheSizeAndKeepsTheParameters) {
    eng::Texture2D* texture = makeTexture(4, 4, 0);
    texture->setTexParameters(GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE);
    const Bytes bigger = pattern(6, 5, 17);
    ASSERT_TRUE(texture->replaceWithData(bigger.data(), 6, 5));
    EXPECT_EQ(texture->getPixelsWide(), 6);
    EXPECT_EQ(texture->getPixelsHigh(), 5);
    EXPECT_EQ(texture->getContentSize(), eng::Size(6, 5));
    EXPECT_EQ(texture->getMinFilter(), GLenum(GL_NEAREST));
    EXPECT_EQ(texture->getMagFilter(), GLenum(GL_NEAREST));
    GLint wrap = 0;
    // The wrap mode is read from GL to show that the new image went into the same texture object,
    // where parameters survive a new glTexImage2D.
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(readTexels(texture), bigger);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, StrictES2WarnsAboutRepeatAndMipmapsOnNonPowerOfTwoTextures) {
    // Strict mode logs warnings but refuses nothing, so the calls still reach GL. The capture
    // starts after both textures exist, and each check relies on what has been logged up to that
    // point.
    setStrictES2(true);
    eng::Texture2D* npot = makeTexture(6, 4, 0);
    eng::Texture2D* pot = makeTexture(8, 4, 0);
    hltest::LogCapture logs;
    // Width 8 and height 4 are powers of two, so repeating and mipmaps pass quietly. The 6 x 4
    // texture is quiet while it clamps and warns as soon as one axis repeats.
    pot->setTexParameters(GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
    pot->generateMipmap();
    npot->setTexParameters(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    EXPECT_FALSE(logs.containsFragment("strict ES2"));
    npot->setTexParameters(GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE);
    EXPECT_TRUE(logs.containsFragment("strict ES2: REPEAT wrapping"));
    npot->generateMipmap();
    EXPECT_TRUE(logs.containsFragment("strict ES2: a mipmap chain"));

    setStrictES2(false);
    logs.clear();
    npot->setTexParameters(GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
    EXPECT_FALSE(logs.containsFragment("strict ES2"));
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, TheSamePathGivesTheSameTexture) {
    writePngs({"sub/a.png:RGBA:4:4:1", "b.png:RGB:3:3:2"});
    // With this search path "a.png" resolves to sub/a.png. The cache has to compare resolved full
    // paths for the three spellings to meet in one entry, which leaves a count of 2 together with
    // b.png.
    eng::FileUtils::getInstance()->addSearchPath("sub/");
    auto* cache = eng::TextureCache::getInstance();
    eng::Texture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    // Three spellings of one file.
    EXPECT_EQ(cache->addImage("a.png"), a);
    EXPECT_EQ(cache->addImage("sub/a.png"), a);
    EXPECT_EQ(cache->addImage(m_dir.file("sub/a.png")), a);
    EXPECT_NE(cache->addImage("b.png"), a);
    EXPECT_EQ(cache->getTextureCount(), 2u);
    EXPECT_EQ(cache->textureForKey("a.png"), a);
    EXPECT_EQ(cache->textureForKey(m_dir.file("sub/a.png")), a);
    EXPECT_EQ(cache->textureForKey("c.png"), nullptr);
}

TEST_F(TextureTest, MissingAndUndecodableFilesGiveALoggedNull) {
    // The file begins with the eight-byte PNG signature, so looking at the first bytes is not
    // enough to turn it down; decoding has to fail.
    hltest::writeFile(m_dir.file("broken.png"), "\x89PNG\r\n\x1a\n not really a png");
    for (const char* name : {"missing.png", "broken.png"}) {
        // A fresh capture per file keeps the message about one name from satisfying the check for
        // the other.
        hltest::LogCapture logs;
        EXPECT_EQ(eng::TextureCache::getInstance()->addImage(name), nullptr) << name;
        EXPECT_TRUE(logs.containsFragment(std::string("cannot make a texture of ") + name));
    }
    EXPECT_EQ(eng::TextureCache::getInstance()->getTextureCount(), 0u);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureTest, FilesPassTheDecryptionHook) {
    writePngs({"plain.png:RGBA:3:2:5"});
    std::string bytes = hltest::readFile(m_dir.file("plain.png"));
    for (char& c : bytes) {
        // XOR with the same byte undoes itself: the leading 0x89 of a PNG becomes 0xd3 on disk,
        // and the hook turns it back into 0x89.
        c = static_cast<char>(c ^ 0x5a);
    }
    hltest::writeFile(m_dir.file("hidden.png"), bytes);
    eng::Image::setDecryptHook([](unsigned char* data, unsigned long length) {
        for (unsigned long i = 0; i < length; ++i) {
            data[i] ^= 0x5a;
        }
    });
    eng::Texture2D* hidden = eng::TextureCache::getInstance()->addImage("hidden.png");
    // The hook is global to Image. It is cleared before plain.png loads, which it would scramble,
    // and before the assertion, whose early return would otherwise leave it set for later tests.
    eng::Image::setDecryptHook(eng::DecryptHook());
    ASSERT_NE(hidden, nullptr);
    eng::Texture2D* plain = eng::TextureCache::getInstance()->addImage("plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(readTexels(hidden), readTexels(plain));
}

TEST_F(TextureTest, AddWithKeyReturnsTheTextureAlreadyThere) {
    writePngs({"bg:RGBA:2:2:0"});
    auto* cache = eng::TextureCache::getInstance();
    auto* first = new eng::Image();
    ASSERT_TRUE(first->initWithSize(4, 4));
    auto* second = new eng::Image();
    ASSERT_TRUE(second->initWithSize(8, 8));
    eng::Texture2D* made = cache->addImage(first, "_fillAniTex");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cache->addImage(second, "_fillAniTex"), made);
    EXPECT_EQ(made->getPixelsWide(), 4);
    // A null image is accepted when the key exists, so the key is looked up before the image is
    // examined.
    EXPECT_EQ(cache->addImage(nullptr, "_fillAniTex"), made);
    EXPECT_EQ(cache->textureForKey("_fillAniTex"), made);

    // A file of the key's name exists: the full path is looked up first, then the literal key.
    eng::Texture2D* keyed = cache->addImage(second, "bg");
    EXPECT_EQ(cache->textureForKey("bg"), keyed);
    eng::Texture2D* file = cache->addImage("bg");
    EXPECT_NE(file, keyed);
    EXPECT_EQ(cache->textureForKey("bg"), file);
    first->release();
    second->release();
}

TEST_F(TextureTest, RemovalsLetTheTexturesGo) {
    auto* cache = eng::TextureCache::getInstance();
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithSize(2, 2));
    eng::Texture2D* a = cache->addImage(image, "a");
    eng::Texture2D* b = cache->addImage(image, "b");
    cache->addImage(image, "c");
    image->release();
    // The names are copied out first because the removals destroy the textures, after which `a`
    // and `b` dangle.
    const GLuint nameA = a->getName();
    const GLuint nameB = b->getName();
    cache->removeTexture(a);
    EXPECT_EQ(cache->textureForKey("a"), nullptr);
    // The GL texture is gone at once, so the cache held the last reference and no autorelease was
    // still pending.
    EXPECT_FALSE(glIsTexture(nameA));
    cache->removeTextureForKey("b");
    EXPECT_EQ(cache->textureForKey("b"), nullptr);
    EXPECT_FALSE(glIsTexture(nameB));
    EXPECT_EQ(cache->getTextureCount(), 1u);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST_F(TextureTest, RemoveUnusedTexturesKeepsTheTexturesSomeoneHolds) {
    auto* cache = eng::TextureCache::getInstance();
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithSize(2, 2));
    eng::Texture2D* held = cache->addImage(image, "held");
    eng::Texture2D* unused = cache->addImage(image, "unused");
    image->release();
    // This extra reference is what marks the texture as in use; `unused` has just the cache's own.
    held->retain();
    const GLuint unusedName = unused->getName();
    ASSERT_TRUE(glIsTexture(unusedName));
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("held"), held);
    EXPECT_EQ(cache->textureForKey("unused"), nullptr);
    EXPECT_FALSE(glIsTexture(unusedName));
    EXPECT_TRUE(glIsTexture(held->getName()));

    // The director's purge reaches the cache: once released, the held one goes too.
    held->release();
    // Reading the name after the release is valid because the cache still holds its reference. It
    // has to happen before the purge, which destroys the texture.
    const GLuint heldName = held->getName();
    director()->purgeCachedData();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_FALSE(glIsTexture(heldName));
}

} // namespace
