// The pixel arithmetic: bilinear sampling per lane, block copies cut to the destination, and
// the one-dimensional resampling with its bounds (exactly `length` samples written, nothing
// read beyond the source) on straight, shifted and folded position tables.

#include "layers/jhlabs/image_math.h"
#include "layers/jhlabs/tests/transform_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using jhlabs::ImageMath;
using jhlabstest::laneOf;
using jhlabstest::rgba;

struct BilinearCase {
    float x, y;
    uint32_t expected;
};

TEST(ImageMathTest, BilinearInterpolationWorksPerLaneAndTruncates) {
    const uint32_t nw = rgba(0, 255, 100, 7);
    const uint32_t ne = rgba(255, 0, 100, 9);
    const uint32_t sw = rgba(10, 20, 30, 40);
    const uint32_t se = rgba(11, 21, 31, 41);
    const BilinearCase cases[] = {
        {0, 0, nw},
        {1, 0, ne},
        {0, 1, sw},
        {1, 1, se},
        // 63.75, 191.25, 100, 7.5
        {0.25f, 0, rgba(63, 191, 100, 7)},
        // m0 = (127.5, 127.5, 100, 8), m1 = (10.5, 20.5, 30.5, 40.5), halfway: 69, 74, 65.25, 24.25
        {0.5f, 0.5f, rgba(69, 74, 65, 24)},
    };
    for (const BilinearCase& c : cases) {
        EXPECT_EQ(ImageMath::bilinearInterpolate(c.x, c.y, nw, ne, sw, se), c.expected)
            << "at (" << c.x << ", " << c.y << ")";
    }
}

TEST(ImageMathTest, SetRGBCopiesTheBlockCutToTheDestination) {
    constexpr int kW = 6;
    constexpr int kH = 5;
    struct Case {
        int x, y, width, height;
    };
    const Case cases[] = {
        {1, 1, 3, 2},   // inside
        {4, 3, 4, 4},   // cut at the right and the bottom
        {-2, -1, 4, 3}, // starts before the edges
        {0, 2, kW, 2},  // whole rows: one block
        {0, 0, kW, 9},  // whole rows, too many of them
        {7, 0, 2, 2},   // wholly outside
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(kW * kH, 0xffffffffu);
        std::vector<uint32_t> src(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < src.size(); ++i) {
            src[i] = static_cast<uint32_t>(i + 1);
        }
        ImageMath::setRGB(dst.data(), kW, kH, c.x, c.y, c.width, c.height, src.data());
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int bx = x - c.x;
                const int by = y - c.y;
                const bool inBlock = bx >= 0 && by >= 0 && bx < c.width && by < c.height;
                const uint32_t want =
                    inBlock ? src[static_cast<size_t>(by) * c.width + bx] : 0xffffffffu;
                ASSERT_EQ(dst[static_cast<size_t>(y) * kW + x], want)
                    << "block at (" << c.x << ", " << c.y << "), pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// A line of `length` samples in its own buffer, with `stride` and a canary after the last.
struct Line {
    static constexpr uint32_t kCanary = 0xc0ffee11u;
    std::vector<uint32_t> source;
    std::vector<uint32_t> dest;
    int length, stride;

    Line(int length, int stride, const std::vector<uint32_t>& samples)
        : source(static_cast<size_t>(length - 1) * stride + 1, 0),
          dest(static_cast<size_t>(length) * stride + 1, kCanary), length(length), stride(stride) {
        for (int i = 0; i < length; ++i) {
            source[static_cast<size_t>(i) * stride] = samples[i];
        }
    }
    void resample(std::vector<float> out) {
        std::vector<float> in(static_cast<size_t>(length) + 2);
        ImageMath::resample(source.data(), static_cast<int>(source.size()), dest.data(), length, 0,
                            stride, out.data(), in.data());
    }
    uint32_t at(int i) const { return dest[static_cast<size_t>(i) * stride]; }
};

std::vector<uint32_t> ramp(int length) {
    std::vector<uint32_t> samples;
    for (int i = 0; i < length; ++i) {
        samples.push_back(rgba(10 + 20 * i, 200 - 15 * i, 7 * i, 255));
    }
    return samples;
}

std::vector<float> positions(int length, float shift) {
    std::vector<float> out;
    for (int i = 0; i < length; ++i) {
        out.push_back(static_cast<float>(i) + shift);
    }
    out.push_back(static_cast<float>(length));
    return out;
}

TEST(ImageMathTest, ResampleOnStraightPositionsCopiesTheLineAndNotOneSampleMore) {
    for (int stride : {1, 5}) {
        for (int length : {1, 2, 9}) {
            Line line(length, stride, ramp(length));
            line.resample(positions(length, 0));
            for (int i = 0; i < length; ++i) {
                EXPECT_EQ(line.at(i), ramp(length)[i]) << "length " << length << " sample " << i;
            }
            // Between the samples of a strided line and after its end nothing is written.
            for (size_t i = 0; i < line.dest.size(); ++i) {
                if (i % stride != 0 || i == line.dest.size() - 1) {
                    EXPECT_EQ(line.dest[i], Line::kCanary) << "length " << length << " at " << i;
                }
            }
        }
    }
}

TEST(ImageMathTest, ResampleOfALineOnePixelLongReadsOnlyThatPixel) {
    // The source holds exactly one pixel; the sanitizer build would catch a read past it.
    auto source = std::make_unique<uint32_t[]>(1);
    source[0] = rgba(1, 2, 3, 4);
    uint32_t dest[2] = {0, Line::kCanary};
    const float out[2] = {0, 1};
    float in[3];
    ImageMath::resample(source.get(), 1, dest, 1, 0, 1, out, in);
    EXPECT_EQ(dest[0], rgba(1, 2, 3, 4));
    EXPECT_EQ(dest[1], Line::kCanary);
}

TEST(ImageMathTest, ResampleShiftsALineWhoseFirstSampleMovesIn) {
    const int length = 10;
    Line line(length, 1, ramp(length));
    line.resample(positions(length, 3));
    // The line's end stays pinned at out[length], so the last sample averages what the shift
    // pushed past it.
    for (int i = 0; i < length - 1; ++i) {
        EXPECT_EQ(line.at(i), ramp(length)[std::max(0, i - 3)]) << "sample " << i;
    }
}

TEST(ImageMathTest, FoldedPositionsGiveAveragesOfTheSourceOnly) {
    // Every output sample is a weighted average of source samples, so each lane stays within
    // the source's range whatever the table holds: folds, repeats, NaN, infinities. (One
    // below it where a rounded average of the smallest value truncates.)
    const int length = 40;
    std::vector<uint32_t> samples;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> lane(40, 200);
    for (int i = 0; i < length; ++i) {
        samples.push_back(rgba(lane(random), lane(random), lane(random), lane(random)));
    }
    std::uniform_real_distribution<float> anywhere(-50.0f, 90.0f);
    const float specials[] = {
        std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f};
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<float> out(length + 1);
        for (int i = 0; i < length; ++i) {
            out[i] =
                trial % 5 == 0 ? specials[(i + trial) % std::size(specials)] : anywhere(random);
        }
        out[length] = static_cast<float>(length);
        Line line(length, 1, samples);
        line.resample(out);
        ASSERT_EQ(line.dest[length], Line::kCanary) << "trial " << trial;
        for (int i = 0; i < length; ++i) {
            for (int k = 0; k < 4; ++k) {
                ASSERT_GE(laneOf(line.at(i), k), 39) << "trial " << trial << " sample " << i;
                ASSERT_LE(laneOf(line.at(i), k), 200) << "trial " << trial << " sample " << i;
            }
        }
    }
}

} // namespace
