// The stroke canvas on the headless GL context: its render classes, a visit that draws
// nothing, and visitToRender over whatever target is bound.

#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_drawing_render.h"
#include "layers/coloring_canvas_drawing_render_sprite.h"

#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Small enough for the pattern's steps of 30 to stay within a byte: 7 * 30 = 210.
constexpr int kSide = 8;

// Every texel different: red by column, green by row, opaque.
std::vector<unsigned char> pattern() {
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>((y * kSide + x) * 4)];
            p[0] = static_cast<unsigned char>(x * 30);
            p[1] = static_cast<unsigned char>(y * 30);
            p[2] = 77;
            p[3] = 255;
        }
    }
    return pixels;
}

std::vector<unsigned char> bytesOf(eng::Image* image) {
    return std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLen());
}

// Swaps whole rows, the first with the last, and leaves the order within each row alone. It relies
// on the input being kSide pixels square.
std::vector<unsigned char> flippedRows(const std::vector<unsigned char>& pixels) {
    std::vector<unsigned char> out(pixels.size());
    const size_t row = kSide * 4;
    for (size_t y = 0; y < kSide; ++y) {
        std::memcpy(&out[y * row], &pixels[(kSide - 1 - y) * row], row);
    }
    return out;
}

// Runs a function while the scene is drawn, so draws it makes count in that frame.
class ProbeNode : public eng::Node {
public:
    // Skips the base visit, so the node adds no draws beyond those of the callback. An empty
    // callback is allowed, which lets a test measure a frame without it first.
    void visit() override {
        if (onVisit) {
            onVisit();
        }
    }
    std::function<void()> onVisit;
};

// What the layer editor needs of the canvas: its own init and endRenderVisit, reached
// through the base class.
class EditorCanvas : public ColoringCanvasDrawing {
public:
    bool init() override {
        // Calls the base init by name and records that the override ran; the test reads the flag
        // afterwards.
        const bool ok = TZCanvas::init();
        initialised = ok;
        return ok;
    }
    void endRenderVisit(bool flag) override {
        // Passes the flag on before counting, so the base class's own work still takes place.
        TZCanvas::endRenderVisit(flag);
        ++changes;
    }
    bool initialised = false;
    int changes = 0;
};

// Gives each test an 8 x 8 canvas holding the pattern and a target of equal size. Both are
// retained here and released in the destructor, so they outlive the frames a test steps through.
class ColoringCanvasDrawingTest : public hltest::GLTest {
protected:
    ColoringCanvasDrawingTest() {
        canvas = ColoringCanvasDrawing::create();
        canvas->retain();
        canvas->setCanvasSize(kSide, kSide);
        const std::vector<unsigned char> pixels = pattern();
        EXPECT_TRUE(canvas->replaceWithImage(pixels.data(), kSide, kSide));
        target = eng::RenderTexture::create(kSide, kSide);
        target->retain();
    }
    ~ColoringCanvasDrawingTest() override {
        target->release();
        canvas->release();
    }

    std::vector<unsigned char> drawIntoTarget() {
        // Clears to transparent first, so whatever the visit leaves uncovered reads back as zero.
        // The image is read without a flip, in the same row order as the pattern.
        target->beginWithClear(0, 0, 0, 0);
        canvas->visitToRender();
        target->end();
        eng::Image* image = target->newImage(false);
        return bytesOf(image);
    }

    ColoringCanvasDrawing* canvas = nullptr;
    eng::RenderTexture* target = nullptr;
};

TEST_F(ColoringCanvasDrawingTest, RendersThroughItsOwnRenderAndSpriteClasses) {
    EXPECT_NE(dynamic_cast<ColoringCanvasDrawingRender*>(canvas->getRender()), nullptr);
    auto* sprite = dynamic_cast<ColoringCanvasDrawingRenderSprite*>(canvas->getCanvasSprite());
    ASSERT_NE(sprite, nullptr);
    // The engine's render sprite settings carry over.
    EXPECT_TRUE(sprite->isFlipY());
    EXPECT_EQ(sprite->getBlendFunc(), eng::kBlendAlphaPremultiplied);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    // A width of 0 must give null instead of a render without pixels.
    EXPECT_EQ(ColoringCanvasDrawingRender::create(0, kSide), nullptr);
}

// Puts the canvas in the scene at scale 20, where its 8 pixels would span 160, and still expects a
// black frame. Drawing happens only through visitToRender.
TEST_F(ColoringCanvasDrawingTest, TheNodeTreeNeverDrawsIt) {
    canvas->setPosition(eng::Point(100, 100));
    canvas->setScale(20);
    scene()->addChild(canvas);
    stepFrame();
    eng::Image* frame = readFrame();
    const std::vector<unsigned char> bytes = bytesOf(frame);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // Alpha is left out of the check; only the three colour channels have to be zero.
        ASSERT_EQ(bytes[i + 0] | bytes[i + 1] | bytes[i + 2], 0) << "pixel " << i / 4;
    }
}

TEST_F(ColoringCanvasDrawingTest, VisitToRenderCoversTheBoundTargetRowForRow) {
    EXPECT_EQ(drawIntoTarget(), pattern());
}

// The corners stay at -1 and 1 whatever the flip; only the texture rows they sample change, so the
// output is the pattern upside down.
TEST_F(ColoringCanvasDrawingTest, FlipsChooseTextureRowsAndTheQuadStaysFullTarget) {
    auto* sprite = dynamic_cast<ColoringCanvasDrawingRenderSprite*>(canvas->getCanvasSprite());
    ASSERT_NE(sprite, nullptr);
    sprite->setFlipY(false);
    const eng::V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    EXPECT_EQ(quad.bl.vertices.x, -1);
    EXPECT_EQ(quad.bl.vertices.y, -1);
    EXPECT_EQ(quad.tr.vertices.x, 1);
    EXPECT_EQ(quad.tr.vertices.y, 1);
    EXPECT_EQ(drawIntoTarget(), flippedRows(pattern()));
}

// The blend texture is uniformly blue and opaque, so a single pattern pixel in the output would
// mean that the shader ran without its texture or settings.
TEST_F(ColoringCanvasDrawingTest, RunsTheBeforeDrawCallbackSoABlendShaderGetsItsUniforms) {
    // Mode 1 with an opaque blend texture shows the blend texture alone.
    std::vector<unsigned char> blue(kSide * kSide * 4, 0);
    for (size_t i = 0; i < blue.size(); i += 4) {
        blue[i + 2] = 200;
        blue[i + 3] = 255;
    }
    auto* texture = new eng::Texture2D();
    ASSERT_TRUE(texture->initWithData(blue.data(), eng::Texture2D::PixelFormat::RGBA8888, kSide,
                                      kSide, eng::Size(kSide, kSide), true));
    canvas->setCanvasBlendTexture(TZCanvas::kCanvasBlendNormal, texture, nullptr, 1, 1,
                                  eng::Color4F{1, 1, 1, 1});
    // Drops the test's own reference before drawing, so the draw depends on the one the canvas
    // holds.
    texture->release();
    EXPECT_EQ(drawIntoTarget(), blue);
}

// Compares two frames that differ only in the probe's callback. The extra draw is made during the
// scene's visit so that it falls within the frame being counted.
TEST_F(ColoringCanvasDrawingTest, CountsOneDrawCall) {
    auto* probe = new ProbeNode();
    probe->init();
    scene()->addChild(probe);
    // The scene holds the node from here on, so the pointer stays usable for setting the callback
    // below.
    probe->release();
    stepFrame();
    const unsigned without = director()->getDrawCalls();
    probe->onVisit = [this] {
        target->begin();
        canvas->visitToRender();
        target->end();
    };
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), without + 1);
}

// The canvas is cleared to half blue at half alpha. Premultiplied over opaque green, that leaves
// green 255 * (1 - 0.5), about 127, adds blue 128 and keeps alpha 255; with blending disabled the
// canvas pixel replaces the green entirely.
TEST_F(ColoringCanvasDrawingTest, DrawsWithTheSpritesBlendFunction) {
    canvas->clear(0, 0, 0.5f, 0.5f);
    eng::Sprite* sprite = canvas->getCanvasSprite();
    const struct {
        eng::BlendFunc blend;
        eng::Color4B expected;
    } cases[] = {
        // Premultiplied over opaque green, and replacing it (as the closed-shape brush bakes).
        {eng::kBlendAlphaPremultiplied, {0, 127, 128, 255}},
        {eng::kBlendDisable, {0, 0, 128, 128}},
    };
    for (const auto& row : cases) {
        sprite->setBlendFunc(row.blend);
        target->beginWithClear(0, 1, 0, 1);
        canvas->visitToRender();
        target->end();
        eng::Image* image = target->newImage(false);
        const eng::Color4B pixel = hltest::pixelOf(image, 3, 3);
        // Allows a difference of 1, since a half does not fall on a whole byte value.
        EXPECT_NEAR(pixel.g, row.expected.g, 1);
        EXPECT_NEAR(pixel.b, row.expected.b, 1);
        EXPECT_NEAR(pixel.a, row.expected.a, 1);
    }
}

TEST(ColoringCanvasLayerEditorHooks, InitAndEndRenderVisitAreTheSubclasses) {
    auto* editor = new EditorCanvas();
    ASSERT_TRUE(editor->init());
    EXPECT_TRUE(editor->initialised);
    // Calls through a base pointer, so the count rises only if endRenderVisit is dispatched
    // virtually.
    TZCanvas* base = editor;
    base->endRenderVisit(true);
    EXPECT_EQ(editor->changes, 1);
    editor->release();
}

} // namespace
