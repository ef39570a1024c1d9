// The last screenshot on the headless GL context: full captures through a frame buffer of our
// own, node captures, the texture cache key, and the files written (read back by PIL, djpeg
// and cmp).

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/gl/gl.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/render/layer_color.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;

// Captures a scene, a node, an image or a file into the one last screenshot that TZUtils keeps,
// then checks its pixels, the files saved from it and its texture cache entry. That screenshot is
// static state: a new capture replaces it, the save calls and getters read it, and
// releaseLastScreenShot empties it, so the order of calls matters throughout. The scripted host
// answers the folder queries and records the notices sent after a save. Saved files are mostly
// read by outside tools, so an encoder error is not hidden by a matching decoder error.
const eng::Color4B kRed{255, 0, 0, 255};
const eng::Color4B kBlue{0, 0, 255, 255};

std::string python(const std::string& script, const std::vector<std::string>& args) {
    hltest::CommandResult result = hltest::runPython(script, args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::string out = result.output;
    // Python's print ends its line with a newline; without it the result can be compared with a
    // plain literal.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// A JPEG decoded by djpeg: width, height and RGB bytes, or width 0 when djpeg refused it.
struct Decoded {
    int width = 0;
    int height = 0;
    std::string rgb;
};

Decoded djpeg(const std::string& jpeg, const std::string& ppm) {
    Decoded decoded;
    hltest::CommandResult result = hltest::runCommand(
        "djpeg -pnm -outfile " + hltest::shellQuote(ppm) + " " + hltest::shellQuote(jpeg));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string bytes = hltest::readFile(ppm);
    int maxValue = 0;
    int consumed = 0;
    // %n stores the header length but is not counted by sscanf, so a full match returns 3. A
    // maximum of 255 means one byte per channel, which the size check and the pixel lookups rely
    // on.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &decoded.width, &decoded.height, &maxValue,
                    &consumed) != 3 ||
        maxValue != 255) {
        ADD_FAILURE() << "djpeg wrote no binary PPM";
        return Decoded();
    }
    // One whitespace byte separates the header from the pixels. For "P6", "768 1024" and "255" on
    // three lines, consumed is 15 and the pixels start at offset 16.
    decoded.rgb = bytes.substr(size_t(consumed) + 1);
    EXPECT_EQ(decoded.rgb.size(), size_t(decoded.width) * size_t(decoded.height) * 3);
    return decoded;
}

bool near(int value, int expected, int tolerance) {
    // Both ends are included: an expected 255 with tolerance 8 accepts 247 and rejects 246.
    return value >= expected - tolerance && value <= expected + tolerance;
}

std::string bytesOf(const eng::Image* image) {
    return std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
}

// The colour channels alone: a capture is cleared to transparent black, the screen to opaque
// black, and premultiplied pixels over black keep their colour.
std::string rgbOf(const eng::Image* image) {
    std::string rgb;
    const unsigned char* p = image->getData();
    // Steps over whole four-byte pixels and appends three bytes of each, leaving the alpha byte
    // out.
    for (size_t i = 0; i + 3 < image->getDataLen(); i += 4) {
        rgb.append(reinterpret_cast<const char*>(p + i), 3);
    }
    return rgb;
}

// A one-colour premultiplied RGBA image (one reference for the caller).
eng::Image* solidImage(int width, int height, eng::Color4B color) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    auto* image = new eng::Image();
    // The last argument marks the bytes as premultiplied, so callers pass colours already scaled
    // by alpha: a red of about 127 at alpha 128 is given as 64.
    EXPECT_TRUE(image->initWithRawData(pixels.data(), width, height, 8, true));
    return image;
}

// Use it for names with a single value: glGetIntegerv writes as many integers as the name has, and
// there is room for one.
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Records whether it was drawn inside a capture, on every draw.
class CaptureProbe : public eng::Node {
public:
    bool init() { return eng::Node::init(); }
    void draw() override { seen.push_back(TZUtils::s_isCaptureScreen); }
    // One entry per draw, so the length also tells how many times the node was drawn.
    std::vector<bool> seen;
};

class ScreenshotTest : public hltest::GLTest {
protected:
    ScreenshotTest() {
        TZUtils::resetBridgeForTests();
        TZUtils::resetServicesForTests();
    }
    ~ScreenshotTest() override {
        TZUtils::resetServicesForTests();
        TZUtils::resetBridgeForTests();
        eng::TextureCache::getInstance()->removeAllTextures();
    }

    // Blue in the bottom half of the 768 x 1024 design area, red in the top half.
    void paintHalves() {
        scene()->addChild(eng::LayerColor::create(kBlue, 768, 512));
        eng::LayerColor* top = eng::LayerColor::create(kRed, 768, 512);
        top->setPosition(0, 512);
        scene()->addChild(top);
    }

    // Leaves the folder queries out, so a test can compare the complete list of notices and their
    // order.
    std::vector<PlatformRequest> fires() const {
        std::vector<PlatformRequest> found;
        for (const PlatformRequest& request : host.requests()) {
            if (request.kind == RequestKind::Fire) {
                found.push_back(request);
            }
        }
        return found;
    }

    // As a member, the host exists before the constructor body and outlives the destructor body,
    // so both pairs of resets run while it is alive.
    apptest::ScriptedPlatformHost host;
};

TEST_F(ScreenshotTest, FullCaptureIsTheScreenWithRowsByTheFlipFlag) {
    paintHalves();
    stepFrame();
    eng::Image* screen = readFrame();

    // The caller's bindings, which the capture must give back.
    GLuint callerRenderbuffer = 0;
    // A binding other than 0 is needed here: a capture that just reset the binding to 0 would
    // otherwise look as if it had restored it.
    glGenRenderbuffers(1, &callerRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, callerRenderbuffer);
    const GLint framebuffer = integer(GL_FRAMEBUFFER_BINDING);

    // The second argument flips the rows; the third asks for a cached texture, and with false the
    // call returns null although the capture succeeded.
    EXPECT_EQ(TZUtils::captureScreenFull(scene(), true, false), nullptr);
    eng::Image* flipped = TZUtils::getLastScreenShotImage();
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), GLint(callerRenderbuffer));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), framebuffer);
    // The read binding can differ from the draw binding checked above, so it needs its own check.
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), framebuffer);
    EXPECT_TRUE(noGLError());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &callerRenderbuffer);

    ASSERT_EQ(flipped->getWidth(), 768);
    ASSERT_EQ(flipped->getHeight(), 1024);
    EXPECT_TRUE(flipped->isPremultipliedAlpha());
    // GL hands rows over bottom first. Flipped, row 0 is the top of the screen, which paintHalves
    // made red.
    EXPECT_EQ(hltest::pixelOf(flipped, 5, 0), kRed);
    EXPECT_EQ(hltest::pixelOf(flipped, 5, 1023), kBlue);
    EXPECT_TRUE(bytesOf(flipped) == bytesOf(screen)) << "the flipped capture is the screen";

    const std::string png = m_dir.file("flipped.png");
    ASSERT_TRUE(TZUtils::saveLastScreenShot(png, false, false));
    EXPECT_EQ(python("import sys\n"
                     "from PIL import Image\n"
                     "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                     "print(im.size, im.getpixel((5, 0)), im.getpixel((5, 1023)))",
                     {png}),
              "(768, 1024) (255, 0, 0, 255) (0, 0, 255, 255)");

    // This capture takes the place of the first one, so the flipped pointer must not be used from
    // here on.
    TZUtils::captureScreenFull(scene(), false, false);
    eng::Image* bottomFirst = TZUtils::getLastScreenShotImage();
    ASSERT_NE(bottomFirst, nullptr);
    EXPECT_EQ(hltest::pixelOf(bottomFirst, 5, 0), kBlue);
    EXPECT_EQ(hltest::pixelOf(bottomFirst, 5, 1023), kRed);
}

TEST_F(ScreenshotTest, JpegSaveIsReadByDjpeg) {
    paintHalves();
    TZUtils::captureScreenFull(scene(), true, false);
    const std::string jpeg = m_dir.file("shot.jpg");
    ASSERT_TRUE(TZUtils::saveLastScreenShot(jpeg, true, false));
    const Decoded decoded = djpeg(jpeg, m_dir.file("shot.ppm"));
    ASSERT_EQ(decoded.width, 768);
    ASSERT_EQ(decoded.height, 1024);
    const auto at = [&](int x, int y, int c) {
        // Three bytes per pixel, rows top first: blue at (100, 900) is byte (900 * 768 + 100) * 3
        // + 2 = 2073902. The cast matters where char is signed, since 255 would read as -1.
        return static_cast<unsigned char>(decoded.rgb[(size_t(y) * 768 + x) * 3 + c]);
    };
    // JPEG is lossy, hence the tolerance. The sample points lie far from the colour edge at row
    // 512, where the error is largest.
    EXPECT_TRUE(near(at(100, 100, 0), 255, 8) && near(at(100, 100, 1), 0, 8) &&
                near(at(100, 100, 2), 0, 8))
        << "top is red";
    EXPECT_TRUE(near(at(100, 900, 0), 0, 8) && near(at(100, 900, 1), 0, 8) &&
                near(at(100, 900, 2), 255, 8))
        << "bottom is blue";
}

TEST_F(ScreenshotTest, UnpremultiplyingWritesACopyAndKeepsTheScreenshot) {
    eng::Image* image = solidImage(3, 2, eng::Color4B{64, 0, 0, 128});
    TZUtils::captureScreenFromImage(image, false);
    // The last screenshot holds its own reference, so the test can give up its own before saving.
    image->release();
    const std::string first = m_dir.file("first.png");
    const std::string second = m_dir.file("second.png");
    ASSERT_TRUE(TZUtils::saveLastScreenShot(first, false, true));
    // Had the save divided by alpha in place, this pixel would now be about 127, and the second
    // save would divide again and write about 253.
    EXPECT_EQ(hltest::pixelOf(TZUtils::getLastScreenShotImage(), 1, 1),
              (eng::Color4B{64, 0, 0, 128}));
    ASSERT_TRUE(TZUtils::saveLastScreenShot(second, false, true));
    EXPECT_EQ(hltest::readFile(first), hltest::readFile(second));
    const std::string pixel = python("import sys\n"
                                     "from PIL import Image\n"
                                     "im = Image.open(sys.argv[1])\n"
                                     "print(im.mode, *im.getpixel((1, 1)))",
                                     {first});
    int r = 0, g = 0, b = 0, a = 0;
    char mode[8] = {};
    ASSERT_EQ(std::sscanf(pixel.c_str(), "%7s %d %d %d %d", mode, &r, &g, &b, &a), 5) << pixel;
    EXPECT_STREQ(mode, "RGBA");
    // 64 * 255 / 128 is 127.5, so either way of rounding is accepted.
    EXPECT_TRUE(near(r, 127, 1)) << r;
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 128);
}

TEST_F(ScreenshotTest, AlbumSaveNamesTheFileByTheClockAndTellsTheJavaSide) {
    const std::string album = m_dir.file("album");
    ASSERT_EQ(::mkdir(album.c_str(), 0755), 0);
    host.setAnswer(TZUtils::kActionAlbumFolder, album);
    eng::Image* image = solidImage(4, 4, kRed);
    TZUtils::captureScreenFromImage(image, false);
    image->release();

    // Builds the expected name from the same test clock that the save reads, in local time and
    // whole seconds.
    const time_t seconds = static_cast<time_t>(m_clock.wallMs() / 1000);
    struct tm local = {};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    char name[32] = {};
    ASSERT_GT(std::strftime(name, sizeof name, "%Y%m%d%H%M%S", &local), 0u);
    const std::string firstPath = album + "/" + name + ".png";
    const std::string secondPath = album + "/" + name + "-1.png";

    ASSERT_TRUE(TZUtils::saveLastScreenShotToSystemAlbum("Tessolune", false, false));
    // The name has no finer part than seconds, so a save 300 ms later meets the first file and
    // takes the suffix "-1". This needs a clock that starts within the first 700 ms of a second.
    m_clock.advanceMs(300);
    ASSERT_TRUE(TZUtils::saveLastScreenShotToSystemAlbum("Tessolune", false, false));
    EXPECT_EQ(host.requests()[0], (PlatformRequest{RequestKind::Query, 5, 0, "Tessolune"}));
    // Each save sends 17 and then 34, both with the path really written, suffix included.
    EXPECT_EQ(fires(), (std::vector<PlatformRequest>{{RequestKind::Fire, 17, 0, firstPath},
                                                     {RequestKind::Fire, 34, 0, firstPath},
                                                     {RequestKind::Fire, 17, 0, secondPath},
                                                     {RequestKind::Fire, 34, 0, secondPath}}));
    EXPECT_TRUE(TZUtils::fileExists(firstPath));
    EXPECT_TRUE(TZUtils::fileExists(secondPath));

    // The clock has not moved, but no file with this extension exists yet, so the JPEG gets the
    // name without a suffix.
    const std::string jpegPath = album + "/" + name + ".jpg";
    host.clearRequests();
    ASSERT_TRUE(TZUtils::saveLastScreenShotToSystemAlbum("Tessolune", true, false));
    EXPECT_EQ(fires(), (std::vector<PlatformRequest>{{RequestKind::Fire, 17, 0, jpegPath},
                                                     {RequestKind::Fire, 34, 0, jpegPath}}));
    EXPECT_EQ(djpeg(jpegPath, m_dir.file("album.ppm")).width, 4);
}

TEST_F(ScreenshotTest, AFailedAlbumSaveSendsNoNotice) {
    eng::Image* image = solidImage(4, 4, kRed);
    TZUtils::captureScreenFromImage(image, false);
    image->release();
    // A plain file where the folder should be: no one can write inside it.
    hltest::writeFile(m_dir.file("not-a-folder"), "x");
    hltest::LogCapture log;
    const struct { const char* folder; } cases[] = {{""}, {"not-a-folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Drops the requests of the previous case, so the check below speaks for this folder
        // alone.
        host.clearRequests();
        host.setAnswer(TZUtils::kActionAlbumFolder, *c.folder ? m_dir.file(c.folder) : "");
        EXPECT_FALSE(TZUtils::saveLastScreenShotToSystemAlbum("Tessolune", false, false));
        EXPECT_TRUE(fires().empty());
    }
    EXPECT_TRUE(log.containsFragment("saveLastScreenShot"));

    // The folder is now a usable one, which leaves the empty screenshot as the reason for the
    // failure.
    TZUtils::releaseLastScreenShot();
    host.setAnswer(TZUtils::kActionAlbumFolder, m_dir.path());
    EXPECT_FALSE(TZUtils::saveLastScreenShotToSystemAlbum("Tessolune", false, false))
        << "no last screenshot";
    EXPECT_TRUE(fires().empty());
}

TEST_F(ScreenshotTest, AScreenshotFromAFileIsConvertedOrCopied) {
    eng::Image* image = solidImage(8, 6, kBlue);
    const std::string png = m_dir.file("source.png");
    const std::string jpg = m_dir.file("source.jpg");
    ASSERT_TRUE(image->saveToFile(png));
    ASSERT_TRUE(image->saveToFile(jpg));
    image->release();

    ASSERT_NE(TZUtils::captureScreenFromFile(png), nullptr);
    // A capture from a file keeps the path and a texture, not an image, so the image getter has
    // nothing to return.
    EXPECT_EQ(TZUtils::getLastScreenShotImage(), nullptr);
    const std::string converted = m_dir.file("converted.jpg");
    // The source is a PNG and the flag asks for JPEG, so the file has to be decoded and encoded
    // again.
    ASSERT_TRUE(TZUtils::saveLastScreenShot(converted, true, false));
    const Decoded decoded = djpeg(converted, m_dir.file("converted.ppm"));
    EXPECT_EQ(decoded.width, 8);
    EXPECT_EQ(decoded.height, 6);
    const std::string copiedPng = m_dir.file("copied.png");
    ASSERT_TRUE(TZUtils::saveLastScreenShot(copiedPng, false, false));
    EXPECT_EQ(hltest::readFile(copiedPng), hltest::readFile(png)) << "without the flag: copied";

    // Source and requested format agree here, so the bytes are copied and the picture does not
    // lose quality to a second JPEG encoding.
    ASSERT_NE(TZUtils::captureScreenFromFile(jpg), nullptr);
    const std::string copied = m_dir.file("copied.jpg");
    ASSERT_TRUE(TZUtils::saveLastScreenShot(copied, true, false));
    EXPECT_EQ(
        hltest::runCommand("cmp " + hltest::shellQuote(jpg) + " " + hltest::shellQuote(copied))
            .exitCode,
        0);
    EXPECT_FALSE(TZUtils::saveLastScreenShot(m_dir.file("missing/copied.jpg"), true, false));
    EXPECT_EQ(TZUtils::saveLastScreenShot(false, false), "") << "no temporary folder";
}

TEST_F(ScreenshotTest, TheTemporaryFolderFormReturnsThePath) {
    // This folder answer ends with a slash, unlike the album folder's answer, which is given
    // without one.
    host.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.path() + "/");
    eng::Image* image = solidImage(2, 2, kRed);
    TZUtils::captureScreenFromImage(image, false);
    image->release();
    EXPECT_EQ(TZUtils::saveLastScreenShot(true, false), m_dir.file("temp.jpg"));
    EXPECT_EQ(TZUtils::saveLastScreenShot(false, false), m_dir.file("temp.png"));
    EXPECT_TRUE(TZUtils::fileExists(m_dir.file("temp.jpg")));
    host.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.file("missing") + "/");
    EXPECT_EQ(TZUtils::saveLastScreenShot(false, false), "");
    // With the good folder restored below, the empty result can come from the missing screenshot
    // alone.
    TZUtils::releaseLastScreenShot();
    host.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.path() + "/");
    EXPECT_EQ(TZUtils::saveLastScreenShot(false, false), "");
}

TEST_F(ScreenshotTest, TheCacheKeyFollowsOnlyOnDemand) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    eng::Image* first = solidImage(2, 2, kRed);
    eng::Image* second = solidImage(4, 4, kBlue);

    eng::Texture2D* cached = TZUtils::captureScreenFromImage(first, true);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cache->textureForKey(TZUtils::kLastScreenShotKey), cached);
    // Nothing is cached for the new image, yet the old entry must go, or the key would still lead
    // to the 2 x 2 picture.
    EXPECT_EQ(TZUtils::captureScreenFromImage(second, false), nullptr);
    EXPECT_EQ(cache->textureForKey(TZUtils::kLastScreenShotKey), nullptr) << "the first is gone";
    // The remaining reference is the test's own; the screenshot's was dropped when the second
    // image replaced it.
    EXPECT_EQ(first->retainCount(), 1u) << "the first image is released";

    // The texture is made on this first request and stored under the key. A width of 4 shows that
    // it comes from the second image, and asking again returns the same object.
    eng::Texture2D* texture = TZUtils::getLastScreenShotTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(cache->textureForKey(TZUtils::kLastScreenShotKey), texture);
    EXPECT_EQ(TZUtils::getLastScreenShotTexture(), texture);

    TZUtils::releaseLastScreenShot();
    EXPECT_EQ(TZUtils::getLastScreenShotTexture(), nullptr);
    EXPECT_EQ(TZUtils::getLastScreenShotImage(), nullptr);
    EXPECT_EQ(cache->textureForKey(TZUtils::kLastScreenShotKey), nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    first->release();
    second->release();

    eng::Image* file = solidImage(3, 3, kRed);
    const std::string png = m_dir.file("file.png");
    ASSERT_TRUE(file->saveToFile(png));
    file->release();
    eng::Texture2D* fromFile = TZUtils::captureScreenFromFile(png);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(TZUtils::getLastScreenShotTexture(), fromFile);
    // A texture loaded from a file is cached under the file's path, so the screenshot key stays
    // empty and the release has to remove the path's entry instead.
    EXPECT_EQ(cache->textureForKey(TZUtils::kLastScreenShotKey), nullptr);
    TZUtils::releaseLastScreenShot();
    EXPECT_EQ(cache->textureForKey(png), nullptr) << "the file's texture goes too";
    EXPECT_EQ(TZUtils::getLastScreenShotTexture(), nullptr);
}

TEST_F(ScreenshotTest, ANodeCaptureIsTheNodeDrawnAloneAndPutBack) {
    eng::LayerColor* node = eng::LayerColor::create(kRed, 120, 80);
    // Makes the anchor count for the position. The node measures 180 x 120 after scaling, and its
    // anchor is 45 and 60 in from the lower left, so it covers x 255 to 435 and y 340 to 460.
    node->ignoreAnchorPointForPosition(false);
    node->setAnchorPoint(eng::Point(0.25f, 0.5f));
    node->setPosition(300, 400);
    node->setScale(1.5f);
    CaptureProbe* probe = eng::create<CaptureProbe>();
    node->addChild(probe);
    scene()->addChild(node);
    stepFrame();
    ASSERT_EQ(probe->seen, std::vector<bool>{false});
    // Reaches from 200 to 456 and from 300 to 500, so the node fits inside with a margin, and
    // corner (0, 0) must be transparent.
    const eng::Rect rect(200, 300, 256, 200);
    eng::Image* alone = readRect(200, 300, 256, 200);
    const eng::Point anchor = node->getAnchorPoint();

    EXPECT_EQ(TZUtils::captureScreen(node, rect, false, false), nullptr);
    // Exactly one more draw, with the flag set; it must be off again right after the call.
    EXPECT_EQ(probe->seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(TZUtils::s_isCaptureScreen);
    EXPECT_EQ(node->getPosition(), eng::Point(300, 400));
    EXPECT_EQ(node->getAnchorPoint(), anchor);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.5f);
    eng::Image* captured = TZUtils::getLastScreenShotImage();
    ASSERT_NE(captured, nullptr);
    ASSERT_EQ(captured->getWidth(), 256);
    ASSERT_EQ(captured->getHeight(), 200);
    EXPECT_EQ(hltest::pixelOf(captured, 0, 0), (eng::Color4B{0, 0, 0, 0}));
    EXPECT_TRUE(rgbOf(captured) == rgbOf(alone)) << "the node as the screen shows it";
    if (rgbOf(captured) != rgbOf(alone)) {
        saveArtefact(captured, "captured");
        saveArtefact(alone, "alone");
    }
    // Shows that the node is still part of the scene and that normal drawing no longer sees the
    // flag.
    stepFrame();
    EXPECT_EQ(probe->seen, (std::vector<bool>{false, true, false}));

    // Without a rectangle the capture covers the whole 768 x 1024 design area, even though the
    // node is far smaller.
    eng::Texture2D* whole = TZUtils::captureScreen(node, false, true);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getPixelsWide(), 768);
    EXPECT_EQ(whole->getPixelsHigh(), 1024);
}

TEST_F(ScreenshotTest, ADevicePixelCaptureScalesByTheView) {
    // At twice the design size the capture of a design rectangle is the screen's pixels under
    // it, for a node at the origin (a full-screen layer) and for one moved away from it.
    useFrame(1536, 2048);
    for (const eng::Point& at : {eng::Point(0, 0), eng::Point(50, 30)}) {
        eng::LayerColor* node = eng::LayerColor::create(kBlue, 100, 60);
        node->setPosition(at);
        scene()->addChild(node);
        stepFrame();
        // readRect counts frame pixels, so the design rectangle (20, 10, 200, 150) used below is
        // doubled.
        eng::Image* alone = readRect(40, 20, 400, 300);
        const eng::Point anchor = node->getAnchorPoint();

        // The third argument asks for device pixels. For the node at (50, 30) the 400 x 300 result
        // holds blue from x 60 to 260, which is (50 - 20) * 2 to (150 - 20) * 2.
        TZUtils::captureScreen(node, eng::Rect(20, 10, 200, 150), true, false);
        eng::Image* captured = TZUtils::getLastScreenShotImage();
        ASSERT_NE(captured, nullptr);
        ASSERT_EQ(captured->getWidth(), 400);
        ASSERT_EQ(captured->getHeight(), 300);
        EXPECT_TRUE(rgbOf(captured) == rgbOf(alone)) << "node at " << at.x << "," << at.y;
        EXPECT_EQ(node->getPosition(), at);
        EXPECT_EQ(node->getAnchorPoint(), anchor);
        EXPECT_FLOAT_EQ(node->getScaleX(), 1);
        EXPECT_FLOAT_EQ(node->getScaleY(), 1);
        // Left in place, the first node would appear in the next reference picture, for example at
        // frame pixel (50, 30), but not in the capture of the second node.
        node->removeFromParent();
    }
}

} // namespace
