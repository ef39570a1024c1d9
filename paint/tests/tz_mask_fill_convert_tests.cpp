/*
 * The TZGraphics conversions to a black line, to two kinds of grey and onto a background colour
 * are compared byte for byte with a Python script that does the same arithmetic. The fixture
 * builds one RGBA and one RGB image from fixed seeds, the script computes the expected bytes once
 * per test, and the conversion then runs on a fresh image for each band count. Results must
 * therefore depend neither on how the rows are split nor on the rounding order of the floats. A
 * few small hand-made images and a test of refused input complete the comparison.
 */
#include "paint/pool/tz_row_bands.h"
#include "paint/tests/tz_mask_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace masktest {
namespace {

// numpy and the C library's fmaf and powf (through ctypes) in the order the conversions use.
// argv: folder, operation, bytes per pixel, then the operation's values; the input is 'image'.
const char* kReference = R"(
libm = ctypes.CDLL('libm.so.6')
for name, count in (('fmaf', 3), ('powf', 2)):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float] * count
f32 = np.float32
op, bpp = sys.argv[2], int(sys.argv[3])
rest = sys.argv[4:]
img = load('image').reshape(-1, bpp).astype(np.int64)
if op == 'blackline':
    threshold = f32(float(rest[0]))
    white = 255 - img[:, 3] if bpp == 4 else np.zeros(len(img), dtype=np.int64)
    rgb = (img[:, :3] + white[:, None]) & 0xFF
    out = np.zeros((len(img), 4), dtype=np.int64)
    for i, (r, g, b) in enumerate(rgb):
        luma = libm.fmaf(float(b), 0.114, libm.fmaf(float(r), 0.299, float(f32(g) * f32(0.587))))
        if luma < threshold:
            out[i, 3] = 255
    save(out.ravel())
elif op == 'gray2':
    power = [libm.powf(float(v), 2.2) for v in range(256)]
    cache = {}
    for i, (r, g, b) in enumerate(img[:, :3]):
        k = (r, g, b)
        if k not in cache:
            s = float(f32(power[g]) * f32(0.7152))
            s = libm.fmaf(power[r], 0.2126, s)
            s = libm.fmaf(power[b], 0.0722, s)
            y = libm.powf(s, 0.45454544)
            cache[k] = 0 if y < 0 else 255 if y > 255 else int(y)
        img[i, :3] = cache[k]
    save(img.ravel())
elif op == 'background':
    ground = np.array([int(v) for v in rest[0].split(',')])
    img[:, :3] = (img[:, :3] + ground * (255 - img[:, 3:4]) // 255) & 0xFF
    img[:, 3] = 255
    save(img.ravel())
elif op == 'gray':
    c = img[:, :3].astype(np.float32)
    luma = (f32(0.299) * c[:, 0] + f32(0.587) * c[:, 1] + f32(0.114) * c[:, 2]) * f32(float(rest[0]))
    img[:, :3] = np.clip(luma, 0, 255).astype(np.int64)[:, None]
    save(img.ravel())
)";

// The images are filled in the constructor from constants alone, so each test and each parameter
// starts from the same bytes. The parameterised suites derive from this class and choose between
// the two images by bytes per pixel.
class MaskFillConvert : public masktest::MaskFillTest {
protected:
    Bytes m_rgba = masktest::randomBytes(size_t(kWidth) * kHeight * 4, 21);
    Bytes m_rgb = masktest::randomBytes(size_t(kWidth) * kHeight * 3, 22);

    MaskFillConvert() {
        // Fully transparent and fully opaque pixels in numbers.
        for (size_t i = 3; i < m_rgba.size(); i += 4) {
            // Of the 256 byte values, 52 are multiples of 5 and become alpha 0, and 51 leave
            // remainder 1 and become 255. So 10 turns into 0, 11 into 255 and 12 stays; 255 itself
            // is a multiple of 5 and becomes 0. The colour bytes are left alone, so a transparent
            // pixel here can still carry colour.
            if (m_rgba[i] % 5 == 0) {
                m_rgba[i] = 0;
            } else if (m_rgba[i] % 5 == 1) {
                m_rgba[i] = 255;
            }
        }
        // Colours whose result changes when the sums are evaluated without fused multiply-adds
        // or in another order (found with the reference's fmaf and powf): the black line's luma
        // lands on either side of 127, the grey of mode 2 on either side of an integer.
        const uint8_t sensitive[][3] = {
            {116, 126, 161}, {146, 108, 175}, {216, 104, 12}, {217, 73, 169}, {235, 85, 60},
            {236, 54, 217},  {254, 66, 108},  {9, 9, 9},      {25, 25, 25},   {40, 65, 106},
            {70, 70, 70},    {71, 71, 71},    {80, 52, 19},   {99, 99, 99}};
        // The 14 colours replace the first pixels of both images. Alpha 255 matters in the RGBA
        // one: the black line adds 255 - alpha to each channel, and only with an added 0 does the
        // listed colour reach the luma sum unchanged.
        for (size_t i = 0; i < sizeof sensitive / sizeof sensitive[0]; ++i) {
            std::memcpy(&m_rgba[i * 4], sensitive[i], 3);
            m_rgba[i * 4 + 3] = 255;
            std::memcpy(&m_rgb[i * 3], sensitive[i], 3);
        }
    }

    // Sends the operation, the pixel size and the value in the order the script reads them after
    // the folder. The value is passed even for gray2, whose branch does not read it.
    Bytes reference(const std::string& op, const Bytes& image, int bytesPerPixel,
                    const std::string& value = "") {
        return masktest::runReference(m_dir, kReference, {{"image", image}},
                                      {op, std::to_string(bytesPerPixel), value});
    }

    // The bytes must fill kWidth x kHeight pixels of the given size. The RGB branch goes through a
    // PNG in the test's folder and rewrites that file on each call.
    ImagePtr imageOf(const Bytes& bytes, int bytesPerPixel) {
        return bytesPerPixel == 4 ? makeImage(kWidth, kHeight, bytes)
                                  : masktest::makeRgbImage(m_dir, kWidth, kHeight, bytes);
    }

    // Runs an in-place conversion with every band count and compares with the reference.
    template <class Convert>
    void expectInPlace(const Bytes& input, int bytesPerPixel, const Bytes& expected,
                       Convert convert) {
        // The conversion overwrites its image, so each band count gets a new one from the
        // untouched input. A mismatch ends this loop at the first failing count, and the message
        // names it.
        for (const int bands : kBandCounts) {
            // The count has to be set before the conversion runs. It stays set after the loop,
            // until the fixture's destructor sets it to 0.
            TZRowBands::setCoreCountForTesting(bands);
            ImagePtr image = imageOf(input, bytesPerPixel);
            convert(image.get());
            const Bytes actual = masktest::bytesOf(*image);
            ASSERT_EQ(actual, expected)
                << bands << " bands, first difference at " << firstDifference(actual, expected);
        }
    }
};

struct BlackLineCase {
    int bytesPerPixel;
    float threshold;
    // When set, the source is also the target. That needs four bytes per pixel, because the result
    // is RGBA and an RGB target is refused.
    bool inPlace;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BlackLineCase. Otherwise a failing case would be printed as raw bytes.
void PrintTo(const BlackLineCase& c, std::ostream* os) {
    *os << (c.bytesPerPixel == 4 ? "RGBA" : "RGB") << " threshold " << c.threshold
        << (c.inPlace ? " in place" : "");
}

class ConvertImageToBlackLine : public MaskFillConvert,
                                public ::testing::WithParamInterface<BlackLineCase> {};

TEST_P(ConvertImageToBlackLine, MatchesTheReferenceBitForBit) {
    const BlackLineCase& c = GetParam();
    const Bytes& input = c.bytesPerPixel == 4 ? m_rgba : m_rgb;
    char threshold[32];
    // Nine significant digits are enough to restore a float exactly, so the script compares with
    // the very threshold the conversion gets.
    std::snprintf(threshold, sizeof threshold, "%.9g", c.threshold);
    // Colours in the random image may exceed their alpha, so adding white can pass 255, and the
    // reference keeps the low eight bits. Channel 200 with alpha 100 gives 200 + 155 = 355, which
    // counts as 99.
    const Bytes expected = reference("blackline", input, c.bytesPerPixel, threshold);
    for (const int bands : kBandCounts) {
        TZRowBands::setCoreCountForTesting(bands);
        ImagePtr source = imageOf(input, c.bytesPerPixel);
        // A separate target starts with the random pixels instead of zeros. A pixel that the
        // conversion failed to write would then keep its old bytes and show up in the comparison.
        ImagePtr destination = c.inPlace ? nullptr : makeImage(kWidth, kHeight, m_rgba);
        eng::Image* target = c.inPlace ? source.get() : destination.get();
        TZGraphics::convertImageToBlackLine(source.get(), target, c.threshold);
        const Bytes actual = masktest::bytesOf(*target);
        ASSERT_EQ(actual, expected)
            << bands << " bands, first difference at " << firstDifference(actual, expected);
    }
}

// Threshold 127 is the one the sensitive colours were picked for. The fractional ones make sure
// the value is not cut to an integer on its way.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertImageToBlackLine,
                         ::testing::Values(BlackLineCase{4, 127.0f, false},
                                           BlackLineCase{4, 200.5f, true},
                                           BlackLineCase{3, 127.0f, false},
                                           BlackLineCase{3, 80.25f, false},
                                           BlackLineCase{4, 255.0f, true}));

TEST_F(MaskFillConvert, ATransparentPixelCountsAsWhiteForTheBlackLine) {
    // An all-zero pixel becomes 0 + 255 in each channel, with luma 255 because the weights add up
    // to 1. Black needs a luma strictly below the threshold, so even 255 leaves the pixel at four
    // zero bytes.
    for (const float threshold : {0.0f, 127.0f, 255.0f}) {
        ImagePtr image = makeImage(kWidth, kHeight, Bytes(m_rgba.size(), 0));
        TZGraphics::convertImageToBlackLine(image.get(), image.get(), threshold);
        EXPECT_EQ(masktest::bytesOf(*image), Bytes(m_rgba.size(), 0)) << threshold;
    }
    // Just above the luma of white every pixel turns black.
    ImagePtr image = makeImage(kWidth, kHeight, Bytes(m_rgba.size(), 0));
    TZGraphics::convertImageToBlackLine(image.get(), image.get(), 255.5f);
    EXPECT_EQ(image->getData()[3], 255);
}

class ConvertImageToGrayMode2 : public MaskFillConvert,
                                public ::testing::WithParamInterface<int> {};

TEST_P(ConvertImageToGrayMode2, MatchesTheReferenceBitForBit) {
    const int bytesPerPixel = GetParam();
    const Bytes& input = bytesPerPixel == 4 ? m_rgba : m_rgb;
    // The reference raises each channel to 2.2, weights and adds them, takes the power 0.45454544
    // and drops the fraction. Pure red 255 gives about 126.15 and so 126 in all three channels; an
    // alpha byte passes through.
    expectInPlace(input, bytesPerPixel, reference("gray2", input, bytesPerPixel),
                  [](eng::Image* image) { TZGraphics::convertImageToGrayMode2(image); });
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertImageToGrayMode2, ::testing::Values(4, 3));

TEST_F(MaskFillConvert, AGreyPixelStaysGreyInMode2) {
    Bytes grey;
    // The 256 grey levels fill the 16 x 16 image exactly, so the pixel at index v holds level v
    // and starts at byte v * 4.
    for (int v = 0; v < 256; ++v) {
        grey.insert(grey.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 200});
    }
    ImagePtr image = makeImage(16, 16, grey);
    TZGraphics::convertImageToGrayMode2(image.get());
    for (int v = 0; v < 256; ++v) {
        const unsigned char* p = image->getData() + v * 4;
        // The two powers cancel only up to float rounding, and the fraction is then dropped. A
        // result just under v therefore ends as v - 1, hence the tolerance of one.
        EXPECT_LE(std::abs(p[0] - v), 1) << v;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[3], 200);
    }
}

TEST_F(MaskFillConvert, SetImageBackgroundColorMatchesTheReference) {
    const eng::Color3B ground{250, 128, 3};
    // The text must name the same three channels as the colour above. At alpha 155 the red ground
    // adds 250 * 100 / 255 = 98, rounded down, so a red of 60 becomes 158.
    expectInPlace(m_rgba, 4, reference("background", m_rgba, 4, "250,128,3"),
                  [&](eng::Image* image) { TZGraphics::setImageBackgroundColor(image, ground); });
}

TEST_F(MaskFillConvert, ATransparentPixelTakesTheBackgroundOpaque) {
    // The first pixel takes the full ground, since 10 * 255 / 255 = 10. The second is opaque, gets
    // 0 added and must come back unchanged.
    ImagePtr image = makeImage(2, 1, {0, 0, 0, 0, 100, 50, 0, 255});
    TZGraphics::setImageBackgroundColor(image.get(), {10, 20, 30});
    EXPECT_EQ(masktest::bytesOf(*image), (Bytes{10, 20, 30, 255, 100, 50, 0, 255}));
}

class ConvertImageToGray : public MaskFillConvert,
                           public ::testing::WithParamInterface<std::tuple<int, float>> {};

TEST_P(ConvertImageToGray, MatchesTheReference) {
    const auto [bytesPerPixel, factor] = GetParam();
    const Bytes& input = bytesPerPixel == 4 ? m_rgba : m_rgb;
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", factor);
    // The factor is captured under its own name with an initialiser because C++17 does not let a
    // lambda capture a structured binding directly.
    expectInPlace(
        input, bytesPerPixel, reference("gray", input, bytesPerPixel, text),
        [factor = factor](eng::Image* image) { TZGraphics::convertImageToGray(image, factor); });
}

// The eight combinations reach both ends of the clamp: a luma of 200 times 1.75 is 350 and ends at
// 255, while the factor -1 takes positive lumas below 0 and ends at 0.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertImageToGray,
                         ::testing::Combine(::testing::Values(4, 3),
                                            ::testing::Values(1.0f, 1.75f, 0.5f, -1.0f)));

TEST_F(MaskFillConvert, BadInputChangesNothingAndLogsTheOperation) {
    hltest::LogCapture logs;
    ImagePtr rgba = makeImage(kWidth, kHeight, m_rgba);
    ImagePtr small = makeImage(2, 2, Bytes(16, 7));
    ImagePtr rgb = masktest::makeRgbImage(m_dir, kWidth, kHeight, m_rgb);

    TZGraphics::convertImageToBlackLine(rgba.get(), small.get(), 127);
    EXPECT_TRUE(logs.containsFragment("convertImageToBlackLine: images differ in size"));
    // Both images have the same size here, so the call gets past the size check and the pixel
    // format is what stops it.
    TZGraphics::convertImageToBlackLine(rgba.get(), rgb.get(), 127);
    EXPECT_TRUE(logs.contains("convertImageToBlackLine: image must be RGBA"));
    TZGraphics::setImageBackgroundColor(rgb.get(), {1, 2, 3});
    EXPECT_TRUE(logs.contains("setImageBackgroundColor: image must be RGBA"));
    TZGraphics::convertImageToGrayMode2(nullptr);
    EXPECT_TRUE(logs.contains("convertImageToGrayMode2: missing or empty image"));
    TZGraphics::convertImageToGray(nullptr, 1);
    EXPECT_TRUE(logs.contains("convertImageToGray: missing or empty image"));

    // Five refused calls must give exactly five lines, so none of them may log twice or go on to a
    // second complaint.
    EXPECT_EQ(logs.lines().size(), 5u);
    EXPECT_EQ(masktest::bytesOf(*small), Bytes(16, 7));
    EXPECT_EQ(masktest::bytesOf(*rgb), m_rgb);
}

} // namespace
} // namespace masktest
