// The window's drawing: frames go into the view's own framebuffer, which stays readable during
// updates, and reach the window's pixels at swap (blit on ES 3, textured quad on ES 2).

#include "host/window/sdl_gl_view.h"

#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/image/image.h"
#include "engine/render/layer_color.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "host/egl_pbuffer_context.h"
#include "host/window/sdl_input.h"
#include "host/window/tests/window_test_support.h"
#include "tests/gl_harness/gl_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Reads the bound framebuffer's centre pixel in its update, then gives the layer the next
// colour for the frame drawn after that update.
class ReadingNode : public eng::Node {
public:
    void update(float) override {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        framebuffers.push_back(bound);
        unsigned char pixel[4] = {};
        glReadPixels(frameWidth / 2, frameHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        seen.push_back({pixel[0], pixel[1], pixel[2], pixel[3]});
        const uint8_t step = static_cast<uint8_t>(40 * seen.size());
        layer->setColor({step, static_cast<uint8_t>(255 - step), 100});
    }

    eng::LayerColor* layer = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<GLint> framebuffers;
    std::vector<eng::Color4B> seen;
};

bool sameColour(const eng::Color4B& a, const eng::Color4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string describe(const eng::Color4B& c) {
    return eng::formatString("(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
}

class WindowFrame : public wintest::WindowTest {};

TEST_F(WindowFrame, AReadDuringAnUpdateSeesTheFrameBefore) {
    // A real ES 2.0 context under ENGINE_GLES=2.
    EXPECT_EQ(view()->glesVersion(),
              host::EGLPbufferContext::versionFromEnvironment() == 2 ? 2 : 3);
    EXPECT_EQ(view()->glesVersion(), eng::GLCaps::get().majorVersion);
    eng::LayerColor* layer = eng::LayerColor::create({0, 0, 0, 255});
    scene()->addChild(layer);
    auto* reader = eng::create<ReadingNode>();
    reader->layer = layer;
    reader->frameWidth = kWidth;
    reader->frameHeight = kHeight;
    scene()->addChild(reader);
    reader->scheduleUpdate();
    stepFrames(4);
    ASSERT_EQ(reader->seen.size(), 4u);
    // Before the first frame the framebuffer is clear; after it, each update sees the colour
    // the previous frame drew, though the window swapped in between.
    EXPECT_TRUE(sameColour(reader->seen[0], {0, 0, 0, 0})) << describe(reader->seen[0]);
    for (size_t i = 1; i < reader->seen.size(); ++i) {
        const uint8_t step = static_cast<uint8_t>(40 * i);
        const eng::Color4B drawn{step, static_cast<uint8_t>(255 - step), 100, 255};
        EXPECT_TRUE(sameColour(reader->seen[i], drawn))
            << "frame " << i << ": " << describe(reader->seen[i]);
    }
    for (GLint bound : reader->framebuffers) {
        EXPECT_EQ(static_cast<GLuint>(bound), view()->framebuffer());
        EXPECT_NE(bound, 0);
    }
}

// Four quadrants of their own colour, in design points (origin bottom left).
void addQuadrants(eng::Scene* scene) {
    const struct {
        eng::Color4B colour;
        eng::Point origin;
    } quadrants[] = {
        {{220, 30, 30, 255}, {0, 0}},       // bottom left
        {{30, 200, 60, 255}, {384, 0}},     // bottom right
        {{40, 60, 230, 255}, {0, 512}},     // top left
        {{250, 250, 250, 255}, {384, 512}}, // top right
    };
    for (const auto& q : quadrants) {
        eng::LayerColor* layer = eng::LayerColor::create(q.colour, 384, 512);
        layer->setPosition(q.origin);
        scene->addChild(layer);
    }
}

TEST_F(WindowFrame, TheSwapShowsTheFrameInTheWindowTheRightWayUp) {
    addQuadrants(scene());
    stepFrames(3);
    std::optional<wintest::TopLevelWindow> window = wintest::waitForWindow("Hueline test", 10);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->width, kWidth);
    ASSERT_EQ(window->height, kHeight);
    const std::string path =
        wintest::artefactPath(std::string("screen") + (view()->glesVersion() == 2 ? ".gles2" : ""));
    wintest::OwnedImage screen = wintest::screenshot(path);
    ASSERT_NE(screen, nullptr);
    // Window pixels, y down: the top left quadrant is the design's top left.
    const struct {
        int x, y;
        eng::Color4B colour;
    } probes[] = {
        {96, 128, {40, 60, 230, 255}},
        {288, 128, {250, 250, 250, 255}},
        {96, 384, {220, 30, 30, 255}},
        {288, 384, {30, 200, 60, 255}},
        // The corners: the copy covers the window to its edges.
        {0, 0, {40, 60, 230, 255}},
        {kWidth - 1, kHeight - 1, {30, 200, 60, 255}},
    };
    for (const auto& p : probes) {
        const eng::Color4B got = hltest::pixelOf(screen.get(), window->x + p.x, window->y + p.y);
        EXPECT_TRUE(sameColour(got, p.colour))
            << "window pixel (" << p.x << ", " << p.y << "): " << describe(got) << "; see " << path;
    }
}

TEST_F(WindowFrame, AResizedWindowIsTheNewFrameWithTheDesignFittedAgain) {
    addQuadrants(scene());
    stepFrame();
    std::optional<wintest::TopLevelWindow> window = wintest::waitForWindow("Hueline test", 10);
    ASSERT_TRUE(window);
    // Resized from outside, as a user dragging the border does.
    ASSERT_TRUE(wintest::xdotool({"windowsize", std::to_string(window->id), "600", "400"}));
    for (int i = 0; i < 200 && view()->getFrameSize().width != 600; ++i) {
        SDL_Delay(10);
        input().pumpEvents();
    }
    ASSERT_EQ(view()->getFrameSize().width, 600);
    ASSERT_EQ(view()->getFrameSize().height, 400);
    // NO_BORDER: the width decides, the design's top and bottom are cropped.
    EXPECT_FLOAT_EQ(view()->getScaleX(), 600.0f / 768);
    EXPECT_FLOAT_EQ(view()->getVisibleSize().height, 400 / (600.0f / 768));
    stepFrame();
    eng::Image* frame = view()->readFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 600);
    EXPECT_EQ(frame->getHeight(), 400);
    // Top row first: the top left of the frame is the top left quadrant, the bottom right the
    // bottom right one.
    EXPECT_TRUE(sameColour(hltest::pixelOf(frame, 10, 10), {40, 60, 230, 255}));
    EXPECT_TRUE(sameColour(hltest::pixelOf(frame, 590, 390), {30, 200, 60, 255}));
}

} // namespace
