// AppShell, the switcher and the stand-ins on the headless GL context: the GL limits of Mesa,
// the HD read-back test, the texture purge timer, the loading screen and the stand-ins as
// they are drawn.

#include "app/tests/app_shell_fixture.h"

#include "engine/core/array.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs the launch fixture with real drawing in place of a bare scene director, so that pixels and
// GL limits can be checked.
class AppShellGL : public apptest::AppShellFixture<hltest::GLTest> {
protected:
    // A virtual call made while a base class is being constructed does not reach this class's
    // override, so the GL renderer is attached here.
    AppShellGL() { attachRenderer(); }

    void attachRenderer() override { director()->setFrameRenderer(eng::GLRenderer::getInstance()); }

    // Steps until the loading screen is the running scene, the fade into it over.
    bool stepToLoadingScreen() {
        // Gives up after 60 frames. A running scene with another content, such as the fade itself,
        // does not count.
        for (int i = 0; i < 60; ++i) {
            stepFrame();
            eng::Scene* running = director()->getRunningScene();
            // The child count is checked before the first child is fetched, so a scene without
            // children is passed over.
            if (running && running->getChildrenCount() == 1 &&
                dynamic_cast<Loading*>(running->getChildren()->objectAtIndex(0))) {
                return true;
            }
        }
        return false;
    }
};

// Both colour checks allow a margin of 7 steps per channel. Grey pixels at the edge of a glyph
// satisfy neither.
bool isBlack(const eng::Color4B& c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool isWhite(const eng::Color4B& c) {
    return c.r > 247 && c.g > 247 && c.b > 247;
}

// The limits must have been read from the context before launch() copies them into the app's
// globals.
TEST_F(AppShellGL, LaunchReadsTheLimitsOfMesa) {
    ASSERT_TRUE(eng::GLCaps::isRead());
    launch();
    EXPECT_FLOAT_EQ(OPENGL_VER, 3.2f) << eng::GLCaps::get().version;
    EXPECT_EQ(OPENGL_TEXTURE_UNITS_COUNT, std::min(eng::GLCaps::get().maxTextureImageUnits, 16));
    // The count is capped at 16, so this also states that the context offers at least that many
    // units.
    EXPECT_EQ(OPENGL_TEXTURE_UNITS_COUNT, 16);
    EXPECT_EQ(OPENGL_TEXTURE_MAX_SIZE, eng::GLCaps::get().maxTextureSize);
}

// HD needs a read-back of less than 50 ms: 49 turns it on and 50 turns it off. The choice is
// stored under useHd and reported in one analytics event.
TEST_F(AppShellGL, ReadBackTestPassesBelowFiftyMilliseconds) {
    host.setAnswer(TZUtils::kActionScreenInches, "6.1");
    host.setAnswer(TZUtils::kActionDeviceModel, "Pixel 7");
    // The fill test is made to pass, which leaves the read-back time to decide.
    AppHooks::fillSpeedTest.install([](eng::Image*, int) { return std::optional<bool>(true); });
    struct Case {
        int64_t readMs;
        bool hd;
        const char* event;
    } cases[] = {{49, true, "UseHd,hd,Pixel 7-use hd"}, {50, false, "UseHd,normal,Pixel 7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readMs);
        resetAppGlobalsForTests();
        // The launch of the first pass stores a choice. Putting -1 back makes the second pass
        // measure again.
        eng::UserDefault::getInstance()->setIntegerForKey("useHd", -1);
        host.clearRequests();
        bool white = false;
        // Reads the real pixels but moves the test's clock by a fixed amount, so the measured time
        // is 49 or 50 ms on any machine. The hook refers to this pass's c and white and is
        // therefore installed anew in each pass.
        AppHooks::readFrameBuffer.install([this, &c, &white](uint8_t* pixels, int w, int h) {
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            // Offset of the last pixel's first byte, at four bytes a pixel: for 2 by 2 pixels (4 -
            // 1) * 4 = 12 of 16 bytes. The product is formed in size_t.
            const size_t last = (size_t(w) * h - 1) * 4;
            white = pixels[0] == 255 && pixels[1] == 255 && pixels[last + 2] == 255;
            m_clock.advanceMs(c.readMs);
            return true;
        });
        hltest::LogCapture log;
        launch(1080, 1920);
        EXPECT_TRUE(white) << "the render texture, cleared to white, is what is read";
        EXPECT_TRUE(log.contains("check can fill hd:1"));
        EXPECT_TRUE(log.contains(
            eng::formatString("check gpu time:%lld, hd:%d", (long long)c.readMs, c.hd ? 1 : 0)));
        EXPECT_TRUE(log.contains(eng::formatString(
            "device screen inches: 6.100000, hdcanvas default:%s", c.hd ? "true" : "false")));
        EXPECT_EQ(s_isRetinaDeviceDefault, c.hd);
        // Reloading shows that the choice was written to storage; the fallback of -1 would expose
        // a missing key.
        eng::UserDefault::getInstance()->reload();
        EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("useHd", -1), c.hd ? 1 : 0);
        const auto events = firesOf(TZUtils::kActionAnalyticsEvent);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].parameter, c.event);
        EXPECT_TRUE(noGLError());
    }
}

TEST_F(AppShellGL, UnusedTexturesGoAfterTheDelayNotBefore) {
    launch();
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithSize(4, 4));
    ASSERT_NE(eng::TextureCache::getInstance()->addImage(image, "purge-me"), nullptr);
    // After this release the test holds no reference to the image, and nothing draws the texture,
    // so it counts as unused.
    image->release();
    AppShell::removeUnusedTextureDelay(1.0f);
    // At 0.9 s the texture must still be there; the next step brings the total to 1.05 s, just
    // past the delay of 1 s.
    stepSeconds(0.9);
    EXPECT_NE(eng::TextureCache::getInstance()->textureForKey("purge-me"), nullptr);
    stepSeconds(0.15);
    EXPECT_EQ(eng::TextureCache::getInstance()->textureForKey("purge-me"), nullptr);
}

// Shows the loading screen twice and looks at every pixel: scene 5 gives a white label on black,
// then scene 6 a black label on white.
TEST_F(AppShellGL, LoadingScreenInBlackThenWhite) {
    useFrame(1080, 1920);
    TO_SCALE_WIDTH_IF_LT_I5 = 1.0f;
    bool framesGone = false;
    auto* image = new eng::Image();
    ASSERT_TRUE(image->initWithSize(4, 4));
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(image, "frame-sheet");
    image->release();
    // The frame is given to the cache and used nowhere else, so a purge of unused frames has to
    // drop it.
    eng::SpriteFrameCache::getInstance()->addSpriteFrame(
        eng::SpriteFrame::createWithTexture(texture, eng::Rect(0, 0, 4, 4)), "unused-frame");
    // The hook looks at the cache at the moment when dialogs are cleared, so it records that the
    // unused frames were already gone by then.
    AppHooks::clearModalDialogs.install([&framesGone] {
        framesGone = !eng::SpriteFrameCache::getInstance()->spriteFrameByName("unused-frame");
    });

    struct Case {
        bool (*background)(const eng::Color4B&);
        bool (*label)(const eng::Color4B&);
        const char* name;
    } cases[] = {{isBlack, isWhite, "black"}, {isWhite, isBlack, "white"}};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Loading::gotoScene(5 + i);
        ASSERT_TRUE(stepToLoadingScreen());
        eng::Image* frame = readFrame(); // autoreleased
        ASSERT_NE(frame, nullptr);
        // Frame pixels, top row first: the label's box ends 18.75 px (10 points) in from the
        // visible bottom-right corner (the right frame edge: the visible area is the frame).
        const int right = 1080 - 19, bottom = 1920 - 19;
        int labelPixels = 0;
        for (int y = 0; y < 1920; ++y) {
            for (int x = 0; x < 1080; ++x) {
                const eng::Color4B pixel = hltest::pixelOf(frame, x, y);
                const bool inBox =
                    x <= right && x >= right - 200 && y <= bottom && y >= bottom - 60;
                // The box spans x from 861 to 1061 and y from 1841 to 1901. On the first label
                // pixel outside it the picture is saved and the test ends, so that a misplaced
                // label does not report thousands of pixels.
                if (c.label(pixel)) {
                    EXPECT_TRUE(inBox) << x << "," << y;
                    if (!inBox) {
                        saveArtefact(frame, c.name);
                        return;
                    }
                    ++labelPixels;
                } else if (!inBox) {
                    // Outside the box everything must be background. Inside it, pixels of neither
                    // colour are accepted, since the edges of the glyphs are blended.
                    ASSERT_TRUE(c.background(pixel)) << x << "," << y;
                }
            }
        }
        // A screen without a label would pass the checks above, so a minimum of label pixels is
        // required.
        EXPECT_GT(labelPixels, 40);
        // The frame is examined first; the loading screen then gets half a second to reach the
        // step that calls the hook.
        stepSeconds(0.5);
        EXPECT_TRUE(framesGone);
    }
}

TEST_F(AppShellGL, StandInsDrawTheirColourAndNumber) {
    for (int number : {1, 6, 11, 16}) {
        SCOPED_TRACE(number);
        director()->replaceScene(StandInScene::scene(number));
        // The new scene needs a frame step to take over before its pixels can be read.
        stepFrames(2);
        const eng::Color3B expected = StandInScene::colorFor(number);
        // A point near the corner lies away from the number and shows the plain background; the
        // tolerance of 1 allows for rounding.
        const eng::Color4B corner = pixelAt({20, 20});
        EXPECT_NEAR(corner.r, expected.r, 1);
        EXPECT_NEAR(corner.g, expected.g, 1);
        EXPECT_NEAR(corner.b, expected.b, 1);
        // The number's glyphs cover part of the middle.
        int white = 0;
        // Samples a grid of 31 by 31 points, 4 apart, around the middle at 384, 512. More than 10
        // of the 961 must be white, so the exact shape of the digits does not matter.
        for (int dx = -60; dx <= 60; dx += 4) {
            for (int dy = -60; dy <= 60; dy += 4) {
                white += isWhite(pixelAt({384.0f + dx, 512.0f + dy})) ? 1 : 0;
            }
        }
        EXPECT_GT(white, 10);
    }
}

} // namespace
