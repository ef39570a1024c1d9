/*
 * Tests decoding of PNG and JPEG input against pixel dumps made with PIL, and the settings that
 * steer a decode: premultiplication, the decrypt hook and the pixel cap. Tables cover the
 * supported formats and damaged or oversized inputs, while single tests cover format detection,
 * trailing bytes and threads. The settings are global to Image, so tests set them before decoding
 * and rely on the ImageTest destructor to restore the defaults. The cipher helpers build
 * enciphered inputs that the hook must turn back into the fixture's bytes.
 */
#include "engine/image/image.h"
#include "engine/image/tests/image_test_support.h"
#include "engine/io/file_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using imagetest::bytesOf;
using imagetest::fixture;
using imagetest::pixelsOf;

struct DecodeCase {
    const char* file;
    int width;
    int height;
    // Decides the expected layout: four bytes per pixel when true, three when false. Greyscale and
    // palette files therefore still come out as RGB or RGBA.
    bool alpha;
    // Largest difference allowed per byte against PIL: 0 for PNG. For JPEG 1: both sides run
    // the system's libjpeg-turbo and agree exactly today, but the decoder settings and the CMYK
    // conversion are each side's own, and a rounding step may differ between PIL versions.
    int tolerance;
};

const DecodeCase kDecodeCases[] = {
    {"grey.png", 37, 23, false, 0},     {"grey_1bit.png", 37, 23, false, 0},
    {"grey16.png", 37, 23, false, 0},   {"grey_alpha.png", 37, 23, true, 0},
    {"palette.png", 37, 23, false, 0},  {"palette_trns.png", 37, 23, true, 0},
    {"rgb.png", 37, 23, false, 0},      {"rgba.png", 37, 23, true, 0},
    {"rgba16.png", 37, 23, true, 0},    {"interlaced.png", 37, 23, true, 0},
    {"baseline.jpg", 45, 33, false, 1}, {"progressive.jpg", 45, 33, false, 1},
    {"grey.jpg", 45, 33, false, 1},     {"cmyk.jpg", 45, 33, false, 1},
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.file;
}

// Compares up to the shorter length, so a size mismatch has to be caught separately. The uint8_t
// casts matter where char is signed: 0x80 against 0x7F must count as 1, not 255.
int maxDifference(const std::string& a, const std::string& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    }
    return worst;
}

class DecodeTable : public imagetest::ImageTest,
                    public ::testing::WithParamInterface<std::tuple<DecodeCase, bool>> {};

TEST_P(DecodeTable, PixelsEqualPils) {
    auto [c, premultiply] = GetParam();
    // Has to precede the load, because the setting is applied while decoding.
    eng::Image::setPremultiplyOnLoad(premultiply);
    eng::Image image;
    ASSERT_TRUE(image.initWithImageFile(fixture(c.file)));
    EXPECT_EQ(image.getWidth(), c.width);
    EXPECT_EQ(image.getHeight(), c.height);
    EXPECT_EQ(image.hasAlpha(), c.alpha);
    EXPECT_EQ(image.isPremultipliedAlpha(), c.alpha && premultiply);
    // Images without alpha have nothing to multiply, so both runs of such a case compare with the
    // .straight dump.
    std::string expected = hltest::readFile(
        fixture(std::string(c.file) + (c.alpha && premultiply ? ".premul" : ".straight")));
    // A 37x23 image needs 37 * 23 * 4 = 3404 bytes with alpha and 37 * 23 * 3 = 2553 without.
    ASSERT_EQ(image.getDataLen(), size_t(c.width) * size_t(c.height) * (c.alpha ? 4 : 3));
    std::string actual = pixelsOf(image);
    // Must stop the test on a mismatch: std::mismatch below walks the expected string for the full
    // length of the actual one.
    ASSERT_EQ(actual.size(), expected.size());
    if (c.tolerance == 0) {
        EXPECT_TRUE(actual == expected)
            << "first difference at byte "
            << std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
    } else {
        EXPECT_LE(maxDifference(actual, expected), c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeTable,
                         ::testing::Combine(::testing::ValuesIn(kDecodeCases), ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).file;
                             for (char& ch : name) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // parameter names, so rgb.png becomes rgb_png_straight or
                                 // rgb_png_premultiplied. The cast keeps isalnum defined for
                                 // negative char values.
                                 if (!isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name +
                                    (std::get<1>(info.param) ? "_premultiplied" : "_straight");
                         });

class ImageDecode : public imagetest::ImageTest {};

TEST_F(ImageDecode, TheFormatComesFromTheContentNotTheName) {
    std::string pngAsJpg = m_dir.file("photo.jpg");
    std::string jpgAsPng = m_dir.file("photo.png");
    hltest::writeFile(pngAsJpg, hltest::readFile(fixture("rgb.png")));
    hltest::writeFile(jpgAsPng, hltest::readFile(fixture("baseline.jpg")));
    eng::Image png;
    eng::Image jpg;
    ASSERT_TRUE(png.initWithImageFile(pngAsJpg));
    ASSERT_TRUE(jpg.initWithImageFile(jpgAsPng));
    EXPECT_EQ(pixelsOf(png), hltest::readFile(fixture("rgb.png.straight")));
    // The same tolerance of 1 as the JPEG rows of the table.
    EXPECT_LE(maxDifference(pixelsOf(jpg), hltest::readFile(fixture("baseline.jpg.straight"))), 1);
}

TEST_F(ImageDecode, NamesResolveThroughFileUtils) {
    eng::FileUtils::getInstance()->setResourceRoot(imagetest::fixtureDir());
    eng::Image image;
    bool loaded = image.initWithImageFile("rgba.png");
    // Runs before the assertion, so a failed load cannot leave the resource root set for later
    // tests.
    eng::FileUtils::resetForTests();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(pixelsOf(image), hltest::readFile(fixture("rgba.png.premul")));
}

TEST_F(ImageDecode, BytesAfterTheEndOfTheImageAreIgnored) {
    for (const char* name : {"rgba.png", "interlaced.png", "baseline.jpg", "progressive.jpg"}) {
        std::vector<unsigned char> bytes = bytesOf(fixture(name));
        eng::Image plain;
        ASSERT_TRUE(plain.initWithImageData(bytes.data(), bytes.size())) << name;
        // The same three bytes that hasTrailer looks for. No hook is installed here, so the
        // decoders themselves must tolerate them.
        bytes.insert(bytes.end(), {0xBB, 0x2D, 0x2D});
        eng::Image trailed;
        ASSERT_TRUE(trailed.initWithImageData(bytes.data(), bytes.size())) << name;
        EXPECT_EQ(pixelsOf(trailed), pixelsOf(plain)) << name;
    }
}

// The test cipher: every byte before the trailer XORed with a position-dependent key.
void xorBody(unsigned char* bytes, unsigned long count) {
    // Adding 3 to i, rather than subtracting 3 from count, keeps inputs shorter than three bytes
    // from wrapping around. For count 10 it changes bytes 0 to 6 with keys 0x5A, 0x61, 0x68 and so
    // on, cut to eight bits. The key depends on the index alone, so a second pass restores the
    // input.
    for (unsigned long i = 0; i + 3 < count; ++i) {
        bytes[i] ^= static_cast<unsigned char>(0x5A + i * 7);
    }
}

bool hasTrailer(const unsigned char* bytes, unsigned long count) {
    // The length test comes first, since count - 3 would wrap for shorter inputs.
    return count >= 3 && bytes[count - 3] == 0xBB && bytes[count - 2] == 0x2D &&
           bytes[count - 1] == 0x2D;
}

// A hook target in the object-and-method form. Bytes without the trailer pass through untouched,
// which lets plain files load while the hook is installed.
class Decryptor : public eng::Object {
public:
    void decrypt(unsigned char* bytes, unsigned long count) {
        // Counts plain inputs as well as enciphered ones. A plain int is enough because the tests
        // using this class decode on one thread.
        ++calls;
        if (hasTrailer(bytes, count)) {
            xorBody(bytes, count);
        }
    }
    int calls = 0;
};

std::vector<unsigned char> encipher(std::vector<unsigned char> bytes) {
    // The trailer goes on before the XOR, because xorBody skips the last three bytes whatever they
    // are. The other order would leave the final three image bytes plain and encipher nothing of
    // the trailer.
    bytes.insert(bytes.end(), {0xBB, 0x2D, 0x2D});
    xorBody(bytes.data(), bytes.size());
    return bytes;
}

TEST_F(ImageDecode, TheDecryptHookRoundTripsTheCipherAndLeavesPlainFilesAlone) {
    const char* names[] = {"rgba.png", "progressive.jpg"};
    std::vector<std::string> reference;
    // The reference pixels are decoded before the hook is installed, so they do not depend on it.
    for (const char* name : names) {
        eng::Image image;
        ASSERT_TRUE(image.initWithImageFile(fixture(name)));
        reference.push_back(pixelsOf(image));
    }
    Decryptor decryptor;
    eng::Image::setDecryptHook(&decryptor, static_cast<eng::SEL_DecryptHook>(&Decryptor::decrypt));
    for (size_t i = 0; i < std::size(names); ++i) {
        std::string name = names[i];
        std::vector<unsigned char> cipher = encipher(bytesOf(fixture(name)));
        std::string enciphered = m_dir.file("enc_" + name);
        hltest::writeFile(enciphered, std::string(cipher.begin(), cipher.end()));

        eng::Image plain;
        eng::Image fromFile;
        eng::Image fromData;
        ASSERT_TRUE(plain.initWithImageFile(fixture(name))) << name;
        ASSERT_TRUE(fromFile.initWithImageFile(enciphered)) << name;
        ASSERT_TRUE(fromData.initWithImageData(cipher.data(), cipher.size())) << name;
        EXPECT_EQ(pixelsOf(plain), reference[i]) << name;
        EXPECT_EQ(pixelsOf(fromFile), reference[i]) << name;
        EXPECT_EQ(pixelsOf(fromData), reference[i]) << name;
        // The hook deciphered a copy, not the caller's buffer.
        EXPECT_EQ(cipher, encipher(bytesOf(fixture(name)))) << name;
    }
    // Two files with three decodes apiece: the plain file, the enciphered file and the enciphered
    // buffer. Loads from disk and from memory must both call the hook exactly once.
    EXPECT_EQ(decryptor.calls, 6);
}

TEST_F(ImageDecode, AStdFunctionHookWorksAndANullTargetDisablesIt) {
    std::vector<unsigned char> cipher = encipher(bytesOf(fixture("rgb.png")));
    unsigned long seenCount = 0;
    eng::Image::setDecryptHook([&seenCount](unsigned char* bytes, unsigned long count) {
        seenCount = count;
        xorBody(bytes, count);
    });
    eng::Image deciphered;
    ASSERT_TRUE(deciphered.initWithImageData(cipher.data(), cipher.size()));
    // The hook is handed the whole input, trailer included.
    EXPECT_EQ(seenCount, cipher.size());
    EXPECT_EQ(pixelsOf(deciphered), hltest::readFile(fixture("rgb.png.straight")));

    Decryptor unused;
    // Replaces the working lambda set above. If a null target left that lambda in place, the next
    // decode would succeed.
    eng::Image::setDecryptHook(nullptr, static_cast<eng::SEL_DecryptHook>(&Decryptor::decrypt));
    hltest::LogCapture logs;
    eng::Image stillEnciphered;
    EXPECT_FALSE(stillEnciphered.initWithImageData(cipher.data(), cipher.size()));
    EXPECT_TRUE(logs.contains("image decode error, <data>: neither PNG nor JPEG"));
    EXPECT_EQ(unused.calls, 0);
}

TEST_F(ImageDecode, ThePixelCapIsConfigurable) {
    // The image has 37 * 23 = 851 pixels. A cap of 850 must refuse it and a cap of 851 must accept
    // it, so the limit is inclusive.
    eng::Image::setMaxPixelCount(37 * 23 - 1);
    hltest::LogCapture logs;
    eng::Image image;
    EXPECT_FALSE(image.initWithImageFile(fixture("rgb.png")));
    EXPECT_TRUE(logs.containsFragment("37x23 is too large"));
    eng::Image::setMaxPixelCount(37 * 23);
    EXPECT_TRUE(image.initWithImageFile(fixture("rgb.png")));
}

struct BadInput {
    const char* name;
    const char* file;
    // Applied to the fixture's bytes.
    void (*damage)(std::vector<unsigned char>&);
    // Part of the log line that names the expected cause. It tells a refusal on claimed dimensions
    // from an error raised inside a decoder.
    const char* logFragment;
};

void keepHalf(std::vector<unsigned char>& bytes) {
    bytes.resize(bytes.size() / 2);
}
void dropLastRowsOfData(std::vector<unsigned char>& bytes) {
    // Needs an input longer than 40 bytes. A PNG's closing IEND chunk takes 12 of them, so the cut
    // also removes 28 bytes of what comes before it.
    bytes.resize(bytes.size() - 40);
}
void unchanged(std::vector<unsigned char>&) {}
void flipImageDataByte(std::vector<unsigned char>& bytes) {
    static const unsigned char idat[] = {'I', 'D', 'A', 'T'};
    // Finds the first chunk type spelled IDAT. The type itself takes offsets 0 to 3, so offset 20
    // is the 17th byte of the compressed data. Chunk lengths stay intact and the damage lies in
    // the content.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(idat), std::end(idat));
    at[20] ^= 0x55;
}
void markerInsideTheScan(std::vector<unsigned char>& bytes) {
    // A restart marker in a scan that declared no restart interval: the scan's data ends early.
    size_t at = bytes.size() * 3 / 4;
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xD5;
}
void garbage(std::vector<unsigned char>& bytes) {
    // Replaces the whole input, so the fixture named in the table row has no influence on the
    // result.
    bytes.assign({'G', 'I', 'F', '8', '9', 'a'});
}

const BadInput kBadInputs[] = {
    {"TruncatedPng", "rgba.png", keepHalf, "png: "},
    {"TruncatedInterlacedPng", "interlaced.png", keepHalf, "png: "},
    {"PngWithoutItsLastBytes", "rgba.png", dropLastRowsOfData, "png: "},
    {"DamagedPngData", "rgba.png", flipImageDataByte, "png: "},
    {"TruncatedJpeg", "baseline.jpg", keepHalf, "jpeg: Premature end of input file"},
    {"TruncatedProgressiveJpeg", "progressive.jpg", keepHalf, "jpeg: "},
    {"DamagedJpegData", "baseline.jpg", markerInsideTheScan, "jpeg: "},
    {"PngClaiming100000x100000", "huge.png", unchanged, "100000x100000 is too large"},
    {"PngWiderThan65535", "wide.png", unchanged, "70000x1 is too large"},
    {"JpegOverThePixelCap", "huge.jpg", unchanged, "60000x60000 is too large"},
    {"NeitherFormat", "rgb.png", garbage, "neither PNG nor JPEG"},
};

void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

class BadInputTable : public imagetest::ImageTest,
                      public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTable, FailsCleanlyWithALogLineAndNoPixels) {
    const BadInput& c = GetParam();
    std::vector<unsigned char> bytes = bytesOf(fixture(c.file));
    c.damage(bytes);
    eng::Image image;
    // Fills the image first, so the checks at the end prove that a failed decode discards the
    // earlier pixels and dimensions instead of leaving them in place.
    ASSERT_TRUE(image.initWithImageFile(fixture("grey.png")));
    hltest::LogCapture logs;
    EXPECT_FALSE(image.initWithImageData(bytes.data(), bytes.size()));
    // An assertion rather than an expectation, because the next line indexes the first log entry.
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.containsFragment(c.logFragment)) << logs.lines()[0];
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0u);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTable, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageDecode, ADecodesOwnAlphaChoiceOverridesTheSettingForItAlone) {
    const std::vector<unsigned char> rgba = bytesOf(fixture("rgba.png"));
    const std::string straight = hltest::readFile(fixture("rgba.png.straight"));
    const std::string premultiplied = hltest::readFile(fixture("rgba.png.premul"));
    // With either global setting, one of the two decodes below asks for the opposite, so an
    // ignored argument shows up whichever way the setting stands.
    for (bool setting : {true, false}) {
        eng::Image::setPremultiplyOnLoad(setting);
        eng::Image kept;
        ASSERT_TRUE(kept.initWithImageFile(fixture("rgba.png"), eng::Image::AlphaOnLoad::Straight));
        EXPECT_FALSE(kept.isPremultipliedAlpha());
        EXPECT_EQ(pixelsOf(kept), straight);
        eng::Image multiplied;
        ASSERT_TRUE(multiplied.initWithImageData(rgba.data(), rgba.size(),
                                                 eng::Image::AlphaOnLoad::Premultiply));
        EXPECT_TRUE(multiplied.isPremultipliedAlpha());
        EXPECT_EQ(pixelsOf(multiplied), premultiplied);
        // The override must not be implemented by switching the global setting and leaving it
        // switched.
        EXPECT_EQ(eng::Image::getPremultiplyOnLoad(), setting);
    }
}

// A decode with its own choice running beside decodes that follow the setting never changes
// what those see.
TEST_F(ImageDecode, StraightDecodesBesideDefaultDecodesLeaveThemPremultiplied) {
    const std::vector<unsigned char> rgba = bytesOf(fixture("rgba.png"));
    const std::string straight = hltest::readFile(fixture("rgba.png.straight"));
    const std::string premultiplied = hltest::readFile(fixture("rgba.png.premul"));
    constexpr int kRounds = 50;
    std::atomic<int> mismatches{0};
    // Failures are counted in an atomic and asserted once both threads are done. The input bytes
    // are shared by both threads and only read.
    auto decodeAll = [&](eng::Image::AlphaOnLoad alpha, const std::string& expected) {
        for (int round = 0; round < kRounds; ++round) {
            eng::Image image;
            if (!image.initWithImageData(rgba.data(), rgba.size(), alpha) ||
                pixelsOf(image) != expected) {
                mismatches.fetch_add(1);
            }
        }
    };
    std::thread restore(decodeAll, eng::Image::AlphaOnLoad::Straight, straight);
    // AsSet follows the global setting, which is true here because the fixture restores it after
    // each test. If the other thread's choice leaked into that setting, this thread would read
    // straight pixels.
    std::thread loader(decodeAll, eng::Image::AlphaOnLoad::AsSet, premultiplied);
    // Both joins must come before the count is read and before the locals captured by reference go
    // out of scope.
    restore.join();
    loader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(ImageDecode, AMissingFileFailsWithALogLine) {
    hltest::LogCapture logs;
    eng::Image image;
    EXPECT_FALSE(image.initWithImageFile(m_dir.file("absent.png")));
    EXPECT_TRUE(logs.contains("image load error, cannot read " + m_dir.file("absent.png")));
}

TEST_F(ImageDecode, ThreadsDecodeAtOnceWithTheHookInstalled) {
    const char* names[] = {"rgba.png", "interlaced.png", "palette_trns.png", "progressive.jpg",
                           "cmyk.jpg"};
    std::vector<std::vector<unsigned char>> inputs;
    std::vector<std::string> expected;
    for (const char* name : names) {
        inputs.push_back(encipher(bytesOf(fixture(name))));
        eng::Image reference;
        // Decoded before the hook is installed, so these reference loads do not add to hookCalls.
        ASSERT_TRUE(reference.initWithImageFile(fixture(name)));
        expected.push_back(pixelsOf(reference));
    }
    std::atomic<int> hookCalls{0};
    eng::Image::setDecryptHook([&hookCalls](unsigned char* bytes, unsigned long count) {
        // The hook runs on several decoding threads at once, so its counter has to be atomic.
        hookCalls.fetch_add(1);
        if (hasTrailer(bytes, count)) {
            xorBody(bytes, count);
        }
    });
    constexpr int kThreads = 8;
    constexpr int kRounds = 10;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while earlier
        // threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Staggers the inputs: thread 3 in round 4 takes 7 % 5 = 2, palette_trns.png. With
                // eight threads and five inputs, threads 0 and 5 follow the same sequence and may
                // read one buffer together, which works only if decoding leaves the caller's bytes
                // alone.
                size_t which = size_t(t + round) % inputs.size();
                eng::Image image;
                if (!image.initWithImageData(inputs[which].data(), inputs[which].size()) ||
                    pixelsOf(image) != expected[which]) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    // One hook call per decode: 8 * 10 = 80.
    EXPECT_EQ(hookCalls.load(), kThreads * kRounds);
}

} // namespace
