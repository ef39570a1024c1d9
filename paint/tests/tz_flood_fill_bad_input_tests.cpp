// Bad input to the fills: seeds outside the image, images that are not RGBA or differ in size,
// empty sizes and missing buffers change nothing, answer an empty rectangle and log one line
// naming the fill.

#include "paint/tests/tz_flood_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using floodtest::Bytes;
using floodtest::ImagePtr;

// Side of the square images and buffers: 8 * 8 * 4 = 256 bytes as RGBA, with column or row 8 the
// first one outside.
constexpr int kSide = 8;
constexpr eng::Color4B kRed{255, 0, 0, 255};

// The images, buffers and working set every fill of a case gets.
struct Inputs {
    ImagePtr border = floodtest::blankImage(kSide, kSide);
    // Canvas, output and destination start from different bytes (33, 44 and 55), so comparing a
    // buffer with its own byte shows a write of even one byte. None of the three occurs in kRed.
    ImagePtr canvas = floodtest::makeImage(kSide, kSide, Bytes(kSide* kSide * 4, 33));
    ImagePtr output = floodtest::makeImage(kSide, kSide, Bytes(kSide* kSide * 4, 44));
    ImagePtr pattern = floodtest::makeImage(2, 2, Bytes(16, 200));
    // An all-zero source is open everywhere, so a layer fill from a seed inside has something to
    // paint.
    Bytes source = Bytes(kSide * kSide * 4, 0);
    Bytes destination = Bytes(kSide * kSide * 4, 55);
    floodtest::Workspace work{kSide, kSide};
};

// The name does double duty: it is the prefix expected in the log line and the suffix of the
// test's name. It must match what the fill logs and hold only letters, digits and underscores, as
// GoogleTest requires.
struct Fill {
    const char* name;
    // Runs the fill and answers its changed rectangle ((0, 0, 0, 0) for fills without one).
    std::function<eng::Rect(Inputs&, const eng::Point&)> run;
};

// One row per fill, behind a common signature so that one test body serves them all. The first
// four take images and paint in.output; the last four take raw buffers and paint in.destination.
// ASeedOutsideTheImagePaintsNothing relies on that split to choose the buffer it checks.
const Fill kFills[] = {
    {"floodFillBorderColor",
     [](Inputs& in, const eng::Point& seed) {
         // Starts non-empty, so an empty answer shows that the fill wrote the rectangle itself and
         // did not just leave it alone.
         eng::Rect changed(1, 1, 1, 1);
         TZGraphics::floodFillBorderColor(in.border.get(), in.canvas.get(), in.output.get(), seed,
                                          kRed, in.work.stack, in.work.visited.data(), changed);
         return changed;
     }},
    {"floodFillBorderColorWide",
     [](Inputs& in, const eng::Point& seed) {
         TZGraphics::floodFillBorderColorWide(in.border.get(), in.output.get(), seed, kRed,
                                              in.work.stack, in.work.visited.data());
         // This fill reports no rectangle, so the comparison in the test holds trivially here; the
         // buffers and the log carry the proof.
         return eng::Rect();
     }},
    {"floodFillBorderColorGradient",
     [](Inputs& in, const eng::Point& seed) {
         TZGraphics::floodFillBorderColorGradient(in.border.get(), in.canvas.get(), in.output.get(),
                                                  seed, kRed, kRed, {0, 0}, 4, in.work.stack,
                                                  in.work.visited.data());
         return eng::Rect();
     }},
    {"floodFillBorderImage",
     [](Inputs& in, const eng::Point& seed) {
         eng::Rect changed(1, 1, 1, 1);
         TZGraphics::floodFillBorderImage(in.border.get(), in.canvas.get(), in.output.get(), seed,
                                          in.work.stack, in.work.visited.data(), in.pattern.get(),
                                          255, changed);
         return changed;
     }},
    {"floodFillColorTolerance",
     [](Inputs& in, const eng::Point& seed) {
         eng::Rect changed(1, 1, 1, 1);
         TZGraphics::floodFillColorTolerance(in.source.data(), in.destination.data(), kSide, kSide,
                                             seed, kRed, 10, in.work.stack, in.work.visited.data(),
                                             changed);
         return changed;
     }},
    {"floodFillBorderColorLayerBucketHorizontal",
     [](Inputs& in, const eng::Point& seed) {
         eng::Rect changed(1, 1, 1, 1);
         TZGraphics::floodFillBorderColorLayerBucketHorizontal(
             in.source.data(), in.destination.data(), kSide, kSide, seed, kRed, 80, in.work.stack,
             in.work.visited.data(), changed, false);
         return changed;
     }},
    {"floodFillBorderColorLayerBucketVertical",
     [](Inputs& in, const eng::Point& seed) {
         eng::Rect changed(1, 1, 1, 1);
         TZGraphics::floodFillBorderColorLayerBucketVertical(
             in.source.data(), in.destination.data(), kSide, kSide, seed, kRed, 80, in.work.stack,
             in.work.visited.data(), changed, false);
         return changed;
     }},
    {"floodFillBorderColorLayerBucketHV",
     [](Inputs& in, const eng::Point& seed) {
         eng::Rect changed(1, 1, 1, 1);
         TZGraphics::floodFillBorderColorLayerBucketHV(in.source.data(), in.destination.data(),
                                                       kSide, kSide, seed, kRed, 80, in.work.stack,
                                                       in.work.visited.data(), changed, false);
         return changed;
     }},
};

class FloodFillBadSeed : public ::testing::TestWithParam<Fill> {};

// Runs in two halves: seeds outside must change nothing, then one seed just inside must paint.
// Without the second half, a fill that never paints would pass.
TEST_P(FloodFillBadSeed, ASeedOutsideTheImagePaintsNothing) {
    // NaN compares false with any bound, so a check written as x < 0 || x >= width would let it
    // through, and converting it to int is undefined behaviour.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One step off each side, then far off, not a number, infinite, and 8.5, which truncates to
    // column 8. A row of 1e9 times a width of 8 no longer fits a 32-bit int, so the range check
    // has to come before any index is computed.
    const eng::Point outside[] = {{-1, 3},       {kSide, 3}, {3, -1},       {3, kSide},
                                  {-1e9f, 1e9f}, {nan, 2},   {2, INFINITY}, {kSide + 0.5f, 0}};
    for (const eng::Point& seed : outside) {
        // Built anew for each seed, so a write or a visited mark left by one seed cannot affect
        // the next, and the log count covers a single run.
        Inputs in;
        hltest::LogCapture log;
        EXPECT_EQ(GetParam().run(in, seed), eng::Rect()) << seed.x << "," << seed.y;
        EXPECT_EQ(floodtest::bytesOf(*in.output), Bytes(kSide * kSide * 4, 44));
        EXPECT_EQ(floodtest::bytesOf(*in.canvas), Bytes(kSide * kSide * 4, 33));
        EXPECT_EQ(in.destination, Bytes(kSide * kSide * 4, 55));
        // ASSERT rather than EXPECT, because the next check reads lines()[0], which does not exist
        // when nothing was logged.
        ASSERT_EQ(log.lines().size(), 1u) << seed.x << "," << seed.y;
        // rfind with position 0 can match only at the start, so this means "begins with". The
        // colon matters: floodFillBorderColor is itself the beginning of floodFillBorderColorWide.
        EXPECT_EQ(log.lines()[0].rfind(std::string(GetParam().name) + ": seed", 0), 0u)
            << log.lines()[0];
    }
    // Just inside: -0.5 truncates toward zero to column 0.
    Inputs in;
    // The row 7.5 truncates to 7, so the seed lands on pixel (0, 7), the last row.
    GetParam().run(in, {-0.5f, kSide - 0.5f});
    // Picks the buffer the fill paints from its name. A raw-buffer fill added under another naming
    // scheme would be checked against in.output and fail, so extend this condition with the table.
    const bool borderFill =
        std::string(GetParam().name).find("floodFillBorderColorLayer") == std::string::npos &&
        std::string(GetParam().name) != "floodFillColorTolerance";
    if (borderFill) {
        EXPECT_NE(floodtest::bytesOf(*in.output), Bytes(kSide * kSide * 4, 44));
    } else {
        EXPECT_NE(in.destination, Bytes(kSide * kSide * 4, 55));
    }
}

INSTANTIATE_TEST_SUITE_P(Fills, FloodFillBadSeed, ::testing::ValuesIn(kFills),
                         [](const ::testing::TestParamInfo<Fill>& info) {
                             return std::string(info.param.name);
                         });

// Derives from EngineTest for m_dir, the directory the PNG is written to.
class FloodFillBadImages : public hltest::EngineTest {
protected:
    // An RGB image: the engine makes 3-byte images only by decoding, so it goes through a PNG.
    ImagePtr rgbImage(int width, int height) {
        const std::string path = m_dir.file("rgb.png");
        EXPECT_TRUE(floodtest::blankImage(width, height)->saveToFile(path, true));
        ImagePtr image(new eng::Image());
        EXPECT_TRUE(image->initWithImageFile(path));
        // Guards the premise of the RGB cases: if the image came back with alpha it would be valid
        // input, and those cases would test nothing.
        EXPECT_FALSE(image->hasAlpha());
        return image;
    }
};

TEST_F(FloodFillBadImages, ImagesThatAreNotRgbaOfOneSizeChangeNothing) {
    // Right size, wrong format: 8 * 8 * 3 = 192 bytes, so a fill stepping 4 bytes per pixel would
    // run past the end.
    ImagePtr rgb = rgbImage(kSide, kSide);
    // Right format, wrong size: one row short, so row 7 of the other images has no counterpart.
    ImagePtr small = floodtest::blankImage(kSide, kSide - 1);
    // Fills without a changed rectangle leave the caller's as it was.
    struct Case {
        const char* what;
        bool answersRect;
        std::function<void(Inputs&, eng::Rect&)> run;
    };
    // Each case spoils one argument and keeps the rest valid, so the single log line can be put
    // down to that argument.
    const Case cases[] = {
        {"RGB border", true,
         [&](Inputs& in, eng::Rect& changed) {
             // The null canvas is allowed for this fill; the RGB border is the bad argument.
             TZGraphics::floodFillBorderColor(rgb.get(), nullptr, in.output.get(), {1, 1}, kRed,
                                              in.work.stack, in.work.visited.data(), changed);
         }},
        {"smaller canvas", true,
         [&](Inputs& in, eng::Rect& changed) {
             TZGraphics::floodFillBorderColor(in.border.get(), small.get(), in.output.get(), {1, 1},
                                              kRed, in.work.stack, in.work.visited.data(), changed);
         }},
        {"RGB output", false,
         [&](Inputs& in, eng::Rect&) {
             TZGraphics::floodFillBorderColorWide(in.border.get(), rgb.get(), {1, 1}, kRed,
                                                  in.work.stack, in.work.visited.data());
         }},
        {"no canvas for the gradient", false,
         [&](Inputs& in, eng::Rect&) {
             // The same null canvas that floodFillBorderColor accepts is refused here, since the
             // gradient needs one.
             TZGraphics::floodFillBorderColorGradient(in.border.get(), nullptr, in.output.get(),
                                                      {1, 1}, kRed, kRed, {0, 0}, 3, in.work.stack,
                                                      in.work.visited.data());
         }},
        {"RGB pattern", true,
         [&](Inputs& in, eng::Rect& changed) {
             // A pattern need not match the image size (kFills uses 2x2 on 8x8), so this one is
             // refused for its format.
             TZGraphics::floodFillBorderImage(in.border.get(), in.canvas.get(), in.output.get(),
                                              {1, 1}, in.work.stack, in.work.visited.data(),
                                              rgb.get(), 255, changed);
         }},
        {"no visited map", true,
         [&](Inputs& in, eng::Rect& changed) {
             TZGraphics::floodFillBorderColor(in.border.get(), nullptr, in.output.get(), {1, 1},
                                              kRed, in.work.stack, nullptr, changed);
         }},
        {"zero width", true,
         [&](Inputs& in, eng::Rect& changed) {
             // With width 0 the seed (0, 0) is outside as well, yet one line is expected: the fill
             // has to return at the first failed check.
             TZGraphics::floodFillColorTolerance(in.source.data(), in.destination.data(), 0, kSide,
                                                 {0, 0}, kRed, 3, in.work.stack,
                                                 in.work.visited.data(), changed);
         }},
        {"negative height", true,
         [&](Inputs& in, eng::Rect& changed) {
             // 8 * -2 = -16 turns into a huge count once converted to size_t, so the size must be
             // refused before the visited map is cleared.
             TZGraphics::floodFillBorderColorLayerBucketHV(
                 in.source.data(), in.destination.data(), kSide, -2, {0, 0}, kRed, 3, in.work.stack,
                 in.work.visited.data(), changed, false);
         }},
        {"no destination", true,
         [&](Inputs& in, eng::Rect& changed) {
             TZGraphics::floodFillBorderColorLayerBucketHorizontal(
                 in.source.data(), nullptr, kSide, kSide, {0, 0}, kRed, 3, in.work.stack,
                 in.work.visited.data(), changed, false);
         }},
    };
    for (const Case& c : cases) {
        Inputs in;
        hltest::LogCapture log;
        // Where answersRect is true the refused fill must reset this to empty; in the other cases
        // the lambda ignores it and it stays (1, 1, 1, 1).
        eng::Rect changed(1, 1, 1, 1);
        c.run(in, changed);
        EXPECT_EQ(changed, c.answersRect ? eng::Rect() : eng::Rect(1, 1, 1, 1)) << c.what;
        EXPECT_EQ(floodtest::bytesOf(*in.output), Bytes(kSide * kSide * 4, 44)) << c.what;
        EXPECT_EQ(floodtest::bytesOf(*in.canvas), Bytes(kSide * kSide * 4, 33)) << c.what;
        EXPECT_EQ(in.destination, Bytes(kSide * kSide * 4, 55)) << c.what;
        // Counts the lines without reading them; the text is checked in the seed test.
        EXPECT_EQ(log.lines().size(), 1u) << c.what;
    }
}

} // namespace
