/*
 * Checks that cropToAlphaBounds cuts an image to the smallest box around its visible pixels and
 * reports that box. A table test paints position-coded pixels, gives a few of them alpha, crops,
 * and compares the result with the same rows cut from a snapshot taken beforehand. Boxes above 80%
 * of the area and images without an alpha channel must stay whole.
 */
#include "engine/image/image.h"
#include "engine/image/tests/image_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pixel {
    int x;
    int y;
    unsigned char alpha;
};

struct CropCase {
    const char* name;
    int width;
    int height;
    std::vector<Pixel> marked;
    // Expected box in the source image's coordinates. For InnerBox the visible x run from 2 to 5
    // and y from 3 to 6, both ends included, giving {2, 3, 4, 4}.
    eng::Rect box;
};

// Alpha 0 with colour set must not count; alpha 1 must.
const CropCase kCropCases[] = {
    {"InnerBox", 10, 8, {{2, 3, 255}, {5, 6, 1}, {9, 0, 0}, {0, 7, 0}}, {2, 3, 4, 4}},
    {"SinglePixelAtTheFarCorner", 10, 10, {{9, 9, 128}}, {9, 9, 1, 1}},
    {"ExactlyEightyPercentIsCropped", 10, 10, {{0, 1, 255}, {9, 8, 255}}, {0, 1, 10, 8}},
    {"OverEightyPercentStaysWhole", 10, 10, {{0, 0, 255}, {9, 8, 255}}, {0, 0, 10, 10}},
    {"NothingVisibleKeepsTwoByTwo", 10, 10, {{4, 4, 0}}, {0, 0, 2, 2}},
    {"NothingVisibleInAOnePixelWideImageStaysWhole", 1, 5, {}, {0, 0, 1, 5}},
};

void PrintTo(const CropCase& c, std::ostream* out) {
    *out << c.name;
}

class CropTable : public imagetest::ImageTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropTable, CropsToTheVisibleBox) {
    const CropCase& c = GetParam();
    eng::Image image;
    ASSERT_TRUE(image.initWithSize(c.width, c.height));
    unsigned char* data = image.getData();
    // Every pixel's colour names its position, so a crop from the wrong place shows.
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            data[(y * c.width + x) * 4 + 0] = static_cast<unsigned char>(x);
            data[(y * c.width + x) * 4 + 1] = static_cast<unsigned char>(y);
        }
    }
    // Unmarked pixels have to be transparent here, which relies on initWithSize zeroing the
    // buffer.
    for (const Pixel& p : c.marked) {
        data[(p.y * c.width + p.x) * 4 + 3] = p.alpha;
    }
    std::string before = imagetest::pixelsOf(image);

    // Starts as an impossible box, so a crop that leaves its out parameter unwritten fails the
    // comparison.
    eng::Rect box(-1, -1, -1, -1);
    image.cropToAlphaBounds(box);
    EXPECT_EQ(box, c.box);
    int bx = int(c.box.origin.x);
    int by = int(c.box.origin.y);
    int bw = int(c.box.size.width);
    int bh = int(c.box.size.height);
    ASSERT_EQ(image.getWidth(), bw);
    ASSERT_EQ(image.getHeight(), bh);
    ASSERT_EQ(image.getDataLen(), size_t(bw) * bh * 4);
    std::string expected;
    for (int y = by; y < by + bh; ++y) {
        // Row 3 of InnerBox starts at byte (3 * 10 + 2) * 4 = 128 of the snapshot and supplies 4 *
        // 4 = 16 bytes.
        expected.append(before, (size_t(y) * c.width + bx) * 4, size_t(bw) * 4);
    }
    EXPECT_TRUE(imagetest::pixelsOf(image) == expected);
    EXPECT_TRUE(image.isPremultipliedAlpha());
}

INSTANTIATE_TEST_SUITE_P(Cases, CropTable, ::testing::ValuesIn(kCropCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ImageCrop : public imagetest::ImageTest {};

TEST_F(ImageCrop, AnImageWithoutAlphaStaysWhole) {
    eng::Image image;
    ASSERT_TRUE(image.initWithImageFile(imagetest::fixture("rgb.png")));
    std::string before = imagetest::pixelsOf(image);
    eng::Rect box;
    image.cropToAlphaBounds(box);
    EXPECT_EQ(box, eng::Rect(0, 0, 37, 23));
    EXPECT_EQ(imagetest::pixelsOf(image), before);
}

} // namespace
