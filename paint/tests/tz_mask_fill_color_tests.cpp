/*
 * Checks the TZGraphics mask fills byte for byte against a numpy script that applies the same
 * rules. The fixture holds random map, canvas and output bytes, and one set of them feeds both the
 * script and the C++ call, so a test that edits those bytes must do so before it asks for the
 * reference. Comparisons with the main script are repeated for the band counts in kBandCounts, set
 * through TZRowBands before the fill runs, so that splitting the rows cannot change the result.
 * The remaining tests pin hand-worked values, a single image used in several roles, radii that
 * must do nothing, and rejected input with its log text.
 */
#include "paint/pool/tz_row_bands.h"
#include "paint/tests/tz_mask_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace masktest {
namespace {

// numpy transcriptions of the mask fill rules. argv: folder, operation, width, height, then the
// operation's own values. Inputs are map, canvas, output (and pattern, source, destination) as
// flat RGBA bytes; the expected output is saved, followed by the expected canvas where there is
// one. "alias" means map, canvas and output are one image: only the canvas result remains.
const char* kReference = R"(
op, w, h = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rest = sys.argv[5:]
def colour(text):
    return [int(v) for v in text.split(',')]

def trunc_div(n, d):
    return np.sign(n) * (np.abs(n) // d)

def gradient(start, end, cx, cy, radius):
    ys, xs = np.mgrid[0:h, 0:w]
    dx = np.trunc(xs.astype(np.float32) - np.float32(cx)).astype(np.float64)
    dy = np.trunc(ys.astype(np.float32) - np.float32(cy)).astype(np.float64)
    d = np.sqrt(dx * dx + dy * dy)
    t = np.where(d <= radius, np.trunc(d), radius).astype(np.int64)
    g = np.zeros((h, w, 4), dtype=np.int64)
    for i in range(3):
        s = start[i] * start[3] // 255
        e = end[i] * end[3] // 255
        g[..., i] = s + trunc_div(t * (e - s), radius)
    g[..., 3] = start[3]
    return g.reshape(-1, 4)

def over(f, p, k):
    return (f + p * k // 255) & 0xFF

if op in ('color', 'gradient', 'image'):
    m = load('map').reshape(-1, 4)
    canvas = load('canvas').reshape(-1, 4).astype(np.int64)
    out = load('output').reshape(-1, 4).astype(np.int64)
    key = np.array(colour(rest[0]))
    sel = np.all(m == key, axis=1)
    if op == 'color':
        c = colour(rest[1])
        a = c[3]
        scale = np.float32(a) / np.float32(255)
        f = np.array([int(np.float32(v) * scale) for v in c[:3]] + [a])
        fill = np.broadcast_to(f, canvas.shape)
        new_canvas = fill if a == 255 else over(fill, canvas, 0 if a == 0 else 255 - a)
    elif op == 'gradient':
        start, end = colour(rest[1]), colour(rest[2])
        fill = gradient(start, end, float(rest[3]), float(rest[4]), int(rest[5]))
        sa = start[3]
        new_canvas = fill if sa == 255 else over(fill, canvas, 255 - sa)
    else:
        pw, ph, opacity, always = int(rest[1]), int(rest[2]), int(rest[3]), rest[4] == '1'
        pattern = load('pattern').reshape(ph, pw, 4).astype(np.int64)
        ys, xs = np.mgrid[0:h, 0:w]
        fill = pattern[ph - 1 - ys % ph, xs % pw].reshape(-1, 4)
        if always or opacity != 255:
            fill = fill * opacity // 255
            new_canvas = over(fill, canvas, 255 - fill[:, 3:4])
        else:
            new_canvas = fill
    if rest[-1] == 'alias':
        canvas[sel] = new_canvas[sel]
        save(canvas.ravel())
    else:
        out[sel] = fill[sel]
        canvas[sel] = new_canvas[sel]
        save(np.concatenate([out.ravel(), canvas.ravel()]))
elif op == 'bucket':
    region = load('region').reshape(-1, 4)
    src = load('source').reshape(-1, 4).astype(np.int64)
    dst = load('destination').reshape(-1, 4).astype(np.int64)
    start, end = colour(rest[0]), colour(rest[1])
    g = gradient(start, end, float(rest[2]), float(rest[3]), int(rest[4]))
    behind = rest[5] == '1'
    sel = region[:, 3] != 0
    c = src[:, 3:4]
    under = np.minimum(255, src + g * (255 - c) // 255)
    under[:, 3] = np.minimum(255, src[:, 3] + start[3] * (255 - src[:, 3]) // 255)
    result = g if not behind else np.where(c == 0, g, under)
    dst[sel] = result[sel]
    save(dst.ravel())
)";

// Gives the decimal r,g,b,a form that the script's colour() splits on commas. std::to_string
// promotes the byte channels to integers, so 65 is written as "65" and not as the letter A.
std::string colorText(const eng::Color4B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// Nine significant digits are enough to restore any float exactly, so np.float32 in the script
// starts from the same centre as the C++ call. With fewer digits a centre could move slightly and
// tip a truncated offset to the next integer.
std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// All four channels are 255, so copying its bytes into a map gives the same pixel whatever the
// channel order.
const eng::Color4B kKey{255, 255, 255, 255};

// A region map where about half the pixels are the key, a sixth share its colour but not its
// alpha, and the rest are random.
Bytes regionMap(uint32_t seed) {
    Bytes map = masktest::randomBytes(size_t(kWidth) * kHeight * 4, seed);
    for (size_t i = 0; i < map.size(); i += 4) {
        // The kind comes from the random red byte, read before that byte is overwritten: red 8
        // gives 2 and becomes the key, red 9 gives 3 and becomes a near miss, red 100 gives 4 and
        // stays random. Red 255 also gives 3, so a pixel left random can never equal the key by
        // chance.
        const int kind = map[i] % 6;
        if (kind < 3) {
            std::memcpy(&map[i], &kKey, 4);
        } else if (kind == 3) {
            map[i] = kKey.r;
            map[i + 1] = kKey.g;
            map[i + 2] = kKey.b;
            // An alpha of 255 would turn this near miss into the key itself, so it drops to 254;
            // other alphas stay as they were.
            map[i + 3] = static_cast<uint8_t>(map[i + 3] == 255 ? 254 : map[i + 3]);
        }
    }
    return map;
}

// Output comes first and canvas second, the order in which the script concatenates its result. A
// difference reported at or beyond the size of one image therefore lies in the canvas.
Bytes joined(const eng::Image& output, const eng::Image& canvas) {
    Bytes bytes = masktest::bytesOf(output);
    const Bytes second = masktest::bytesOf(canvas);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

class MaskFillColor : public masktest::MaskFillTest {
protected:
    // Declared first because the canvas and output initialisers take their size from it. Those two
    // start out random rather than blank, so a stray write outside the region shows up.
    Bytes m_map = regionMap(1);
    Bytes m_canvas = masktest::randomBytes(m_map.size(), 2);
    Bytes m_output = masktest::randomBytes(m_map.size(), 3);

    // Runs the main script on the fixture's bytes as they stand at the time of the call. The
    // values must follow the order in which the script reads `rest` for that operation, with
    // "alias" or another word last.
    Bytes reference(const std::string& op, std::vector<std::string> values,
                    const std::map<std::string, Bytes>& extra = {}) {
        std::map<std::string, Bytes> inputs{
            {"map", m_map}, {"canvas", m_canvas}, {"output", m_output}};
        // insert() leaves existing keys alone, so `extra` can add an input such as the pattern but
        // cannot replace the map, canvas or output.
        inputs.insert(extra.begin(), extra.end());
        std::vector<std::string> args{op, std::to_string(kWidth), std::to_string(kHeight)};
        args.insert(args.end(), values.begin(), values.end());
        return masktest::runReference(m_dir, kReference, inputs, args);
    }

    // Runs `fill` on fresh copies of the three images with every band count and checks the
    // output and canvas bytes against the reference each time.
    template <class Fill> void expectOnEveryBandCount(const Bytes& expected, Fill fill) {
        for (const int bands : kBandCounts) {
            TZRowBands::setCoreCountForTesting(bands);
            // The fill writes into the canvas and output, so reusing images from the previous band
            // count would blend the colour in twice.
            ImagePtr map = makeImage(kWidth, kHeight, m_map);
            ImagePtr canvas = makeImage(kWidth, kHeight, m_canvas);
            ImagePtr output = makeImage(kWidth, kHeight, m_output);
            fill(map.get(), canvas.get(), output.get());
            const Bytes actual = joined(*output, *canvas);
            // A failed ASSERT returns from this helper, so later band counts are not tried once
            // one differs.
            ASSERT_EQ(actual, expected)
                << bands << " bands, first difference at " << firstDifference(actual, expected);
            // The map is input here; a fill that wrote to it would alter which pixels count as the
            // region.
            EXPECT_EQ(masktest::bytesOf(*map), m_map);
        }
    }
};

struct FillCase {
    eng::Color4B color;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. The same holds for the other PrintTo overloads.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "colour " << colorText(c.color);
}

class FillColorByMask : public MaskFillColor, public ::testing::WithParamInterface<FillCase> {};

// For alpha 128 the colour (200, 100, 50) premultiplies to (100, 50, 25), and the output receives
// that with alpha 128. The canvas keeps 127/255 of its old value beneath it: a red of 200 gives
// 200 * 127 / 255 = 99, plus 100 makes 199.
TEST_P(FillColorByMask, MatchesTheReferenceOnEveryBandCount) {
    const eng::Color4B color = GetParam().color;
    // Any last word other than "alias" makes the script return both images, output then canvas, as
    // joined() does.
    const Bytes expected = reference("color", {colorText(kKey), colorText(color), "separate"});
    expectOnEveryBandCount(expected, [&](eng::Image* map, eng::Image* canvas, eng::Image* output) {
        TZGraphics::fillColorByMask(map, kKey, canvas, output, color);
    });
}

// Alpha 255 replaces the canvas pixel, alpha 0 clears it, and the values between blend. Alphas 1
// and 254 sit right beside the two special cases, where a wrong branch or rounding would show.
INSTANTIATE_TEST_SUITE_P(Colors, FillColorByMask,
                         ::testing::Values(FillCase{{200, 100, 50, 255}},
                                           FillCase{{200, 100, 50, 0}},
                                           FillCase{{200, 100, 50, 128}},
                                           FillCase{{255, 255, 255, 1}},
                                           FillCase{{17, 230, 99, 254}}));

TEST_F(MaskFillColor, ThePremultiplyIsSinglePrecisionChannelTimesAlphaOver255) {
    // Every alpha against a spread of channels: channel * (alpha / 255) and
    // (channel * alpha) / 255 part on a few of these.
    const Bytes expected = masktest::runReference(m_dir, R"(
a = np.arange(256, dtype=np.float32)[:, None] / np.float32(255)
c = np.arange(0, 256, 3, dtype=np.float32)[None, :]
c1, c2 = np.minimum(c + 1, 255), np.minimum(c + 2, 255)
save(np.trunc(np.stack([c * a, c1 * a, c2 * a], axis=2)).ravel())
)",
                                                  {}, {});
    // There are 256 alphas, 86 starting channels (0, 3, ... 255) and 3 channels per colour.
    // Checking the size first keeps the indexing below within bounds.
    ASSERT_EQ(expected.size(), 256u * 86 * 3);
    ImagePtr map = makeImage(1, 1, {0, 0, 0, 0});
    ImagePtr canvas = makeImage(1, 1, {0, 0, 0, 0});
    ImagePtr output = makeImage(1, 1, {0, 0, 0, 0});
    // Runs through the flattened array in the script's axis order: alpha outermost, then starting
    // channel, then the three neighbours. The loops must stay nested this way or values are
    // compared with the wrong entry.
    size_t next = 0;
    for (int alpha = 0; alpha < 256; ++alpha) {
        // Three channels are tested per call, so steps of 3 cover 0 to 255. The last step starts
        // at 255, where the neighbours are clamped to 255 in the script as well.
        for (int c = 0; c < 256; c += 3) {
            const eng::Color4B color{uint8_t(c), uint8_t(std::min(c + 1, 255)),
                                     uint8_t(std::min(c + 2, 255)), uint8_t(alpha)};
            TZGraphics::fillColorByMask(map.get(), {0, 0, 0, 0}, canvas.get(), output.get(), color);
            for (int k = 0; k < 3; ++k, ++next) {
                ASSERT_EQ(output->getData()[k], expected[next]) << c + k << " at alpha " << alpha;
            }
            // Alpha is stored as given; it scales the colour channels but not itself.
            ASSERT_EQ(output->getData()[3], alpha);
        }
    }
}

TEST_F(MaskFillColor, ColourOfAlphaZeroClearsTheRegionAndSparesSameColourOtherAlpha) {
    ImagePtr map = makeImage(kWidth, kHeight, m_map);
    ImagePtr canvas = makeImage(kWidth, kHeight, m_canvas);
    ImagePtr output = makeImage(kWidth, kHeight, m_output);
    TZGraphics::fillColorByMask(map.get(), kKey, canvas.get(), output.get(), {9, 8, 7, 0});
    for (size_t i = 0; i < m_map.size(); i += 4) {
        // All four bytes are compared, so pixels that share the key's colour but not its alpha
        // must keep their old contents.
        const bool inRegion = std::memcmp(&m_map[i], &kKey, 4) == 0;
        for (size_t c = 0; c < 4; ++c) {
            // Alpha 0 is an eraser: the canvas pixel becomes zero. The ordinary blend would use a
            // factor of 255 - 0 and leave the canvas as it was.
            ASSERT_EQ(canvas->getData()[i + c], inRegion ? 0 : m_canvas[i + c]) << i / 4;
            ASSERT_EQ(output->getData()[i + c], inRegion ? 0 : m_output[i + c]) << i / 4;
        }
    }
}

TEST_F(MaskFillColor, OneImageAsMapCanvasAndOutputTestsEachPixelBeforeWritingIt) {
    // Under "alias" the script blends into its canvas input, so that input must hold the same
    // bytes as the single image passed to the fill.
    m_canvas = m_map;
    // The first colour takes the replacing path and the second the blending one. With alpha 77 a
    // white key pixel becomes (181, 184, 187, 255): the premultiplied 3, 6, 9 and 77, plus 255 *
    // 178 / 255 = 178 on each channel.
    for (const eng::Color4B color : {eng::Color4B{10, 20, 30, 255}, eng::Color4B{10, 20, 30, 77}}) {
        const Bytes expected = reference("color", {colorText(kKey), colorText(color), "alias"});
        for (const int bands : kBandCounts) {
            TZRowBands::setCoreCountForTesting(bands);
            ImagePtr image = makeImage(kWidth, kHeight, m_map);
            TZGraphics::fillColorByMask(image.get(), kKey, image.get(), image.get(), color);
            ASSERT_EQ(masktest::bytesOf(*image), expected) << bands << " bands";
        }
    }
}

// The centre may be fractional and may lie outside the image. Without a canvas the fill is given a
// null pointer in its place.
struct GradientCase {
    eng::Color4B start, end;
    eng::Point centre;
    int radius;
    bool withCanvas;
};

void PrintTo(const GradientCase& c, std::ostream* os) {
    *os << colorText(c.start) << " to " << colorText(c.end) << " around " << c.centre.x << ","
        << c.centre.y << " radius " << c.radius << (c.withCanvas ? " with canvas" : "");
}

class FillColorGradientByMask : public MaskFillColor,
                                public ::testing::WithParamInterface<GradientCase> {};

TEST_P(FillColorGradientByMask, MatchesTheReferenceOnEveryBandCount) {
    const GradientCase& g = GetParam();
    // Offsets from the centre are truncated before the distance is taken, and the distance is
    // truncated again. In the first case pixel (73, 64) has offsets 2.75 and 3.25, cut to 2 and 3;
    // the distance 3.6 becomes step 3 of 50. Red is 255 - 3 * 255 / 50 = 240 and blue is 15.
    Bytes expected = reference("gradient", {colorText(kKey), colorText(g.start), colorText(g.end),
                                            floatText(g.centre.x), floatText(g.centre.y),
                                            std::to_string(g.radius), "separate"});
    // The script blends a canvas in any case. Here its half of the result is cut off and the
    // original canvas bytes appended, so the comparison also proves that the canvas was left
    // alone.
    if (!g.withCanvas) {
        expected.resize(m_map.size());
        expected.insert(expected.end(), m_canvas.begin(), m_canvas.end());
    }
    expectOnEveryBandCount(expected, [&](eng::Image* map, eng::Image* canvas, eng::Image* output) {
        TZGraphics::fillColorGradientByMask(map, kKey, g.withCanvas ? canvas : nullptr, output,
                                            g.start, g.end, g.centre, g.radius);
    });
}

// The start alpha governs the blend even where the end colour differs in alpha. With start alpha 0
// the canvas keeps its full value and the gradient is added on top, wrapping at 256: beyond the
// radius, end red 200 over canvas red 100 gives 300, stored as 44.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillColorGradientByMask,
    ::testing::Values(
        // Opaque, centre inside: the canvas is replaced.
        GradientCase{{255, 0, 0, 255}, {0, 0, 255, 255}, {70.25f, 60.75f}, 50, true},
        // A fractional centre left of and above the image: truncation toward zero matters.
        GradientCase{{10, 200, 30, 128}, {250, 20, 90, 200}, {-3.5f, -0.75f}, 90, true},
        // End darker than start, with a small radius: most pixels lie beyond it.
        GradientCase{{240, 240, 240, 200}, {3, 5, 7, 40}, {149.5f, 130.5f}, 7, true},
        // Start alpha 0 over-blends with the whole canvas kept.
        GradientCase{{90, 90, 90, 0}, {200, 100, 0, 255}, {20, 100}, 33, true},
        // Without a canvas only the output changes.
        GradientCase{{1, 2, 3, 99}, {255, 254, 253, 255}, {75, 65}, 1, false}));

TEST_F(MaskFillColor, GradientBeyondTheRadiusIsTheEndColourWithTheStartAlpha) {
    // A map filled with 255 equals the key at every pixel, so the whole output is filled.
    ImagePtr map = makeImage(kWidth, kHeight, Bytes(m_map.size(), 255));
    ImagePtr output = makeImage(kWidth, kHeight, m_output);
    TZGraphics::fillColorGradientByMask(map.get(), kKey, nullptr, output.get(), {0, 0, 0, 128},
                                        {200, 100, 50, 128}, {0, 0}, 10);
    // Pixel (100, 100) lies about 141 from the centre at (0, 0), far past the radius of 10, so its
    // step is held at 10 and the end colour is reached in full.
    const unsigned char* far = output->getData() + (size_t(100) * kWidth + 100) * 4;
    // End (200, 100, 50) premultiplied by its 128: 100, 50, 25.
    EXPECT_EQ(far[0], 100);
    EXPECT_EQ(far[1], 50);
    EXPECT_EQ(far[2], 25);
    EXPECT_EQ(far[3], 128);
    // The centre keeps the start colour.
    EXPECT_EQ(output->getData()[0], 0);
    EXPECT_EQ(output->getData()[3], 128);
}

// The gradient divides by the radius, so zero and negative values have to be turned away before
// any pixel is computed. The reference has the same division, which is why this test compares with
// the original bytes instead.
TEST_F(MaskFillColor, GradientRadiusBelowOneChangesNothing) {
    for (const int radius : {0, -5}) {
        ImagePtr map = makeImage(kWidth, kHeight, m_map);
        ImagePtr canvas = makeImage(kWidth, kHeight, m_canvas);
        ImagePtr output = makeImage(kWidth, kHeight, m_output);
        TZGraphics::fillColorGradientByMask(map.get(), kKey, canvas.get(), output.get(),
                                            {255, 0, 0, 255}, {0, 0, 255, 255}, {5, 5}, radius);
        EXPECT_EQ(masktest::bytesOf(*canvas), m_canvas);
        EXPECT_EQ(masktest::bytesOf(*output), m_output);
    }
}

TEST_F(MaskFillColor, GradientOnOneImageAsMapCanvasAndOutput) {
    // The preview's gradient background: a transparent image, keyed on its own transparency.
    const eng::Color4B clear{0, 0, 0, 0};
    // Both members are changed before reference() reads them, so the script works on the same
    // uniform image as the fill.
    m_map.assign(m_map.size(), 0);
    m_canvas = m_map;
    const eng::Color4B start{255, 200, 0, 255};
    const eng::Color4B end{0, 50, 255, 255};
    // The corner (0, 0) is about 99.2 from the centre (75, 65), just past the radius of 98, so it
    // takes the end colour unchanged. Both ends are opaque, so the fill replaces the pixels and no
    // blend is involved.
    const Bytes expected = reference("gradient", {colorText(clear), colorText(start),
                                                  colorText(end), "75", "65", "98", "alias"});
    for (const int bands : kBandCounts) {
        TZRowBands::setCoreCountForTesting(bands);
        ImagePtr image = makeImage(kWidth, kHeight, m_map);
        TZGraphics::fillColorGradientByMask(image.get(), clear, image.get(), image.get(), start,
                                            end, {75, 65}, 98);
        ASSERT_EQ(masktest::bytesOf(*image), expected) << bands << " bands";
    }
}

// Opacity scales all four pattern channels. At 255 without alwaysBlend the pattern pixel is copied
// over the canvas, transparency included; in the other combinations it is blended by its scaled
// alpha.
struct PatternCase {
    uint8_t opacity;
    bool alwaysBlend;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << "opacity " << int(c.opacity) << (c.alwaysBlend ? " always blend" : "");
}

class FillImageByMask : public MaskFillColor, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(FillImageByMask, MatchesTheReferenceOnEveryBandCount) {
    // 7 x 10: the 10 pattern rows run from the last upward.
    const int patternWidth = 7;
    // Image pixel (8, 12) takes pattern column 8 % 7 = 1 and row 9 - 12 % 10 = 7. Unequal sides,
    // neither of them a power of two, expose swapped axes or a masked index.
    const int patternHeight = 10;
    // The random pattern is not premultiplied, so colour may exceed alpha and the blend can pass
    // 255, where it must wrap. Red 200 with alpha 50 over canvas red 100 gives 200 + 80 = 280,
    // stored as 24.
    const Bytes patternBytes = masktest::randomBytes(size_t(patternWidth) * patternHeight * 4, 9);
    const PatternCase& p = GetParam();
    const Bytes expected =
        reference("image",
                  {colorText(kKey), std::to_string(patternWidth), std::to_string(patternHeight),
                   std::to_string(p.opacity), p.alwaysBlend ? "1" : "0", "separate"},
                  {{"pattern", patternBytes}});
    ImagePtr pattern = makeImage(patternWidth, patternHeight, patternBytes);
    expectOnEveryBandCount(expected, [&](eng::Image* map, eng::Image* canvas, eng::Image* output) {
        TZGraphics::fillImageByMask(map, kKey, canvas, output, pattern.get(), p.opacity,
                                    p.alwaysBlend);
    });
}

// The first two cases differ just in whether an unscaled pattern is copied or blended. Opacity 128
// blends without being told to, and opacity 0 writes zeros to the output while the canvas stays as
// it was.
INSTANTIATE_TEST_SUITE_P(Cases, FillImageByMask,
                         ::testing::Values(PatternCase{255, false}, PatternCase{255, true},
                                           PatternCase{128, false}, PatternCase{0, true}));

// With `behind` set, existing source pixels stay in front of the gradient; without it the gradient
// replaces what is in the filled region.
struct BucketCase {
    eng::Color4B start, end;
    eng::Point centre;
    int radius;
    bool behind;
};

void PrintTo(const BucketCase& c, std::ostream* os) {
    *os << colorText(c.start) << " to " << colorText(c.end) << " around " << c.centre.x << ","
        << c.centre.y << " radius " << c.radius << (c.behind ? " behind" : "");
}

class FillColorGradientLayerBucket : public MaskFillColor,
                                     public ::testing::WithParamInterface<BucketCase> {
protected:
    // A region like a bucket fill's: opaque white where filled, cleared elsewhere.
    Bytes region() const {
        Bytes bytes(m_map.size(), 0);
        for (size_t i = 0; i < m_map.size(); i += 4) {
            // Green decides here. Pixels that regionMap() made the key or a near miss have green
            // 255, a multiple of 3, so they stay cleared and the filled ones come from the random
            // remainder.
            if (m_map[i + 1] % 3 != 0) {
                std::memset(&bytes[i], 255, 4);
            }
        }
        return bytes;
    }
};

TEST_P(FillColorGradientLayerBucket, MatchesTheReferenceOnEveryBandCount) {
    const BucketCase& b = GetParam();
    const Bytes regionBytes = region();
    // Source alphas include 0 and 255 often enough to reach both branches of behind.
    Bytes source = m_canvas;
    // The step of 16 bytes is four pixels: pixels 0, 4, 8 and so on become transparent and the
    // ones right after them opaque, while the other two in each group keep random alphas.
    for (size_t i = 3; i < source.size(); i += 16) {
        source[i] = 0;
        // The stepped pixel may be the last one in the buffer, with no neighbour to set.
        if (i + 4 < source.size()) {
            source[i + 4] = 255;
        }
    }
    // Calls runReference directly because this operation takes raw region, source and destination
    // buffers instead of a keyed map. Behind a source pixel of alpha 55, a gradient value of 60
    // adds 60 * 200 / 255 = 47, so a source channel of 100 becomes 147. This sum stops at 255
    // instead of wrapping, and a source alpha of 0 takes the gradient directly.
    const Bytes expected = masktest::runReference(
        m_dir, kReference, {{"region", regionBytes}, {"source", source}, {"destination", m_output}},
        {"bucket", std::to_string(kWidth), std::to_string(kHeight), colorText(b.start),
         colorText(b.end), floatText(b.centre.x), floatText(b.centre.y), std::to_string(b.radius),
         b.behind ? "1" : "0"});
    for (const int bands : kBandCounts) {
        TZRowBands::setCoreCountForTesting(bands);
        Bytes destination = m_output;
        TZGraphics::fillColorGradientLayerBucket(regionBytes.data(), source.data(),
                                                 destination.data(), kWidth, kHeight, b.start,
                                                 b.end, b.centre, b.radius, b.behind);
        ASSERT_EQ(destination, expected)
            << bands << " bands, first difference at " << firstDifference(destination, expected);
        // The source as destination: each pixel is read before it is written.
        Bytes inPlace = source;
        TZGraphics::fillColorGradientLayerBucket(regionBytes.data(), inPlace.data(), inPlace.data(),
                                                 kWidth, kHeight, b.start, b.end, b.centre,
                                                 b.radius, b.behind);
        for (size_t i = 0; i < inPlace.size(); i += 4) {
            const bool filled = regionBytes[i + 3] != 0;
            // The expected bytes were built over m_output, so they apply to filled pixels alone.
            // Elsewhere the in-place buffer must still hold the source.
            ASSERT_EQ(std::memcmp(&inPlace[i], filled ? &expected[i] : &source[i], 4), 0) << i / 4;
        }
    }
}

// The first two cases differ in `behind` alone. The last two use a translucent start with a
// different end alpha, once from a centre outside the image and once with a radius so small that
// most pixels lie beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillColorGradientLayerBucket,
    ::testing::Values(BucketCase{{255, 0, 0, 255}, {0, 0, 255, 255}, {70, 60}, 80, false},
                      BucketCase{{255, 0, 0, 255}, {0, 0, 255, 255}, {70, 60}, 80, true},
                      BucketCase{{30, 60, 90, 128}, {250, 10, 0, 200}, {-10.5f, 140.25f}, 40, true},
                      BucketCase{{30, 60, 90, 128}, {250, 10, 0, 200}, {0, 0}, 3, false}));

TEST_F(MaskFillColor, LayerBucketRadiusZeroChangesNothing) {
    Bytes destination = m_output;
    // The temporary region lives until the end of this full expression, so its pointer stays valid
    // during the call. It marks every pixel as filled, which leaves the zero radius as the reason
    // for nothing to change.
    TZGraphics::fillColorGradientLayerBucket(Bytes(m_map.size(), 255).data(), m_canvas.data(),
                                             destination.data(), kWidth, kHeight, {255, 0, 0, 255},
                                             {0, 255, 0, 255}, {1, 1}, 0, true);
    EXPECT_EQ(destination, m_output);
}

TEST_F(MaskFillColor, BadInputChangesNothingAndLogsTheOperation) {
    // Must exist before the first bad call, since the count at the end expects to have seen all of
    // them.
    hltest::LogCapture logs;
    ImagePtr map = makeImage(kWidth, kHeight, m_map);
    ImagePtr canvas = makeImage(kWidth, kHeight, m_canvas);
    ImagePtr output = makeImage(kWidth, kHeight, m_output);
    ImagePtr small = makeImage(4, 4, Bytes(64, 255));
    // Same width and height as the others, so the channel count is what gets it rejected and not a
    // size mismatch.
    ImagePtr rgb =
        masktest::makeRgbImage(m_dir, kWidth, kHeight, Bytes(size_t(kWidth) * kHeight * 3, 255));
    const eng::Color4B red{255, 0, 0, 255};

    TZGraphics::fillColorByMask(map.get(), kKey, canvas.get(), small.get(), red);
    EXPECT_TRUE(logs.containsFragment("fillColorByMask: images differ in size"));
    TZGraphics::fillColorByMask(rgb.get(), kKey, canvas.get(), output.get(), red);
    EXPECT_TRUE(logs.contains("fillColorByMask: image must be RGBA"));
    // A solid fill requires a canvas, unlike the gradient fill, which accepts null there and
    // writes just the output.
    TZGraphics::fillColorByMask(map.get(), kKey, nullptr, output.get(), red);
    EXPECT_TRUE(logs.contains("fillColorByMask: missing or empty image"));
    TZGraphics::fillColorGradientByMask(map.get(), kKey, canvas.get(), rgb.get(), red, red, {}, 10);
    EXPECT_TRUE(logs.contains("fillColorGradientByMask: image must be RGBA"));
    // The pattern may differ in size from the map but must still be RGBA, so it is checked as
    // well.
    TZGraphics::fillImageByMask(map.get(), kKey, canvas.get(), output.get(), rgb.get(), 255, false);
    EXPECT_TRUE(logs.contains("fillImageByMask: image must be RGBA"));
    TZGraphics::fillImageByMask(map.get(), kKey, canvas.get(), output.get(), nullptr, 255, false);
    EXPECT_TRUE(logs.contains("fillImageByMask: missing or empty image"));
    Bytes destination = m_output;
    // The message reports both dimensions, width first; the height is valid here and the zero
    // width alone makes the size empty.
    TZGraphics::fillColorGradientLayerBucket(m_map.data(), m_canvas.data(), destination.data(), 0,
                                             kHeight, red, red, {}, 10, false);
    EXPECT_TRUE(logs.contains("fillColorGradientLayerBucket: empty size 0x131"));
    TZGraphics::fillColorGradientLayerBucket(nullptr, m_canvas.data(), destination.data(), kWidth,
                                             kHeight, red, red, {}, 10, false);
    EXPECT_TRUE(logs.contains("fillColorGradientLayerBucket: missing buffer"));

    // Eight bad calls, one line each: a call that logged twice or stayed silent would break the
    // count even if the texts above were found.
    EXPECT_EQ(logs.lines().size(), 8u);
    // The same canvas, output and destination went through the calls above, so one comparison at
    // the end catches a write by any of them.
    EXPECT_EQ(masktest::bytesOf(*canvas), m_canvas);
    EXPECT_EQ(masktest::bytesOf(*output), m_output);
    EXPECT_EQ(destination, m_output);
}

} // namespace
} // namespace masktest
