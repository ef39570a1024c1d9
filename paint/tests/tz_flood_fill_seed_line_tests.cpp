// The older seed-line fill: it fills an image's own colours up to a list of border colours,
// matched exactly or within a summed tolerance.

#include "paint/tests/tz_flood_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using floodtest::Bytes;
using floodtest::ImagePtr;

constexpr eng::Color4B kInk{0, 0, 0, 255};
constexpr eng::Color4B kSoftInk{3, 2, 0, 254};
constexpr eng::Color4B kGround{250, 250, 250, 255};
constexpr eng::Color4B kFill{200, 30, 30, 255};

// '#' ink, '~' ink a summed 6 away, ' ' ground.
ImagePtr picture(const std::vector<std::string>& rows) {
    Bytes pixels;
    for (const std::string& row : rows) {
        for (const char cell : row) {
            const eng::Color4B c = cell == '#' ? kInk : cell == '~' ? kSoftInk : kGround;
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return floodtest::makeImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                                pixels);
}

std::vector<std::string> filled(const eng::Image& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.getHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.getWidth(); ++x) {
            const unsigned char* p = image.getData() + (y * image.getWidth() + x) * 4;
            row += p[0] == kFill.r && p[1] == kFill.g && p[2] == kFill.b ? '*' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(FloodFillSeedLine, FillsUpToTheBorderColoursExactlyOrWithinATolerance) {
    const std::vector<std::string> rows = {
        "          ", " ####~### ", " #   ~  # ", " # #    # ", " ######## ", "          ",
    };
    TZStack<TZPoint> stack;
    // Exactly: the soft ink is no border, so the fill leaks through it to the outside.
    ImagePtr exact = picture(rows);
    EXPECT_EQ(TZGraphics::fillColor(exact.get(), {3, 2}, kFill, {kInk}, stack), 40);
    EXPECT_EQ(filled(*exact), (std::vector<std::string>{
                                  "**********",
                                  "*....*...*",
                                  "*.******.*",
                                  "*.*.****.*",
                                  "*........*",
                                  "**********",
                              }));
    // Within a summed difference of 6 the soft ink stops it too.
    ImagePtr tolerant = picture(rows);
    EXPECT_EQ(TZGraphics::fillColor2(tolerant.get(), {3, 2}, kFill, {kInk}, 6, stack), 10);
    EXPECT_EQ(filled(*tolerant), (std::vector<std::string>{
                                     "..........",
                                     "..........",
                                     "..***.**..",
                                     "..*.****..",
                                     "..........",
                                     "..........",
                                 }));
    // Filling again finds the fill colour and paints nothing.
    EXPECT_EQ(TZGraphics::fillColor2(tolerant.get(), {3, 2}, kFill, {kInk}, 6, stack), 0);
}

TEST(FloodFillSeedLine, FillLineAndSearchNewSeedWorkOnOneSpan) {
    ImagePtr image = picture({" #    # ", "  #  #  "});
    int left = 0;
    int right = 0;
    EXPECT_EQ(TZGraphics::fillLine(image.get(), 3, 0, kFill, {kInk}, 0, left, right), 4);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 5);
    EXPECT_EQ(TZGraphics::fillLine(image.get(), 1, 0, kFill, {kInk}, 0, left, right), 0);
    TZStack<TZPoint> stack;
    TZGraphics::searchNewSeed(image.get(), 1, 0, 7, kFill, {kInk}, 0, stack);
    // The last pixel of each fillable stretch of row 1: columns 1, 4 and 7.
    std::vector<TZPoint> seeds;
    while (!stack.empty()) {
        seeds.push_back(stack.pop());
    }
    EXPECT_EQ(seeds, (std::vector<TZPoint>{{7, 1}, {4, 1}, {1, 1}}));
}

} // namespace
