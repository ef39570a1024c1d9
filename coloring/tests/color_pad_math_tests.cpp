// The colour picker's HSB and RGB arithmetic: the hue bar and the saturation/brightness field
// against Python's colorsys, the dot mapping at its ends, and the hexadecimal box's text both
// ways, answers of the platform text input included.

#include "coloring/pads/color_pad_math.h"

#include "paint/tz_graphics.h"
#include "tests/harness/harness.h"

#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the colour arithmetic against two references: hand-worked numbers for block layout, dot
// positions and hexadecimal text, and Python's colorsys for whole images and tables. For the
// second, a test writes its pixels or table as text into the test's folder, and a script
// recomputes each colour from its row and column and exits with 1 if one is off. Images go through
// writePixels and kCompareScript, where the kind 'bar' selects the hue bar's formula and another
// kind the field's; the table test carries its own script.
class ColorPadMathTest : public hltest::EngineTest {
protected:
    // Every pixel of the image as "row column r g b a" lines in the test's folder.
    void writePixels(const eng::Image* image, const std::string& name) {
        std::ostringstream out;
        const unsigned char* data = image->getData();
        for (int row = 0; row < image->getHeight(); ++row) {
            for (int column = 0; column < image->getWidth(); ++column) {
                // Four bytes a pixel, rows from the top without padding: in an image 100 wide, row
                // 2 column 5 starts at byte 820. The bytes are cast to int below because a stream
                // would print an unsigned char as a character.
                const unsigned char* p = data + (size_t(row) * image->getWidth() + column) * 4;
                out << row << ' ' << column << ' ' << int(p[0]) << ' ' << int(p[1]) << ' '
                    << int(p[2]) << ' ' << int(p[3]) << '\n';
            }
        }
        hltest::writeFile(m_dir.file(name), out.str());
    }
};

// Within one step of a byte of colorsys's HSV colours; alpha 255.
const char* kCompareScript =
    "import colorsys, sys\n"
    "path, kind, hue = sys.argv[1], sys.argv[2], float(sys.argv[3])\n"
    "bad = []\n"
    "rows = [[int(v) for v in line.split()] for line in open(path)]\n"
    "height = max(r[0] for r in rows) + 1\n"
    "width = max(r[1] for r in rows) + 1\n"
    "for row, column, r, g, b, a in rows:\n"
    "    if kind == 'bar':\n"
    "        h, s, v = min(row * 1.0027856, 360) / 360 % 1.0, 1.0, 1.0\n"
    "    else:\n"
    "        h, s, v = hue / 360 % 1.0, column / (width - 1), 1 - row / (height - 1)\n"
    "    want = [x * 255 for x in colorsys.hsv_to_rgb(h, s, v)]\n"
    "    if a != 255 or any(abs(x - y) > 1.0001 for x, y in zip((r, g, b), want)):\n"
    "        bad.append((row, column, r, g, b, a, want))\n"
    "print(len(bad), bad[:10])\n"
    "sys.exit(1 if bad else 0)\n";

// Green carries the position in the group, so a test can tell which colour landed in a block, and
// red tells the groups apart. Green wraps after 255, so a longer run repeats its shades.
std::vector<eng::Color3B> shades(int count, uint8_t red) {
    std::vector<eng::Color3B> colors;
    for (int i = 0; i < count; ++i) {
        colors.push_back({red, static_cast<uint8_t>(i), 0});
    }
    return colors;
}

TEST_F(ColorPadMathTest, GroupsFillRowsFromTheTopEachOnANewRow) {
    const ColorPadMath::BlockLayout layout =
        ColorPadMath::layoutBlocks({shades(14, 1), {}, shades(3, 2)});
    // 14 + 0 + 3 colours make 17 blocks. At 13 blocks a row the first group takes two rows and the
    // last one row, three in all.
    ASSERT_EQ(layout.blocks.size(), 17u);
    EXPECT_EQ(layout.rows, 3);
    EXPECT_FLOAT_EQ(layout.contentLength(), 3 * 53.01f);
    // 14 favourites: the top row and the first block of the one below it.
    EXPECT_EQ(layout.blocks[0].first, 44 * 13);
    // A block number is row * 13 + column with row 0 at the bottom, so the top row, 44, runs from
    // 572 to 584.
    EXPECT_EQ(layout.blocks[12].first, 44 * 13 + 12);
    EXPECT_EQ(layout.blocks[13].first, 43 * 13);
    EXPECT_EQ(layout.blocks[13].second, (eng::Color3B{1, 13, 0}));
    // The next group starts a row of its own; the empty one takes none.
    EXPECT_EQ(layout.blocks[14].first, 42 * 13);
    EXPECT_EQ(layout.blocks[14].second, (eng::Color3B{2, 0, 0}));
    EXPECT_EQ(ColorPadMath::layoutBlocks({shades(14, 1)}).contentLength(), 2 * 53.01f);
    EXPECT_EQ(ColorPadMath::layoutBlocks({}).contentLength(), 0);
}

TEST_F(ColorPadMathTest, WhatDoesNotFitTheFortyFiveRowsIsDropped) {
    // 45 rows of 13 hold 585 blocks, so the last 15 of 600 colours are left out. The last one kept
    // sits in the bottom row's last column, block 12.
    const ColorPadMath::BlockLayout layout = ColorPadMath::layoutBlocks({shades(600, 1)});
    EXPECT_EQ(layout.rows, 45);
    ASSERT_EQ(layout.blocks.size(), 585u);
    EXPECT_EQ(layout.blocks.back().first, 12);
    // 573 colours fill 44 rows and one block of the 45th. The second group would have to start on
    // a 46th row, so all five are dropped although the last row still has twelve free blocks.
    const ColorPadMath::BlockLayout full =
        ColorPadMath::layoutBlocks({shades(13 * 44 + 1, 1), shades(5, 2)});
    EXPECT_EQ(full.rows, 45);
    EXPECT_EQ(full.blocks.size(), 13u * 44 + 1);
}

TEST_F(ColorPadMathTest, BlockCentres) {
    // Block 0 is the bottom left one. The centres lie 53 apart both ways, so the top right block,
    // 584, is centred at 670.5, 2358.5.
    EXPECT_EQ(ColorPadMath::blockCentre(0), eng::Point(34.5f, 26.5f));
    EXPECT_EQ(ColorPadMath::blockCentre(44 * 13 + 12),
              eng::Point(34.5f + 53 * 12, 26.5f + 53 * 44));
}

TEST_F(ColorPadMathTest, HslTablesOfBothTabsFollowColorsys) {
    struct Case {
        const char* name;
        // a and b are the saturation in the first and last column, c and d the lightness; the
        // columns between are spaced evenly in twelfths.
        float a, b, c, d;
    };
    // The Saturation tab at s 40 and the Luminance tab at l 65.
    const Case cases[] = {{"saturation", 40, 40, 98, 10}, {"luminance", 0, 100, 65, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has one hue, falling by 8 degrees a row from 360, which counts as 0. In the
        // first case entry 19 is row 1, column 6: hue 352, saturation 40, lightness 98 - 6 * 88 /
        // 12 = 54.
        const std::vector<eng::Color3B> table = ColorPadMath::hslTable(c.a, c.b, c.c, c.d);
        ASSERT_EQ(table.size(), 585u);
        std::ostringstream out;
        for (size_t i = 0; i < table.size(); ++i) {
            out << i << ' ' << int(table[i].r) << ' ' << int(table[i].g) << ' ' << int(table[i].b)
                << '\n';
        }
        hltest::writeFile(m_dir.file("table.txt"), out.str());
        // The script allows a difference of one step of a byte, so neither rounding nor cutting
        // off the fraction counts as an error.
        const hltest::CommandResult python = hltest::runPython(
            "import colorsys, sys\n"
            "path, a, b, c, d = sys.argv[1], *map(float, sys.argv[2:])\n"
            "bad = []\n"
            "for line in open(path):\n"
            "    i, r, g, bl = (int(v) for v in line.split())\n"
            "    row, k = divmod(i, 13)\n"
            "    h = (360 - 8 * row) % 360\n"
            "    s, l = a + k * (b - a) / 12, c + k * (d - c) / 12\n"
            "    want = [x * 255 for x in colorsys.hls_to_rgb(h / 360, l / 100, s / 100)]\n"
            "    if any(abs(x - y) > 1.0001 for x, y in zip((r, g, bl), want)):\n"
            "        bad.append((i, r, g, bl, want))\n"
            "print(len(bad), bad[:10])\n"
            "sys.exit(1 if bad else 0)\n",
            {m_dir.file("table.txt"), std::to_string(c.a), std::to_string(c.b), std::to_string(c.c),
             std::to_string(c.d)});
        EXPECT_EQ(python.exitCode, 0) << python.output;
    }
}

TEST_F(ColorPadMathTest, NearestTableBlockByHueRowThenColumn) {
    struct Case {
        float hue;
        // Read as a lightness when byLightness is set, otherwise as a saturation. The other
        // quantity is constant across the tab's columns and cannot decide between them.
        float value;
        bool byLightness;
        int block;
    };
    // Saturation tab (40, 40, 98, 10): lightness steps of -22/3 from 98. Luminance tab
    // (0, 100, 65, 65): saturation steps of 25/3 from 0.
    const Case cases[] = {
        {0, 98, true, 0},         // hue 0 is row 0, lightness 98 column 0
        {352, 10, true, 13 + 12}, // row 1, the darkest column
        {8, 54, true, 44 * 13 + 6},
        {359, 50, true, 13 + 7},         // 352 nearer than 0 (no wrap); 46.7 nearer than 54
        {4, 98, true, 0},                // hue 4 lies between 0 and 8: the first row wins
        {180, 100, false, 22 * 13 + 12}, // 184 and 176 equally near: the first row
        {176, 12, false, 23 * 13 + 1},   // 8.3 nearer than 16.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hue) + " " + std::to_string(c.value));
        // The same four numbers that hslTable takes, in its order, so the block found is an index
        // into that table. For hue 8 and lightness 54 that is row (360 - 8) / 8 = 44 and column
        // (98 - 54) / (22 / 3) = 6, block 578.
        const float a = c.byLightness ? 40 : 0;
        const float b = c.byLightness ? 40 : 100;
        const float lc = c.byLightness ? 98 : 65;
        const float ld = c.byLightness ? 10 : 65;
        EXPECT_EQ(ColorPadMath::nearestHslTableBlock(c.hue, c.value, c.byLightness, a, b, lc, ld),
                  c.block);
    }
}

TEST_F(ColorPadMathTest, HueBarFollowsColorsysFromRedAtTheTopToRedAtTheBottom) {
    eng::Image* bar = ColorPadMath::createHueBarImage();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getWidth(), 2);
    EXPECT_EQ(bar->getHeight(), 360);
    // The last row's hue is 359 * 1.0027856, a hair over 360, which is capped at 360 and is red
    // again. This corner is compared exactly, while the script allows one step.
    const eng::Color4B bottom = TZGraphics::getImagePointColor(bar, 1, 359);
    EXPECT_EQ(bottom, (eng::Color4B{255, 0, 0, 255}));
    writePixels(bar, "bar.txt");
    bar->release();
    // The script converts its third argument before it looks at the kind, so the bar needs a
    // number there too, though its formula does not use it.
    const hltest::CommandResult python =
        hltest::runPython(kCompareScript, {m_dir.file("bar.txt"), "bar", "0"});
    EXPECT_EQ(python.exitCode, 0) << python.output;
}

TEST_F(ColorPadMathTest, SaturationBrightnessFieldFollowsColorsysForEveryHue) {
    // 360 has to give the colours of 0, since the script takes the hue modulo a full turn. The
    // fractional hues fall between the pure colours.
    for (float hue : {0.0f, 37.5f, 200.7f, 359.0f, 360.0f}) {
        SCOPED_TRACE(hue);
        eng::Image* square = TZGraphics::createNewImage(100, 100, 255);
        ASSERT_NE(square, nullptr);
        ASSERT_TRUE(ColorPadMath::paintSaturationBrightness(square, hue));
        // Top left white, the bottom row black.
        EXPECT_EQ(TZGraphics::getImagePointColor(square, 0, 0), (eng::Color4B{255, 255, 255, 255}));
        // Saturation runs from 0 to 1 across the columns and brightness from 1 to 0 down the rows.
        // In the last row brightness is 0, so full saturation still gives black.
        EXPECT_EQ(TZGraphics::getImagePointColor(square, 99, 99), (eng::Color4B{0, 0, 0, 255}));
        writePixels(square, "square.txt");
        square->release();
        const hltest::CommandResult python = hltest::runPython(
            kCompareScript, {m_dir.file("square.txt"), "square", std::to_string(hue)});
        EXPECT_EQ(python.exitCode, 0) << python.output;
    }
}

TEST_F(ColorPadMathTest, FieldRefusesImagesItCannotPaint) {
    // A decoded JPEG has three bytes a pixel.
    eng::Image* source = TZGraphics::createNewImage(4, 4, 255);
    ASSERT_NE(source, nullptr);
    // The file is a detour to a decoded image: createNewImage makes four-byte pixels, while the
    // decoder gives the three-byte kind this test needs.
    ASSERT_TRUE(source->saveToFile(m_dir.file("opaque.jpg")));
    source->release();
    auto* opaque = new eng::Image();
    ASSERT_TRUE(opaque->initWithImageFile(m_dir.file("opaque.jpg")));
    ASSERT_FALSE(opaque->hasAlpha());
    // A single pixel has no span to spread saturation and brightness over; the script's formula
    // for the field would divide by width - 1, here 0. The fill of 7 makes a stray write visible.
    auto* tiny = TZGraphics::createNewImage(1, 1, 7);
    ASSERT_NE(tiny, nullptr);
    EXPECT_FALSE(ColorPadMath::paintSaturationBrightness(nullptr, 0));
    EXPECT_FALSE(ColorPadMath::paintSaturationBrightness(opaque, 0));
    EXPECT_FALSE(ColorPadMath::paintSaturationBrightness(tiny, 0));
    // A refusal leaves the pixels as they were.
    EXPECT_EQ(tiny->getData()[0], 7);
    opaque->release();
    tiny->release();
}

TEST_F(ColorPadMathTest, HueBarDotEnds) {
    // The dot's y grows upwards while image rows grow downwards, so hue 0, the image's top row, is
    // y 359 on a bar 360 high. The 360 degrees are spread over 359 steps, which puts both reds
    // exactly on an end.
    EXPECT_FLOAT_EQ(ColorPadMath::hueBarDotY(0, 360), 359);
    EXPECT_FLOAT_EQ(ColorPadMath::hueBarDotY(360, 360), 0);
    EXPECT_FLOAT_EQ(ColorPadMath::hueFromBarDotY(0, 360), 360);
    EXPECT_FLOAT_EQ(ColorPadMath::hueFromBarDotY(359, 360), 0);
    // A drag beyond the bar is held at the nearer end: -10 counts as 0 and 400 as 359.
    EXPECT_FLOAT_EQ(ColorPadMath::hueFromBarDotY(-10, 360), 360);
    EXPECT_FLOAT_EQ(ColorPadMath::hueFromBarDotY(400, 360), 0);
    for (float hue : {0.0f, 90.0f, 123.25f, 359.5f}) {
        EXPECT_NEAR(ColorPadMath::hueFromBarDotY(ColorPadMath::hueBarDotY(hue, 360), 360), hue,
                    1e-3f);
    }
}

TEST_F(ColorPadMathTest, HexAnswers) {
    // After the leading Y one # may be left out. Digits are then read in pairs, red first: "ff8"
    // gives 255, then the lone 8, then 0 for the missing blue. A pair that is no number gives 0,
    // and digits after the sixth are ignored. In "##12" the second # spoils the first pair and
    // leaves the 2 for green.
    struct Case {
        const char* answer;
        bool accepted;
        eng::Color3B color;
    };
    // A refused answer must leave the caller's colour alone, so these cases expect this value
    // back.
    const eng::Color3B before{1, 2, 3};
    const Case cases[] = {
        {"Y#ff8", true, {255, 8, 0}},
        {"Y12", true, {18, 0, 0}},
        {"Y#ABCDEF", true, {171, 205, 239}},
        {"Y#0a0B0c99", true, {10, 11, 12}},
        {"Yf8zz12", true, {248, 0, 18}},
        {"Y##12", true, {0, 2, 0}},
        {"Y#", true, {0, 0, 0}},
        {"Y", false, before},
        {"N#ffffff", false, before},
        {"", false, before},
        {"y#ffffff", false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set afresh for each case, so that a colour from the case before cannot pass for a
        // result.
        eng::Color3B color = before;
        EXPECT_EQ(ColorPadMath::parseHexAnswer(c.answer, color), c.accepted);
        EXPECT_EQ(color, c.color) << int(color.r) << "," << int(color.g) << "," << int(color.b);
    }
}

TEST_F(ColorPadMathTest, HexTextRoundTripsAndContrasts) {
    // Each byte takes two digits: without the padding 8 would give "#ff80", which reads back as
    // another colour.
    EXPECT_EQ(ColorPadMath::hexText({255, 8, 0}), "#ff0800");
    EXPECT_EQ(ColorPadMath::hexText({0, 0, 0}), "#000000");
    // Eighteen values from 0 to 255, with the three channels different from each other so that a
    // swapped pair shows. 15 gives (15, 240, 7), written "#0ff007".
    for (int v = 0; v < 256; v += 15) {
        const eng::Color3B color{static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v),
                                 static_cast<uint8_t>(v / 2)};
        eng::Color3B back;
        // hexText gives only the # and the digits; the Y is what parseHexAnswer demands before it
        // accepts anything.
        ASSERT_TRUE(ColorPadMath::parseHexAnswer("Y" + ColorPadMath::hexText(color), back));
        EXPECT_EQ(back, color);
    }
    // 178 is brightness 0.698, 179 is 0.702.
    EXPECT_EQ(ColorPadMath::hexTextColor({178, 0, 0}), (eng::Color3B{255, 255, 255}));
    // Brightness is the largest channel, here green, whatever the others hold. Dark colours get
    // white text and bright ones black, with the change between 178 and 179.
    EXPECT_EQ(ColorPadMath::hexTextColor({0, 179, 40}), (eng::Color3B{0, 0, 0}));
}

} // namespace
