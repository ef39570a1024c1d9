/*
 * Two filters are tested: one adds random grain, the other paints a grid of lines. The grain tests
 * run the filter on copies of known pixels and compare runs with each other, which works because
 * the grain follows from the clock's whole second and the row, not from the bands or earlier
 * calls. The grid tests compare pixels and the returned count with a numpy version of the rules,
 * then check one grid worked out by hand. Both parts end with input that must leave the image as
 * it was.
 */
#include "paint/pool/tz_row_bands.h"
#include "paint/tests/tz_mask_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

namespace masktest {
namespace {

class FilterAddNoise : public masktest::MaskFillTest {
protected:
    // The value is stored as given and not multiplied by the alpha, so callers choose bytes that
    // are already premultiplied.
    static Bytes flat(int width, int height, uint8_t value, uint8_t alpha) {
        Bytes bytes;
        for (int i = 0; i < width * height; ++i) {
            bytes.insert(bytes.end(), {value, value, value, alpha});
        }
        return bytes;
    }

    // Works on a new image and leaves the input alone, so the same bytes can be run again. Two
    // results are comparable only if the clock is in the same second for both runs.
    static Bytes noisy(int width, int height, const Bytes& input, int amount) {
        ImagePtr image = makeImage(width, height, input);
        TZGraphics::filterAddNoise(image.get(), amount);
        return masktest::bytesOf(*image);
    }
};

TEST_F(FilterAddNoise, OneClockGivesOneResultOnEveryBandCount) {
    const Bytes input = masktest::randomBytes(size_t(kWidth) * kHeight * 4, 31);
    // The run on one band is the yardstick for the others. Without the check that it differs from
    // the input, a filter that does nothing would pass the loop below.
    TZRowBands::setCoreCountForTesting(1);
    const Bytes expected = noisy(kWidth, kHeight, input, 40);
    EXPECT_NE(expected, input);
    for (const int bands : kBandCounts) {
        TZRowBands::setCoreCountForTesting(bands);
        const Bytes actual = noisy(kWidth, kHeight, input, 40);
        ASSERT_EQ(actual, expected)
            << bands << " bands, first difference at " << firstDifference(actual, expected);
    }
    // Within the same whole second the grain stays; a second later it changes.
    m_clock.advanceMs(400);
    EXPECT_EQ(noisy(kWidth, kHeight, input, 40), expected);
    // A step of 1000 ms enters the next second wherever it starts. The 400 ms before it stay
    // within one second only if the clock began less than 600 ms into it.
    m_clock.advanceMs(1000);
    EXPECT_NE(noisy(kWidth, kHeight, input, 40), expected);
}

TEST_F(FilterAddNoise, EveryRowDrawsItsOwnSequenceOverTheWholeRange) {
    const int width = 512;
    const int height = 300;
    // With 128 as the base, the results lie between 78 and 178, so no offset is cut off at 0 or
    // 255 and each can be read back exactly.
    const int amount = 50;
    const Bytes result = noisy(width, height, flat(width, height, 128, 255), amount);
    // Equal rows collapse into one entry of the set. If two of the 300 rows drew the same
    // sequence, the size would fall below the height.
    std::set<Bytes> rows;
    int low = 0;
    int high = 0;
    long long sum = 0;
    for (int y = 0; y < height; ++y) {
        Bytes offsets;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &result[(size_t(y) * width + x) * 4];
            // Opaque grey 128 un-premultiplies and premultiplies exactly: the change is n.
            const int n = p[0] - 128;
            // A pixel draws one number and adds it to all three channels, so grey must stay grey.
            ASSERT_EQ(p[1], p[0]);
            ASSERT_EQ(p[2], p[0]);
            ASSERT_EQ(p[3], 255);
            ASSERT_LE(std::abs(n), amount);
            low = std::min(low, n);
            high = std::max(high, n);
            sum += n;
            offsets.push_back(p[0]);
        }
        rows.insert(offsets);
    }
    EXPECT_EQ(rows.size(), size_t(height));
    // 153600 pixels share 101 possible offsets, about 1520 pixels for each if they are evenly
    // drawn. Both ends of the range must therefore turn up, and an off-by-one in the range shows
    // here.
    EXPECT_EQ(low, -amount);
    EXPECT_EQ(high, amount);
    // For even draws from -50 to 50 the standard error of the mean is about 29.2 / 392 = 0.07, so
    // a bound of 0.5 fails only on a real bias.
    EXPECT_LT(std::abs(double(sum) / (width * height)), 0.5);
}

TEST_F(FilterAddNoise, TransparentPixelsStayAndDrawNoNumber) {
    const int width = 64;
    const int height = 130;
    const Bytes opaque = flat(width, height, 128, 255);
    Bytes holed = opaque;
    for (int y = 0; y < height; ++y) {
        // Clears the first pixel of each row, colour and alpha, and leaves the rest equal to the
        // opaque image.
        std::memset(&holed[size_t(y) * width * 4], 0, 4);
    }
    const Bytes a = noisy(width, height, opaque, 30);
    const Bytes b = noisy(width, height, holed, 30);
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * width * 4;
        ASSERT_EQ(std::memcmp(&b[row], &holed[row], 4), 0) << y;
        // Pixel x + 1 of the holed row gets the number pixel x of the full row drew.
        ASSERT_EQ(std::memcmp(&b[row + 4], &a[row], size_t(width - 1) * 4), 0) << y;
    }
}

TEST_F(FilterAddNoise, AmountZeroOnlyLosesThePremultiplyRoundTrip) {
    const Bytes input = masktest::randomBytes(size_t(kWidth) * kHeight * 4, 32);
    const Bytes result = noisy(kWidth, kHeight, input, 0);
    for (size_t i = 0; i < input.size(); i += 4) {
        const int alpha = input[i + 3];
        ASSERT_EQ(result[i + 3], alpha);
        for (int c = 0; c < 3; ++c) {
            // Both divisions round down: colour 100 at alpha 200 gives 25500 / 200 = 127, then 200
            // * 127 / 255 = 99. A colour above its alpha wraps in the byte cast: 200 at alpha 100
            // gives 510, kept as 254, and returns as 99.
            const int straight = alpha == 0 ? 0 : uint8_t(input[i + c] * 255 / alpha);
            // A fully transparent pixel skips the round trip and keeps its colour bytes even when
            // they are not zero.
            const int expected = alpha == 0 ? input[i + c] : alpha * straight / 255;
            ASSERT_EQ(result[i + c], expected) << i / 4;
        }
    }
}

TEST_F(FilterAddNoise, BadInputChangesNothingAndLogs) {
    hltest::LogCapture logs;
    const Bytes input = flat(8, 8, 100, 200);
    // Colour 100 at alpha 200 would come back as 99 from the premultiply round trip, so equality
    // shows that the negative amount is refused before any pixel is touched.
    EXPECT_EQ(noisy(8, 8, input, -1), input);
    EXPECT_TRUE(logs.contains("filterAddNoise: negative amount -1"));
    ImagePtr rgb = masktest::makeRgbImage(m_dir, 8, 8, Bytes(8 * 8 * 3, 9));
    TZGraphics::filterAddNoise(rgb.get(), 10);
    EXPECT_TRUE(logs.contains("filterAddNoise: image must be RGBA"));
    EXPECT_EQ(masktest::bytesOf(*rgb), Bytes(8 * 8 * 3, 9));
}

// numpy transcription of the grid rules. argv: folder, width, height, cell width, cell height,
// line width, horizontal gap, vertical gap, top, bottom, left, right, fit, r, g, b, opacity.
// Saves the expected image followed by the painted count as 4 little-endian bytes.
const char* kGridReference = R"(
w, h, A, B, c, dx, dy, top, bottom, left, right, fit, r, g, b, op = map(int, sys.argv[2:18])
img = load('image').reshape(h, w, 4).astype(np.int64)
def cmod(n, d):
    return int(np.fmod(n, d))
Ph = A + c if dx <= 0 else c + A + c + dx
Pv = B + c if dy <= 0 else c + B + c + dy
if fit:
    W, H = w - left - right, h - top - bottom
    if dx == 0:
        right += cmod(W - c, Ph)
    elif cmod(W, Ph) < A + 2 * c:
        right += cmod(W, Ph)
    if dy == 0:
        bottom += cmod(H - c, Pv)
    elif cmod(H, Pv) < B + 2 * c:
        bottom += cmod(H, Pv)
ys, xs = np.mgrid[0:h, 0:w]
inside = (xs >= left) & (xs < w - right) & (ys >= top) & (ys < h - bottom)
p = (xs - left) % Ph
q = (ys - top) % Pv
line_row = (q < c) | ((dy > 0) & (c + B <= q) & (q < B + 2 * c))
line_col = (p < c) | ((dx > 0) & (c + A <= p) & (p < A + 2 * c))
framed_col = (dx <= 0) | (p < A + 2 * c)
framed_row = (dy <= 0) | (q < B + 2 * c)
paint = inside & ((line_row & framed_col) | (line_col & framed_row))
colour = np.array([r, g, b])
img[paint, :3] = colour * op // 255 + img[paint, :3] * (255 - op) // 255
img[paint, 3] = op + img[paint, 3] * (255 - op) // 255
count = np.frombuffer(np.uint32(paint.sum()).tobytes(), dtype=np.uint8)
save(np.concatenate([img.ravel(), count]))
)";

struct GridCase {
    int cellWidth, cellHeight, lineWidth, gapX, gapY, top, bottom, left, right;
    // Widens the right and bottom margins so that no cut-off frame remains. In the third case 146
    // columns leave 146 mod 22 = 14, less than a frame of 18, so the right margin grows by 14 and
    // six whole repeats remain.
    bool fit;
    // The new and the old share are rounded down separately. At 128, colour 200 over 100 gives 100
    // + 49 = 149.
    uint8_t opacity;
};

void PrintTo(const GridCase& g, std::ostream* os) {
    *os << "cell " << g.cellWidth << "x" << g.cellHeight << " line " << g.lineWidth << " gap "
        << g.gapX << "," << g.gapY << " margins " << g.top << "," << g.bottom << "," << g.left
        << "," << g.right << (g.fit ? " fit" : "") << " opacity " << int(g.opacity);
}

class FilterMakeGrid : public masktest::MaskFillTest,
                       public ::testing::WithParamInterface<GridCase> {};

TEST_P(FilterMakeGrid, MatchesTheReference) {
    const GridCase& g = GetParam();
    const Bytes input = masktest::randomBytes(size_t(kWidth) * kHeight * 4, 41);
    const eng::Color3B color{200, 30, 90};
    std::vector<std::string> args;
    // The script unpacks these 16 integers by position, so their order here must match the one it
    // reads.
    for (const int v :
         {kWidth, kHeight, g.cellWidth, g.cellHeight, g.lineWidth, g.gapX, g.gapY, g.top, g.bottom,
          g.left, g.right, int(g.fit), int(color.r), int(color.g), int(color.b), int(g.opacity)}) {
        args.push_back(std::to_string(v));
    }
    Bytes expected = masktest::runReference(m_dir, kGridReference, {{"image", input}}, args);
    // The four bytes after the image hold the painted count. The size has to be right before the
    // copy below, which would otherwise read past the end.
    ASSERT_EQ(expected.size(), input.size() + 4);
    uint32_t expectedCount;
    // The bytes are copied in the machine's own order, which is also how numpy wrote them on the
    // same machine.
    std::memcpy(&expectedCount, &expected[input.size()], 4);
    expected.resize(input.size());

    ImagePtr image = makeImage(kWidth, kHeight, input);
    const int painted = TZGraphics::filterMakeGrid(image.get(), g.cellWidth, g.cellHeight,
                                                   g.lineWidth, g.gapX, g.gapY, g.top, g.bottom,
                                                   g.left, g.right, g.fit, color, g.opacity);
    const Bytes actual = masktest::bytesOf(*image);
    EXPECT_EQ(actual, expected) << firstDifference(actual, expected);
    // The count covers painted positions, including pixels whose bytes happen to stay the same.
    EXPECT_EQ(painted, int(expectedCount));
}

// Gap -3 shares lines as gap 0 does but is trimmed differently by fit: 148 columns at a repeat of
// 8 lose 148 mod 8 = 4, where gap 0 would lose (148 - 2) mod 8 = 2. In the case with left margin
// -7 the repeat is 11 and column 0 is already 7 into it, so the next line starts at column 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterMakeGrid,
    ::testing::Values(GridCase{10, 8, 2, 0, 0, 0, 0, 0, 0, false, 255},
                      GridCase{10, 8, 2, 0, 0, 5, 7, 3, 9, true, 255},
                      GridCase{12, 9, 3, 4, 6, 2, 2, 2, 2, true, 128},
                      GridCase{12, 9, 3, 4, 6, 2, 2, 2, 2, false, 255},
                      GridCase{7, 7, 1, 5, 0, 0, 0, 0, 0, false, 100},
                      GridCase{6, 11, 2, -3, 0, 1, 1, 1, 1, true, 255},
                      // A negative margin keeps the grid's phase outside the image.
                      GridCase{9, 9, 2, 0, 3, -5, 0, -7, 0, false, 255},
                      // Margins that leave no area paint nothing.
                      GridCase{4, 4, 1, 0, 0, 100, 100, 0, 0, false, 255}));

class FilterMakeGridWorked : public masktest::MaskFillTest {};

TEST_F(FilterMakeGridWorked, GridWithoutGapsStartsAtTheAreaCornerAndFitEndsOnALine) {
    // 23 columns, margins 1 left and 0 right: area 22; lines 2 and cells 4 repeat every 6, and
    // fit trims (22 - 2) mod 6 = 2 columns so the area ends with the line at columns 19 and 20.
    ImagePtr image = makeImage(23, 23, Bytes(23 * 23 * 4, 0));
    const eng::Color3B red{255, 0, 0};
    TZGraphics::filterMakeGrid(image.get(), 4, 4, 2, 0, 0, 1, 0, 1, 0, true, red, 255);
    // The image starts with alpha 0 throughout and the grid is drawn at opacity 255, so alpha
    // alone tells whether a pixel was painted.
    auto painted = [&](int x, int y) { return image->getData()[(y * 23 + x) * 4 + 3] == 255; };
    EXPECT_FALSE(painted(0, 0));
    EXPECT_TRUE(painted(1, 1));
    EXPECT_TRUE(painted(2, 5));
    EXPECT_FALSE(painted(3, 3));
    // Column 7 lies 6 columns after the area's first one, so the next repeat begins there with a
    // line.
    EXPECT_TRUE(painted(7, 4));
    EXPECT_TRUE(painted(19, 10));
    EXPECT_TRUE(painted(20, 10));
    EXPECT_FALSE(painted(21, 10));
    EXPECT_TRUE(painted(10, 20));
    EXPECT_FALSE(painted(10, 21));
    EXPECT_EQ(image->getData()[(1 * 23 + 1) * 4], 255);
}

TEST_F(FilterMakeGridWorked, GridWithARepeatOfZeroChangesNothing) {
    hltest::LogCapture logs;
    const Bytes input = masktest::randomBytes(16 * 16 * 4, 42);
    ImagePtr image = makeImage(16, 16, input);
    EXPECT_EQ(
        TZGraphics::filterMakeGrid(image.get(), 0, 5, 0, 0, 0, 0, 0, 0, 0, true, {1, 2, 3}, 255),
        -1);
    // Down the image, -9 + 2 gives a repeat of -7, while 5 + 2 = 7 across would be usable.
    EXPECT_EQ(
        TZGraphics::filterMakeGrid(image.get(), 5, -9, 2, 0, 0, 0, 0, 0, 0, false, {1, 2, 3}, 255),
        -1);
    EXPECT_EQ(masktest::bytesOf(*image), input);
    EXPECT_TRUE(logs.contains("filterMakeGrid: repeat 0 x 5 draws nothing"));
    EXPECT_TRUE(logs.contains("filterMakeGrid: repeat 7 x -7 draws nothing"));
}

} // namespace
} // namespace masktest
