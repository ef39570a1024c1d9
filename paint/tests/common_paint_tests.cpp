// Common's blank tests on generated images, with the thresholds of the key-value store, and
// the tool skin written from a premultiplied image, read back by PIL.

#include "paint/common_paint.h"

#include "app/services/common.h"
#include "app/tests/key_value_host.h"

#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 100 x 100 opaque image of the background with its first `painted` pixels 6 away from it
// in red (or `offset` away).
eng::Image* makeImage(const eng::Color3B& background, int painted, int offset = 6) {
    std::vector<unsigned char> pixels(100 * 100 * 4);
    for (int i = 0; i < 100 * 100; ++i) {
        const bool paint = i < painted;
        // The step goes towards the middle of the range so that the cast to unsigned char cannot
        // wrap: white 255 becomes 249 and grey 127 becomes 133.
        const int red = background.r >= 128 ? background.r - offset : background.r + offset;
        pixels[i * 4 + 0] = static_cast<unsigned char>(paint ? red : background.r);
        pixels[i * 4 + 1] = background.g;
        pixels[i * 4 + 2] = background.b;
        pixels[i * 4 + 3] = 255;
    }
    // The caller gets the image with its reference and must release it. A failed init is recorded
    // as a test failure, but the image is still returned.
    auto* image = new eng::Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), 100, 100));
    return image;
}

class CommonPaintTest : public hltest::EngineTest {
protected:
    CommonPaintTest() {
        TZUtils::resetPlatformForTests();
        // The writable path moves to the test's folder before UserDefault reloads, so that the
        // reload happens with the new path in place. The destructor keeps the same order: path
        // first, then reload.
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
        eng::UserDefault::getInstance()->reload();
    }
    ~CommonPaintTest() override {
        eng::FileUtils::resetForTests();
        eng::UserDefault::getInstance()->reload();
    }

    apptest::KeyValueHost host;
};

// Each case is tried on both sides of its threshold. The image has 100 x 100 = 10,000 pixels, so
// 10 % is 1,000: with 999 painted pixels it must still be blank, with 1,000 it must not.
TEST_F(CommonPaintTest, BlankBoundariesByKindAndStoredThreshold) {
    const eng::Color3B white{255, 255, 255};
    const eng::Color3B grey{127, 127, 127};
    struct Case {
        const char* name;
        int kind;
        bool customBackground;
        bool lineImage;
        const char* key;
        const char* stored;
        eng::Color3B background;
        // The fewest painted pixels that make the picture not blank.
        int boundary;
    } cases[] = {
        {"line art 10 %", 1, false, false, nullptr, nullptr, white, 1000},
        {"line art, stored 20 %", 1, false, false, "chkImgBlankLine", "20", white, 2000},
        {"line art on a custom background 15 %", 0, true, false, nullptr, nullptr, white, 1500},
        {"free painting 2 %", 3, false, false, nullptr, nullptr, white, 200},
        {"free painting, stored 5 %", 3, true, false, "chkImgBlankPaint", "5", white, 500},
        {"photo 60 % on grey", 2, false, false, nullptr, nullptr, grey, 6000},
        {"photo, stored 30 %", 2, false, false, "chkImgBlankPhoto", "30", grey, 3000},
        {"imported line image 1 %", 0, false, true, nullptr, nullptr, white, 100},
        {"imported, stored 4 %", 0, false, true, "chkImgBlankImp", "4", white, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host outlives the loop's cases, so a threshold stored by one case would otherwise
        // still apply to the next, which may expect the default.
        host.values.clear();
        if (c.key) {
            host.values[c.key] = c.stored;
        }
        for (int painted : {c.boundary - 1, c.boundary}) {
            eng::Image* image = makeImage(c.background, painted);
            // The line image check takes neither a kind nor a background flag, so those two
            // columns have no effect in its cases.
            const bool blank =
                c.lineImage
                    ? CommonPaint::checkLineImageIsBlank(image)
                    : CommonPaint::checkColoringImageIsBlank(image, c.kind, c.customBackground);
            EXPECT_EQ(blank, painted < c.boundary) << painted << " painted";
            image->release();
        }
    }
}

// 5,000 painted pixels are 50 %, far over the 10 % that kind 1 needs, so the answer rests on the
// colour distance alone: 250 against 255 is ignored, 249 counts as paint.
TEST_F(CommonPaintTest, ADifferenceOfFiveIsNotPaint) {
    for (int offset : {5, 6}) {
        eng::Image* image = makeImage({255, 255, 255}, 5000, offset);
        EXPECT_EQ(CommonPaint::checkColoringImageIsBlank(image, 1, false), offset == 5) << offset;
        image->release();
    }
}

// Both checks must accept a null image and answer blank.
TEST_F(CommonPaintTest, NoImageCountsAsBlank) {
    EXPECT_TRUE(CommonPaint::checkColoringImageIsBlank(nullptr, 3, false));
    EXPECT_TRUE(CommonPaint::checkLineImageIsBlank(nullptr));
}

TEST_F(CommonPaintTest, SkinIsWrittenWithStraightAlpha) {
    // Four premultiplied pixels: a half-transparent red, a fully transparent one whose alpha of 0
    // cannot be divided by, and two opaque ones that must come through unchanged.
    const unsigned char pixels[] = {64, 0, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 255};
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithRawData(pixels, 2, 2));
    ASSERT_TRUE(CommonPaint::useImageAsSkinForTools(image, 17));
    image->release();
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), 17);
    // The number is read again after a reload, so a value held in memory but not saved would fail
    // here.
    eng::UserDefault::getInstance()->reload();
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), 17) << "flushed";
    const std::string file = m_dir.file("saved/maintools.png");
    EXPECT_EQ(Common::getSkinForToolsFileName(), file);

    // PIL decodes the file independently of the engine, so an error made alike in the engine's
    // writing and reading cannot cancel out.
    const hltest::CommandResult result =
        hltest::runPython("import sys\n"
                          "from PIL import Image\n"
                          "im = Image.open(sys.argv[1])\n"
                          "print(im.mode, im.size, list(im.getdata()))\n",
                          {file});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // 64 / (128 / 255) = 127.5, truncated.
    EXPECT_EQ(result.output,
              "RGBA (2, 2) [(127, 0, 0, 128), (0, 0, 0, 0), (255, 255, 255, 255), (10, 20, 30, "
              "255)]\n");
}

TEST_F(CommonPaintTest, AnUnwritableFolderKeepsTheSkinNumber) {
    // A known number is stored first, so that the check after the failed call can tell the kept 5
    // from the 17 passed in.
    Common::setSkinForToolsUsedArchiveNo(5);
    // A file where the folder should be: nothing can be written under it.
    hltest::writeFile(m_dir.file("saved"), "not a folder");
    const unsigned char pixels[] = {255, 255, 255, 255};
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithRawData(pixels, 1, 1));
    // The capture has to exist before the call, because the message it looks for is logged during
    // it.
    hltest::LogCapture log;
    EXPECT_FALSE(CommonPaint::useImageAsSkinForTools(image, 17));
    image->release();
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), 5);
    EXPECT_TRUE(log.containsFragment("useImageAsSkinForTools: cannot write"));
}

} // namespace
