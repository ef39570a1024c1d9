// The stamp programs of the presets, read back from GL and checked against numpy and Python's
// colorsys: type 1 (alpha only, hardened by the multiplier) and type 2 (HSV jitter), the
// shared program cache, the jitter values and every source through glslangValidator.

#include "paint/brushes/pen_ex.h"
#include "paint/tests/gl/pen_ex_fixture.h"

#include "app/utils/tz_utils.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exposes the jitter.
class JitterPen : public PenEx {
public:
    static float jitterOf(float param) { return jitter(param); }
};

// Draws single stamps with a hand-made tip into a small off-screen target and reads them back, so
// a test can compare each tip texel with one output pixel. Expected colours are computed
// separately in Python, from the same texel bytes the tip was written with.
class PenExShaderTest : public presettest::PenExTest {
protected:
    PenExShaderTest() {
        m_render = eng::RenderTexture::create(16, 16);
        // Holds the target for the whole test; the release in the destructor balances this retain.
        m_render->retain();
    }
    ~PenExShaderTest() override { m_render->release(); }

    // A 4 x 4 tip of the straight RGBA texels (premultiplied when it loads), sampled nearest.
    PenEx* penOn(const std::vector<unsigned char>& straight) {
        // Each call writes the same path, so tests that make several pens pass the same texels
        // every time.
        writeRaw("tips/tip.png", straight, 4, 4);
        PenEx* pen = PenEx::create(m_dir.file("tips/tip.png"));
        EXPECT_NE(pen, nullptr);
        if (pen) {
            // With linear filtering neighbouring texels could mix, and the texel-by-texel
            // comparison would no longer hold.
            pen->getPenTexture()->setAliasTexParameters();
            pen->setPenRender(m_render);
            pen->setSupportBatchDraw(false);
        }
        return pen;
    }

    // One stamp centred on (8, 8), covering pixels 6..9 texel for texel, on a clear render.
    painttest::Pixels stamp(PenEx* pen) {
        // Several tests stamp more than once on this one target. Without the clear, an earlier
        // stamp could show through the half-transparent and transparent texels of the next.
        m_render->beginWithClear(0, 0, 0, 0);
        m_render->end();
        pen->beginDraw();
        pen->drawPoint(eng::Point(8, 8));
        pen->endDraw();
        return readRender(m_render);
    }

    // The 4 x 4 stamp as straight rows top first, as the tip image holds them.
    static std::vector<unsigned char> stampRows(const painttest::Pixels& pixels) {
        std::vector<unsigned char> out;
        for (int row = 0; row < 4; ++row) {
            for (int x = 6; x < 10; ++x) {
                // The read-back rows run bottom-up while the tip's run top-down, so the row is
                // flipped: row 0 reads y = 9 and row 3 reads y = 6.
                const eng::Color4B c = pixels.at(x, 9 - row);
                out.insert(out.end(), {c.r, c.g, c.b, c.a});
            }
        }
        return out;
    }

    // Packs the bytes into one command-line argument that the scripts split at the commas. The
    // cast to int makes the stream print numbers instead of characters.
    static std::string join(const std::vector<unsigned char>& bytes) {
        std::ostringstream out;
        for (size_t i = 0; i < bytes.size(); ++i) {
            out << (i ? "," : "") << static_cast<int>(bytes[i]);
        }
        return out.str();
    }

    eng::RenderTexture* m_render = nullptr;
};

// The order matters to callers: texel 0 is opaque pure red, and several tests check its bytes by
// index. The transparent last texel covers the case where un-premultiplying would divide by zero.
std::vector<unsigned char> mixedTip() {
    // Opaque and half-transparent texels of several hues, and one transparent texel.
    const unsigned char texels[16][4] = {
        {255, 0, 0, 255},    {0, 255, 0, 255},    {0, 0, 255, 255},    {255, 255, 255, 255},
        {200, 120, 40, 255}, {40, 200, 120, 255}, {120, 40, 200, 255}, {128, 128, 128, 255},
        {255, 200, 0, 128},  {0, 200, 255, 128},  {200, 0, 255, 128},  {90, 90, 90, 128},
        {250, 10, 130, 255}, {10, 130, 250, 255}, {130, 250, 10, 255}, {0, 0, 0, 0},
    };
    std::vector<unsigned char> out;
    for (const auto& t : texels) {
        out.insert(out.end(), t, t + 4);
    }
    return out;
}

TEST_F(PenExShaderTest, TypeOneDrawsTheVertexColourShapedByTheHardenedAlpha) {
    // Texel alphas 0.1 (26), 0.05 (13) and opaque; colours that must not show.
    std::vector<unsigned char> tip;
    // Rows 0 and 1 get alpha 26, row 2 gets 13 and row 3 is opaque. With the multiplier 12, 26 /
    // 255 x 12 is about 1.22 and clamps to 1, while 13 / 255 x 12 is about 0.61 and stays partial,
    // so both sides of the clamp are tested.
    for (int i = 0; i < 16; ++i) {
        const unsigned char alpha = i < 8 ? 26 : i < 12 ? 13 : 255;
        tip.insert(tip.end(), {10, 250, 90, alpha});
    }
    PenEx* pen = penOn(tip);
    ASSERT_NE(pen, nullptr);
    pen->setPenColor(eng::Color3B{200, 100, 50});
    pen->setPenShaderType(PenEx::kShaderTypeOnlyUserAlpha, 12);
    const std::vector<unsigned char> got = stampRows(stamp(pen));
    // The expected output is premultiplied: the pen colour times the hardened alpha, so a texel of
    // alpha 13 should give a red near 200 x 0.61 = 122. An error of up to 2 steps allows for 8-bit
    // rounding. The script reports its verdict through the exit code and prints the worst error
    // for the failure message.
    const std::string script =
        "import sys, numpy as np\n"
        "tip = np.array([int(v) for v in sys.argv[1].split(',')], float).reshape(16, 4)\n"
        "got = np.array([int(v) for v in sys.argv[2].split(',')], float).reshape(16, 4)\n"
        "a = np.minimum(1.0, np.round(tip[:, 3]) / 255.0 * 12.0)\n"
        "want = np.stack([200 * a, 100 * a, 50 * a, 255 * a], axis=1)\n"
        "err = np.abs(want - got).max()\n"
        "print(err)\n"
        "sys.exit(0 if err <= 2 else 1)\n";
    const hltest::CommandResult result = hltest::runPython(script, {join(tip), join(got)});
    EXPECT_EQ(result.exitCode, 0) << result.output << join(got);
    // alpha 0.1 x 12 is above 1: the full vertex colour.
    EXPECT_EQ(got[0], 200);
    EXPECT_EQ(got[3], 255);
}

TEST_F(PenExShaderTest, TypeTwoTurnsHueSaturationAndValueAsColorsysDoes) {
    struct Case {
        float h, s, l;
    };
    // Parameters below 0.005 or negative are set as they are; 0.25 and 0.8 jitter.
    const Case cases[] = {{0.004f, -0.3f, -0.2f}, {-0.4f, 0.0f, 0.0f}, {0.25f, 0.8f, -0.5f}};
    for (const Case& c : cases) {
        PenEx* pen = penOn(mixedTip());
        ASSERT_NE(pen, nullptr);
        pen->setPenShaderType(PenEx::kShaderTypeHSL, c.h, c.s, c.l);
        // Seeded after the type is set and right before the stamp, so that the replay below starts
        // from the same point of the random sequence.
        seedRandom(77);
        const std::vector<unsigned char> got = stampRows(stamp(pen));
        // The same draws in the same order give the uniforms the stamp had.
        seedRandom(77);
        // Repeats the jitter rule on the CPU. For 0.25, n is 50 and the result lies between -0.24
        // and 0.25 in steps of 0.01. For 0.004, 200 x p truncates to 0, so the parameter is
        // returned unchanged and no random number is used up.
        auto expectedUniform = [](float p) {
            const int n = static_cast<int>(200 * p);
            return n <= 0 ? p : p - static_cast<float>(TZUtils::rand() % n) / 100;
        };
        // Separate statements fix the order of the draws as hue, saturation, value; as arguments
        // of one call their order would be unspecified.
        const float h = expectedUniform(c.h);
        const float s = expectedUniform(c.s);
        const float l = expectedUniform(c.l);
        // Follows each texel through its 8-bit premultiplied form and back to straight colour, so
        // the rounding loss of half-transparent texels is in the expectation too. Hue wraps round,
        // for example red at 0 shifted by -0.4 becomes 0.6, while saturation and value clamp to
        // 0..1. The result is premultiplied again, and a transparent texel must stay all zero.
        const std::string script =
            "import sys, colorsys, numpy as np\n"
            "tip = np.array([int(v) for v in sys.argv[1].split(',')], float).reshape(16, 4)\n"
            "got = np.array([int(v) for v in sys.argv[2].split(',')], float).reshape(16, 4)\n"
            "dh, ds, dv = (float(v) for v in sys.argv[3:6])\n"
            "worst = 0\n"
            "for t, g in zip(tip, got):\n"
            "    a = t[3] / 255.0\n"
            "    if a == 0:\n"
            "        worst = max(worst, np.abs(g).max()); continue\n"
            "    pre = np.round(t[:3] * a) / 255.0\n"
            "    hh, ss, vv = colorsys.rgb_to_hsv(*(pre / (np.round(a * 255) / 255)))\n"
            "    hh += dh\n"
            "    hh = hh + 1 if hh < 0 else hh - 1 if hh > 1 else hh\n"
            "    ss = min(max(ss + ds, 0), 1); vv = min(max(vv + dv, 0), 1)\n"
            "    rgb = np.array(colorsys.hsv_to_rgb(hh % 1.0 if hh != 1 else 1.0, ss, vv))\n"
            "    want = np.append(rgb * a, a) * 255\n"
            "    worst = max(worst, np.abs(want - g).max())\n"
            "print(worst)\n"
            "sys.exit(0 if worst <= 3 else 1)\n";
        const hltest::CommandResult result =
            hltest::runPython(script, {join(mixedTip()), join(got), std::to_string(h),
                                       std::to_string(s), std::to_string(l)});
        EXPECT_EQ(result.exitCode, 0) << c.h << " " << c.s << " " << c.l << ": " << result.output;
    }
}

TEST_F(PenExShaderTest, JitterTakesEachOfItsValuesAndSmallParametersAsTheyAre) {
    seedRandom(5);
    std::set<int> seen;
    // For 0.03, n is 6, so the values run from 0.03 down to -0.02. With 600 draws over six values,
    // missing one is practically impossible, and the fixed seed makes the run repeatable.
    for (int i = 0; i < 600; ++i) {
        const float v = JitterPen::jitterOf(0.03f);
        const int hundredths = static_cast<int>(std::lround(v * 100));
        // Checked before the rounded value is stored, since rounding would hide a result that is
        // not a whole hundredth.
        EXPECT_NEAR(v * 100, hundredths, 1e-3);
        seen.insert(hundredths);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2, 3}));
    for (float p : {0.0f, 0.004f, -0.3f}) {
        EXPECT_FLOAT_EQ(JitterPen::jitterOf(p), p);
    }
}

// A zero parameter makes the jitter's range n zero, and an integer modulo by zero is undefined, so
// no draw may happen. With all three shifts zero, the red first texel must come out unchanged.
TEST_F(PenExShaderTest, AZeroJitterParameterDrawsWithoutFailing) {
    PenEx* pen = penOn(mixedTip());
    ASSERT_NE(pen, nullptr);
    pen->setPenShaderType(PenEx::kShaderTypeHSL, 0, 0, 0);
    const std::vector<unsigned char> got = stampRows(stamp(pen));
    EXPECT_TRUE(noGLError());
    EXPECT_EQ(got[0], 255);
    EXPECT_EQ(got[3], 255);
}

TEST_F(PenExShaderTest, TypeTwoPresetsShareOneProgramAndTypeZeroIsTheEnginesProgram) {
    PenEx* leaf = PenEx::createPen(1003);
    PenEx* grass = PenEx::createPen(1004);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(grass, nullptr);
    eng::GLProgram* hsl = eng::ShaderCache::getInstance()->programForKey("penExHSL");
    ASSERT_NE(hsl, nullptr);
    // Equal pointers prove that both presets use the one cached program.
    EXPECT_EQ(leaf->getPenShader(), hsl);
    EXPECT_EQ(grass->getPenShader(), hsl);
    PenEx* pen = penOn(mixedTip());
    // Type 1 is set first so that the unknown type 7 has to replace a custom program with the
    // engine's, while the pen still reports 7 as its type.
    pen->setPenShaderType(PenEx::kShaderTypeOnlyUserAlpha, 2);
    pen->setPenShaderType(7);
    EXPECT_EQ(pen->getShaderType(), 7);
    EXPECT_EQ(pen->getPenShader(),
              eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionTextureColor));
    // The key decides, not the source: asked for a cached key with another fragment text, the
    // cache's existing program comes back.
    EXPECT_EQ(PenEx::getShaderByKey("penExHSL", PenEx::kOnlyUserAlphaFragment), hsl);
}

TEST_F(PenExShaderTest, EachTypeTwoPresetSetsItsOwnUniformsBeforeEachStamp) {
    PenEx* first = penOn(mixedTip());
    PenEx* second = penOn(mixedTip());
    // Uniform values belong to the program object, which both pens share, so a pen that did not
    // set its own again would draw with the other's. The hue 0.001 is too small to jitter, which
    // keeps the repeated stamps comparable.
    first->setPenShaderType(PenEx::kShaderTypeHSL, 0.001f, -1, 0);
    second->setPenShaderType(PenEx::kShaderTypeHSL, 0.001f, 0, -1);
    // The first turns grey (no saturation), the second black (no value), whatever ran before.
    const std::vector<unsigned char> grey = stampRows(stamp(first));
    const std::vector<unsigned char> black = stampRows(stamp(second));
    const std::vector<unsigned char> greyAgain = stampRows(stamp(first));
    EXPECT_EQ(grey, greyAgain);
    EXPECT_EQ(grey[0], grey[1]);
    // Pure red has value 1, so removing its saturation gives white rather than a mid grey.
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(black[0], 0);
    EXPECT_EQ(black[3], 255);
}

TEST_F(PenExShaderTest, BothSourcesCompileWithGlslang) {
    const std::pair<const char*, const char*> sources[] = {
        {"penExOnlyUserAlpha", PenEx::kOnlyUserAlphaFragment}, {"penExHSL", PenEx::kHSLFragment}};
    for (const auto& [name, text] : sources) {
        const std::string path = m_dir.file(std::string(name) + ".frag");
        // The version directive has to come before the shader text; 100 selects GLSL ES 1.00. The
        // validator takes the shader stage from the .frag ending.
        hltest::writeFile(path, std::string("#version 100\n") + text);
        const hltest::CommandResult result =
            hltest::runCommand("glslangValidator " + hltest::shellQuote(path) + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.output;
    }
}

} // namespace
