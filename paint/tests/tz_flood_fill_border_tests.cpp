// Worked cases of the border fills and the layer fills on small hand-made images, and the seed
// stack under a fill that outgrows one block.

#include "paint/tests/tz_flood_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using floodtest::Bytes;
using floodtest::ImagePtr;

// Line art of one row per string: ' ' alpha 0, '.' 40, 'o' 120, '+' 200, '#' 255.
ImagePtr lineArt(const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and all rows must be equally
    // long; otherwise the byte count would not match width * height * 4.
    const int width = static_cast<int>(rows[0].size());
    Bytes pixels;
    for (const std::string& row : rows) {
        for (const char cell : row) {
            const uint8_t alpha = cell == '#'   ? 255
                                  : cell == '+' ? 200
                                  : cell == 'o' ? 120
                                  : cell == '.' ? 40
                                                : 0;
            // Colour stays black and the alpha alone carries the drawing, so no line pixel can be
            // mistaken for kRed in painted().
            pixels.insert(pixels.end(), {0, 0, 0, alpha});
        }
    }
    return floodtest::makeImage(width, static_cast<int>(rows.size()), pixels);
}

// One character per pixel of the image: '*' where the pixel equals `color`, '-' elsewhere.
std::vector<std::string> painted(const eng::Image& image, const eng::Color4B& color) {
    std::vector<std::string> rows;
    const unsigned char* data = image.getData();
    for (int y = 0; y < image.getHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.getWidth(); ++x) {
            // Assumes 4 bytes per pixel and no padding between rows: in a 10-pixel-wide image,
            // pixel (2, 1) starts at byte (1 * 10 + 2) * 4 = 48. The cast makes the product
            // size_t, so it cannot overflow int.
            const unsigned char* p = data + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
            // Compares the stored bytes exactly, alpha included. A blended pixel shows as '-', and
            // a semi-transparent colour matches only if the fill stored it without premultiplying.
            row += p[0] == color.r && p[1] == color.g && p[2] == color.b && p[3] == color.a ? '*'
                                                                                            : '-';
        }
        rows.push_back(row);
    }
    return rows;
}

// Opaque, so its premultiplied and straight bytes are the same and painted() can look for it
// whichever form a fill stores.
constexpr eng::Color4B kRed{255, 0, 0, 255};

TEST(FloodFillBorder, AClosedOutlineFillsItsInsideTheRisingEdgeAndTheFirstOpaquePixel) {
    ImagePtr border = lineArt({
        "          ",
        " ##+o+### ",
        " #o   o # ",
        " #.    .# ",
        " ###o#### ",
        "          ",
    });
    ImagePtr output = floodtest::blankImage(10, 6);
    floodtest::Workspace work(10, 6);
    eng::Rect changed;
    // The seed's row 3 is one run: it climbs 40 to 255 on each side and covers columns 1 to 8. Row
    // 2 takes two: the run through columns 3 to 5 climbs the 'o' at 6 and stops as the alpha drops
    // at 7, and column 7 is then reached from the open '.' below it.
    TZGraphics::floodFillBorderColor(border.get(), nullptr, output.get(), {4, 3}, kRed, work.stack,
                                     work.visited.data(), changed);
    // Runs climb '.' and 'o' up to the first '#' and stop where the alpha falls; row 1's soft
    // pixels touch painted ones but stay unpainted: rows spread only from open pixels into
    // open pixels.
    const std::vector<std::string> expected = {
        "----------", "----------", "-********-", "-********-", "----------", "----------",
    };
    EXPECT_EQ(painted(*output, kRed), expected);
    // x 1, y 2, 8 wide, 2 high: the rectangle counts the painted outline pixels in columns 1 and
    // 8, not just the open inside.
    EXPECT_EQ(changed, eng::Rect(1, 2, 8, 2));
}

// The two targets are treated differently: the output receives the premultiplied colour as it is,
// while the canvas is blended. Alpha 0 is a case of its own, because plain over-blending would
// give 0 + P * 255 / 255 and leave the canvas unchanged instead of clearing it.
TEST(FloodFillBorder, AlphaZeroClearsTheCanvasAndAlpha255ReplacesIt) {
    struct Case {
        eng::Color4B color;
        std::array<uint8_t, 4> canvasAfter;
    };
    const Case cases[] = {
        {{90, 80, 70, 0}, {0, 0, 0, 0}},
        {{90, 80, 70, 255}, {90, 80, 70, 255}},
        // Premultiplied (45, 40, 35, 128) over (100, 50, 20, 200): F + P * 127 / 255.
        {{90, 80, 70, 128}, {45 + 49, 40 + 24, 35 + 9, 128 + 99}},
    };
    for (const Case& c : cases) {
        ImagePtr border = lineArt({"  "});
        ImagePtr canvas = floodtest::makeImage(2, 1, {100, 50, 20, 200, 100, 50, 20, 200});
        // Filled with 77 so that alpha 0 is seen to write zeros over old content, not to skip the
        // output.
        ImagePtr output = floodtest::makeImage(2, 1, Bytes(8, 77));
        floodtest::Workspace work(2, 1);
        eng::Rect changed;
        TZGraphics::floodFillBorderColor(border.get(), canvas.get(), output.get(), {0, 0}, c.color,
                                         work.stack, work.visited.data(), changed);
        const eng::Color4B fill = c.color;
        // Premultiplies in float and truncates: 90 * 128 / 255 = 45.2 becomes 45. Alpha 0 gives
        // four zero bytes.
        const float factor = fill.a / 255.0f;
        const Bytes pixel = {static_cast<uint8_t>(fill.r * factor),
                             static_cast<uint8_t>(fill.g * factor),
                             static_cast<uint8_t>(fill.b * factor), fill.a};
        EXPECT_EQ(floodtest::bytesOf(*output), (Bytes{pixel[0], pixel[1], pixel[2], pixel[3],
                                                      pixel[0], pixel[1], pixel[2], pixel[3]}))
            << int(fill.a);
        const Bytes canvasBytes = floodtest::bytesOf(*canvas);
        EXPECT_EQ(Bytes(canvasBytes.begin(), canvasBytes.begin() + 4),
                  Bytes(c.canvasAfter.begin(), c.canvasAfter.end()))
            << int(fill.a);
    }
}

// Painting overwrites the alphas that the fill reads: a painted inside pixel turns opaque, just
// like a line. The fill must still cover the whole inside and stop at the outline.
TEST(FloodFillBorder, TheBorderImageMayBeTheOutput) {
    ImagePtr image = lineArt({
        "      ",
        " #### ",
        " #  # ",
        " #### ",
    });
    floodtest::Workspace work(6, 4);
    eng::Rect changed;
    TZGraphics::floodFillBorderColor(image.get(), nullptr, image.get(), {2, 2}, kRed, work.stack,
                                     work.visited.data(), changed);
    EXPECT_EQ(painted(*image, kRed),
              (std::vector<std::string>{"------", "------", "-****-", "------"}));
    // Columns 1 to 4 of row 2: two inside pixels plus the outline pixel at each end.
    EXPECT_EQ(changed, eng::Rect(1, 2, 4, 1));
}

// Each side paints its 4 open pixels and 5 / 2 = 2 pixels of the line: columns 0 to 5 from the
// left, 7 to 12 from the right. Column 6, the middle one, is painted by neither.
TEST(FloodFillWide, FillsFromBothSidesMeetInTheMiddleOfASolidLine) {
    // Columns 4 to 8 are the 5-pixel solid line.
    ImagePtr border = lineArt({"    #####    ", "    #####    "});
    struct Case {
        eng::Point seed;
        const char* row;
    };
    // The seeds lie in different rows, so one fill has to spread down and the other up to give two
    // equal rows.
    const Case cases[] = {
        {{1, 0}, "******-------"},
        {{11, 1}, "-------******"},
    };
    for (const Case& c : cases) {
        ImagePtr output = floodtest::blankImage(13, 2);
        floodtest::Workspace work(13, 2);
        // Semi-transparent on purpose: this fill stores the colour straight. Premultiplied, the
        // red would be 200 * 100 / 255 = 78 and painted() would find no match.
        const eng::Color4B straight{200, 100, 0, 100};
        TZGraphics::floodFillBorderColorWide(border.get(), output.get(), c.seed, straight,
                                             work.stack, work.visited.data());
        EXPECT_EQ(painted(*output, straight), (std::vector<std::string>{c.row, c.row})) << c.seed.x;
    }
}

// The line runs from column 3 to the last column with no open pixel beyond it, so nothing of it is
// painted, where a line with two sides would give up 3 / 2 = 1 pixel.
TEST(FloodFillWide, ALineAtTheImageEdgeGetsNoHalf) {
    ImagePtr border = lineArt({"   ###"});
    ImagePtr output = floodtest::blankImage(6, 1);
    floodtest::Workspace work(6, 1);
    TZGraphics::floodFillBorderColorWide(border.get(), output.get(), {0, 0}, kRed, work.stack,
                                         work.visited.data());
    EXPECT_EQ(painted(*output, kRed), (std::vector<std::string>{"***---"}));
}

// Both cases probe the last pixel, 11 away from the centre. Radius 3 puts it in the end colour;
// radius 0 must give the start colour although 11 is beyond 0, so zero needs its own branch and
// must not become a divisor.
TEST(FloodFillGradient, RadiusZeroPaintsTheStartColourAndBeyondTheRadiusTheEndColour) {
    const eng::Color4B start{200, 100, 50, 128};
    const eng::Color4B end{20, 40, 250, 200};
    struct Case {
        int radius;
        eng::Color4B far;
    };
    // Premultiplied in integers; the alpha is the start colour's everywhere.
    const Case cases[] = {
        {0, {200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 128}},
        {3, {20 * 200 / 255, 40 * 200 / 255, 250 * 200 / 255, 128}},
    };
    for (const Case& c : cases) {
        ImagePtr border = floodtest::blankImage(12, 1);
        ImagePtr canvas = floodtest::blankImage(12, 1);
        ImagePtr output = floodtest::blankImage(12, 1);
        floodtest::Workspace work(12, 1);
        TZGraphics::floodFillBorderColorGradient(border.get(), canvas.get(), output.get(), {0, 0},
                                                 start, end, {0, 0}, c.radius, work.stack,
                                                 work.visited.data());
        const unsigned char* last = output->getData() + 11 * 4;
        EXPECT_EQ(Bytes(last, last + 4), (Bytes{c.far.r, c.far.g, c.far.b, c.far.a})) << c.radius;
        // An empty canvas under the over-blend takes the colour as it is.
        EXPECT_EQ(floodtest::bytesOf(*canvas), floodtest::bytesOf(*output)) << c.radius;
    }
}

// Image row y takes pattern row 9 - y % 10 and column x takes x % 2, so y = 0 reads row 9, y = 9
// reads row 0 and y = 10 is back at row 9.
TEST(FloodFillPattern, PatternRowsRunFromTheLastUpwardAndRepeat) {
    Bytes rows;
    for (int row = 0; row < 10; ++row) {
        // Column 0 holds the row number times 20 in red and column 1 in green, so one output pixel
        // tells both its pattern row and column. The largest value, 9 * 20 = 180, fits a byte.
        rows.insert(rows.end(), {static_cast<uint8_t>(row * 20), 0, 0, 255, 0,
                                 static_cast<uint8_t>(row * 20), 0, 255});
    }
    ImagePtr pattern = floodtest::makeImage(2, 10, rows);
    // One column wider than the pattern and one row taller than two repeats, so both directions
    // wrap. The seed (1, 5) is away from the corner, which shows that the pattern is laid from the
    // image's origin and not from the seed.
    ImagePtr border = floodtest::blankImage(3, 21);
    ImagePtr canvas = floodtest::blankImage(3, 21);
    ImagePtr output = floodtest::blankImage(3, 21);
    floodtest::Workspace work(3, 21);
    eng::Rect changed;
    TZGraphics::floodFillBorderImage(border.get(), canvas.get(), output.get(), {1, 5}, work.stack,
                                     work.visited.data(), pattern.get(), 255, changed);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = output->getData() + (y * 3 + x) * 4;
        return Bytes(p, p + 4);
    };
    EXPECT_EQ(pixel(0, 0), (Bytes{180, 0, 0, 255}));  // pattern row 9, column 0
    EXPECT_EQ(pixel(1, 0), (Bytes{0, 180, 0, 255}));  // column 1
    EXPECT_EQ(pixel(2, 0), (Bytes{180, 0, 0, 255}));  // column 2 wraps to 0
    EXPECT_EQ(pixel(0, 9), (Bytes{0, 0, 0, 255}));    // pattern row 0
    EXPECT_EQ(pixel(0, 10), (Bytes{180, 0, 0, 255})); // repeats every 10 rows
    EXPECT_EQ(pixel(0, 20), (Bytes{180, 0, 0, 255}));
    EXPECT_EQ(changed, eng::Rect(0, 0, 3, 21));
}

// The fill follows connected pixels: at tolerance 0, pixel 3 matches but lies behind pixel 2 and
// stays unpainted. At tolerance 1 the differing channels are exactly 1 off and still match, so the
// limit is inclusive.
TEST(FloodFillTolerance, ToleranceZeroFillsOnlyExactMatches) {
    // The seed's 4 bytes twice, one channel 1 off, the seed's bytes again (cut off from the seed
    // at tolerance 0), then alpha 1 off and green 1 off.
    const Bytes source = {10, 20, 30, 40, 10, 20, 30, 40, 11, 20, 30, 40,
                          10, 20, 30, 40, 10, 20, 30, 41, 10, 19, 30, 40};
    struct Case {
        uint8_t tolerance;
        const char* row;
        eng::Rect changed;
    };
    const Case cases[] = {
        {0, "**----", {0, 0, 2, 1}},
        {1, "******", {0, 0, 6, 1}},
    };
    for (const Case& c : cases) {
        // Zeroed, so a pixel the fill skips cannot look like kRed.
        Bytes destination(source.size(), 0);
        floodtest::Workspace work(6, 1);
        eng::Rect changed;
        TZGraphics::floodFillColorTolerance(source.data(), destination.data(), 6, 1, {0, 0}, kRed,
                                            c.tolerance, work.stack, work.visited.data(), changed);
        ImagePtr result = floodtest::makeImage(6, 1, destination);
        EXPECT_EQ(painted(*result, kRed), (std::vector<std::string>{c.row})) << int(c.tolerance);
        EXPECT_EQ(changed, c.changed);
    }
}

// The second pixel's alpha, 128, is over the threshold of 100, yet it is painted as the rising
// edge where the run ends. That is where the flag shows: true puts the colour under the pixel,
// false replaces it.
TEST(FloodFillLayerBucket, BehindKeepsASemiTransparentPixelOnTop) {
    // Transparent, then alpha 128 (premultiplied (64, 32, 0)).
    const Bytes source = {0, 0, 0, 0, 64, 32, 0, 128};
    const eng::Color4B color{0, 0, 255, 255};
    struct Case {
        bool behind;
        Bytes second;
    };
    // Blue becomes 0 + 255 * 127 / 255 = 127 and the alpha 128 + 127 = 255; red and green stay 64
    // and 32 because the colour has none.
    const Case cases[] = {
        // Channel + colour * (255 - 128) / 255, alpha 128 + 255 * 127 / 255.
        {true, {64, 32, 255 * 127 / 255, 128 + 127}},
        {false, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        Bytes destination(8, 0);
        floodtest::Workspace work(2, 1);
        eng::Rect changed;
        TZGraphics::floodFillBorderColorLayerBucketHorizontal(
            source.data(), destination.data(), 2, 1, {0, 0}, color, 100, work.stack,
            work.visited.data(), changed, c.behind);
        EXPECT_EQ(Bytes(destination.begin() + 4, destination.end()), c.second) << c.behind;
        // Under a fully transparent pixel both modes agree: 0 + 255 * 255 / 255 = 255.
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 4), (Bytes{0, 0, 255, 255}));
        EXPECT_EQ(changed, eng::Rect(0, 0, 2, 1));
    }
}

// The seed is inside the image and the arguments are valid, so this is not a refusal. The fill
// still has to replace the caller's (5, 5, 5, 5), or old bounds would be taken for a change.
TEST(FloodFillLayerBucket, AFillThatPaintsNothingAnswersAnEmptyRectangle) {
    // The seed and its left neighbour are opaque: no run starts.
    const Bytes source = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0};
    Bytes destination(12, 9);
    floodtest::Workspace work(3, 1);
    eng::Rect changed(5, 5, 5, 5);
    TZGraphics::floodFillBorderColorLayerBucketHorizontal(source.data(), destination.data(), 3, 1,
                                                          {1, 0}, kRed, 100, work.stack,
                                                          work.visited.data(), changed, false);
    EXPECT_EQ(changed, eng::Rect(0, 0, 0, 0));
    EXPECT_EQ(destination, Bytes(12, 9));
}

TEST(FloodFillStack, AnOpenImageOfAMillionPixelsOutgrowsOneBlockAndFillsEverything) {
    const int side = 1024;
    ImagePtr border = floodtest::blankImage(side, side);
    ImagePtr output = floodtest::blankImage(side, side);
    floodtest::Workspace work(side, side);
    // The first block is made on the first push.
    ASSERT_EQ(work.stack.blockCount(), 0u);
    eng::Rect changed;
    TZGraphics::floodFillBorderColor(border.get(), nullptr, output.get(), {512, 512}, kRed,
                                     work.stack, work.visited.data(), changed);
    // One record per run, not one point per pixel: the open million pixels fit one block.
    EXPECT_EQ(work.stack.blockCount(), 1u);
    EXPECT_EQ(changed, eng::Rect(0, 0, side, side));
    const unsigned char* data = output->getData();
    // Counted in one loop and checked once, as an EXPECT per pixel would mean over a million
    // checks and a flood of messages on failure.
    size_t unpainted = 0;
    for (size_t i = 0; i < output->getDataLen(); i += 4) {
        unpainted +=
            !(data[i] == 255 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 255);
    }
    EXPECT_EQ(unpainted, 0u);

    // The same fill again reuses the blocks the stack already has.
    const size_t blocks = work.stack.blockCount();
    // The visited map still holds the first fill's marks. A fill that did not clear it would find
    // nothing left to visit and could not answer the full rectangle.
    TZGraphics::floodFillBorderColor(border.get(), nullptr, output.get(), {512, 512}, kRed,
                                     work.stack, work.visited.data(), changed);
    EXPECT_EQ(work.stack.blockCount(), blocks);
    EXPECT_EQ(changed, eng::Rect(0, 0, side, side));
}

TEST(FloodFillStack, PopsInReverseOrderAcrossBlockBoundariesAndResetKeepsTheBlocks) {
    TZStack<TZPoint> stack;
    // Two full blocks and three entries more, so a third block is needed and both block boundaries
    // are crossed.
    const int count = TZStack<TZPoint>::kBlockSize * 2 + 3;
    // The second round starts on a stack that was reset, and the count of 3 must hold again: the
    // blocks are reused, not added to.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < count; ++i) {
            stack.push({i, -i});
        }
        EXPECT_EQ(stack.blockCount(), 3u);
        // Half way down, then up again across the boundary: the chain links both ways.
        for (int i = count - 1; i >= TZStack<TZPoint>::kBlockSize - 5; --i) {
            ASSERT_EQ(stack.pop(), (TZPoint{i, -i}));
        }
        for (int i = TZStack<TZPoint>::kBlockSize - 5; i < count; ++i) {
            // Pushes (i, i) where (i, -i) stood before, so an old entry that was not overwritten
            // shows up when popped.
            stack.push({i, i});
        }
        for (int i = count - 1; i >= TZStack<TZPoint>::kBlockSize - 5; --i) {
            ASSERT_EQ(stack.pop(), (TZPoint{i, i}));
        }
        // Entries remain here, so reset() is shown to drop what it holds and not merely to accept
        // an empty stack.
        EXPECT_FALSE(stack.empty());
        stack.reset();
        EXPECT_TRUE(stack.empty());
    }
    EXPECT_EQ(stack.blockCount(), 3u);
}

} // namespace
