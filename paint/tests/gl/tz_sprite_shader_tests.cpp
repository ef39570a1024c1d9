/*
 * Draws small textures off screen through sprite shaders and a texture visitor, reads the pixels
 * back and compares the bytes with expected ones. For most shaders the expected bytes come from a
 * Python script using numpy: the same texels are written to raw files, the script computes the
 * effect in floating point, and a difference of one step per channel is allowed. The visitor tests
 * use hand-made texels with known colours, so they compare exactly. A separate test runs the
 * shader sources through glslangValidator. Texture rows count from the top throughout, while
 * positions and offsets given to the engine count upwards.
 */
#include "paint/gpu/tz_shader_sources.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/tests/gl/paint_gl_fixture.h"
#include "paint/tz_graphics.h"

#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Used for both width and height. The blur reference recovers the side as the square root of the
// texel count, so its image has to stay square.
constexpr int kSide = 16;

// Premultiplied random texels, a few of them fully transparent and a few opaque.
std::vector<unsigned char> randomTexels(uint32_t seed, int count) {
    // A fixed seed gives the same texels on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<unsigned char> out;
    for (int i = 0; i < count; ++i) {
        int a = static_cast<int>(random() % 256);
        // The test for 11 comes first, so an index divisible by both, such as 0 or 77, is
        // transparent and not opaque.
        if (i % 11 == 0) {
            a = 0;
        } else if (i % 7 == 0) {
            a = 255;
        }
        for (int c = 0; c < 3; ++c) {
            // The remainder by a + 1 keeps a colour channel at or below alpha, as premultiplied
            // data requires: with a = 100 the result lies in 0..100. A transparent texel gets
            // black and draws no random numbers for its colour.
            out.push_back(static_cast<unsigned char>(a == 0 ? 0 : random() % (a + 1)));
        }
        out.push_back(static_cast<unsigned char>(a));
    }
    return out;
}

eng::Texture2D* makeTexture(const std::vector<unsigned char>& texels, int width, int height) {
    auto* texture = new eng::Texture2D();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a pointer.
    EXPECT_TRUE(texture->initWithData(
        texels.data(), eng::Texture2D::PixelFormat::RGBA8888, width, height,
        eng::Size(static_cast<float>(width), static_cast<float>(height)), true));
    // Nearest sampling, so a texture drawn at its own size gives back exact texel values. Blending
    // between neighbours would break the byte comparisons.
    texture->setAliasTexParameters();
    // Ownership goes to the autorelease pool, so callers use the texture within the test and do
    // not release it.
    texture->autorelease();
    return texture;
}

// Fixture that pairs the two sides of a shader test: drawSprite yields the GPU's bytes, reference
// yields the computed ones, and expectWithinOne compares them. All three use RGBA bytes in the
// same row order.
class TZShaderTest : public painttest::PaintGLTest {
protected:
    // The sprite drawn at the origin of a target of its size; the result top row first, like
    // the texels.
    std::vector<unsigned char> drawSprite(eng::Sprite* sprite) {
        // With the anchor at the lower left corner and the position at the origin, the sprite
        // covers the target exactly. A centred anchor would push three quarters of it outside.
        sprite->setAnchorPoint(eng::Point(0, 0));
        sprite->setPosition(eng::Point(0, 0));
        const eng::Size size = sprite->getContentSize();
        // A new target for each call, cleared to transparent black, so a second draw in the same
        // test does not blend over the first.
        eng::RenderTexture* target =
            eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        target->beginWithClear(0, 0, 0, 0);
        sprite->visit();
        target->end();
        eng::Image* image = target->newImage(true);
        return std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLen());
    }

    // The numpy reference: `body` maps float arrays X, M (N x 4, 0..1) to an N x 4 result.
    std::vector<unsigned char> reference(const std::string& body,
                                         const std::vector<unsigned char>& texels,
                                         const std::vector<unsigned char>& mask,
                                         const std::string& param = "0") {
        // The file names are fixed, so a second call within one test overwrites the files of the
        // first. Their order in the argument list below must match sys.argv[1] to sys.argv[4] in
        // the script.
        const std::string xPath = m_dir.file("x.raw");
        const std::string mPath = m_dir.file("m.raw");
        const std::string outPath = m_dir.file("out.raw");
        hltest::writeFile(xPath, std::string(texels.begin(), texels.end()));
        hltest::writeFile(mPath, std::string(mask.begin(), mask.end()));
        // The body is pasted between a prologue and an epilogue, so it must start at column 0 and
        // leave its result in R. The prologue offers X, M, the number P and straight(), which
        // undoes premultiplication: (64, 0, 0, 128) becomes red 0.5, and zero alpha gives black
        // instead of a division by zero. The epilogue clips to 0..1 and rounds to bytes.
        const std::string script = R"(
import sys, colorsys
import numpy as np
X = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(-1, 4).astype(np.float64) / 255
M = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(-1, 4).astype(np.float64) / 255
P = float(sys.argv[4])
def straight(C):
    out = np.zeros_like(C[:, :3])
    a = C[:, 3:4]
    np.divide(C[:, :3], a, out=out, where=a > 0)
    return out
)" + body + R"(
np.round(np.clip(R, 0, 1) * 255).astype(np.uint8).tofile(sys.argv[3])
)";
        hltest::CommandResult result = hltest::runPython(script, {xPath, mPath, outPath, param});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string bytes = hltest::readFile(outPath);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }

    static void expectWithinOne(const std::vector<unsigned char>& got,
                                const std::vector<unsigned char>& want) {
        // Stops before the loop when the sizes differ, since the loop indexes both vectors by the
        // size of the first. It returns only from this helper; the calling test goes on.
        ASSERT_EQ(got.size(), want.size());
        int bad = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            // The bytes are promoted to int before subtracting, so 3 - 5 is -2 and does not wrap.
            // The counter rises only for a real mismatch, and only the first five are printed,
            // which keeps a wholly wrong image readable.
            if (std::abs(got[i] - want[i]) > 1 && ++bad <= 5) {
                ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": got "
                              << int(got[i]) << " want " << int(want[i]);
            }
        }
    }
};

TEST_F(TZShaderTest, ColorMatchesTheW3CColorBlend) {
    const auto texels = randomTexels(1, kSide * kSide);
    const auto mask = randomTexels(2, kSide * kSide);
    TZSpriteShaderColor* sprite =
        TZSpriteShaderColor::createWithTexture(makeTexture(texels, kSide, kSide));
    ASSERT_NE(sprite, nullptr);
    sprite->setMaskTexture(makeTexture(mask, kSide, kSide));
    const auto got = drawSprite(sprite);
    // The reference gives the mask's colour the luminosity of the texel, then mixes by mask alpha.
    // For grey 0.5 under opaque blue, blue's luminosity 0.11 is raised by 0.39 to (0.39, 0.39,
    // 1.39); clip then pulls it towards 0.5, giving about (0.44, 0.44, 1), whose luminosity is
    // again 0.5.
    const auto want = reference(R"(
def lum(c): return 0.3 * c[:, 0] + 0.59 * c[:, 1] + 0.11 * c[:, 2]
def clip(c):
    l = lum(c)[:, None]; n = c.min(axis=1)[:, None]; x = c.max(axis=1)[:, None]
    with np.errstate(divide='ignore', invalid='ignore'):
        c = np.where((n < 0) & (l - n > 0), l + (c - l) * l / (l - n), c)
        c = np.where((x > 1) & (x - l > 0), l + (c - l) * (1 - l) / (x - l), c)
    return c
def setlum(c, l): return clip(c + (l - lum(c))[:, None])
base = straight(X); over = straight(M); ma = M[:, 3:4]
res = base * (1 - ma) + setlum(over, lum(base)) * ma
R = np.concatenate([res * X[:, 3:4], X[:, 3:4]], axis=1)
)",
                                texels, mask);
    expectWithinOne(got, want);
}

TEST_F(TZShaderTest, ColorOldTakesHueAndSaturationOfTheMask) {
    const auto texels = randomTexels(3, kSide * kSide);
    const auto mask = randomTexels(4, kSide * kSide);
    TZSpriteShaderColorOld* sprite =
        TZSpriteShaderColorOld::createWithTexture(makeTexture(texels, kSide, kSide));
    ASSERT_NE(sprite, nullptr);
    sprite->setMaskTexture(makeTexture(mask, kSide, kSide));
    const auto got = drawSprite(sprite);
    // Unlike the W3C blend above, this works on the premultiplied values directly and ignores the
    // mask's alpha. A transparent mask texel is black with saturation 0, so the result there is a
    // grey of the texel's own lightness.
    const auto want = reference(R"(
R = np.zeros_like(X)
for i in range(len(X)):
    h, l, s = colorsys.rgb_to_hls(*X[i, :3])
    mh, ml, ms = colorsys.rgb_to_hls(*M[i, :3])
    R[i, :3] = colorsys.hls_to_rgb(mh, l, ms)
    R[i, 3] = X[i, 3]
)",
                                texels, mask);
    expectWithinOne(got, want);
}

TEST_F(TZShaderTest, HueValueTurnsTheHueLikeColorsys) {
    const auto texels = randomTexels(5, kSide * kSide);
    TZSpriteShaderHueValue* sprite =
        TZSpriteShaderHueValue::createWithTexture(makeTexture(texels, kSide, kSide));
    ASSERT_NE(sprite, nullptr);
    sprite->setHueValue(0.3f);
    const auto got = drawSprite(sprite);
    // P is the turn as a fraction of the full hue circle and must equal the value set on the
    // sprite. Pure red has hue 0, so a turn of 0.3 gives (0.2, 1, 0). The hue is turned on
    // straight colour, which is then premultiplied again.
    const std::string body = R"(
S = straight(X)
R = np.zeros_like(X)
for i in range(len(X)):
    h, s, v = colorsys.rgb_to_hsv(*S[i])
    R[i, :3] = np.array(colorsys.hsv_to_rgb((h + P) % 1.0, s, v)) * X[i, 3]
    R[i, 3] = X[i, 3]
)";
    expectWithinOne(got, reference(body, texels, texels, "0.3"));

    // Values outside 0..1 are clamped when set, not wrapped: 1.5 reads back as 1 and not as 0.5.
    sprite->setHueValue(1.5f);
    EXPECT_FLOAT_EQ(sprite->getHueValue(), 1);
    sprite->setHueValue(-0.2f);
    EXPECT_FLOAT_EQ(sprite->getHueValue(), 0);
    // A turn of 0 gives the texels back.
    expectWithinOne(drawSprite(sprite), texels);
}

TEST_F(TZShaderTest, OnlyMaskColorKeepsTexelsWithinFiveSteps) {
    // One column per case; the texel is opaque grey everywhere.
    const eng::Color4F key{100 / 255.0f, 120 / 255.0f, 140 / 255.0f, 1};
    // Offsets of the mask from the key colour, in byte steps, and whether the texel survives. The
    // rows (3, 0, -3) and (2, 2, 2) both have absolute differences adding up to 6 but expect
    // opposite results, so a limit on that sum could not satisfy the table.
    struct Case {
        int dr, dg, db;
        bool kept;
    } cases[] = {{0, 0, 0, true},   {6, 0, 0, false}, {0, 6, 0, false}, {0, 0, -6, false},
                 {3, 0, -3, false}, {2, 2, 2, true},  {-2, 0, 0, true}};
    const int count = static_cast<int>(std::size(cases));
    std::vector<unsigned char> texels, mask;
    for (const Case& c : cases) {
        texels.insert(texels.end(), {90, 90, 90, 255});
        mask.insert(mask.end(),
                    {static_cast<unsigned char>(100 + c.dr), static_cast<unsigned char>(120 + c.dg),
                     static_cast<unsigned char>(140 + c.db), 255});
    }
    TZSpriteShaderOnlyMaskColor* sprite =
        TZSpriteShaderOnlyMaskColor::createWithTexture(makeTexture(texels, count, 1));
    ASSERT_NE(sprite, nullptr);
    sprite->setMaskTexture(makeTexture(mask, count, 1));
    sprite->setMaskColor(key);
    const auto got = drawSprite(sprite);
    for (int i = 0; i < count; ++i) {
        // Only alpha is checked: 255 where the texel is kept, 0 where it is dropped.
        EXPECT_EQ(got[static_cast<size_t>(i) * 4 + 3], cases[i].kept ? 255 : 0) << i;
    }
}

TEST_F(TZShaderTest, GrayIsRec709AndIgnoresTheVertexColour) {
    const auto texels = randomTexels(6, kSide * kSide);
    TZSpriteShaderGray* sprite =
        TZSpriteShaderGray::createWithTexture(makeTexture(texels, kSide, kSide));
    ASSERT_NE(sprite, nullptr);
    // A dark tint that the shader has to ignore. If it were multiplied in, the bright texels would
    // come out far below the reference.
    sprite->setColor({10, 20, 30});
    const auto got = drawSprite(sprite);
    // The weights add up to 1, so grey never exceeds the largest channel and stays within alpha on
    // premultiplied input. For example (100, 200, 50) gives 21.26 + 143.04 + 3.61, rounded to 168.
    expectWithinOne(got, reference(R"(
g = X[:, :3] @ np.array([0.2126, 0.7152, 0.0722])
R = np.stack([g, g, g, X[:, 3]], axis=1)
)",
                                   texels, texels));
}

TEST_F(TZShaderTest, BackgroundWhiteCompositesOverWhite) {
    const auto texels = randomTexels(7, kSide * kSide);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(makeTexture(texels, kSide, kSide));
    TZShaderBGWhiteProgram* program = TZShaderBGWhiteProgram::create();
    ASSERT_NE(program, nullptr);
    sprite->setShaderProgram(program);
    // Adding 1 - alpha to all four channels also makes the result opaque: (64, 0, 0, 128) becomes
    // (191, 127, 127, 255).
    expectWithinOne(drawSprite(sprite), reference("R = X + (1 - X[:, 3:4])\n", texels, texels));
}

TEST_F(TZShaderTest, BlurIsATentOverFiveByFive) {
    const auto texels = randomTexels(8, kSide * kSide);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(makeTexture(texels, kSide, kSide));
    TZShaderBlurProgram* program = TZShaderBlurProgram::create();
    ASSERT_NE(program, nullptr);
    sprite->setShaderProgram(program);
    // The parameters are set from the callback that runs before the sprite's draw, not once up
    // front. The size passed has to match the texture, as the blur reads neighbouring texels.
    sprite->setOnBeforeDraw(
        [program](eng::Node*) { program->setParamsOnDraw(eng::Size(kSide, kSide), 3, 1); });
    const auto got = drawSprite(sprite);
    // Weights along one axis are 1, 2, 3, 2, 1, adding up to 9, so the total is 81: the centre
    // counts 9/81 and a corner 1/81. Samples beyond the border repeat the edge texel. Averaging
    // premultiplied values keeps the colour of transparent texels out of the result.
    expectWithinOne(got, reference(R"(
n = int(round(len(X) ** 0.5))
img = X.reshape(n, n, 4)
pad = np.pad(img, ((2, 2), (2, 2), (0, 0)), mode='edge')
acc = np.zeros_like(img); total = 0.0
for y in range(-2, 3):
    for x in range(-2, 3):
        w = (3 - abs(x)) * (3 - abs(y))
        acc += w * pad[2 + y:2 + y + n, 2 + x:2 + x + n]
        total += w
R = (acc / total).reshape(-1, 4)
)",
                                   texels, texels));
}

TEST_F(TZShaderTest, ChangeImageHueByRenderMatchesColorsys) {
    // Width and height differ, so swapping them anywhere would show up in the size checks or the
    // pixels.
    const auto texels = randomTexels(9, 24 * 10);
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithRawData(texels.data(), 24, 10, 8, true));
    eng::Image* shifted = TZGraphics::changeImageHueByRender(image, 0.55f, nullptr);
    ASSERT_NE(shifted, nullptr);
    ASSERT_EQ(shifted->getWidth(), 24);
    ASSERT_EQ(shifted->getHeight(), 10);
    const std::vector<unsigned char> got(shifted->getData(),
                                         shifted->getData() + shifted->getDataLen());
    expectWithinOne(got, reference(R"(
S = straight(X)
R = np.zeros_like(X)
for i in range(len(X)):
    h, s, v = colorsys.rgb_to_hsv(*S[i])
    R[i, :3] = np.array(colorsys.hsv_to_rgb((h + P) % 1.0, s, v)) * X[i, 3]
    R[i, 3] = X[i, 3]
)",
                                   texels, texels, "0.55"));
    // A render texture of the image's size is drawn into; another size is not used.
    eng::RenderTexture* fits = eng::RenderTexture::create(24, 10);
    eng::Image* again = TZGraphics::changeImageHueByRender(image, 0.55f, fits);
    // Compared byte for byte, without the tolerance of one: passing a target must not change the
    // result.
    EXPECT_EQ(std::vector<unsigned char>(again->getData(), again->getData() + again->getDataLen()),
              got);
    eng::Image* drawn = fits->newImage(true);
    EXPECT_EQ(std::vector<unsigned char>(drawn->getData(), drawn->getData() + drawn->getDataLen()),
              got);
    eng::RenderTexture* other = eng::RenderTexture::create(8, 8);
    eng::Image* third = TZGraphics::changeImageHueByRender(image, 0.55f, other);
    EXPECT_EQ(third->getWidth(), 24);
    // The 8 x 8 target is still transparent, which shows that nothing was drawn into it, while the
    // returned image has the full size.
    EXPECT_EQ(hltest::pixelOf(other->newImage(true), 0, 0).a, 0);
    // The images returned by changeImageHueByRender belong to the caller, like the source image
    // created with new.
    shifted->release();
    again->release();
    third->release();
    image->release();
}

TEST_F(TZShaderTest, EverySourceCompilesWithGlslang) {
    for (int i = 0; i < tzshader::kAllSourcesCount; ++i) {
        const tzshader::Source& source = tzshader::kAllSources[i];
        // glslangValidator picks the shader stage from the file extension, so the name has to end
        // in .vert or .frag.
        const std::string path =
            m_dir.file(std::string(source.name) + (source.vertex ? ".vert" : ".frag"));
        // The version directive has to come before any other code in a shader, hence it is put in
        // front of the text.
        hltest::writeFile(path, std::string("#version 100\n") + source.text);
        // The script passes on the validator's exit code and prints its messages, so they appear
        // in the failure. If the tool is not installed, Python raises an error and the test fails
        // too.
        hltest::CommandResult result = hltest::runPython(
            "import subprocess, sys\n"
            "r = subprocess.run(['glslangValidator', sys.argv[1]], capture_output=True, "
            "text=True)\n"
            "print(r.stdout + r.stderr)\nsys.exit(r.returncode)\n",
            {path});
        EXPECT_EQ(result.exitCode, 0) << source.name << "\n" << result.output;
    }
}

// Adds exact-colour helpers to the shader fixture. Because each grid texel has a unique colour, a
// single pixel tells which texel was sampled.
class TZVisitTextureTest : public TZShaderTest {
protected:
    // 4 x 2 texels, each its own colour: texel (x, y) = (60 x + 10, 100 y + 20, 7, 255), y
    // counted from the first row.
    static std::vector<unsigned char> grid() {
        std::vector<unsigned char> out;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                out.insert(out.end(), {static_cast<unsigned char>(60 * x + 10),
                                       static_cast<unsigned char>(100 * y + 20), 7, 255});
            }
        }
        return out;
    }
    // Like drawSprite, but with a target size chosen by the caller and any drawing code between
    // begin and end.
    std::vector<unsigned char> visitInto(int width, int height, const std::function<void()>& draw) {
        eng::RenderTexture* target = eng::RenderTexture::create(width, height);
        target->beginWithClear(0, 0, 0, 0);
        draw();
        target->end();
        eng::Image* image = target->newImage(true);
        return std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLen());
    }
    static eng::Color4B at(const std::vector<unsigned char>& p, int width, int x, int y) {
        // Four bytes per texel, row by row: in a 4 wide image, (3, 1) starts at byte (1 * 4 + 3) *
        // 4 = 28.
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }
};

TEST_F(TZVisitTextureTest, UnflippedTopLeftSamplesTheFirstTexel) {
    const auto texels = grid();
    eng::Texture2D* texture = makeTexture(texels, 4, 2);
    TZVisitTexture* visitor = TZVisitTexture::create();
    ASSERT_NE(visitor, nullptr);
    EXPECT_EQ(visitInto(4, 2, [&] { visitor->visit(texture); }), texels);
    // A texture passed to visit serves that call only and does not stay set on the visitor.
    EXPECT_EQ(visitor->getTexture(), nullptr);

    visitor->setFlipY(true);
    const auto flippedY = visitInto(4, 2, [&] { visitor->visit(texture); });
    EXPECT_EQ(at(flippedY, 4, 0, 0), at(texels, 4, 0, 1));
    // Flip settings persist between visits, so the vertical one is undone before the horizontal
    // one is tested alone.
    visitor->setFlipY(false);
    visitor->setFlipX(true);
    const auto flippedX = visitInto(4, 2, [&] { visitor->visit(texture); });
    EXPECT_EQ(at(flippedX, 4, 0, 0), at(texels, 4, 3, 0));
}

TEST_F(TZVisitTextureTest, SpriteFlipsAreExclusiveOred) {
    const auto texels = grid();
    eng::Texture2D* texture = makeTexture(texels, 4, 2);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    sprite->setFlipX(true);
    TZVisitTexture* visitor = TZVisitTexture::create();
    // The sprite's own flip and the one requested cancel out, so the image is unchanged. The
    // visitor's own flip setting must also be unset afterwards.
    EXPECT_EQ(visitInto(4, 2, [&] { visitor->visit(sprite, true, false); }), texels);
    EXPECT_FALSE(visitor->isFlipX());
    const auto mirrored = visitInto(4, 2, [&] { visitor->visit(sprite, false, false); });
    EXPECT_EQ(at(mirrored, 4, 0, 0), at(texels, 4, 3, 0));
}

TEST_F(TZVisitTextureTest, OpacityIsPremultipliedIntoTheVertexColour) {
    TZVisitTexture* visitor = TZVisitTexture::create();
    visitor->setOpacity(128);
    visitor->setTexture(makeTexture(grid(), 4, 2));
    // The quad is inspected after a visit, and the drawn image is not needed. White at opacity 128
    // gives 255 * 128 / 255 = 128 in every channel.
    visitInto(4, 2, [&] { visitor->visit(); });
    const eng::Color4B expected{128, 128, 128, 128};
    EXPECT_EQ(visitor->getQuad().tl.colors, expected);
    EXPECT_EQ(visitor->getQuad().br.colors, expected);
    visitor->setColor({255, 0, 100});
    visitInto(4, 2, [&] { visitor->visit(); });
    // Each colour channel is scaled by opacity: 100 * 128 / 255 is 50.2, stored as 50.
    EXPECT_EQ(visitor->getQuad().bl.colors, (eng::Color4B{128, 0, 50, 128}));
    visitor->resetAsDefault();
    visitInto(4, 2, [&] { visitor->visit(); });
    EXPECT_EQ(visitor->getQuad().bl.colors, (eng::Color4B{255, 255, 255, 255}));
    EXPECT_EQ(visitor->getBlendFunc(), (eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
}

TEST_F(TZVisitTextureTest, TransformMovesByWholePixelsAndLeavesTheRestClear) {
    std::vector<unsigned char> texels;
    for (int i = 0; i < 8 * 8; ++i) {
        // Red encodes the texel index and reaches at most 63 * 3 = 189, so it does not wrap and
        // each texel is unique.
        texels.insert(texels.end(), {static_cast<unsigned char>(i * 3), 50, 60, 255});
    }
    eng::Texture2D* texture = makeTexture(texels, 8, 8);
    TZVisitTextureTransform* visitor = TZVisitTextureTransform::create();
    ASSERT_NE(visitor, nullptr);
    const auto moved = visitInto(8, 8, [&] { visitor->visit(texture, eng::Point(2, 1)); });
    // Right by 2 and up by 1: target (x, y) shows texel (x - 2, y + 1), rows top first.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const eng::Color4B got = at(moved, 8, x, y);
            // The two left columns and the bottom row receive no texel and keep the clear colour.
            // Elsewhere, target (2, 0) shows texel (0, 1), index 8, with red 24.
            if (x < 2 || y == 7) {
                EXPECT_EQ(got, (eng::Color4B{0, 0, 0, 0})) << x << "," << y;
            } else {
                EXPECT_EQ(got, at(texels, 8, x - 2, y + 1)) << x << "," << y;
            }
        }
    }
}

} // namespace
