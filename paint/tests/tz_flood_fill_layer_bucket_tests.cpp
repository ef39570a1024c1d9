// The combined layer-bucket fill on two pool workers: the same result with aliased and separate
// buffers, its rectangle exactly the box of what either pass painted, and many rounds for the
// thread sanitizer.

#include "paint/tests/tz_flood_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using floodtest::Bytes;

constexpr eng::Color4B kBlue{0, 0, 255, 255};
const Bytes kUntouched = {1, 2, 3, 4};

// A layer with opaque strokes, soft blobs and gaps, so the two passes reach different pixels.
Bytes strokes(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes pixels(static_cast<size_t>(width) * height * 4, 0);
    auto set = [&](int x, int y, uint8_t alpha) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(alpha / 2);
            p[1] = 0;
            p[2] = static_cast<uint8_t>(alpha / 3);
            p[3] = alpha;
        }
    };
    for (int stroke = 0; stroke < 40; ++stroke) {
        int x = static_cast<int>(random() % width);
        int y = static_cast<int>(random() % height);
        const bool across = random() % 2 == 0;
        const int length = 10 + static_cast<int>(random() % 60);
        const uint8_t alpha = random() % 3 == 0 ? static_cast<uint8_t>(60 + random() % 150) : 255;
        for (int i = 0; i < length; ++i) {
            set(x, y, alpha);
            (across ? x : y) += 1;
            (across ? y : x) += static_cast<int>(random() % 3) - 1;
        }
    }
    return pixels;
}

// The bounding box of the pixels that no longer hold the untouched value.
eng::Rect paintedBox(const Bytes& pixels, int width) {
    int minX = width, minY = 1 << 30, maxX = -1, maxY = -1;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (!std::equal(kUntouched.begin(), kUntouched.end(), pixels.begin() + i)) {
            const int x = static_cast<int>(i / 4) % width;
            const int y = static_cast<int>(i / 4) / width;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) {
        return eng::Rect();
    }
    return eng::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

Bytes untouched(size_t pixels) {
    Bytes bytes;
    for (size_t i = 0; i < pixels; ++i) {
        bytes.insert(bytes.end(), kUntouched.begin(), kUntouched.end());
    }
    return bytes;
}

TEST(FloodFillLayerBucketHV, FillsWhatEitherFormFillsWithAliasedOrSeparateBuffers) {
    const int width = 300;
    const int height = 200;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Bytes source = strokes(width, height, seed);
        const eng::Point start(150, 100);
        floodtest::Workspace work(width, height);

        // Each form alone into the same buffer: what the combined fill must give.
        Bytes expected = untouched(static_cast<size_t>(width) * height);
        eng::Rect rectH, rectV;
        TZGraphics::floodFillBorderColorLayerBucketHorizontal(source.data(), expected.data(), width,
                                                              height, start, kBlue, 90, work.stack,
                                                              work.visited.data(), rectH, false);
        TZGraphics::floodFillBorderColorLayerBucketVertical(source.data(), expected.data(), width,
                                                            height, start, kBlue, 90, work.stack,
                                                            work.visited.data(), rectV, false);

        Bytes separate = untouched(static_cast<size_t>(width) * height);
        eng::Rect rectSeparate;
        TZGraphics::floodFillBorderColorLayerBucketHV(source.data(), separate.data(), width, height,
                                                      start, kBlue, 90, work.stack,
                                                      work.visited.data(), rectSeparate, false);
        EXPECT_EQ(separate, expected) << seed;
        EXPECT_EQ(rectSeparate, paintedBox(separate, width)) << seed;

        // Aliased: the destination starts as the source; the passes must read the old pixels.
        Bytes aliased = source;
        Bytes expectedAliased = source;
        TZGraphics::floodFillBorderColorLayerBucketHorizontal(
            source.data(), expectedAliased.data(), width, height, start, kBlue, 90, work.stack,
            work.visited.data(), rectH, true);
        TZGraphics::floodFillBorderColorLayerBucketVertical(
            source.data(), expectedAliased.data(), width, height, start, kBlue, 90, work.stack,
            work.visited.data(), rectV, true);
        eng::Rect rectAliased;
        TZGraphics::floodFillBorderColorLayerBucketHV(aliased.data(), aliased.data(), width, height,
                                                      start, kBlue, 90, work.stack,
                                                      work.visited.data(), rectAliased, true);
        EXPECT_EQ(aliased, expectedAliased) << seed;
        EXPECT_EQ(rectAliased, rectSeparate) << seed;
    }
}

TEST(FloodFillLayerBucketHV, AnEmptyHorizontalPassLeavesTheVerticalRectangleAsItIs) {
    // Everything is opaque but rows 3 to 6 of column 3. The seed (3, 7) and its left neighbour
    // are opaque, so the horizontal pass paints nothing, while the vertical pass runs up from
    // (3, 6). Growing the empty horizontal rectangle by the vertical one's corners would pull
    // the origin in.
    const int width = 6;
    const int height = 8;
    Bytes source(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool open = x == 3 && y >= 3 && y <= 6;
            source[(static_cast<size_t>(y) * width + x) * 4 + 3] = open ? 0 : 255;
        }
    }
    Bytes destination = untouched(static_cast<size_t>(width) * height);
    floodtest::Workspace work(width, height);
    eng::Rect changed;
    TZGraphics::floodFillBorderColorLayerBucketHV(source.data(), destination.data(), width, height,
                                                  {3, 7}, kBlue, 0, work.stack, work.visited.data(),
                                                  changed, false);
    EXPECT_EQ(changed, eng::Rect(3, 3, 1, 4));
    EXPECT_EQ(paintedBox(destination, width), eng::Rect(3, 3, 1, 4));
}

TEST(FloodFillLayerBucketHV, ManyRoundsOnThePoolGiveTheSameResult) {
    const int width = 160;
    const int height = 140;
    const Bytes source = strokes(width, height, 42);
    floodtest::Workspace work(width, height);
    struct Setting {
        eng::Point seed;
        bool behind;
    };
    const Setting settings[] = {{{80, 70}, false}, {{20, 70}, true}};
    Bytes first[2];
    eng::Rect firstRect[2];
    for (int round = 0; round < 30; ++round) {
        const int which = round % 2;
        Bytes destination = untouched(static_cast<size_t>(width) * height);
        eng::Rect changed;
        TZGraphics::floodFillBorderColorLayerBucketHV(
            source.data(), destination.data(), width, height, settings[which].seed, kBlue, 120,
            work.stack, work.visited.data(), changed, settings[which].behind);
        if (round < 2) {
            first[which] = destination;
            firstRect[which] = changed;
            continue;
        }
        ASSERT_EQ(destination, first[which]) << round;
        ASSERT_EQ(changed, firstRect[which]) << round;
    }
}

} // namespace
