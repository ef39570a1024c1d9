/*
 * Exercises eng::RenderTexture through drawing, read-back and GL state queries: creation, nesting,
 * clearing, swapping and replacing textures, uploads, copies, saving, and use inside a captured
 * scene. The usual path is to create a target, draw with fill() between begin() and end(), then
 * compare the pixels of newImage(). newImage() gives upright rows, while newImage(false),
 * readBound() and readTexture() give GL's bottom-first rows, so a comparison has to keep to one
 * order. GL state is shared by everything that runs in a test, so tests put back what they change
 * where later drawing depends on it. CaptureTest renders a whole scene into its own framebuffer
 * and compares it with the screen byte for byte.
 */
#include "engine/core/color.h"
#include "engine/gl/framebuffer_readback.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/clipping_node.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/matrix_stack.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using eng::Color4B;
using eng::RenderTexture;
using DepthStencil = eng::RenderTexture::DepthStencilFormat;

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};
constexpr Color4B kBlack{0, 0, 0, 255};
// What an untouched pixel of a target reads as. Empty screen pixels are compared with kBlack,
// whose alpha is 255, so the two are not interchangeable.
constexpr Color4B kClear{0, 0, 0, 0};

// Pixel (x, y) of tightly packed RGBA rows.
Color4B pixelIn(const std::vector<unsigned char>& rgba, int width, int x, int y) {
    // The factors are widened before multiplying, so the offset is not computed in int. Pixel (3,
    // 2) of a 10 pixel wide image starts at byte (2 * 10 + 3) * 4 = 92.
    const unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return Color4B{p[0], p[1], p[2], p[3]};
}

// Copies the bytes out, so the result can be compared after further drawing, and comparing two
// results also compares their lengths.
std::vector<unsigned char> bytesOf(const eng::Image* image) {
    return std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLen());
}

std::vector<unsigned char> solid(Color4B color, int width, int height) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
    }
    return pixels;
}

// The bottom-first rows of the framebuffer bound now.
std::vector<unsigned char> readBound(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    // RGBA rows are multiples of 4 bytes, so alignment 4 adds no padding and the buffer size above
    // is exact. An alignment of 8 left by other code would pad a 37 pixel row from 148 to 152
    // bytes and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// A texture's level 0, bottom-first as GL holds it, through a framebuffer of the test's own.
std::vector<unsigned char> readTexture(GLuint texture, int width, int height) {
    // On ES 3 this query gives the draw binding, and binding GL_FRAMEBUFFER sets draw and read
    // together. After this function both are therefore the caller's draw framebuffer.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<unsigned char> rgba = readBound(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return rgba;
}

// For queries that yield a single value. GL_VIEWPORT writes four integers and would overrun this
// variable, hence viewport() with its array.
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

std::array<GLint, 4> viewport() {
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_VIEWPORT, box.data());
    return box;
}

// Asks the framebuffer bound now, so it belongs between begin() and end(). With framebuffer 0
// bound, GL_COLOR_ATTACHMENT0 is not a valid attachment and the query raises a GL error.
GLint attachedColorTexture() {
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

GLint textureParameter(GLuint texture, GLenum name) {
    // GL reads parameters of the bound texture, so this leaves the given texture bound on the
    // active unit.
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Stencil or depth bits of the framebuffer bound now. ES 2 has only the GL_*_BITS queries;
// on ES 3 the attachment is asked.
GLint boundBits(bool stencil) {
    if (eng::GLCaps::get().majorVersion < 3) {
        return integer(stencil ? GL_STENCIL_BITS : GL_DEPTH_BITS);
    }
    const GLenum attachment = stencil ? GL_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // With nothing attached, asking for a size is itself a GL error in ES 3, which a later
    // noGLError() would report. The type is therefore asked first and a missing buffer counts as 0
    // bits.
    if (type == GL_NONE) {
        return 0;
    }
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          stencil ? GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE
                                                  : GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &bits);
    return bits;
}

// Draws an opaque rectangle of the current target's pixels (inside begin/end), by visit.
void fill(int x, int y, int width, int height, Color4B color) {
    // The layer has no parent, so its position is measured straight in the projection that begin()
    // sets up, one unit per pixel of the target. The colour goes through the layer's normal
    // drawing, so stencil test and colour mask apply to it.
    eng::LayerColor* layer = eng::LayerColor::create(color, float(width), float(height));
    layer->setPosition({float(x), float(y)});
    layer->visit();
}

// Red, green, blue and yellow quarters of a width x height target (GL order: red at the
// bottom left, green bottom right, blue top left, yellow top right).
void drawQuadrants(RenderTexture* target) {
    // The right and upper parts take w - w / 2 and h - h / 2, so an odd size leaves no gap: a
    // width of 37 splits into 18 and 19.
    const int w = target->getPixelsWide();
    const int h = target->getPixelsHigh();
    target->begin();
    fill(0, 0, w / 2, h / 2, kRed);
    fill(w / 2, 0, w - w / 2, h / 2, kGreen);
    fill(0, h / 2, w / 2, h - h / 2, kBlue);
    fill(w / 2, h / 2, w - w / 2, h - h / 2, kYellow);
    target->end();
}

class RenderTextureTest : public hltest::GLTest {
protected:
    std::string python(const std::string& script, const std::vector<std::string>& args) {
        hltest::CommandResult result = hltest::runPython(script, args);
        // A failed assert in a script ends Python with a nonzero exit code, which fails the test
        // here with the script's output as the message. The test itself goes on, as this is an
        // EXPECT.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

struct CreationCase {
    const char* name;
    DepthStencil format;
    bool withSprite;
    // Expected sizes of the attached buffers, compared for equality; 0 means that the buffer must
    // be absent, not merely unused.
    GLint stencilBits;
    GLint depthBits;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name with a
// failure instead of the raw bytes of the struct.
void PrintTo(const CreationCase& c, std::ostream* out) {
    *out << c.name;
}

// The GL fixture already derives from the GoogleTest base class, so parameters are mixed in
// through WithParamInterface. TestWithParam would bring in that base a second time.
class RenderTextureCreationTest : public RenderTextureTest,
                                  public ::testing::WithParamInterface<CreationCase> {};

// The exact size, a complete framebuffer with the buffers asked for (and only those), a
// transparent start, the default sprite, and a stencil that masks when there is one.
TEST_P(RenderTextureCreationTest, MakesTheTargetAskedFor) {
    const CreationCase& c = GetParam();
    // Odd numbers that are no powers of two: a target rounded up to 64 x 32 would fail the size
    // checks below.
    constexpr int kW = 37;
    constexpr int kH = 21;
    RenderTexture* target =
        c.withSprite
            ? RenderTexture::create(kW, kH, eng::Texture2D::PixelFormat::RGBA8888, c.format)
            : RenderTexture::createWithoutSprite(kW, kH, c.format);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getDepthStencilFormat(), c.format);
    eng::Texture2D* texture = target->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), kW);
    EXPECT_EQ(texture->getPixelsHigh(), kH);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // Creating a target needs its own framebuffer bound for a while; by now the one from before
    // has to be back.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);

    eng::Image* start = target->newImage();
    ASSERT_NE(start, nullptr);
    const std::vector<unsigned char> bytes = bytesOf(start);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; }));

    if (c.withSprite) {
        eng::Sprite* sprite = target->getSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getParent(), target);
        EXPECT_EQ(sprite->getTexture(), texture);
        // The target's rows are held bottom-first, so the sprite flips them to show the content
        // upright. The horizontal direction needs no such correction.
        EXPECT_TRUE(sprite->isFlipY());
        EXPECT_FALSE(sprite->isFlipX());
        // The texture holds colours already multiplied by alpha. Blending that multiplied by
        // source alpha again would darken half-transparent content.
        EXPECT_EQ(sprite->getBlendFunc(), eng::kBlendAlphaPremultiplied);
        EXPECT_TRUE(sprite->isOpacityModifyRGB());
        EXPECT_EQ(sprite->getContentSize(), (eng::Size{float(kW), float(kH)}));
    } else {
        EXPECT_EQ(target->getSprite(), nullptr);
        EXPECT_EQ(target->getChildrenCount(), 0u);
    }

    target->begin();
    // Completeness and buffer sizes are questions about the bound framebuffer, so they are asked
    // between begin() and end().
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(boundBits(true), c.stencilBits);
    EXPECT_EQ(boundBits(false), c.depthBits);
    // Mark the left half in the stencil, then fill where it is marked.
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xff);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    // GL_REPLACE in all three places writes the reference value 1 whether or not the depth test
    // passes.
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    // Colour writes are off while marking, so green at (5, 10) later on can come from the second
    // fill alone. They have to be on again before that fill.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    fill(0, 0, 18, kH, kGreen);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    fill(0, 0, kW, kH, kGreen);
    // The stencil test and its function go back to GL's defaults here, so that the drawing that
    // follows is not masked by this one.
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    target->end();

    eng::Image* image = target->newImage();
    // Columns 0 to 17 were marked, so column 5 is inside and column 30 outside. The outside check
    // also depends on the stencil buffer not holding 1 from the start.
    EXPECT_EQ(hltest::pixelOf(image, 5, 10), kGreen);
    // Without a stencil buffer the stencil test always passes.
    EXPECT_EQ(hltest::pixelOf(image, 30, 10), c.stencilBits ? kClear : kGreen);
    EXPECT_TRUE(noGLError());
}

// The case names become part of the test names, so they have to be unique and consist of letters,
// digits and underscores. Stencil and no-stencil formats appear both with and without the default
// sprite.
INSTANTIATE_TEST_SUITE_P(
    Formats, RenderTextureCreationTest,
    ::testing::Values(CreationCase{"none", DepthStencil::NONE, true, 0, 0},
                      CreationCase{"stencil8", DepthStencil::STENCIL8, true, 8, 0},
                      CreationCase{"d24s8", DepthStencil::D24S8, true, 8, 24},
                      CreationCase{"noSprite", DepthStencil::NONE, false, 0, 0},
                      CreationCase{"noSpriteStencil8", DepthStencil::STENCIL8, false, 8, 0}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST_F(RenderTextureTest, ImpossibleSizesAreLoggedNulls) {
    const int limit = eng::GLCaps::get().maxTextureSize;
    // With a limit of 0 the cases below would ask for a width of 1, which is a possible size, and
    // would fail for the wrong reason.
    ASSERT_GT(limit, 0);
    struct Case {
        int width;
        int height;
        DepthStencil format;
        const char* fragment;
    };
    const Case cases[] = {
        {limit + 1, 16, DepthStencil::NONE, "GL_MAX_TEXTURE_SIZE"},
        {16, limit + 1, DepthStencil::STENCIL8, "GL_MAX_TEXTURE_SIZE"},
        {limit + 1, limit + 1, DepthStencil::D24S8, "GL_MAX_TEXTURE_SIZE"},
        {0, 16, DepthStencil::NONE, "impossible size"},
        {16, -3, DepthStencil::STENCIL8, "impossible size"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message logged for an earlier size cannot satisfy the
        // check for this one.
        hltest::LogCapture logs;
        EXPECT_EQ(RenderTexture::create(c.width, c.height, eng::Texture2D::PixelFormat::RGBA8888,
                                        c.format),
                  nullptr)
            << c.width << " x " << c.height;
        EXPECT_EQ(RenderTexture::createWithoutSprite(c.width, c.height, c.format), nullptr);
        EXPECT_TRUE(logs.containsFragment(c.fragment)) << c.width << " x " << c.height;
    }
    hltest::LogCapture logs;
    // The size is fine here; the format alone is refused, and the message has to name the format
    // that is accepted.
    EXPECT_EQ(RenderTexture::create(8, 8, eng::Texture2D::PixelFormat::RGB888), nullptr);
    EXPECT_TRUE(logs.containsFragment("RGBA8888"));
    EXPECT_TRUE(noGLError());
}

// A red rectangle over the top-left quarter of the target's pixels (y up, row 0 at the
// bottom): the upright image has it in its first rows, GL's own read-back in its last, and
// the sprite shows it at the top left on screen.
TEST_F(RenderTextureTest, ContentIsUprightInTheImageAndOnScreen) {
    constexpr int kW = 64;
    constexpr int kH = 48;
    RenderTexture* target = RenderTexture::create(kW, kH);
    ASSERT_NE(target, nullptr);
    target->begin();
    // Covers columns 0 to 31 and rows 24 to 47 counted from the bottom. A quarter in one corner
    // gives away a flip along either axis, which a centred shape would hide.
    fill(0, kH / 2, kW / 2, kH / 2, kRed);
    const std::vector<unsigned char> raw = readBound(kW, kH);
    target->end();

    // Raw rows start at the bottom, so the top-left pixel is in row kH - 1 and row 0 has to be
    // empty.
    EXPECT_EQ(pixelIn(raw, kW, 0, kH - 1), kRed);
    EXPECT_EQ(pixelIn(raw, kW, 0, 0), kClear);
    // Without flipping, the image has to equal GL's own read-back byte for byte, including the
    // transparent part.
    EXPECT_EQ(bytesOf(target->newImage(false)), raw);

    const std::string png = m_dir.file("upright.png");
    ASSERT_TRUE(target->newImage()->saveToFile(png));
    // Pillow counts rows from the top, so the red quarter is x < 32 and y < 24. Looking at every
    // pixel also covers the alpha channel of the empty part.
    python(R"py(
import sys
from PIL import Image
img = Image.open(sys.argv[1])
assert img.mode == "RGBA" and img.size == (64, 48), (img.mode, img.size)
for y in range(48):
    for x in range(64):
        want = (255, 0, 0, 255) if x < 32 and y < 24 else (0, 0, 0, 0)
        got = img.getpixel((x, y))
        assert got == want, (x, y, got, want)
)py",
           {png});

    target->setPosition({300, 400});
    scene()->addChild(target);
    stepFrame();
    // The sprite covers [268, 332) x [376, 424).
    EXPECT_EQ(pixelAt({270.5f, 421.5f}), kRed);
    EXPECT_EQ(pixelAt({329.5f, 421.5f}), kBlack);
    // The quarter below the red one. If the sprite did not flip its texture, the red would appear
    // here instead of at (270.5, 421.5).
    EXPECT_EQ(pixelAt({270.5f, 378.5f}), kBlack);
    // One and a half points left of the sprite's edge at 268, so a sprite that is too wide or
    // misplaced shows up.
    EXPECT_EQ(pixelAt({266.5f, 421.5f}), kBlack);
    if (HasFailure()) {
        saveArtefact(readFrame(), "frame");
    }
    EXPECT_TRUE(noGLError());
}

TEST_F(RenderTextureTest, NestedBeginEndRestoresTheOuterTarget) {
    RenderTexture* outer = RenderTexture::create(40, 30);
    RenderTexture* inner = RenderTexture::createWithoutSprite(20, 10);
    ASSERT_TRUE(outer && inner);
    // Deliberately unlike any target size and with an origin other than 0, so that end() can pass
    // only by restoring the saved viewport.
    glViewport(1, 2, 300, 400);
    // Remembered to show that begin() and end() push and pop in pairs; a leftover matrix would
    // change the depth.
    const size_t depth = eng::matrixStack(eng::MatrixMode::Projection).depth();

    outer->begin();
    const eng::Mat4 outerProjection = eng::matrixStack(eng::MatrixMode::Projection).get();
    // The projection maps one unit to one pixel with the origin at the bottom left, which is what
    // lets fill() take pixel coordinates.
    EXPECT_EQ(outerProjection, eng::Mat4::orthographic(0, 40, 0, 30, -1, 1));
    EXPECT_EQ(eng::matrixStack(eng::MatrixMode::ModelView).get(), eng::Mat4::identity());
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(outer->getFBO()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 40, 30}));
    fill(0, 0, 40, 30, kGreen);

    inner->begin();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(inner->getFBO()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 20, 10}));
    fill(0, 0, 20, 10, kBlue);
    inner->end();

    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(outer->getFBO()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 40, 30}));
    EXPECT_EQ(eng::matrixStack(eng::MatrixMode::Projection).get(), outerProjection);
    // Drawn after the inner target has ended, so the red at (2, 2) checks that drawing really goes
    // to the outer target again, beyond what the queried binding says.
    fill(0, 0, 5, 5, kRed);
    outer->end();

    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{1, 2, 300, 400}));
    EXPECT_EQ(eng::matrixStack(eng::MatrixMode::Projection).depth(), depth);
    // Depth 1 is the base matrix alone, so both levels of nesting have removed what they pushed.
    EXPECT_EQ(eng::matrixStack(eng::MatrixMode::ModelView).depth(), size_t(1));

    eng::Image* outerImage = outer->newImage(false);
    // Bottom-first rows are read here, so the coordinates are the same as those given to fill().
    EXPECT_EQ(hltest::pixelOf(outerImage, 2, 2), kRed);
    EXPECT_EQ(hltest::pixelOf(outerImage, 30, 20), kGreen);
    EXPECT_EQ(hltest::pixelOf(inner->newImage(false), 19, 9), kBlue);

    hltest::LogCapture logs;
    // An end() with no open begin() has to be reported and leave the matrix stacks alone; popping
    // here would take away a matrix that belongs to the caller.
    outer->end();
    EXPECT_TRUE(logs.containsFragment("end without begin"));
    EXPECT_EQ(eng::matrixStack(eng::MatrixMode::Projection).depth(), depth);
    EXPECT_TRUE(noGLError());
}

// end() binds again what the caller had bound (draw and read apart on ES 3), not 0.
TEST_F(RenderTextureTest, EndRebindsTheCallersFramebuffer) {
    GLuint textures[2] = {};
    GLuint framebuffers[2] = {};
    glGenTextures(2, textures);
    glGenFramebuffers(2, framebuffers);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        // Each framebuffer has its own 8 x 8 colour texture, which makes the two names
        // distinguishable and usable as real targets.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    const bool es3 = glesVersion() >= 3;
    if (es3) {
        // GL_FRAMEBUFFER above bound number 0 for both draw and read. Now only the read side moves
        // to number 1, so saving a single binding would not be enough to restore the pair.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
    }
    glViewport(0, 0, 8, 8);
    // Created with the caller's framebuffers already bound, so the checks below cover creation as
    // well as begin() and end().
    RenderTexture* target = RenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    target->begin();
    fill(0, 0, 16, 16, kRed);
    target->end();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(framebuffers[0]));
    if (es3) {
        EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), GLint(framebuffers[1]));
    }
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 8, 8}));
    // What the target reads and copies for itself leaves the caller's bindings too.
    target->newImage();
    target->copyTexture();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(framebuffers[0]));
    if (es3) {
        EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), GLint(framebuffers[1]));
    }
    // Binding 0 clears both the draw and the read side before the test's framebuffers are deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(2, textures);
    EXPECT_TRUE(noGLError());
}

TEST_F(RenderTextureTest, BeginWithClearKeepsTheClearValues) {
    RenderTexture* target =
        RenderTexture::create(12, 12, eng::Texture2D::PixelFormat::RGBA8888, DepthStencil::D24S8);
    ASSERT_NE(target, nullptr);
    // Each of these values differs from what beginWithClear() is given below: stencil 3 against 7,
    // depth 0.5 against 0.25. A value that was not put back is therefore visible.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClearStencil(3);
    glClearDepthf(0.5f);
    target->beginWithClear(1, 0, 0, 1, 0.25f, 7);
    // Read before end(), so it has to be beginWithClear() itself that puts the clear values back,
    // not the end of drawing.
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(color[3], 1);
    EXPECT_EQ(integer(GL_STENCIL_CLEAR_VALUE), 3);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    // The stencil was cleared to 7: only an EQUAL 7 test passes.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 7, 0xff);
    // The left half passes the EQUAL 7 test and turns green; columns 6 to 11 are not drawn and
    // keep the red of the clear. If the stencil clear had used another value, column 2 would stay
    // red as well.
    fill(0, 0, 6, 12, kGreen);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    target->end();
    eng::Image* image = target->newImage();
    EXPECT_EQ(hltest::pixelOf(image, 2, 5), kGreen);
    EXPECT_EQ(hltest::pixelOf(image, 9, 5), kRed);

    // Called outside begin() and end(). It has to reach the pixels that were green, and again
    // leave the clear colour alone: blue was cleared with 1 and the state must still say 0.75.
    target->clear(0, 0, 1, 1);
    EXPECT_EQ(hltest::pixelOf(target->newImage(), 2, 5), kBlue);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    // Back to GL's default clear values for stencil and depth.
    glClearStencil(0);
    glClearDepthf(1);
    EXPECT_TRUE(noGLError());
}

// A hidden node is skipped by visit() into a target as on screen; draw() draws regardless.
TEST_F(RenderTextureTest, HiddenNodesAreNotVisitedButDrawDirectly) {
    RenderTexture* target = RenderTexture::createWithoutSprite(10, 10);
    ASSERT_NE(target, nullptr);
    eng::LayerColor* layer = eng::LayerColor::create(kRed, 10, 10);
    layer->setVisible(false);
    target->begin();
    layer->visit();
    target->end();
    EXPECT_EQ(hltest::pixelOf(target->newImage(), 5, 5), kClear);
    target->begin();
    // The hidden layer's own draw() is called directly, so visit() and its visibility check are
    // not involved.
    layer->draw();
    target->end();
    EXPECT_EQ(hltest::pixelOf(target->newImage(), 5, 5), kRed);
}

TEST_F(RenderTextureTest, ClearByDrawWritesTheColourExactlyWithoutBlending) {
    constexpr int kW = 50;
    constexpr int kH = 40;
    RenderTexture* target = RenderTexture::create(kW, kH);
    ASSERT_NE(target, nullptr);
    target->clear(1, 0, 0, 1);
    glEnable(GL_BLEND);
    // With this blending in force, blue at alpha 0.5 over red would leave roughly half of the red
    // behind. The expected pixel has none.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Alpha 0.5 is stored as 128, since 0.5 * 255 = 127.5 is rounded. Blue stays 255, which also
    // shows that the colour is not multiplied by the alpha.
    target->clearByDraw(0, 0, 1, 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    const std::vector<unsigned char> pixels = bytesOf(target->newImage());
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // ASSERT stops at the first wrong pixel; EXPECT could report all 2000 of them.
            ASSERT_EQ(pixelIn(pixels, kW, x, y), (Color4B{0, 0, 255, 128})) << x << ", " << y;
        }
    }
    // The same call with blending off before it: clearByDraw() has to restore the caller's
    // setting, not simply switch blending on afterwards.
    glDisable(GL_BLEND);
    target->clearByDraw(0, 1, 0, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(hltest::pixelOf(target->newImage(), 0, 0), kGreen);
    EXPECT_TRUE(noGLError());
}

// Swapping keeps the content, moves the attachment and the sprite to the second texture, and
// an update of a rectangle afterwards leaves the rest as it was.
TEST_F(RenderTextureTest, SwapThenSubUpdateKeepsTheRest) {
    constexpr int kW = 32;
    constexpr int kH = 24;
    RenderTexture* target = RenderTexture::create(kW, kH);
    ASSERT_NE(target, nullptr);
    target->clear(0, 1, 0, 1);
    // Swapping has to be enabled first. Until then swapTexture() reports failure and logs it.
    EXPECT_FALSE(target->canSwapTexture());
    {
        hltest::LogCapture logs;
        EXPECT_FALSE(target->swapTexture());
        EXPECT_TRUE(logs.containsFragment("no second texture"));
    }
    ASSERT_TRUE(target->enableSwapTexture(true));
    EXPECT_TRUE(target->canSwapTexture());
    eng::Texture2D* first = target->getTexture();
    // The test's own reference keeps this pointer valid whichever texture the target lets go of
    // later. It is paired with the release() at the end.
    first->retain();
    // Differs from the default premultiplied blending, so a swap that reset the sprite's blend
    // function would be noticed.
    const eng::BlendFunc custom{GL_ONE, GL_ONE};
    target->getSprite()->setBlendFunc(custom);

    ASSERT_TRUE(target->swapTexture());
    eng::Texture2D* second = target->getTexture();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->getPixelsWide(), kW);
    EXPECT_EQ(target->getSprite()->getTexture(), second);
    EXPECT_EQ(target->getSprite()->getBlendFunc(), custom);
    EXPECT_TRUE(target->getSprite()->isFlipY());
    target->begin();
    // The sprite pointing to the second texture is not enough; the framebuffer has to draw into it
    // too, which is asked while the target is bound.
    EXPECT_EQ(attachedColorTexture(), GLint(second->getName()));
    target->end();

    const std::vector<unsigned char> red = solid(kRed, 8, 4);
    // Position (4, 6) and size 8 x 4 cover columns 4 to 11 and rows 6 to 9 from the bottom, hence
    // the unflipped image in the comparison below.
    ASSERT_TRUE(target->updateWithData(red.data(), 4, 6, 8, 4));
    const std::vector<unsigned char> now = bytesOf(target->newImage(false));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 6 && y < 10;
            ASSERT_EQ(pixelIn(now, kW, x, y), inside ? kRed : kGreen) << x << ", " << y;
        }
    }
    // The first texture still holds what was there before the swap.
    EXPECT_EQ(readTexture(first->getName(), kW, kH), solid(kGreen, kW, kH));

    // One call has to reach both textures, including the one not shown now; otherwise filtering
    // would change with each swap.
    target->setTextureFilter(GL_NEAREST, GL_NEAREST);
    for (eng::Texture2D* texture : {first, second}) {
        EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    }
    GLenum minFilter = 0;
    GLenum magFilter = 0;
    target->getTextureFilter(minFilter, magFilter);
    EXPECT_EQ(minFilter, GLenum(GL_NEAREST));
    EXPECT_EQ(magFilter, GLenum(GL_NEAREST));

    // Swapping back draws into the first texture again.
    ASSERT_TRUE(target->swapTexture());
    EXPECT_EQ(target->getTexture(), first);
    // This texture was entirely green before the swap and now equals the picture with the red
    // rectangle, so swapping carries the content over.
    EXPECT_EQ(readTexture(first->getName(), kW, kH), now);
    ASSERT_TRUE(target->enableSwapTexture(false));
    EXPECT_FALSE(target->canSwapTexture());
    first->release();
    EXPECT_TRUE(noGLError());
}

struct ReplaceCase {
    const char* name;
    int width;
    int height;
    bool withSwap;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the same sequence for each ReplaceCase: replace the texture, rebuild the framebuffer, draw,
// and swap if the case asks for it.
class RenderTextureReplaceTest : public RenderTextureTest,
                                 public ::testing::WithParamInterface<ReplaceCase> {};

// The new texture takes the old one's filters and place; after recreateFBO drawing goes into
// it, at its size.
TEST_P(RenderTextureReplaceTest, DrawingContinuesIntoTheNewTexture) {
    const ReplaceCase& c = GetParam();
    RenderTexture* target = RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    // Set before the replacement, so the new texture can show that it takes over these filters.
    target->setTextureFilter(GL_NEAREST, GL_NEAREST);
    if (c.withSwap) {
        ASSERT_TRUE(target->enableSwapTexture(true));
    }
    // Kept as a number because the texture object may be gone after the replacement. glIsTexture()
    // on it then tells whether the GL texture was deleted as well.
    const GLuint oldName = target->getTexture()->getName();
    const std::vector<unsigned char> blue = solid(kBlue, c.width, c.height);
    ASSERT_TRUE(target->replaceTextureWithData(blue.data(), c.width, c.height));
    eng::Texture2D* texture = target->getTexture();
    EXPECT_NE(texture->getName(), oldName);
    EXPECT_FALSE(glIsTexture(oldName));
    EXPECT_EQ(target->getSprite()->getTexture(), texture);
    // The sprite's size has to follow the new data; with the old 32 x 32 it would show a 40 x 18
    // texture at the wrong scale.
    EXPECT_EQ(target->getSprite()->getContentSize(), (eng::Size{float(c.width), float(c.height)}));
    EXPECT_EQ(target->getSprite()->getBlendFunc(), eng::kBlendAlphaPremultiplied);
    EXPECT_EQ(target->getPixelsWide(), c.width);
    EXPECT_EQ(target->getPixelsHigh(), c.height);
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // Has to come before begin(), so that the framebuffer refers to the new texture rather than
    // the replaced one.
    ASSERT_TRUE(target->recreateFBO());
    target->begin();
    EXPECT_EQ(attachedColorTexture(), GLint(texture->getName()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, c.width, c.height}));
    fill(0, 0, 4, 4, kRed);
    target->end();
    eng::Image* image = target->newImage(false);
    ASSERT_EQ(image->getWidth(), c.width);
    ASSERT_EQ(image->getHeight(), c.height);
    EXPECT_EQ(hltest::pixelOf(image, 1, 1), kRed);
    // Just right of the 4 x 4 red corner. Blue here means that neither recreateFBO() nor begin()
    // wiped the uploaded data.
    EXPECT_EQ(hltest::pixelOf(image, 5, 1), kBlue);
    // For the 40 x 18 cases this is (39, 17), beyond the old width of 32.
    EXPECT_EQ(hltest::pixelOf(image, c.width - 1, c.height - 1), kBlue);

    if (c.withSwap) {
        // The second texture must have followed the replacement too: after the swap it has the new
        // size and the same content, red corner included.
        ASSERT_TRUE(target->swapTexture());
        EXPECT_EQ(target->getTexture()->getPixelsWide(), c.width);
        EXPECT_EQ(bytesOf(target->newImage(false)), bytesOf(image));
    }
    eng::Texture2D* current = target->getTexture();
    hltest::LogCapture logs;
    // A width of 0 is refused with a log message, and the target has to keep the texture it had.
    EXPECT_FALSE(target->replaceTextureWithData(blue.data(), 0, 4));
    EXPECT_TRUE(logs.containsFragment("replaceTextureWithData"));
    EXPECT_EQ(target->getTexture(), current);
    EXPECT_TRUE(noGLError());
}

// 40 x 18 is wider but lower than the 32 x 32 target, so it catches a size that only grows as well
// as one that only shrinks.
INSTANTIATE_TEST_SUITE_P(Sizes, RenderTextureReplaceTest,
                         ::testing::Values(ReplaceCase{"sameSize", 32, 32, false},
                                           ReplaceCase{"otherSize", 40, 18, false},
                                           ReplaceCase{"otherSizeWithSwap", 40, 18, true}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                             return info.param.name;
                         });

TEST_F(RenderTextureTest, UpdateFromAPixelUnpackBufferEqualsTheUploadFromMemory) {
    if (glesVersion() < 3) {
        GTEST_SKIP() << "pixel-unpack buffers need ES 3";
    }
    constexpr int kW = 16;
    constexpr int kH = 8;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The largest values are 15 * 16 = 240 and 7 * 32 = 224, so nothing wraps in a byte
            // and no two pixels are alike. An upload shifted by a single pixel would show.
            pixels.insert(pixels.end(), {static_cast<unsigned char>(x * 16),
                                         static_cast<unsigned char>(y * 32), 77, 255});
        }
    }
    RenderTexture* fromMemory = RenderTexture::create(32, 32);
    RenderTexture* fromBuffer = RenderTexture::create(32, 32);
    ASSERT_TRUE(fromMemory && fromBuffer);
    ASSERT_TRUE(fromMemory->updateWithData(pixels.data(), 3, 5, kW, kH));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(pixels.size()), pixels.data(), GL_STATIC_DRAW);
    // Unbound again, so updateWithData() has to bind the buffer from its argument. While such a
    // buffer is bound, GL takes the data pointer of an upload as an offset into it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // The data pointer is null because the pixels come from the buffer, starting at offset 0.
    ASSERT_TRUE(fromBuffer->updateWithData(nullptr, 3, 5, kW, kH, 1, buffer));
    // Makes unit 0 active whatever the upload left active, since texture bindings go to the active
    // unit.
    glActiveTexture(GL_TEXTURE0);
    glDeleteBuffers(1, &buffer);

    const std::vector<unsigned char> expected = bytesOf(fromMemory->newImage(false));
    EXPECT_EQ(bytesOf(fromBuffer->newImage(false)), expected);
    // The far corner of the upload: source pixel (15, 7) lands at (18, 12) with 15 * 16 = 240 and
    // 7 * 32 = 224. The next check takes the column just left of the rectangle, which has to stay
    // empty.
    EXPECT_EQ(pixelIn(expected, 32, 3 + 15, 5 + 7), (Color4B{240, 224, 77, 255}));
    EXPECT_EQ(pixelIn(expected, 32, 2, 5), kClear);
    EXPECT_TRUE(noGLError());
}

TEST_F(RenderTextureTest, CopyTextureHasTheSameContentAndParameters) {
    constexpr int kW = 40;
    constexpr int kH = 24;
    RenderTexture* target = RenderTexture::create(kW, kH);
    ASSERT_NE(target, nullptr);
    // Two different filters, so a copy that mixed up minification and magnification would be
    // caught.
    target->setTextureFilter(GL_NEAREST, GL_LINEAR);
    drawQuadrants(target);
    // A blit is scissored; the copy must not be.
    glEnable(GL_SCISSOR_TEST);
    // If the copy obeyed this box, just pixel (0, 0) would arrive. The scissor test has to be
    // enabled again afterwards, as the caller left it.
    glScissor(0, 0, 1, 1);
    eng::Texture2D* copy = target->copyTexture();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getName(), target->getTexture()->getName());
    EXPECT_EQ(copy->getPixelsWide(), kW);
    EXPECT_EQ(copy->getPixelsHigh(), kH);
    EXPECT_TRUE(copy->hasPremultipliedAlpha());
    EXPECT_EQ(copy->getMinFilter(), GLenum(GL_NEAREST));
    EXPECT_EQ(copy->getMagFilter(), GLenum(GL_LINEAR));
    const std::vector<unsigned char> original = bytesOf(target->newImage(false));
    // Makes sure that the reference itself has content; otherwise two empty textures would compare
    // equal.
    EXPECT_EQ(pixelIn(original, kW, kW - 1, kH - 1), kYellow);
    EXPECT_EQ(readTexture(copy->getName(), kW, kH), original);
    // The copy is its own.
    target->clear(0, 0, 0, 0);
    EXPECT_EQ(readTexture(copy->getName(), kW, kH), original);
    EXPECT_TRUE(noGLError());
}

TEST_F(RenderTextureTest, SaveToFileWritesPngAndJpegOthersRead) {
    constexpr int kW = 48;
    constexpr int kH = 32;
    RenderTexture* target = RenderTexture::create(kW, kH);
    ASSERT_NE(target, nullptr);
    drawQuadrants(target);
    // A half-transparent corner: premultiplied content goes out as it is.
    target->begin();
    eng::LayerColor* half = eng::LayerColor::create(Color4B{255, 255, 255, 128}, 6, 6);
    // With blending off, the layer's four channels are stored as they are. With opacity applied to
    // the colour, white at alpha 128 becomes (128, 128, 128, 128), the premultiplied form.
    half->setBlendFunc(eng::kBlendDisable);
    half->setOpacityModifyRGB(true);
    half->visit();
    target->end();

    const std::string png = m_dir.file("shot.png");
    const std::string jpg = m_dir.file("shot.jpg");
    const std::string raw = m_dir.file("upright.rgba");
    ASSERT_TRUE(target->saveToFile(png));
    ASSERT_TRUE(target->saveToFile(jpg));
    eng::Image* image = target->newImage();
    // The raw bytes go to a file so that the script can compare them with the decoded PNG without
    // relying on the engine's own decoder.
    hltest::writeFile(
        raw, std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen()));
    // The 6 x 6 corner is at the bottom left, which in the upright image is rows 26 to 31, so row
    // 30 is inside it.
    EXPECT_EQ(hltest::pixelOf(image, 1, kH - 2), (Color4B{128, 128, 128, 128}));
    // The PNG has to match exactly. JPEG is lossy and has no alpha, so it is sampled at the
    // quarters' centres, away from edges and the half-transparent corner, with a tolerance of 12
    // per channel. The colours are in upright order: blue and yellow above, red and green below.
    python(R"py(
import sys
from PIL import Image
png, jpg, raw = sys.argv[1:4]
data = open(raw, "rb").read()
img = Image.open(png)
assert img.mode == "RGBA" and img.size == (48, 32), (img.mode, img.size)
assert img.tobytes() == data, "the PNG differs from the upright image"
photo = Image.open(jpg)
assert photo.format == "JPEG" and photo.mode == "RGB" and photo.size == (48, 32)
want = {(12, 8): (0, 0, 255), (36, 8): (255, 255, 0), (12, 24): (255, 0, 0), (36, 24): (0, 255, 0)}
for (x, y), colour in want.items():
    got = photo.getpixel((x, y))
    assert all(abs(a - b) <= 12 for a, b in zip(got, colour)), (x, y, got, colour)
)py",
           {png, jpg, raw});
    // A second, independent decoder reads the JPEG. Its picture is thrown away and the exit code
    // alone counts.
    hltest::CommandResult djpeg =
        hltest::runCommand("djpeg -outfile /dev/null " + hltest::shellQuote(jpg));
    EXPECT_EQ(djpeg.exitCode, 0) << djpeg.output;
    // Written through a temporary and a rename: nothing else is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"shot.jpg", "shot.png", "upright.rgba"}));

    hltest::LogCapture logs;
    // An unsupported extension and a missing folder both have to return false. The single log
    // check covers the two calls together.
    EXPECT_FALSE(target->saveToFile(m_dir.file("shot.bmp")));
    EXPECT_FALSE(target->saveToFile(m_dir.file("missing/shot.png")));
    EXPECT_TRUE(logs.containsFragment("RenderTexture::saveToFile"));
    EXPECT_TRUE(noGLError());
}

// Redraws its target inside every visit, as a live preview does, then visits its children.
class LiveTarget : public eng::Node {
public:
    static LiveTarget* create() {
        auto* node = eng::create<LiveTarget>();
        node->m_target = RenderTexture::create(60, 40);
        // From here on the node's child list holds the target, and m_target is a plain pointer
        // that stays good as long as the child does.
        node->addChild(node->m_target);
        return node;
    }
    void visit() override {
        m_target->beginWithClear(0, 0, 1, 1);
        fill(10, 20, 30, 20, kRed);
        m_target->end();
        // Children come last, so the target's sprite shows what was drawn in this very visit.
        // Visiting them first would show the previous content.
        eng::Node::visit();
    }

private:
    RenderTexture* m_target = nullptr;
};

// Scissors its children to a box in design points, as a clipping layer does.
class ScissorNode : public eng::Node {
public:
    eng::Rect box;
    void visit() override {
        eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
        view->setScissorInPoints(box.origin.x, box.origin.y, box.size.width, box.size.height);
        eng::Node::visit();
        // Switched off, not restored to an earlier state, so that siblings visited later are not
        // clipped. capture() also expects the test to be off after the visit.
        glDisable(GL_SCISSOR_TEST);
    }
};

class CaptureTest : public RenderTextureTest {
protected:
    // A scene with a background, a render texture redrawn during the visit, a scissored layer
    // and a clipping node, on a cropped frame.
    void buildScene() {
        useFrame(1080, 1920);
        scene()->addChild(eng::LayerColor::create(Color4B{40, 60, 80, 255}));
        LiveTarget* live = LiveTarget::create();
        live->setPosition({200, 700});
        scene()->addChild(live);

        auto* scissor = new ScissorNode();
        scissor->init();
        scissor->box = eng::Rect(100, 200, 150, 90);
        scissor->addChild(eng::LayerColor::create(Color4B{0, 200, 0, 255}));
        scene()->addChild(scissor);
        // Drops the reference that came with new; the scene's reference keeps the node alive.
        scissor->release();

        // A diamond stencil over a square child.
        eng::LayerColor* stencil = eng::LayerColor::create(kYellow, 120, 120);
        // The layer would otherwise be placed by its corner. Honouring the centre anchor puts the
        // rotated stencil symmetrically around the clipping node's position.
        stencil->ignoreAnchorPointForPosition(false);
        stencil->setAnchorPoint({0.5f, 0.5f});
        // Turned by 45 degrees, the 120 point square becomes a diamond that reaches 60 * 1.414,
        // about 85 points, from (500, 500).
        stencil->setRotation(45);
        eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
        ASSERT_NE(clip, nullptr);
        clip->setAlphaThreshold(0);
        clip->setPosition({500, 500});
        eng::LayerColor* square = eng::LayerColor::create(Color4B{255, 0, 255, 255}, 200, 200);
        // The square covers 400 to 600 in both directions, well past the diamond, so its corners
        // are visible unless the clipping works.
        square->setPosition({-100, -100});
        clip->addChild(square);
        scene()->addChild(clip);
    }

    // Renders the running scene as a full-screen capture does: its own RGBA8 + STENCIL_INDEX8
    // framebuffer of the frame size, bound, cleared, the scene visited, read back, and the
    // previous bindings put back. Checks that the visit left the caller's bindings alone.
    eng::Image* capture(bool setupFrame) {
        const eng::Size frame = director()->getOpenGLView()->getFrameSize();
        const int w = int(frame.width);
        const int h = int(frame.height);
        GLuint callerRenderbuffer = 0;
        glGenRenderbuffers(1, &callerRenderbuffer);
        // A renderbuffer of the caller's own, bound during the visit just to be checked
        // afterwards. Binding 0 would not reveal a visit that resets the binding to 0.
        glBindRenderbuffer(GL_RENDERBUFFER, callerRenderbuffer);
        GLuint buffers[2] = {};
        glGenRenderbuffers(2, buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        // The clipping node masks through the stencil buffer, so colour alone would not reproduce
        // the screen.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, callerRenderbuffer);
        const GLint previous = integer(GL_FRAMEBUFFER_BINDING);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  buffers[1]);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // New renderbuffer storage has undefined content, so both buffers are cleared before
        // anything is drawn.
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (setupFrame) {
            director()->setupFrame();
        }
        // Taken after the optional frame setup, which may change the viewport; the comparison
        // concerns the visit alone.
        const std::array<GLint, 4> before = viewport();
        scene()->visit();
        // LiveTarget binds its own framebuffer in the middle of the visit. If its end() went back
        // to 0, the rest of the scene would be drawn to the screen instead.
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), GLint(framebuffer));
        EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), GLint(callerRenderbuffer));
        EXPECT_EQ(viewport(), before);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        // Has to happen while the capture framebuffer is still bound, before the previous one is
        // put back.
        eng::Image* image = eng::readFramebufferPixels(0, 0, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, buffers);
        glDeleteRenderbuffers(1, &callerRenderbuffer);
        return image;
    }

    // ASSERT leaves this helper and not the calling test, so it guards the uses of both images
    // below.
    void expectSameAsScreen(eng::Image* captured, eng::Image* screen) {
        ASSERT_NE(captured, nullptr);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(captured->getWidth(), screen->getWidth());
        ASSERT_EQ(captured->getHeight(), screen->getHeight());
        // Reduced to one bool, so that a mismatch gives a short message and two saved pictures
        // instead of a printout of the byte vectors.
        const bool same = bytesOf(captured) == bytesOf(screen);
        EXPECT_TRUE(same) << "the capture differs from the screen";
        if (!same) {
            saveArtefact(screen, "screen");
            saveArtefact(captured, "capture");
        }
    }
};

// Between frames, as a touch handler runs: clear and visit give exactly the screen.
TEST_F(CaptureTest, CaptureOfTheRunningSceneEqualsTheScreen) {
    buildScene();
    stepFrame();
    eng::Image* screen = readFrame();
    // The scene really has each part: the live target, the scissor box and the clip.
    EXPECT_EQ(pixelAt({195, 710}), kRed);
    // The live target is centred at (200, 700) and covers 170 to 230 by 680 to 720. Its red part
    // is 180 to 210 by 700 to 720, so y 710 is red and y 690 shows the blue clear colour.
    EXPECT_EQ(pixelAt({195, 690}), kBlue);
    EXPECT_EQ(pixelAt({150, 250}), (Color4B{0, 200, 0, 255}));
    // Ten points below the scissor box, which starts at y 200, so the background has to show.
    EXPECT_EQ(pixelAt({150, 190}), (Color4B{40, 60, 80, 255}));
    EXPECT_EQ(pixelAt({500, 500}), (Color4B{255, 0, 255, 255}));
    // Inside the magenta square but outside the diamond: it lies 80 + 80 = 160 from the centre
    // along the axes, more than the diamond's 85.
    EXPECT_EQ(pixelAt({420, 420}), (Color4B{40, 60, 80, 255}));
    // No frame setup here: the state left by the finished frame has to be enough to draw the same
    // picture.
    expectSameAsScreen(capture(false), screen);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_TRUE(noGLError());
}

// State changed after the frame (a viewport, a blend equation, the matrices) is set back
// by the director's frame setup, called with the caller's framebuffer bound.
TEST_F(CaptureTest, FrameSetupRestoresTheFramesStateForACapture) {
    buildScene();
    stepFrame();
    eng::Image* screen = readFrame();
    // Each of these changes would spoil a capture: a tiny viewport, reversed subtraction in
    // blending, a lost projection and a shift by 30. The screen was read beforehand and is not
    // affected.
    glViewport(0, 0, 10, 10);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    eng::matrixStack(eng::MatrixMode::Projection).loadIdentity();
    eng::matrixStack(eng::MatrixMode::ModelView).translate(30, 0, 0);
    // With true, capture() calls setupFrame() after binding its framebuffer and before the visit,
    // so the disturbed state has to be put right at that point.
    expectSameAsScreen(capture(true), screen);
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
    EXPECT_TRUE(noGLError());
}

} // namespace
