/*
 * Saves images to PNG and JPEG and has independent tools judge the files: PIL reads back the mode,
 * size and pixels, and pngcheck, pngfix and djpeg check the structure. Other tests cover refused
 * extensions, a write that fails part way, missing folders and raw images with impossible
 * parameters. ImageSave supplies a count of directory entries to reveal leftover files, and clears
 * the injected write failure when a test ends.
 */
#include "engine/core/atomic_file.h"
#include "engine/image/image.h"
#include "engine/image/tests/image_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using imagetest::fixture;
using imagetest::pixelsOf;

// Reads a saved file back with PIL: prints "<mode> <width> <height> <same quantization as PIL's
// own quality-90 encode>" and writes the decoded pixels to argv[2].
const char* kReadBack = R"(
import sys
from PIL import Image
import io
with Image.open(sys.argv[1]) as image:
    image.load()
    q90 = ""
    if image.format == "JPEG":
        again = io.BytesIO()
        image.save(again, "JPEG", quality=90)
        q90 = " q90" if Image.open(again).quantization == image.quantization else " other-quality"
    open(sys.argv[2], "wb").write(image.tobytes())
    print(image.mode, image.width, image.height, image.format + q90)
)";

struct ReadBack {
    std::string summary;
    std::string pixels;
};

ReadBack readBack(const std::string& path) {
    // The script writes its pixels beside the saved file, so each read-back adds a .raw entry to
    // the directory.
    hltest::CommandResult result = hltest::runPython(kReadBack, {path, path + ".raw"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::string summary = result.output;
    // Python's print ends with a newline, which would break the exact comparison of summaries.
    while (!summary.empty() && summary.back() == '\n') {
        summary.pop_back();
    }
    return {summary, hltest::readFile(path + ".raw")};
}

std::string withoutAlpha(const std::string& rgba) {
    std::string rgb;
    // Copies three of every four bytes, so {1, 2, 3, 4, 5, 6, 7, 8} becomes {1, 2, 3, 5, 6, 7}. An
    // incomplete last pixel is dropped.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgb.append(rgba, i, 3);
    }
    return rgb;
}

// A smooth RGBA picture, so that JPEG's loss stays small, with every alpha value present.
void makeGradient(eng::Image& image, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = static_cast<unsigned char>((x + y) * 255 / (width + height));
            // Wraps at 256: x 40 and y 10 give 310 % 256 = 54. Alpha changes quickly while the
            // colours stay smooth, which does not disturb JPEG because alpha is not stored there.
            p[3] = static_cast<unsigned char>((x * 7 + y * 3) % 256);
        }
    }
    // A fatal assertion returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), width, height, 8, true));
}

// Reads b at every index of a, so b must be at least as long; the caller asserts equal sizes
// first.
double meanDifference(const std::string& a, const std::string& b) {
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        total += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    }
    return a.empty() ? 0 : total / double(a.size());
}

class ImageSave : public imagetest::ImageTest {
protected:
    // Covers tests that leave early on a failed assertion, so an armed write failure cannot reach
    // the next test.
    ~ImageSave() override { eng::setAtomicWriteFailure(0); }

    // Counts direct children only; a subfolder counts as one whatever it holds.
    size_t entriesInDir() const {
        size_t count = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            ++count;
        }
        return count;
    }
};

TEST_F(ImageSave, PngsAreReadBackByPilExactlyAndPassTheCheckers) {
    eng::Image rgba;
    eng::Image rgb;
    ASSERT_TRUE(rgba.initWithImageFile(fixture("rgba.png")));
    ASSERT_TRUE(rgb.initWithImageFile(fixture("rgb.png")));
    // The mixed-case names require extension matching to ignore case. The toRGB flag must drop
    // alpha from the RGBA image without altering its colours, and must change nothing for an image
    // that is already RGB.
    struct Case {
        const eng::Image* image;
        const char* file;
        bool toRGB;
        const char* summary;
        std::string pixels;
    } cases[] = {
        {&rgba, "rgba.png", false, "RGBA 37 23 PNG", pixelsOf(rgba)},
        {&rgba, "to_rgb.PNG", true, "RGB 37 23 PNG", withoutAlpha(pixelsOf(rgba))},
        {&rgb, "rgb.Png", false, "RGB 37 23 PNG", pixelsOf(rgb)},
        {&rgb, "rgb_to_rgb.png", true, "RGB 37 23 PNG", pixelsOf(rgb)},
    };
    for (const Case& c : cases) {
        std::string path = m_dir.file(c.file);
        ASSERT_TRUE(c.image->saveToFile(path, c.toRGB)) << c.file;
        ReadBack back = readBack(path);
        EXPECT_EQ(back.summary, c.summary) << c.file;
        EXPECT_TRUE(back.pixels == c.pixels) << c.file;
        hltest::CommandResult check = hltest::runCommand("pngcheck " + hltest::shellQuote(path));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        hltest::CommandResult fix = hltest::runCommand("pngfix " + hltest::shellQuote(path));
        EXPECT_EQ(fix.exitCode, 0) << fix.output;
    }
}

TEST_F(ImageSave, JpegsAreQuality90WithoutAlphaAndPassDjpeg) {
    eng::Image gradient;
    makeGradient(gradient, 64, 48);
    eng::Image rgb;
    ASSERT_TRUE(rgb.initWithImageFile(fixture("baseline.jpg")));
    struct Case {
        const eng::Image* image;
        const char* file;
        const char* summary;
        std::string pixels;
    } cases[] = {
        {&gradient, "rgba.jpg", "RGB 64 48 JPEG q90", withoutAlpha(pixelsOf(gradient))},
        {&rgb, "rgb.JPEG", "RGB 45 33 JPEG q90", pixelsOf(rgb)},
    };
    for (const Case& c : cases) {
        std::string path = m_dir.file(c.file);
        // JPEG has no alpha channel, so alpha must go even though toRGB is false. The expected
        // colours are the stored ones, not blended with any background.
        ASSERT_TRUE(c.image->saveToFile(path, false)) << c.file;
        ReadBack back = readBack(path);
        EXPECT_EQ(back.summary, c.summary) << c.file;
        ASSERT_EQ(back.pixels.size(), c.pixels.size()) << c.file;
        // JPEG is lossy, so the average error per byte is bounded instead of requiring equality.
        EXPECT_LT(meanDifference(back.pixels, c.pixels), 2.0) << c.file;
        hltest::CommandResult djpeg =
            hltest::runCommand("djpeg -outfile /dev/null " + hltest::shellQuote(path));
        EXPECT_EQ(djpeg.exitCode, 0) << djpeg.output;
    }
}

TEST_F(ImageSave, OtherExtensionsAreRefusedAndWriteNothing) {
    eng::Image image;
    ASSERT_TRUE(image.initWithSize(4, 4));
    // The less obvious names probe how the extension is found: "png" has no dot, "dir.png/a" has
    // it in the folder part, and "a.png.tmp" ends in a different extension.
    for (const char* name : {"a.bmp", "a.gif", "noextension", "png", "dir.png/a", "a.png.tmp"}) {
        // The folder has to exist, otherwise the save to "dir.png/a" could fail for that reason
        // instead of its extension.
        std::filesystem::create_directories(m_dir.file("dir.png"));
        hltest::LogCapture logs;
        EXPECT_FALSE(image.saveToFile(m_dir.file(name))) << name;
        EXPECT_FALSE(std::filesystem::exists(m_dir.file(name))) << name;
        EXPECT_TRUE(logs.containsFragment("only .png, .jpg and .jpeg are written")) << name;
    }
}

TEST_F(ImageSave, AWriteFailingPartWayLeavesTheOldFileByteForByte) {
    // Noise compresses badly, so both encodings span several write chunks.
    eng::Image noisy;
    std::vector<unsigned char> pixels(512 * 512 * 4);
    // A fixed seed gives the same noise on each run with the same C library.
    srand(7);
    for (auto& byte : pixels) {
        byte = static_cast<unsigned char>(rand());
    }
    ASSERT_TRUE(noisy.initWithRawData(pixels.data(), 512, 512));
    for (const char* name : {"layer.png", "photo.jpg"}) {
        std::string path = m_dir.file(name);
        eng::Image old;
        ASSERT_TRUE(old.initWithImageFile(fixture("rgba.png")));
        ASSERT_TRUE(old.saveToFile(path));
        std::string before = hltest::readFile(path);
        // Counted after the old file is written, so a temporary file left by the failed save would
        // raise the number.
        size_t entries = entriesInDir();
        hltest::LogCapture logs;
        // Armed after the old image is saved and disarmed straight after the failing call, because
        // the next pass has to save its own old file successfully.
        eng::setAtomicWriteFailure(2);
        EXPECT_FALSE(noisy.saveToFile(path)) << name;
        eng::setAtomicWriteFailure(0);
        EXPECT_TRUE(hltest::readFile(path) == before) << name;
        EXPECT_EQ(entriesInDir(), entries) << name;
        EXPECT_FALSE(logs.lines().empty());
    }
}

TEST_F(ImageSave, ASaveIntoAMissingFolderOrOfAnEmptyImageFails) {
    eng::Image image;
    hltest::LogCapture logs;
    EXPECT_FALSE(image.saveToFile(m_dir.file("empty.png")));
    ASSERT_TRUE(image.initWithSize(4, 4));
    EXPECT_FALSE(image.saveToFile(m_dir.file("missing/folder/a.png")));
    // One line for the image without pixels and one for the missing folder.
    EXPECT_EQ(logs.lines().size(), 2u);
    // Also shows that the save did not create the missing folders.
    EXPECT_EQ(entriesInDir(), 0u);
}

TEST_F(ImageSave, RawDataIsCopiedAndKeepsItsFlags) {
    std::vector<unsigned char> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    eng::Image raw;
    ASSERT_TRUE(raw.initWithRawData(pixels.data(), 2, 1, 8, true));
    // Changing the source afterwards shows whether the image kept its own copy.
    pixels[0] = 99;
    EXPECT_EQ(pixelsOf(raw), std::string("\1\2\3\4\5\6\7\x08", 8));
    EXPECT_TRUE(raw.hasAlpha());
    EXPECT_TRUE(raw.isPremultipliedAlpha());
    EXPECT_EQ(raw.getDataLen(), 8u);

    eng::Image blank;
    ASSERT_TRUE(blank.initWithSize(3, 2));
    // 3 * 2 pixels of four bytes make 24 zero bytes.
    EXPECT_EQ(pixelsOf(blank), std::string(24, '\0'));
    EXPECT_TRUE(blank.isPremultipliedAlpha());
    ASSERT_TRUE(blank.initWithSize(3, 2, false));
    EXPECT_FALSE(blank.isPremultipliedAlpha());
}

TEST_F(ImageSave, ImpossibleRawImagesAreRefused) {
    // Far smaller than the 65536 * 4 = 262144 bytes that the widest case claims, so the refusal
    // must come before any pixels are read.
    std::vector<unsigned char> pixels(16);
    struct Case {
        const unsigned char* data;
        int width;
        int height;
        int bits;
    } cases[] = {{pixels.data(), 0, 1, 8},
                 {pixels.data(), 1, -1, 8},
                 {pixels.data(), 65536, 1, 8},
                 {pixels.data(), 1, 1, 16},
                 {nullptr, 1, 1, 8}};
    for (const Case& c : cases) {
        hltest::LogCapture logs;
        eng::Image image;
        EXPECT_FALSE(image.initWithRawData(c.data, c.width, c.height, c.bits));
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(logs.lines().size(), 1u);
    }
    hltest::LogCapture logs;
    eng::Image image;
    // 65536 is one past the largest accepted side, and zero is refused as well.
    EXPECT_FALSE(image.initWithSize(65536, 1));
    EXPECT_FALSE(image.initWithSize(1, 0));
    EXPECT_EQ(logs.lines().size(), 2u);
}

} // namespace
