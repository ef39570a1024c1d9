/*
 * Checks TZGraphics against pixels that the tests can compute themselves. The read-back fixture
 * fills a large render from a formula, so a rectangle read or copied by a helper can be compared
 * byte for byte, and it keeps a small frame buffer bound to show whether the helper restores
 * bindings. The node tests render a sprite with two colours, whose halves reveal row order and
 * placement. The fill tests measure time through the engine's global clock; those that replace it
 * must put the old source back before their local clock goes out of scope.
 */
#include "paint/tests/gl/paint_gl_fixture.h"
#include "paint/tz_graphics.h"

#include "app/shell/app_hooks.h"
#include "engine/core/clock.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 1000;
constexpr int kH = 800;

// Byte c of pixel (x, y) of the pattern (rows bottom-up).
unsigned char patternByte(int x, int y, int c) {
    // Neighbours differ by 7 along x and 13 along y, so a read that is one column or row off does
    // not match. Pixel (10, 20) has first byte 70 + 260 = 330, which wraps to 74.
    return static_cast<unsigned char>((x * 7 + y * 13 + c * 61) & 255);
}

// Builds the rectangle row by row, four bytes a pixel and without padding, in the layout the
// read-back helpers fill.
std::vector<unsigned char> patternRect(int x0, int y0, int w, int h) {
    std::vector<unsigned char> out;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            for (int c = 0; c < 4; ++c) {
                out.push_back(patternByte(x, y, c));
            }
        }
    }
    return out;
}

// The members start at 0, so on ES 2, where just one binding is queried, the other two compare
// equal.
struct Bindings {
    GLint draw = 0, read = 0, pack = 0;
    bool operator==(const Bindings& o) const {
        return draw == o.draw && read == o.read && pack == o.pack;
    }
};

// Separate draw and read bindings and the pack buffer exist only from ES 3 on; asking for them on
// ES 2 would raise a GL error. Two results can be compared only if both were taken with the same
// flag.
Bindings currentBindings(bool es3) {
    Bindings b;
    if (es3) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &b.draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &b.read);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &b.pack);
    } else {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &b.draw);
    }
    return b;
}

class TZGraphicsReadBackTest : public painttest::PaintGLTest {
protected:
    TZGraphicsReadBackTest() {
        m_source = eng::RenderTexture::create(kW, kH);
        m_source->retain();
        const std::vector<unsigned char> all = patternRect(0, 0, kW, kH);
        EXPECT_TRUE(m_source->updateWithData(all.data(), 0, 0, kW, kH));
        m_other = eng::RenderTexture::create(kW, kH);
        m_other->retain();
        // A binding of the caller's that every helper must put back.
        m_bystander = eng::RenderTexture::create(4, 4);
        m_bystander->retain();
        // Bound as the last step, after the renders have been made and filled, so that it is the
        // current frame buffer when a test starts.
        glBindFramebuffer(GL_FRAMEBUFFER, m_bystander->getFBO());
    }
    ~TZGraphicsReadBackTest() override {
        // Unbinds the bystander before it is released.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_source->release();
        m_other->release();
        m_bystander->release();
    }

    bool es3() const { return glesVersion() >= 3; }

    std::vector<unsigned char> readRect(GLuint fbo, int x, int y, int w, int h) {
        // The filler byte makes it likely that pixels the helper failed to write show up in the
        // comparison.
        std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4, 0xAB);
        TZGraphics::glReadFrameBufferToImage(fbo, out.data(), x, y, w, h);
        return out;
    }

    eng::RenderTexture* m_source = nullptr;
    eng::RenderTexture* m_other = nullptr;
    eng::RenderTexture* m_bystander = nullptr;
};

TEST_F(TZGraphicsReadBackTest, FrameBufferReadGivesTheRectangle) {
    // Taken while the bystander is bound, so a helper that resets to frame buffer 0 fails the
    // comparison as well.
    const Bindings before = currentBindings(es3());
    EXPECT_EQ(readRect(m_source->getFBO(), 10, 20, 100, 50), patternRect(10, 20, 100, 50));
    EXPECT_TRUE(currentBindings(es3()) == before);
    EXPECT_TRUE(noGLError());
}

TEST_F(TZGraphicsReadBackTest, PixelBufferPairGivesTheSameBytes) {
    if (!es3()) {
        GTEST_SKIP() << "pixel buffer objects need ES 3";
    }
    GLuint pbo = 0;
    glGenBuffers(1, &pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    // Room for the full area: 1000 * 800 * 4 = 3,200,000 bytes.
    glBufferData(GL_PIXEL_PACK_BUFFER, kW * kH * 4, nullptr, GL_STREAM_READ);
    // The pack buffer is unbound again, because while one is bound GL takes the pointer given to a
    // pixel read as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);

    const Bindings before = currentBindings(true);
    TZGraphics::glCopyFrameBufferToPBO(m_source->getFBO(), pbo, kW, kH);
    EXPECT_TRUE(currentBindings(true) == before);

    // The three copy strategies: the whole area, whole rows, and a rectangle.
    struct Case {
        // Whole rows from y = 100 start at byte 100 * 1000 * 4 = 400,000; the rectangle starts at
        // (20 * 1000 + 10) * 4 = 80,040. The last case is the final pixel, at byte 3,199,996,
        // where its four bytes end exactly at the end of the buffer.
        int x, y, w, h;
    } cases[] = {{0, 0, kW, kH}, {0, 100, kW, 30}, {10, 20, 100, 50}, {999, 799, 1, 1}};
    for (const Case& c : cases) {
        std::vector<unsigned char> out(static_cast<size_t>(c.w) * c.h * 4, 0);
        ASSERT_TRUE(TZGraphics::glReadPBOToImage(pbo, out.data(), c.x, c.y, c.w, c.h, kW, kH));
        EXPECT_TRUE(out == patternRect(c.x, c.y, c.w, c.h)) << c.x << "," << c.y;
        EXPECT_TRUE(currentBindings(true) == before);
    }
    // The same rectangle through the frame buffer read.
    EXPECT_EQ(readRect(m_source->getFBO(), 10, 20, 100, 50), patternRect(10, 20, 100, 50));
    glDeleteBuffers(1, &pbo);
    EXPECT_TRUE(noGLError());
}

TEST_F(TZGraphicsReadBackTest, UnmappableBufferLeavesTheDestinationAlone) {
    if (!es3()) {
        GTEST_SKIP() << "pixel buffer objects need ES 3";
    }
    GLuint pbo = 0;
    glGenBuffers(1, &pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    // Far smaller than the area it is said to hold: the whole-buffer map fails.
    glBufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The filler lets the test see that a refused read writes nothing, not even zeros.
    std::vector<unsigned char> out(100 * 50 * 4, 0xAB);
    const Bindings before = currentBindings(true);
    hltest::LogCapture log;
    EXPECT_FALSE(TZGraphics::glReadPBOToImage(pbo, out.data(), 10, 20, 100, 50, kW, kH));
    EXPECT_TRUE(log.containsFragment("cannot be mapped"));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0xAB; }));
    EXPECT_TRUE(currentBindings(true) == before);
    // The failed map may leave a GL error behind, so the result of this check is not used.
    noGLError();
    // A rectangle outside the area is refused before anything is mapped.
    EXPECT_FALSE(TZGraphics::glReadPBOToImage(pbo, out.data(), 950, 20, 100, 50, kW, kH));
    glDeleteBuffers(1, &pbo);
}

TEST_F(TZGraphicsReadBackTest, BlitAndTextureCopyCarryTheRectangle) {
    const Bindings before = currentBindings(es3());
    // This helper takes the destination as a texture name, while the frame buffer variant further
    // down takes a frame buffer. Both place the rectangle at the same x and y it has in the
    // source.
    TZGraphics::glCopyFrameBuffer(m_source->getFBO(), m_other->getTexture()->getName(), 10, 20, 100,
                                  50);
    EXPECT_TRUE(currentBindings(es3()) == before);
    EXPECT_EQ(readRect(m_other->getFBO(), 10, 20, 100, 50), patternRect(10, 20, 100, 50));
    // Nothing outside the rectangle was touched.
    EXPECT_EQ(readRect(m_other->getFBO(), 110, 20, 1, 1), std::vector<unsigned char>(4, 0));
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    // The helper leaves texture unit 1 active, so a caller that needs another unit has to select
    // it again.
    EXPECT_EQ(unit, GL_TEXTURE1);

    // The copy between two frame buffers needs the separate read and draw bindings of ES 3.
    if (!es3()) {
        return;
    }
    // Without this clear the second comparison could pass on pixels left by the first copy.
    m_other->clear(0, 0, 0, 0);
    // Binds the bystander again after the clear, so that the comparison with before tests the
    // helper alone.
    glBindFramebuffer(GL_FRAMEBUFFER, m_bystander->getFBO());
    TZGraphics::glCopyFrameBufferToFrameBuffer(m_source->getFBO(), m_other->getFBO(), 10, 20, 100,
                                               50);
    EXPECT_TRUE(currentBindings(true) == before);
    EXPECT_EQ(readRect(m_other->getFBO(), 10, 20, 100, 50), patternRect(10, 20, 100, 50));
    // Column 9 is the last one to the left of the rectangle; the earlier check at column 110 is
    // the first one to its right.
    EXPECT_EQ(readRect(m_other->getFBO(), 9, 20, 1, 1), std::vector<unsigned char>(4, 0));
    EXPECT_TRUE(noGLError());
}

// A sprite of width x height: the top half green, the bottom half red.
eng::Sprite* twoToneSprite(int width, int height) {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are written from the top down, so the first half of the data is the top of the
            // picture.
            const bool top = y < height / 2;
            pixels.insert(pixels.end(), {static_cast<unsigned char>(top ? 0 : 255),
                                         static_cast<unsigned char>(top ? 255 : 0), 0, 255});
        }
    }
    auto* texture = new eng::Texture2D();
    texture->initWithData(pixels.data(), eng::Texture2D::PixelFormat::RGBA8888, width, height,
                          eng::Size(static_cast<float>(width), static_cast<float>(height)), true);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    // Gives up the reference from new; the sprite keeps the texture it was created with.
    texture->release();
    return sprite;
}

class TZRenderNodeTest : public painttest::PaintGLTest {};

TEST_F(TZRenderNodeTest, OwnSizeRendersOnceWithoutMipmaps) {
    eng::Sprite* node = twoToneSprite(40, 20);
    // The transform and visibility are set to values that would spoil the picture if they were
    // used. The render has to ignore them and put them back afterwards.
    node->setScale(3);
    node->setRotation(30);
    node->setPosition(eng::Point(7, 9));
    node->setAnchorPoint(eng::Point(0, 1));
    node->setVisible(false);
    eng::RenderTexture* first = eng::RenderTexture::create(40, 20);
    const unsigned before = eng::Director::getInstance()->getDrawCallsInFrame();
    eng::Image* image = TZGraphics::renderNodeByMipmap(node, 40, 20, first, nullptr, 0);
    ASSERT_NE(image, nullptr);
    // One draw call means that the node went straight into the target, without a second pass for
    // scaling.
    EXPECT_EQ(eng::Director::getInstance()->getDrawCallsInFrame() - before, 1u);
    EXPECT_FALSE(first->getTexture()->hasMipmaps());
    EXPECT_EQ(image->getWidth(), 40);
    EXPECT_EQ(image->getHeight(), 20);
    // Row 2 is green and row 17 red, so the image starts with the top row.
    EXPECT_EQ(hltest::pixelOf(image, 20, 2), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(hltest::pixelOf(image, 20, 17), (eng::Color4B{255, 0, 0, 255}));
    image->release();
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
    EXPECT_FLOAT_EQ(node->getRotation(), 30);
    EXPECT_EQ(node->getPosition(), eng::Point(7, 9));
    EXPECT_EQ(node->getAnchorPoint(), eng::Point(0, 1));
    EXPECT_FALSE(node->isVisible());
}

TEST_F(TZRenderNodeTest, OtherSizeRendersAtPowerOfTwoThenScalesCentred) {
    eng::Sprite* node = twoToneSprite(300, 200);
    // 512 x 256 are the next powers of two above the node's 300 x 200.
    eng::RenderTexture* first = eng::RenderTexture::create(512, 256);
    eng::Image* image = TZGraphics::renderNodeByMipmap(node, 100, 100, first, nullptr, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(first->getTexture()->hasMipmaps());
    // The node sits centred in the power-of-two target.
    eng::Image* big = first->newImage(true);
    EXPECT_EQ(hltest::pixelOf(big, 256, 128 - 50), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(hltest::pixelOf(big, 256, 128 + 50), (eng::Color4B{255, 0, 0, 255}));
    // The node is 300 wide and centred, so it covers x from (512 - 300) / 2 = 106 to 406; columns
    // 100 and 410 lie just outside.
    EXPECT_EQ(hltest::pixelOf(big, 100, 128).a, 0);
    EXPECT_EQ(hltest::pixelOf(big, 410, 128).a, 0);
    // Scaled by 1/3 the node is 100 x 66.7, centred: rows 17..83, top row first.
    ASSERT_EQ(image->getWidth(), 100);
    ASSERT_EQ(image->getHeight(), 100);
    EXPECT_EQ(hltest::pixelOf(image, 50, 5).a, 0);
    EXPECT_EQ(hltest::pixelOf(image, 50, 95).a, 0);
    // Colours are compared with a tolerance, since scaling through mipmaps blends neighbouring
    // pixels.
    const eng::Color4B green = hltest::pixelOf(image, 50, 30);
    const eng::Color4B red = hltest::pixelOf(image, 50, 70);
    EXPECT_GE(green.g, 250);
    EXPECT_LE(green.r, 5);
    EXPECT_GE(red.r, 250);
    EXPECT_LE(red.g, 5);
    // The rows checked stay a few pixels away from the edges at about 16.7 and 83.3, where
    // filtering gives partly transparent pixels.
    EXPECT_GE(hltest::pixelOf(image, 50, 19).a, 250);
    EXPECT_EQ(hltest::pixelOf(image, 50, 14).a, 0);
    EXPECT_GE(hltest::pixelOf(image, 50, 81).a, 250);
    EXPECT_EQ(hltest::pixelOf(image, 50, 86).a, 0);
    image->release();
}

TEST_F(TZRenderNodeTest, RenderNodeGivesBothRowOrders) {
    eng::Sprite* node = twoToneSprite(30, 10);
    // The flag picks the row order: true puts the top row first, so row 0 is green, and false puts
    // the bottom row first. The caller releases both images.
    eng::Image* top = TZGraphics::renderNode(node, true, nullptr, 0);
    eng::Image* bottom = TZGraphics::renderNode(node, false, nullptr, 0);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(hltest::pixelOf(top, 5, 0), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_EQ(hltest::pixelOf(bottom, 5, 0), (eng::Color4B{255, 0, 0, 255}));
    top->release();
    bottom->release();
}

// A clock that moves on by `step` milliseconds every time it is read.
class TickingClock : public eng::ClockSource {
public:
    explicit TickingClock(int64_t step) : m_step(step) {}
    // Only this reading moves the clock on; monoMs() returns the current value without a step.
    int64_t wallMs() override { return m_now += m_step; }
    int64_t monoMs() override { return m_now; }
    // Works out the number of wallMs() calls from the time passed: at 5 ms a step, 15 ms mean 3
    // reads. A step of 0 is divided by 1 and gives 0.
    int reads() const { return static_cast<int>(m_now / (m_step ? m_step : 1)); }

private:
    int64_t m_step;
    int64_t m_now = 0;
};

class TZFillSpeedTest : public painttest::PaintGLTest {
protected:
    static eng::Image* white(int width, int height) {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 255);
        auto* image = new eng::Image();
        image->initWithRawData(pixels.data(), width, height, 8, true);
        image->autorelease();
        return image;
    }
    bool run(eng::Image* image, int64_t budget) {
        // The same image serves as the picture and as both mask arguments, so the fill writes over
        // the data it also reads.
        return TZGraphics::testPerformanceFillColorGradientByMask(
            image, {255, 255, 255, 255}, image, image, {20, 100, 200, 255}, {200, 20, 100, 255},
            eng::Point(30, 20), 25, budget);
    }
};

TEST_F(TZFillSpeedTest, ZeroBudgetWithAMovingClockStopsAfterTheFirstRow) {
    eng::Image* image = white(64, 40);
    TickingClock clock(1);
    // setSource() hands back the old source. Nothing between here and the restore can leave the
    // test early, so the global clock does not keep pointing at a local object.
    eng::ClockSource* previous = eng::Clock::setSource(&clock);
    const bool result = run(image, 0);
    eng::Clock::setSource(previous);
    EXPECT_FALSE(result);
    // One read at the start and one after the first row: 2 - 1 = 1 ms has passed, which is over a
    // budget of 0.
    EXPECT_EQ(clock.reads(), 2);
    // Only the first row was filled: the last row is still white.
    EXPECT_NE(hltest::pixelOf(image, 30, 0), (eng::Color4B{255, 255, 255, 255}));
    EXPECT_EQ(hltest::pixelOf(image, 30, 39), (eng::Color4B{255, 255, 255, 255}));
}

TEST_F(TZFillSpeedTest, GenerousBudgetFillsLikeTheBandedFillAndLogs) {
    eng::Image* timed = white(64, 40);
    eng::Image* banded = white(64, 40);
    hltest::LogCapture log;
    // The real clock runs here with a budget of 1,000,000 ms, far more than 40 rows need.
    EXPECT_TRUE(run(timed, 1000000));
    EXPECT_TRUE(log.containsFragment("check fill time:"));
    // The arguments must match those in run(), or the byte comparison below means nothing.
    TZGraphics::fillColorGradientByMask(banded, {255, 255, 255, 255}, banded, banded,
                                        {20, 100, 200, 255}, {200, 20, 100, 255},
                                        eng::Point(30, 20), 25);
    // Equal lengths are required first, so that memcmp() stays within both buffers.
    ASSERT_EQ(timed->getDataLen(), banded->getDataLen());
    EXPECT_EQ(std::memcmp(timed->getData(), banded->getData(), timed->getDataLen()), 0);
}

TEST_F(TZFillSpeedTest, MismatchedImagesAreRefused) {
    hltest::LogCapture log;
    EXPECT_FALSE(TZGraphics::testPerformanceFillColorGradientByMask(
        white(8, 8), {255, 255, 255, 255}, white(8, 9), white(8, 8), {0, 0, 0, 255},
        {255, 255, 255, 255}, eng::Point(0, 0), 4, 1000));
    EXPECT_TRUE(log.containsFragment("one size"));
}

TEST_F(TZFillSpeedTest, StartupHooksRunBothMeasurements) {
    // Starts without hooks from elsewhere, so the results below come from the ones installed on
    // the next line.
    AppHooks::resetForTests();
    TZGraphics::installStartupHooks();
    eng::Image* image = white(1536, 2048);
    const std::optional<bool> fast = AppHooks::fillSpeedTest(image, 1000000);
    // An optional tells "no answer" apart from "too slow", so its presence is required before the
    // value is read.
    ASSERT_TRUE(fast.has_value());
    EXPECT_TRUE(*fast);
    // At 5 ms a read the budget of 200 ms is used up after some 40 reads, long before the 2048
    // rows are done.
    TickingClock clock(5);
    eng::ClockSource* previous = eng::Clock::setSource(&clock);
    const std::optional<bool> slow = AppHooks::fillSpeedTest(white(1536, 2048), 200);
    eng::Clock::setSource(previous);
    ASSERT_TRUE(slow.has_value());
    EXPECT_FALSE(*slow);

    eng::RenderTexture* render = eng::RenderTexture::create(16, 8);
    render->clear(1, 1, 1, 1);
    std::vector<uint8_t> pixels(16 * 8 * 4, 0);
    // The hook is given no frame buffer and reads the one currently bound, so the call has to
    // stand between begin() and end().
    render->begin();
    EXPECT_TRUE(AppHooks::readFrameBuffer(pixels.data(), 16, 8));
    render->end();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 255; }));
    // Hooks are global, so they are removed again for the tests that follow.
    AppHooks::resetForTests();
}

} // namespace
