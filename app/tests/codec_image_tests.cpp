// The image cipher (schedule, keystream, trailer), decoding through the engine's hook with the
// encipher tool's output, the packaged enciphered image, and the image size probe.

#include "app/codecs/image_cipher.h"
#include "app/codecs/image_size.h"
#include "app/codecs/tz_decrypt_image.h"

#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Has 32 characters, so eight walks over it fill the 256 schedule entries exactly.
constexpr const char* kKey = "0123456789abcdefghijklmnopqrstuv";

// The model keeps a running total of the key bytes and stores it modulo a constant for each entry.
// The total is not reset when the key starts over, so later walks give different entries than the
// first.
TEST(CodecCipher, ScheduleMatchesAPythonModelOfTheConstants) {
    for (const char* key : {kKey, "k3y5x"}) {
        const hltest::CommandResult python =
            hltest::runPython("import sys\n"
                              "start, modulus = int(sys.argv[2]), int(sys.argv[3])\n"
                              "key = sys.argv[1].encode()\n"
                              "total, out, walks = start, [], 0\n"
                              "while len(out) < 256:\n"
                              "    walks += 1\n"
                              "    for b in key:\n"
                              "        if len(out) == 256: break\n"
                              "        total += b\n"
                              "        out.append(total % modulus)\n"
                              "print(walks, ' '.join(map(str, out)))\n",
                              {key, std::to_string(image_cipher::kScheduleStart),
                               std::to_string(image_cipher::kScheduleModulus)});
        ASSERT_EQ(python.exitCode, 0) << python.output;
        unsigned char schedule[256];
        TZDecryptImage::makeKeys(key, schedule);
        // The number of walks is worked out by hand: 256 / 32 is 8, while a key of 5 characters
        // needs 51 full walks for 255 entries and a 52nd for the last one.
        std::string ours = std::strlen(key) == 32 ? "8" : "52";
        for (unsigned char b : schedule) {
            ours += " " + std::to_string(b);
        }
        EXPECT_EQ(ours + "\n", python.output) << key;
    }
    unsigned char schedule[256];
    // Filled with sevens first, so the zeros expected for an empty key must have been written by
    // makeKeys.
    std::memset(schedule, 7, sizeof schedule);
    TZDecryptImage::makeKeys("", schedule);
    EXPECT_EQ(std::vector<unsigned char>(schedule, schedule + 256),
              std::vector<unsigned char>(256));
}

TEST(CodecCipher, KeystreamMatchesAPythonModelAndIsItsOwnInverse) {
    unsigned char schedule[256];
    TZDecryptImage::makeKeys(kKey, schedule);
    std::string scheduleText;
    for (unsigned char b : schedule) {
        scheduleText += std::to_string(b) + " ";
    }
    const hltest::CommandResult python = hltest::runPython(
        "import sys\n"
        "schedule = list(map(int, sys.argv[1].split()))\n"
        "base, period, modulus = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
        "print(' '.join(str((i + schedule[i % (base + i % period)]) % modulus)\n"
        "               for i in range(5000)))\n",
        {scheduleText, std::to_string(image_cipher::kWindowBase),
         std::to_string(image_cipher::kWindowPeriod),
         std::to_string(image_cipher::kKeystreamModulus)});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // Applied to zeros, the function leaves the bare keystream in the buffer, ready to compare
    // with the model. The 5000 positions go far past the 256 schedule entries, so the wrapping of
    // the index is covered as well.
    std::vector<unsigned char> zeros(5000, 0);
    TZDecryptImage::applyKeystream(schedule, zeros.data(), zeros.size());
    std::string ours;
    for (size_t i = 0; i < zeros.size(); ++i) {
        ours += (i ? " " : "") + std::to_string(zeros[i]);
    }
    EXPECT_EQ(ours + "\n", python.output);
}

TEST(CodecCipher, OnlyBuffersEndingInTheTrailerAreDeciphered) {
    TZDecryptImage* decryptor = TZDecryptImage::getInstance();
    decryptor->setDecryptEnabled(true, kKey);
    // In order: a trailer with no data before it, a buffer shorter than the trailer, an empty one,
    // a trailer cut off after two bytes, and the three trailer bytes in the wrong order.
    const std::vector<std::vector<unsigned char>> unchanged = {{0xBB, 0x2D, 0x2D},
                                                               {0x2D, 0x2D},
                                                               {},
                                                               {1, 2, 3, 4, 0xBB, 0x2D},
                                                               {9, 9, 9, 0x2D, 0x2D, 0xBB}};
    // Each buffer is taken by value because decryptData works in place and the table is const.
    for (std::vector<unsigned char> bytes : unchanged) {
        const std::vector<unsigned char> before = bytes;
        decryptor->decryptData(bytes.data(), bytes.size());
        EXPECT_EQ(bytes, before);
    }
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 37);
    }
    bytes.insert(bytes.end(), {0xBB, 0x2D, 0x2D});
    const std::vector<unsigned char> original = bytes;
    decryptor->decryptData(bytes.data(), bytes.size());
    EXPECT_NE(bytes, original);
    // The trailer must stay as it is. The second call below recognises the buffer by it and, the
    // keystream being its own inverse, restores the original bytes.
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 3, bytes.end()),
              (std::vector<unsigned char>{0xBB, 0x2D, 0x2D}));
    decryptor->decryptData(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original);
    // The decryptor is a singleton, so leaving it enabled would affect the tests that follow.
    decryptor->setDecryptEnabled(false, nullptr);
}

// Fixtures made with PIL in a fresh folder, enciphered by the encipher tool where named *.enc.*
class CodecImageTest : public hltest::EngineTest {
protected:
    CodecImageTest() {
        // The *.enc.* files start as plain copies and are enciphered in place by the tool run
        // below. corrupt.png keeps the first 40 bytes of a real PNG, enough for the signature and
        // header, and continues with zeros, so its size could be read although the picture does
        // not decode.
        const hltest::CommandResult python = hltest::runPython(
            "import os, sys\n"
            "from PIL import Image\n"
            "os.chdir(sys.argv[1])\n"
            "png = Image.new('RGBA', (17, 9))\n"
            "for x in range(17):\n"
            "    for y in range(9): png.putpixel((x, y), (x * 15, y * 28, 200, 255 - x * 3))\n"
            "png.save('small.png')\n"
            "png.save('upper.PNG')\n"
            "png.save('png_inside.jpg', format='PNG')\n"
            "png.save('pic.bmp')\n"
            "jpg = Image.new('RGB', (640, 480))\n"
            "for x in range(0, 640, 8):\n"
            "    for y in range(0, 480, 8): jpg.putpixel((x, y), (x % 256, y % 256, 90))\n"
            "jpg.save('photo.jpg', quality=90)\n"
            "jpg.save('photo.jpeg', quality=90)\n"
            "Image.new('P', (320, 200)).save('anim.gif')\n"
            "open('short.gif', 'wb').write(b'GIF89a')\n"
            "open('seven.gif', 'wb').write(b'GIF89a\\x40')\n"
            "data = open('small.png', 'rb').read()\n"
            "open('corrupt.png', 'wb').write(data[:40] + bytes(60))\n"
            "for name in ('small.png', 'photo.jpg'):\n"
            "    stem, ext = name.split('.')\n"
            "    open(stem + '.enc.' + ext, 'wb').write(open(name, 'rb').read())\n"
            "open('config.plist', 'w').write('<?xml version=\"1.0\"?><plist version=\"1.0\">'\n"
            "    '<dict><key>imageResourceKey</key><string>%s</string></dict></plist>' % "
            "sys.argv[2])\n",
            {m_dir.path(), kKey});
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(python.exitCode, 0) << python.output;
        // The arguments are the configuration with the key, the folder to work in, the folder for
        // the plain copies, and the names relative to the work folder.
        const hltest::CommandResult tool = hltest::runCommand(
            hltest::shellQuote(ENCIPHER_RESOURCES_TOOL) + " " +
            hltest::shellQuote(m_dir.file("config.plist")) + " " +
            hltest::shellQuote(m_dir.path()) + " " + hltest::shellQuote(m_dir.file("plain")) +
            " small.enc.png photo.enc.jpg");
        EXPECT_EQ(tool.exitCode, 0) << tool.output;
        // From here on the tests can name the fixtures without a folder.
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    }
    ~CodecImageTest() override {
        // The hook belongs to a singleton, so it is switched off even when the test body ended
        // early on a failed assertion.
        TZDecryptImage::getInstance()->setDecryptEnabled(false, nullptr);
        eng::FileUtils::resetForTests();
    }

    // The decoded pixels, or "" when the file does not decode.
    static std::string pixels(const std::string& path) {
        eng::Image* image = new eng::Image();
        std::string bytes;
        // On failure bytes stays empty. Callers must therefore check the size of the expected
        // pixels first, or two failed decodes would compare as equal.
        if (image->initWithImageFile(path)) {
            bytes.assign(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
        }
        image->release();
        return bytes;
    }
};

TEST_F(CodecImageTest, EncipheredFilesDecodeToThePlainPixelsThroughTheHook) {
    const std::string enciphered = hltest::readFile(m_dir.file("small.enc.png"));
    ASSERT_GE(enciphered.size(), 3u);
    EXPECT_EQ(enciphered.substr(enciphered.size() - 3), "\xBB\x2D\x2D");
    // The tool saved the plain bytes before it overwrote the file.
    EXPECT_EQ(hltest::readFile(m_dir.file("plain/small.enc.png")),
              hltest::readFile(m_dir.file("small.png")));

    // This must come before the hook is enabled, to show that the enciphered file cannot be
    // decoded without it.
    EXPECT_EQ(pixels("small.enc.png"), "") << "no hook: the enciphered file is no image";
    TZDecryptImage::getInstance()->setDecryptEnabled(true, kKey);
    const std::string plainPng = pixels("small.png");
    // 17 by 9 pixels with four channels are 612 bytes.
    ASSERT_EQ(plainPng.size(), 17u * 9 * 4);
    EXPECT_EQ(pixels("small.enc.png"), plainPng);
    // The loader hands the hook a fresh copy each time, so a second decode is not re-enciphered.
    EXPECT_EQ(pixels("small.enc.png"), plainPng);
    const std::string plainJpg = pixels("photo.jpg");
    // The JPEG decodes to three channels, so 640 * 480 * 3 = 921,600 bytes.
    ASSERT_EQ(plainJpg.size(), 640u * 480 * 3);
    EXPECT_EQ(pixels("photo.enc.jpg"), plainJpg);
    // Enciphering changes the bytes in place and adds only the three of the trailer.
    EXPECT_EQ(hltest::readFile(m_dir.file("photo.enc.jpg")).size(),
              hltest::readFile(m_dir.file("photo.jpg")).size() + 3);

    // The trailer still matches, so the file is deciphered, but with the wrong keystream, and the
    // result is no image.
    TZDecryptImage::getInstance()->setDecryptEnabled(true, "another0key0of0thirty0two0chars");
    EXPECT_EQ(pixels("small.enc.png"), "");
}

TEST_F(CodecImageTest, ToolRunsAgainFromThePlainCopyInsteadOfTwice) {
    const std::string first = hltest::readFile(m_dir.file("small.enc.png"));
    // The file is already enciphered at this point. The tool has to start from the copy in the
    // plain folder to produce the same bytes again.
    const hltest::CommandResult again = hltest::runCommand(
        hltest::shellQuote(ENCIPHER_RESOURCES_TOOL) + " " +
        hltest::shellQuote(m_dir.file("config.plist")) + " " + hltest::shellQuote(m_dir.path()) +
        " " + hltest::shellQuote(m_dir.file("plain")) + " small.enc.png");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(hltest::readFile(m_dir.file("small.enc.png")), first);

    // The image named in the next run exists, so the key is what makes the tool refuse. The
    // message must name the setting.
    hltest::writeFile(m_dir.file("bad.plist"),
                      "<plist version=\"1.0\"><dict><key>imageResourceKey</key>"
                      "<string>SHORT</string></dict></plist>");
    const hltest::CommandResult refused = hltest::runCommand(
        hltest::shellQuote(ENCIPHER_RESOURCES_TOOL) + " " +
        hltest::shellQuote(m_dir.file("bad.plist")) + " " + hltest::shellQuote(m_dir.path()) + " " +
        hltest::shellQuote(m_dir.file("plain")) + " small.png");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("imageResourceKey"), std::string::npos) << refused.output;
    // Here the configuration is good and only the image is absent, and the message must name that
    // file.
    const hltest::CommandResult missing = hltest::runCommand(
        hltest::shellQuote(ENCIPHER_RESOURCES_TOOL) + " " +
        hltest::shellQuote(m_dir.file("config.plist")) + " " + hltest::shellQuote(m_dir.path()) +
        " " + hltest::shellQuote(m_dir.file("plain")) + " absent.png");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("absent.png"), std::string::npos) << missing.output;
}

TEST_F(CodecImageTest, PackagedEncipheredImageLoadsWithTheConfiguredKey) {
    // Unlike the other tests, this one reads the build's own output: the packaged image and the
    // plain copy kept beside it.
    const std::string build = HUELINE_BUILD_DIR;
    const std::string packaged = build + "/res/imgs/cipher_check.png";
    const std::string plain = build + "/res-build/plain/imgs/cipher_check.png";
    const std::string bytes = hltest::readFile(packaged);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\xBB\x2D\x2D");
    // The key is read with Python's plistlib from the source tree, so the check does not depend on
    // the program's own plist reader.
    const hltest::CommandResult key = hltest::runPython(
        "import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))['imageResourceKey'])\n",
        {hltest::sourceDir() + "/res/config.plist"});
    ASSERT_EQ(key.exitCode, 0) << key.output;
    // The last character is the newline from print and is cut off. The temporary string lives only
    // until the end of this call.
    TZDecryptImage::getInstance()->setDecryptEnabled(
        true, key.output.substr(0, key.output.size() - 1).c_str());
    // The hook is already enabled here, but the plain file has no trailer and passes through
    // unchanged.
    const std::string expected = pixels(plain);
    ASSERT_EQ(expected.size(), 8u * 6 * 4);
    EXPECT_EQ(pixels(packaged), expected);
}

// The field measured is the result of loadImage. The width and height are expected even when it
// fails, and are then 0.
struct ProbeCase {
    const char* file;
    bool measured;
    uint32_t width;
    uint32_t height;
};

TEST_F(CodecImageTest, ProbeMeasuresByExtensionAndContent) {
    // The extension is matched with its case: upper.PNG holds the same picture as small.png but is
    // refused. GIF sizes come from the header alone, so even the six bytes of short.gif count as
    // measured. In seven.gif the one extra byte, 0x40, is the low byte of the width, which gives
    // 64 by 0.
    const ProbeCase cases[] = {
        {"small.png", true, 17, 9},      {"photo.jpg", true, 640, 480},
        {"photo.jpeg", true, 640, 480},  {"anim.gif", true, 320, 200},
        {"short.gif", true, 0, 0},       {"seven.gif", true, 64, 0}, // bytes past the end read as 0
        {"png_inside.jpg", true, 17, 9},                             // decoded by its content
        {"upper.PNG", false, 0, 0},      {"pic.bmp", false, 0, 0},
        {"missing.png", false, 0, 0},    {"corrupt.png", false, 0, 0},
        {"small.enc.png", false, 0, 0}, // without the hook
    };
    for (const ProbeCase& c : cases) {
        zvt::ImageSize probe;
        // Starts from 99 so that a failed load has to write the zeros itself.
        probe.width = probe.height = 99;
        EXPECT_EQ(probe.loadImage(c.file), c.measured) << c.file;
        EXPECT_EQ(probe.width, c.width) << c.file;
        EXPECT_EQ(probe.height, c.height) << c.file;
    }
    zvt::ImageSize probe;
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(probe.getImageSize(m_dir.file("anim.gif"), &width, &height));
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 200u);
    // On failure getImageSize leaves the caller's values alone, unlike loadImage, which sets its
    // own fields to 0.
    width = height = 5;
    EXPECT_FALSE(probe.getImageSize("pic.bmp", &width, &height));
    EXPECT_EQ(width, 5u);

    // The file that the table above lists as not measured is accepted once the hook deciphers it,
    // so the probe loads images through the same hook.
    TZDecryptImage::getInstance()->setDecryptEnabled(true, kKey);
    EXPECT_TRUE(probe.loadImage("small.enc.png"));
    EXPECT_EQ(probe.width, 17u);
    EXPECT_EQ(probe.height, 9u);
}

} // namespace
