// Region maps and thinning: small holes are closed, regions are walked line by line and painted
// in distinct colours, thick lines thin to connected one-pixel skeletons, and line art becomes
// a map with one colour per region.

#include "paint/tests/tz_flood_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using floodtest::Bytes;
using floodtest::ImagePtr;

// A 0/1 map of one row per string: '#' 1, anything else 0.
Bytes mapOf(const std::vector<std::string>& rows) {
    Bytes map;
    // Rows are appended without padding, so they must all have the same length; a short row would
    // shift every later pixel.
    for (const std::string& row : rows) {
        for (const char cell : row) {
            map.push_back(cell == '#' ? 1 : 0);
        }
    }
    return map;
}

// Turns a map back into strings so that a failed comparison prints as a picture. Width must be
// positive and divide the map size; otherwise the loop would not advance or the last row would
// read past the end.
std::vector<std::string> rowsOf(const Bytes& map, int width) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < map.size(); i += static_cast<size_t>(width)) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += map[i + static_cast<size_t>(x)] ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// Three open regions of 32, 4 and 1 pixels; 4-connected only, so the diagonal gap at the
// bottom right does not join the large region to the single pixel.
const std::vector<std::string> kRegions = {
    "..........", "...#####..", "...#..##..", "...#..##..",
    "...#####..", "#########.", "#########.", "########.#",
};

// All calls but the last share one visited buffer, so the expected counts depend on the order of
// the calls.
TEST(FloodFillRegionMap, ScanHoleSizeCountsOneRegionAndMarksOrClosesIt) {
    const int width = 10;
    const int height = 8;
    Bytes map = mapOf(kRegions);
    Bytes visited(map.size(), 0);
    TZStack<TZPoint> stack;
    EXPECT_EQ(
        TZGraphics::scanHoleSize(map.data(), width, height, 4, 2, stack, visited.data(), false), 4);
    // The same seed again gives 0, because the first call left the four pixels marked in visited.
    EXPECT_EQ(
        TZGraphics::scanHoleSize(map.data(), width, height, 4, 2, stack, visited.data(), false), 0);
    // The large region: ten pixels in row 0, five in each of rows 1 to 4 and one in each of rows 5
    // and 6, 32 in total.
    EXPECT_EQ(
        TZGraphics::scanHoleSize(map.data(), width, height, 0, 0, stack, visited.data(), false),
        10 + 4 * 5 + 2);
    // This seed lies on a set pixel, which belongs to no open region.
    EXPECT_EQ(
        TZGraphics::scanHoleSize(map.data(), width, height, 5, 5, stack, visited.data(), false), 0);
    // With the last argument false the map has to come through unchanged; just visited records the
    // walk.
    EXPECT_EQ(map, mapOf(kRegions));

    // With the last argument true the region is closed in the map itself, and this call passes no
    // visited buffer. The pixel at (8, 7) is a region of its own, hence 1.
    EXPECT_EQ(TZGraphics::scanHoleSize(map.data(), width, height, 8, 7, stack, nullptr, true), 1);
    EXPECT_EQ(map[7 * width + 8], 1);
}

TEST(FloodFillRegionMap, FillSmallHoleClosesRegionsBelowTheMinimum) {
    const int width = 10;
    const int height = 8;
    Bytes map = mapOf(kRegions);
    // With a minimum of 5 the regions of 4 and 1 pixels are closed and the one of 32 stays. The
    // expected result 1 matches the number of regions left, not the two closed.
    EXPECT_EQ(TZGraphics::fillSmallHole(map.data(), width, height, 5), 1);
    const std::vector<std::string> expected = {
        "..........", "...#####..", "...#####..", "...#####..",
        "...#####..", "#########.", "#########.", "##########",
    };
    EXPECT_EQ(rowsOf(map, width), expected);
}

TEST(FloodFillRegionMap, FillAsRandomColorGivesEveryRegionOneColourOfItsOwn) {
    const int width = 10;
    const int height = 8;
    const Bytes map = mapOf(kRegions);
    // Prefilled with 7 in every byte so that a write to a line pixel can be detected below.
    ImagePtr image = floodtest::makeImage(width, height, Bytes(map.size() * 4, 7));
    EXPECT_EQ(TZGraphics::fillAsRandomColor(map.data(), width, height, image.get()), 3);
    // Colour per region, keyed by a representative pixel of each.
    const unsigned char* data = image->getData();
    auto colorAt = [&](int x, int y) {
        const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 4;
        return std::make_tuple(p[0], p[1], p[2], p[3]);
    };
    const std::set<std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>> colors = {
        colorAt(0, 0), colorAt(4, 2), colorAt(8, 7)};
    // Three entries in the set mean that no two regions share a colour.
    EXPECT_EQ(colors.size(), 3u);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (map[i]) {
                EXPECT_EQ(colorAt(x, y), std::make_tuple(7, 7, 7, 7)) << x << "," << y;
            } else {
                // The enclosed region is the 2 x 2 square at x 4 to 5, y 2 to 3. Open pixels
                // outside it belong to the large region, except the single one at (8, 7).
                const bool small = kRegions[y][x] == '.' && x >= 4 && x <= 5 && y >= 2 && y <= 3;
                const auto expected = small                ? colorAt(4, 2)
                                      : (x == 8 && y == 7) ? colorAt(8, 7)
                                                           : colorAt(0, 0);
                EXPECT_EQ(colorAt(x, y), expected) << x << "," << y;
                EXPECT_EQ(std::get<3>(colorAt(x, y)), 255);
            }
        }
    }
}

// The two calls start at different pixels of the same region. The second must return 0 and leave
// the colour of the first, because visited still holds the marks.
TEST(FloodFillRegionMap, FillAsColorPaintsOneRegionAndLeavesItMarked) {
    const int width = 10;
    const int height = 8;
    const Bytes map = mapOf(kRegions);
    ImagePtr image = floodtest::blankImage(width, height);
    Bytes visited(map.size(), 0);
    TZStack<TZPoint> stack;
    EXPECT_EQ(TZGraphics::fillAsColor(map.data(), width, height, 5, 3, {9, 8, 7, 255}, image.get(),
                                      stack, visited.data()),
              4);
    EXPECT_EQ(TZGraphics::fillAsColor(map.data(), width, height, 4, 2, {1, 1, 1, 255}, image.get(),
                                      stack, visited.data()),
              0);
    // Byte (2 * 10 + 4) * 4 = 96 is the first channel of pixel (4, 2): 9 from the first call, not
    // 1 from the second.
    EXPECT_EQ(image->getData()[(2 * width + 4) * 4], 9);
    EXPECT_EQ(image->getData()[0], 0);
}

TEST(FloodFillRegionMap, MakeRandomColorsGivesTheCubeOfDistinctColoursOnTheLevels) {
    for (const int count : {1, 8, 9, 100, 1000}) {
        int side = 1;
        // Finds the smallest cube that holds count colours. For 9 the side is 3, giving 27
        // colours; for 100 it is 5, giving 125.
        while (side * side * side < count) {
            ++side;
        }
        const std::vector<eng::Color4B> colors = TZGraphics::makeRandomColors(count);
        ASSERT_EQ(colors.size(), static_cast<size_t>(side * side * side)) << count;
        std::set<std::tuple<int, int, int>> distinct;
        // Distance between two levels of a channel. With side 3 it is 235 / 3 = 78, so the levels
        // are 10, 88 and 166.
        const int step = 235 / side;
        for (const eng::Color4B& c : colors) {
            distinct.insert({c.r, c.g, c.b});
            EXPECT_EQ(c.a, 255);
            for (const int channel : {c.r, c.g, c.b}) {
                // On a level 10 + i * step, raised by less than half a step.
                const int above = (channel - 10) % step;
                // Needed beside the next check, since a channel below 10 would give a remainder of
                // zero or less and pass it.
                EXPECT_GE(channel, 10);
                EXPECT_LT(above, std::max(1, step / 2)) << count << " " << channel;
            }
        }
        EXPECT_EQ(distinct.size(), colors.size()) << count;
    }
    EXPECT_TRUE(TZGraphics::makeRandomColors(0).empty());
}

// The number of 8-connected components of set pixels.
int components(Bytes map, int width, int height) {
    // The map is a by-value copy, so the search can clear pixels as its way of marking them
    // visited.
    int count = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!map[static_cast<size_t>(y) * width + x]) {
                continue;
            }
            ++count;
            stack.push_back({x, y});
            // Cleared when pushed, not when popped, so no pixel enters the stack twice.
            map[static_cast<size_t>(y) * width + x] = 0;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                // Includes the diagonal neighbours, because a one-pixel skeleton may step
                // diagonally and must still count as connected. The centre itself is already
                // cleared and has no effect.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx >= 0 && nx < width && ny >= 0 && ny < height &&
                            map[static_cast<size_t>(ny) * width + nx]) {
                            map[static_cast<size_t>(ny) * width + nx] = 0;
                            stack.push_back({nx, ny});
                        }
                    }
                }
            }
        }
    }
    return count;
}

TEST(FloodFillThinning, AThickCrossThinsToAConnectedOnePixelSkeleton) {
    const int width = 40;
    const int height = 30;
    Bytes map(static_cast<size_t>(width) * height, 0);
    // A 7-pixel bar across and a 5-pixel bar down, crossing.
    for (int y = 12; y < 19; ++y) {
        // The bar covers x 3 to 36 and y 12 to 18; the other one covers x 18 to 22 and y 3 to 26.
        for (int x = 3; x < 37; ++x) {
            map[static_cast<size_t>(y) * width + x] = 1;
        }
    }
    for (int y = 3; y < 27; ++y) {
        for (int x = 18; x < 23; ++x) {
            map[static_cast<size_t>(y) * width + x] = 1;
        }
    }
    const Bytes before = map;
    TZGraphics::thinning(map.data(), width, height);
    EXPECT_EQ(components(map, width, height), 1);
    int set = 0;
    for (size_t i = 0; i < map.size(); ++i) {
        set += map[i];
        // Thinning may clear pixels but must not set new ones, so each pixel left has to be in the
        // original shape.
        EXPECT_TRUE(!map[i] || before[i]) << "set outside the shape at " << i;
    }
    EXPECT_GT(set, 30);
    // No 2 x 2 block survives, and the arms still reach near their ends.
    for (int y = 0; y + 1 < height; ++y) {
        for (int x = 0; x + 1 < width; ++x) {
            // The loops stop one short of the right and bottom edges, which keeps i + 1 and i +
            // width + 1 inside the map.
            const size_t i = static_cast<size_t>(y) * width + x;
            EXPECT_FALSE(map[i] && map[i + 1] && map[i + width] && map[i + width + 1])
                << x << "," << y;
        }
    }
    auto columnHas = [&](int x) {
        for (int y = 0; y < height; ++y) {
            if (map[static_cast<size_t>(y) * width + x]) {
                return true;
            }
        }
        return false;
    };
    // The bar ran from column 3 to 36, so each end may lose up to three pixels.
    EXPECT_TRUE(columnHas(6));
    EXPECT_TRUE(columnHas(33));
    // A second run clears nothing more.
    const Bytes thinned = map;
    TZGraphics::thinning(map.data(), width, height);
    EXPECT_EQ(map, thinned);
}

// Each pass looks at one edge: a pixel in the second line is cleared if the edge pixel beside it
// is set and the third pixel inward is not. For the top edge, column 1 reads set, set, clear and
// loses its pixel in row 1, while column 0 reads set, set, set and keeps it.
TEST(FloodFillThinning, EdgeCleanUpClearsTheSecondLineWhenOnlyTheOuterOneIsSet) {
    const std::vector<std::string> rows = {
        "##.##", //
        "##..#", //
        "#....", //
        "##.##", //
        "##...",
    };
    // The four passes share one signature, so a plain function pointer lets a single loop run
    // them.
    struct Case {
        void (*clean)(unsigned char*, int, int);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {TZGraphics::thinningLeft, {"#..##", "#...#", "#....", "#..##", "#...."}},
        {TZGraphics::thinningRight, {"##..#", "##..#", "#....", "##..#", "##..."}},
        {TZGraphics::thinningTop, {"##.##", "#....", "#....", "##.##", "##..."}},
        {TZGraphics::thinningBottom, {"##.##", "##..#", "#....", "#..##", "##..."}},
    };
    for (const Case& c : cases) {
        // Rebuilt for each pass, so that no result depends on the pass before it.
        Bytes map = mapOf(rows);
        c.clean(map.data(), 5, 5);
        EXPECT_EQ(rowsOf(map, 5), c.expected);
    }
}

TEST(FloodFillThinning, ThinningImageWritesTheSkeletonBackAsOpaqueBlack) {
    const int width = 20;
    const int height = 9;
    Bytes pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 2; y < 7; ++y) {
        for (int x = 2; x < 18; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // A non-zero red channel, so that black in the result shows the colour was rewritten
            // rather than kept.
            p[0] = 90;
            p[3] = y == 2 ? 60 : 200; // row 2 is below the threshold
        }
    }
    pixels[3] = 10; // a faint pixel far from the bar is cleared
    ImagePtr image = floodtest::makeImage(width, height, pixels);
    // With threshold 100 the bar shrinks to rows 3 to 6, where alpha is 200.
    TZGraphics::thinningImage(image.get(), 100);
    const unsigned char* data = image->getData();
    int black = 0;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const unsigned char* p = data + i * 4;
        const bool isBlack = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
        const bool isClear = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
        EXPECT_TRUE(isBlack || isClear) << i;
        black += isBlack;
        if (isBlack) {
            // Dividing the index by the width gives the row. Row 2 had alpha 60, so no skeleton
            // pixel may lie there.
            EXPECT_GE(static_cast<int>(i) / width, 3);
        }
    }
    EXPECT_GT(black, 10);
    // Two full rows of the 16-pixel bar would make 32, so a line still two pixels thick over its
    // whole length fails.
    EXPECT_LT(black, 16 * 2);
}

TEST(FloodFillRegionMap, LineArtBecomesOneColourPerRegionWithTransparentLines) {
    // Three cells divided by thick lines, and a block whose pinhole (grown by the first
    // thinning) the minimum size closes.
    const int width = 48;
    const int height = 32;
    Bytes pixels(static_cast<size_t>(width) * height * 4, 0);
    // Fills a rectangle whose end coordinates are exclusive. Setting just the alpha byte gives
    // opaque black.
    auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = 255;
            }
        }
    };
    line(0, 14, 48, 18);                                        // across
    line(22, 0, 26, 14);                                        // down in the upper half
    line(8, 22, 16, 30);                                        // a block in the lower half...
    pixels[(static_cast<size_t>(25) * width + 11) * 4 + 3] = 0; // ...with a pinhole
    ImagePtr image = floodtest::makeImage(width, height, pixels);
    // The lines leave an upper left, an upper right and a lower region, each of several hundred
    // pixels and so far above the minimum of 60. The pinhole stays below it and must not count as
    // a fourth.
    const int regions = TZGraphics::fillDelineationDiffColor(image.get(), 128, 60);
    EXPECT_EQ(regions, 3);

    const unsigned char* data = image->getData();
    std::map<std::tuple<int, int, int>, int> sizes;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const unsigned char* p = data + i * 4;
        if (p[3] == 255) {
            // Indexing a new colour creates a count of zero first, so the map ends with one entry
            // per distinct colour.
            ++sizes[{p[0], p[1], p[2]}];
        } else {
            // Pixels must be fully opaque or fully transparent; no partial alpha may remain along
            // the lines.
            EXPECT_EQ(p[3], 0) << i;
        }
    }
    EXPECT_EQ(sizes.size(), 3u);
    auto colorAt = [&](int x, int y) {
        const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 4;
        return std::make_tuple(int(p[0]), int(p[1]), int(p[2]));
    };
    EXPECT_NE(colorAt(5, 5), colorAt(40, 5));
    EXPECT_NE(colorAt(5, 5), colorAt(5, 28));
    // These two points lie on either side of the block and share a colour, since the lower region
    // joins up above and below it.
    EXPECT_EQ(colorAt(5, 28), colorAt(40, 28));
    EXPECT_EQ(floodtest::bytesOf(*image).size(), pixels.size());
    // A null image is answered with -1, which cannot be mistaken for a number of regions.
    EXPECT_EQ(TZGraphics::fillDelineationDiffColor(nullptr, 128, 4), -1);
}

} // namespace
