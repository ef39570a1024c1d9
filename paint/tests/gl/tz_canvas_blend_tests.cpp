// The canvas blend shaders on the headless GL context against numpy, the program the sprite
// gets back, the refusals, and every fragment source through glslangValidator.

#include "paint/tests/gl/tz_canvas_test_support.h"

#include "engine/core/random.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "tests/gl_harness/gl_harness.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 4;
// The canvas has 32 texels, 128 bytes of RGBA. The fixed lists fill at most the first six texels,
// so at least 26 in each texture are random.
constexpr int kTexels = kWidth * kHeight;

using Bytes = std::vector<unsigned char>;

// Premultiplied texels: the first few chosen for the edge cases, the rest at random.
Bytes texels(uint32_t seed, std::vector<eng::Color4B> fixed) {
    eng::Random random;
    random.seed(seed);
    Bytes out;
    for (int i = 0; i < kTexels; ++i) {
        eng::Color4B c;
        // An empty {} in the fixed list still takes its slot, so that texel gets a default colour
        // and not a random one. This is how the blend list reaches texel 4 without choosing texels
        // 1 to 3 itself.
        if (i < static_cast<int>(fixed.size())) {
            c = fixed[static_cast<size_t>(i)];
        } else {
            // Alpha is drawn first because it is the upper limit for the three colours. A
            // premultiplied colour above its alpha would be an invalid input to the blend
            // formulas. An alpha of 0 forces the colours to 0 as well.
            c.a = static_cast<uint8_t>(random.nextInt(0, 255));
            c.r = static_cast<uint8_t>(random.nextInt(0, c.a));
            c.g = static_cast<uint8_t>(random.nextInt(0, c.a));
            c.b = static_cast<uint8_t>(random.nextInt(0, c.a));
        }
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
    }
    return out;
}

// The texture is autoreleased, so callers pass it straight on and must not release it. A failed
// upload is reported with EXPECT, since an ASSERT cannot return from a function that has a result.
eng::Texture2D* textureOf(const Bytes& pixels) {
    auto* texture = new eng::Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels.data(), eng::Texture2D::PixelFormat::RGBA8888, kWidth,
                                      kHeight, eng::Size(kWidth, kHeight), true));
    texture->autorelease();
    return texture;
}

// The script computes the expected bytes in double precision from canvas x, blend b and dual d. It
// knows modes 1, 3, 4 and 6; for another number r stays unset and the run fails. Changing alpha
// means rescaling the premultiplied colours: (60, 20, 10, 128) taken to alpha 64 gives (30, 10, 5,
// 64). The safe divisor is needed because np.where evaluates both branches. In mode 6, alphas 127
// and 128 lie about 0.002 from one half and give s = 0, leaving just the blend texel, while 126
// lies about 0.006 away and gives s = 1.
const char* const kOracle = R"(
import sys
import numpy as np
x, b, d = (np.fromfile(f, dtype=np.uint8).reshape(-1, 4).astype(np.float64) / 255
           for f in sys.argv[1:4])
mode = int(sys.argv[4])
p1, p2 = float(sys.argv[5]), float(sys.argv[6])
colour = np.array([float(v) for v in sys.argv[7].split(",")])

def unpremultiplied_times(c, a):
    safe = np.where(c[:, 3] > 0, c[:, 3], 1)
    return np.where(c[:, 3:4] > 0, c[:, :3] * (a / safe)[:, None], 0)

if mode == 1:
    r = b + x * (1 - b[:, 3:4])
elif mode == 3:
    m = np.minimum(d, x)
    a = np.clip(m[:, 3] - b[:, 0] * p1, 0, 1)
    r = np.concatenate([unpremultiplied_times(m, a), a[:, None]], axis=1)
elif mode == 4:
    a = np.clip(x[:, 3] - d[:, 3] * p2 - b[:, 0] * p1, 0, 1)
    r = np.concatenate([unpremultiplied_times(x, a), a[:, None]], axis=1)
elif mode == 6:
    s = np.where(np.abs(x[:, 3] - 0.5) < 0.005, 0.0, 1.0)[:, None]
    y = np.concatenate([colour[None, :3] * s, s], axis=1)
    r = b + y * (1 - b[:, 3:4])
np.clip(np.rint(r * 255), 0, 255).astype(np.uint8).tofile(sys.argv[8])
)";

// Every test starts with the canvas holding canvasTexels and no blend mode set. The three texel
// vectors are the CPU copies that the oracle and the exact comparisons work from, so a test that
// draws on the canvas can no longer compare against them.
class CanvasBlendTest : public hltest::GLTest {
protected:
    CanvasBlendTest() {
        canvas = TZCanvas::create();
        // This reference is the fixture's own and is given back in the destructor, as is the one
        // on target.
        canvas->retain();
        canvas->setCanvasSize(kWidth, kHeight);
        // Transparent, half-alpha and near-half texels first (the mode 6 window).
        canvasTexels = texels(1, {{0, 0, 0, 0},
                                  {60, 20, 10, 128},
                                  {50, 50, 50, 127},
                                  {40, 40, 40, 126},
                                  {200, 100, 0, 255},
                                  {0, 0, 0, 0}});
        // A transparent and an opaque blend texel over the first and fifth canvas texels.
        blendTexels = texels(2, {{0, 0, 0, 0}, {}, {}, {}, {10, 200, 30, 255}, {90, 0, 0, 90}});
        dualTexels = texels(3, {});
        // A constructor cannot use ASSERT, so a failure here is recorded and the test body still
        // runs.
        EXPECT_TRUE(canvas->replaceWithImage(canvasTexels.data(), kWidth, kHeight));
        target = eng::RenderTexture::create(kWidth, kHeight);
        target->retain();
    }
    ~CanvasBlendTest() override {
        target->release();
        canvas->release();
    }

    // Draws the canvas through its sprite, and so through the current blend shader, into a
    // separate target. Reading the canvas texture itself would miss the blend, which happens while
    // the sprite is drawn.
    Bytes shown() {
        // Clearing to transparent keeps the picture of an earlier call from showing through where
        // the sprite's output is not opaque.
        target->beginWithClear(0, 0, 0, 0);
        canvas->getRender()->visit();
        target->end();
        // The rows must come out in the order they were uploaded, because the tests compare these
        // bytes with canvasTexels index by index.
        eng::Image* image = target->newImage(false);
        return Bytes(image->getData(), image->getData() + image->getDataLen());
    }

    // Runs the script on the same texels that were uploaded and returns its result in the same
    // RGBA layout as shown(). The mode must be one the script has a branch for.
    Bytes oracle(int mode, float p1, float p2, const eng::Color4F& c) {
        const std::string xf = m_dir.file("x.raw"), bf = m_dir.file("b.raw"),
                          df = m_dir.file("d.raw"), out = m_dir.file("out.raw");
        hltest::writeFile(xf, std::string(canvasTexels.begin(), canvasTexels.end()));
        hltest::writeFile(bf, std::string(blendTexels.begin(), blendTexels.end()));
        hltest::writeFile(df, std::string(dualTexels.begin(), dualTexels.end()));
        // The order of this list is the script's argv order from 1 to 8. std::to_string keeps six
        // decimals, which is enough for parameters such as 0.3 and 0.1.
        const hltest::CommandResult result = hltest::runPython(
            kOracle, {xf, bf, df, std::to_string(mode), std::to_string(p1), std::to_string(p2),
                      std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
                          "," + std::to_string(c.a),
                      out});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string bytes = hltest::readFile(out);
        return Bytes(bytes.begin(), bytes.end());
    }

    TZCanvas* canvas = nullptr;
    eng::RenderTexture* target = nullptr;
    Bytes canvasTexels, blendTexels, dualTexels;
};

// One step of 255 is allowed per channel because the shader's precision and rounding can differ
// from the script's doubles and rint. The bytes are promoted to int before the subtraction, so 3 -
// 4 is -1 and passes as 1 instead of wrapping to 255.
void expectWithinOneStep(const Bytes& actual, const Bytes& expected, int mode) {
    // A size mismatch leaves this function before the loop could index past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_LE(std::abs(actual[i] - expected[i]), 1)
            << "mode " << mode << " texel " << i / 4 << " channel " << i % 4;
    }
}

// The baseline for the other tests: with no mode set, upload, sprite and readback must keep each
// byte exactly, with no tolerance.
TEST_F(CanvasBlendTest, WithoutAModeTheCanvasShowsItsTexels) {
    EXPECT_EQ(shown(), canvasTexels);
}

TEST_F(CanvasBlendTest, ModesMatchTheirFormulas) {
    const struct {
        int mode;
        float p1, p2;
        eng::Color4F colour;
    } cases[] = {
        {1, 1.0f, 1.0f, {1, 1, 1, 1}},
        {3, 0.5f, 1.0f, {1, 1, 1, 1}},
        {4, 0.3f, 0.1f, {1, 1, 1, 1}},
        {6, 1.0f, 1.0f, {0.2f, 0.6f, 1.0f, 1}},
    };
    // The modes follow one another on the same canvas without a return to 0, so each row also
    // checks that nothing of the previous mode's program or parameters remains in the result.
    for (const auto& row : cases) {
        canvas->setCanvasBlendTexture(row.mode, textureOf(blendTexels), textureOf(dualTexels),
                                      row.p1, row.p2, row.colour);
        EXPECT_EQ(canvas->getCanvasBlendMode(), row.mode);
        expectWithinOneStep(shown(), oracle(row.mode, row.p1, row.p2, row.colour), row.mode);
    }
}

// With blend alpha 0 the formula b + x * (1 - b.a) reduces to x, and with alpha 255 it reduces to
// b. Both results are exact, so no tolerance is used.
TEST_F(CanvasBlendTest, NormalShowsTheCanvasUnderATransparentBlendTexelAndHidesItUnderAnOpaque) {
    canvas->setCanvasBlendTexture(1, textureOf(blendTexels), nullptr, 1, 1, {1, 1, 1, 1});
    const Bytes out = shown();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4),
              Bytes(canvasTexels.begin(), canvasTexels.begin() + 4));
    // Bytes 16 to 19 are texel 4, where an opaque blend colour was placed over the opaque canvas
    // colour (200, 100, 0, 255).
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 20), (Bytes{10, 200, 30, 255}));
}

// The oracle has no formula for mode 2, so this is where its output is checked. A division by zero
// alpha could produce NaN or arbitrary colours, which is why all four channels must be exactly
// zero.
TEST_F(CanvasBlendTest, TransparentTexelsGiveZeroInTheDividingModes) {
    // The first canvas texel is transparent: modes 3 and 4 divide by its alpha.
    for (int mode : {2, 3, 4}) {
        canvas->setCanvasBlendTexture(mode, textureOf(blendTexels), textureOf(dualTexels), 0.5f,
                                      0.5f, {1, 1, 1, 1});
        const Bytes out = shown();
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 0, 0, 0})) << mode;
    }
}

TEST_F(CanvasBlendTest, ModeZeroGivesTheSpriteItsOwnProgramBackOnce) {
    eng::Sprite* sprite = canvas->getCanvasSprite();
    eng::GLProgram* own = sprite->getShaderProgram();
    // Counted before the first mode is set, so that the later comparisons show whether entering,
    // switching and leaving modes gave back each reference they took.
    const unsigned references = own->retainCount();
    canvas->setCanvasBlendTexture(3, textureOf(blendTexels), textureOf(dualTexels), 0.5f, 1,
                                  {1, 1, 1, 1});
    EXPECT_NE(sprite->getShaderProgram(), own);
    // Going straight from mode 3 to mode 6 must not make the canvas remember mode 3's program as
    // the sprite's own; the check after mode 0 would then find the wrong program.
    canvas->setCanvasBlendTexture(6, textureOf(blendTexels), nullptr, 1, 1, {1, 1, 1, 1});
    EXPECT_EQ(sprite->getShaderProgram(), TZCanvas::getShaderByKey("salixLeafSolid", nullptr));
    canvas->setCanvasBlendTexture(0, nullptr, nullptr, 0, 0, {});
    EXPECT_EQ(sprite->getShaderProgram(), own);
    EXPECT_EQ(own->retainCount(), references);
    EXPECT_FALSE(canvas->isCanvasBlendedTexture());
    // A second mode 0 has nothing to restore. It must neither replace the program nor release it
    // again, which the unchanged reference count shows.
    canvas->setCanvasBlendTexture(0, nullptr, nullptr, 0, 0, {});
    EXPECT_EQ(sprite->getShaderProgram(), own);
    EXPECT_EQ(own->retainCount(), references);
    EXPECT_EQ(shown(), canvasTexels);
}

TEST_F(CanvasBlendTest, ModeFiveAndAMissingBlendTextureAreRefused) {
    eng::GLProgram* own = canvas->getCanvasSprite()->getShaderProgram();
    // The capture has to exist before the refused calls, or their messages would be missed.
    hltest::LogCapture log;
    canvas->setCanvasBlendTexture(5, textureOf(blendTexels), nullptr, 1, 1, {1, 1, 1, 1});
    EXPECT_EQ(canvas->getCanvasBlendMode(), 0);
    // Mode 1 is accepted elsewhere with a null dual texture, so the missing blend texture is the
    // reason for this refusal.
    canvas->setCanvasBlendTexture(1, nullptr, nullptr, 1, 1, {1, 1, 1, 1});
    EXPECT_EQ(canvas->getCanvasBlendMode(), 0);
    EXPECT_EQ(canvas->getCanvasSprite()->getShaderProgram(), own);
    EXPECT_TRUE(log.containsFragment("blend mode 5 refused"));
    EXPECT_TRUE(log.containsFragment("blend mode 1 refused"));
    EXPECT_EQ(shown(), canvasTexels);
}

// Setting the pen must end the mode without touching the texels, so the canvas shows its original
// bytes again.
TEST_F(CanvasBlendTest, APlainPenTakesTheBlendShaderAway) {
    canvas->setCanvasBlendTexture(1, textureOf(blendTexels), nullptr, 1, 1, {1, 1, 1, 1});
    canvas->setPen(canvastest::RecordingPen::create());
    EXPECT_FALSE(canvas->isCanvasBlendedTexture());
    EXPECT_EQ(shown(), canvasTexels);
}

TEST_F(CanvasBlendTest, ANewSizeKeepsTheModeOnTheNewSprite) {
    canvas->setCanvasBlendTexture(1, textureOf(blendTexels), nullptr, 1, 1, {1, 1, 1, 1});
    // The resize gives the canvas another sprite, so the tests below fetch it again from the
    // canvas and do not hold a pointer from before.
    canvas->setCanvasSize(kWidth * 2, kHeight);
    EXPECT_EQ(canvas->getCanvasBlendMode(), 1);
    EXPECT_EQ(canvas->getCanvasSprite()->getShaderProgram(),
              TZCanvas::getShaderByKey("canvasNormal", nullptr));
    canvas->setCanvasBlendTexture(0, nullptr, nullptr, 0, 0, {});
    // The new sprite's own program was not recorded, so the check is that the blend program is
    // gone.
    EXPECT_NE(canvas->getCanvasSprite()->getShaderProgram(),
              TZCanvas::getShaderByKey("canvasNormal", nullptr));
}

// Needs no GL context, just glslangValidator as a runnable command. It catches sources that a
// lenient driver would accept.
TEST(CanvasShaderSources, CompileWithGlslangValidator) {
    hltest::TempDir dir;
    const struct {
        const char* name;
        const char* source;
    } sources[] = {
        {"normal", canvas_shader_normal_frag},
        {"subtract", canvas_shader_subtract_frag},
        {"subtract_darken", canvas_shader_subtract_darken_frag},
        {"subtract_linearheight", canvas_shader_subtract_linearheight_frag},
        {"salixleaf_solid", canvas_shader_salixleaf_solid_frag},
    };
    for (const auto& entry : sources) {
        // The validator picks the shader stage from the .frag suffix.
        const std::string path = dir.file(std::string(entry.name) + ".frag");
        // The version line must come before everything else in the source, so it is put in front
        // here; 100 selects GLSL ES 1.00.
        hltest::writeFile(path, std::string("#version 100\n") + entry.source);
        const hltest::CommandResult result =
            hltest::runCommand("glslangValidator " + hltest::shellQuote(path));
        EXPECT_EQ(result.exitCode, 0) << entry.name << ": " << result.output;
    }
}

} // namespace
