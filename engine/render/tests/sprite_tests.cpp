/*
 * Draws sprites in a test scene and compares screen pixels, quad data, GL state and log lines with
 * values worked out beforehand. A typical test writes a four-colour image, creates a sprite from
 * it, adds it to the scene, steps a frame and reads pixels back; nothing is drawn before that
 * step. Placement and colour run as parameterised tests, the latter against a blend computed in
 * numpy. Small subclasses and a probe object record which virtual methods and callbacks the sprite
 * reaches and in what order. Textures, programs and frames go through the engine's shared caches,
 * so tests depend on cache keys and on who holds references.
 */
#include "engine/gl/gl.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/shaders.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/input/touch_delegate.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/action_flip.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using spritetest::kBlack;
using spritetest::kBlue;
using spritetest::kGreen;
using spritetest::kRed;
using spritetest::kYellow;

// Adds a way to make textures without premultiplied alpha and a check for a drawn box to the
// shared sprite fixture.
class SpriteTest : public spritetest::SpriteFixture {
protected:
    // A straight-alpha texture of one colour, under `key` in the texture cache.
    static eng::Texture2D* straightTexture(const std::string& key, eng::Color4B color, int w,
                                           int h) {
        // Four bytes per pixel in the order red, green, blue, alpha, with no padding between rows.
        std::vector<unsigned char> pixels;
        for (int i = 0; i < w * h; ++i) {
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
        auto* image = new eng::Image();
        // Raw data keeps its alpha straight, unlike the PNG files the tests load; SpriteColorTest
        // asserts this difference before relying on it.
        EXPECT_TRUE(image->initWithRawData(pixels.data(), w, h, 8, false));
        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(image, key);
        // Gives up the reference from new. The texture returned is not retained for the caller and
        // is found in the cache under its key.
        image->release();
        return texture;
    }

    // The four quadrants of the screen box [x0, x1) x [y0, y1) at their centres (top left,
    // top right, bottom left, bottom right), and the box's edges: inside lit, outside black.
    void expectBox(int x0, int y0, int x1, int y1, const eng::Color4B (&quadrants)[4]) {
        // Samples lie a quarter of the way in from each side, far from the seams between colours.
        // For the box 268 to 332 they are x = 284 and x = 315.
        const int qx[2] = {x0 + (x1 - x0) / 4, x1 - (x1 - x0) / 4 - 1};
        // Screen y grows upwards, so the top row comes first. For 368 to 432 that gives 415 and
        // then 384.
        const int qy[2] = {y1 - (y1 - y0) / 4 - 1, y0 + (y1 - y0) / 4};
        for (int i = 0; i < 4; ++i) {
            // The remainder picks the column and the quotient the row, so i = 2 is the left column
            // of the bottom row.
            EXPECT_EQ(pixel(qx[i % 2], qy[i / 2]), quadrants[i]) << "quadrant " << i;
        }
        // One pixel beyond the middle, to keep the edge samples off the line where two colours
        // meet.
        const int midX = (x0 + x1) / 2 + 1;
        const int midY = (y0 + y1) / 2 + 1;
        EXPECT_NE(pixel(x0, midY), kBlack);
        // The box is half open: x0 is the first lit column and x1 the first dark one. Each pair of
        // checks pins an edge to the exact pixel, provided the ground is black and nothing else is
        // drawn beside the box.
        EXPECT_EQ(pixel(x0 - 1, midY), kBlack);
        EXPECT_NE(pixel(x1 - 1, midY), kBlack);
        EXPECT_EQ(pixel(x1, midY), kBlack);
        EXPECT_NE(pixel(midX, y0), kBlack);
        EXPECT_EQ(pixel(midX, y0 - 1), kBlack);
        EXPECT_NE(pixel(midX, y1 - 1), kBlack);
        EXPECT_EQ(pixel(midX, y1), kBlack);
    }
};

// One way of placing the 64 x 64 sprite and what the screen should then show. The quadrants are in
// screen order, top left, top right, bottom left, bottom right, after all turns and flips.
struct PlacementCase {
    const char* name;
    eng::Point anchor;
    float scaleX;
    float scaleY;
    float rotation;
    bool flipX;
    bool flipY;
    int box[4]; // x0, y0, x1, y1 in pixels
    eng::Color4B quadrants[4];
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct. It has to stay in the namespace of its type.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class SpritePlacementTest : public SpriteTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

// A 64 x 64 file texture at (300, 400): the screen quadrants show the predicted colours.
TEST_P(SpritePlacementTest, QuadrantsLandOnThePredictedPixels) {
    const PlacementCase& c = GetParam();
    writeQuadrants("quad.png");
    eng::Sprite* sprite = eng::Sprite::create("quad.png");
    ASSERT_NE(sprite, nullptr);
    // The position is where the anchor point lands, so the expected box depends on both.
    sprite->setPosition({300, 400});
    sprite->setAnchorPoint(c.anchor);
    sprite->setScaleX(c.scaleX);
    sprite->setScaleY(c.scaleY);
    sprite->setRotation(c.rotation);
    sprite->setFlipX(c.flipX);
    sprite->setFlipY(c.flipY);
    scene()->addChild(sprite);
    stepFrame();
    expectBox(c.box[0], c.box[1], c.box[2], c.box[3], c.quadrants);
    // The whole frame is stored only when a check has failed, because a picture shows a misplaced
    // sprite more quickly than single pixels do.
    if (HasFailure()) {
        saveArtefact(readFrame(), "frame");
    }
    EXPECT_TRUE(noGLError());
}

// A centred 64 x 64 sprite at (300, 400) covers 300 - 32 = 268 to 332 and 368 to 432. Doubled from
// its lower left corner it reaches 300 + 128 = 428 and 528. With anchor (1, 0) it lies left of the
// position, from 236 to 300. Turning clockwise moves the bottom left colour to the top left and
// the top left one to the top right, so red, green, blue, yellow becomes blue, red, yellow, green.
INSTANTIATE_TEST_SUITE_P(Placements, SpritePlacementTest,
                         ::testing::Values(PlacementCase{"upright",
                                                         {0.5f, 0.5f},
                                                         1,
                                                         1,
                                                         0,
                                                         false,
                                                         false,
                                                         {268, 368, 332, 432},
                                                         {kRed, kGreen, kBlue, kYellow}},
                                           PlacementCase{"anchorAndScale",
                                                         {0, 0},
                                                         2,
                                                         2,
                                                         0,
                                                         false,
                                                         false,
                                                         {300, 400, 428, 528},
                                                         {kRed, kGreen, kBlue, kYellow}},
                                           PlacementCase{"mirroredByScale",
                                                         {0.5f, 0.5f},
                                                         -1,
                                                         1,
                                                         0,
                                                         false,
                                                         false,
                                                         {268, 368, 332, 432},
                                                         {kGreen, kRed, kYellow, kBlue}},
                                           PlacementCase{"rotated90Clockwise",
                                                         {0.5f, 0.5f},
                                                         1,
                                                         1,
                                                         90,
                                                         false,
                                                         false,
                                                         {268, 368, 332, 432},
                                                         {kBlue, kRed, kYellow, kGreen}},
                                           PlacementCase{"flipX",
                                                         {0.5f, 0.5f},
                                                         1,
                                                         1,
                                                         0,
                                                         true,
                                                         false,
                                                         {268, 368, 332, 432},
                                                         {kGreen, kRed, kYellow, kBlue}},
                                           PlacementCase{"flipY",
                                                         {0.5f, 0.5f},
                                                         1,
                                                         1,
                                                         0,
                                                         false,
                                                         true,
                                                         {268, 368, 332, 432},
                                                         {kBlue, kYellow, kRed, kGreen}},
                                           PlacementCase{"flipBoth",
                                                         {1, 0},
                                                         1,
                                                         1,
                                                         0,
                                                         true,
                                                         true,
                                                         {236, 400, 300, 464},
                                                         {kYellow, kBlue, kGreen, kRed}}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             // The result becomes part of the test's name, so case names must be
                             // unique and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

// Texture rects count y downwards from the top of the image, while the screen counts upwards. The
// rect at (0, 32) therefore shows the blue bottom left quadrant.
TEST_F(SpriteTest, ARectIsCutFromTheTopLeftOfTheImage) {
    writeQuadrants("quad.png");
    const struct {
        eng::Rect rect;
        eng::Color4B color;
    } cases[] = {{{0, 0, 32, 32}, kRed},
                 {{32, 0, 32, 32}, kGreen},
                 {{0, 32, 32, 32}, kBlue},
                 {{32, 32, 32, 32}, kYellow}};
    for (const auto& c : cases) {
        // All four sprites use the same spot, so the previous one is removed first.
        scene()->removeAllChildren();
        eng::Sprite* sprite = eng::Sprite::create("quad.png", c.rect);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), eng::Size(32, 32));
        EXPECT_EQ(sprite->getTextureRect(), c.rect);
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition({100, 100});
        scene()->addChild(sprite);
        stepFrame();
        // The cut is a single quadrant, so all four samples must have its colour. A shifted rect
        // would let a neighbouring colour in.
        const eng::Color4B inside[4] = {c.color, c.color, c.color, c.color};
        expectBox(100, 100, 132, 132, inside);
    }
}

TEST_F(SpriteTest, ARectLargerThanARepeatingTextureTilesIt) {
    writeQuadrants("tile.png");
    // Loading the image first makes it possible to set the wrap mode; the sprite created below by
    // the same name then takes this cached texture.
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage("tile.png");
    ASSERT_NE(texture, nullptr);
    // OpenGL ES 2.0 repeats only textures whose sides are powers of two, which 64 x 64 fulfils.
    // Without GL_REPEAT the part beyond the first copy would not tile.
    texture->setTexParameters(GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
    eng::Sprite* sprite = eng::Sprite::create("tile.png", eng::Rect(0, 0, 256, 128));
    ASSERT_NE(sprite, nullptr);
    // The coordinates run past 1 unclamped.
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.texCoords.u, 4);
    // 256 / 64 = 4 copies across and 128 / 64 = 2 down. v grows downwards through the image, so
    // the bottom corner carries the 2.
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.v, 2);
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition({100, 200});
    scene()->addChild(sprite);
    stepFrame();
    // Four by two copies, each 64 x 64 with the image upright.
    for (int copyY = 0; copyY < 2; ++copyY) {
        for (int copyX = 0; copyX < 4; ++copyX) {
            const int x = 100 + copyX * 64;
            const int y = 200 + copyY * 64;
            // A quadrant is 32 pixels wide, so offsets 16 and 48 hit the centres. Red at the upper
            // left of every copy shows that none of them is mirrored.
            EXPECT_EQ(pixel(x + 16, y + 48), kRed) << copyX << "," << copyY;
            EXPECT_EQ(pixel(x + 48, y + 48), kGreen) << copyX << "," << copyY;
            EXPECT_EQ(pixel(x + 16, y + 16), kBlue) << copyX << "," << copyY;
            EXPECT_EQ(pixel(x + 48, y + 16), kYellow) << copyX << "," << copyY;
        }
    }
    // The first pixel right of the fourth copy and, below, the first one above the second copy:
    // the tiling ends at the rect's size.
    EXPECT_EQ(pixel(100 + 256, 260), kBlack);
    EXPECT_EQ(pixel(200, 200 + 128), kBlack);
}

TEST_F(SpriteTest, TheQuadIsBottomLeftTopLeftBottomRightTopRightAndMutable) {
    writeQuadrants("quad.png");
    eng::Sprite* sprite = eng::Sprite::create("quad.png", eng::Rect(16, 8, 32, 48));
    ASSERT_NE(sprite, nullptr);
    // A reference into the sprite and not a copy. It is used below both to read the vertices and
    // to change what is drawn, so it must stay valid across setTextureRect.
    eng::V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    // The rect covers x 16 to 48 and y 8 to 56 of a 64 x 64 image. That gives u = 0.25 and 0.75,
    // and v = 8 / 64 = 0.125 at the top and 56 / 64 = 0.875 at the bottom. Positions start at the
    // sprite's own corner, not at the rect's origin.
    const struct {
        const eng::V3F_C4B_T2F& vertex;
        float x, y, u, v;
    } corners[] = {{quad.bl, 0, 0, 0.25f, 0.875f},
                   {quad.tl, 0, 48, 0.25f, 0.125f},
                   {quad.br, 32, 0, 0.75f, 0.875f},
                   {quad.tr, 32, 48, 0.75f, 0.125f}};
    for (const auto& corner : corners) {
        EXPECT_FLOAT_EQ(corner.vertex.vertices.x, corner.x);
        EXPECT_FLOAT_EQ(corner.vertex.vertices.y, corner.y);
        EXPECT_FLOAT_EQ(corner.vertex.texCoords.u, corner.u);
        EXPECT_FLOAT_EQ(corner.vertex.texCoords.v, corner.v);
        EXPECT_EQ(corner.vertex.colors, (eng::Color4B{255, 255, 255, 255}));
    }

    // Back to the whole image, so that all four colours are there to be tinted.
    sprite->setTextureRect(eng::Rect(0, 0, 64, 64));
    sprite->setPosition({200, 200});
    scene()->addChild(sprite);
    // The colours go straight into the vertices, without setColor, and have to survive until the
    // draw.
    for (eng::V3F_C4B_T2F* vertex : {&quad.bl, &quad.tl, &quad.br, &quad.tr}) {
        vertex->colors = {0, 255, 255, 255};
    }
    stepFrame();
    // Vertex colours multiply the texel, and (0, 255, 255) removes red: red turns black, yellow
    // turns green, and green and blue stay as they are.
    const eng::Color4B tinted[4] = {kBlack, kGreen, kBlue, kGreen};
    for (int i = 0; i < 4; ++i) {
        // The sprite covers 168 to 232 on both axes, which puts the quadrant centres at 184 and
        // 216. The top row has the larger y.
        EXPECT_EQ(pixel(i % 2 ? 216 : 184, i / 2 ? 184 : 216), tinted[i]) << i;
    }
}

// One combination of texture kind, tint and opacity. With cascadingParent set, the parent's own
// colour and opacity are multiplied in as well.
struct ColorCase {
    const char* name;
    bool premultipliedTexture;
    eng::Color3B color;
    uint8_t opacity;
    bool cascadingParent;
};

// Shows the case name in failure messages, as for PlacementCase.
void PrintTo(const ColorCase& c, std::ostream* out) {
    *out << c.name;
}

class SpriteColorTest : public SpriteTest, public ::testing::WithParamInterface<ColorCase> {};

// A (255, 200, 100, 128) texture over an opaque (200, 100, 50) ground against numpy's blend
// of the texel times the vertex colour.
TEST_P(SpriteColorTest, MatchesTheBlendOfItsTexturesKind) {
    const ColorCase& c = GetParam();
    const eng::Color4B texel{255, 200, 100, 128};
    eng::Texture2D* texture = nullptr;
    // The two ways in give the two kinds of texture from the same texel: a loaded PNG has its
    // colours multiplied by alpha, while the raw upload leaves them alone.
    if (c.premultipliedTexture) {
        python(R"(
import sys
from PIL import Image
Image.new("RGBA", (8, 8), (255, 200, 100, 128)).save(sys.argv[1] + "/half.png")
)");
        texture = eng::TextureCache::getInstance()->addImage("half.png");
    } else {
        texture = straightTexture("half", texel, 8, 8);
    }
    ASSERT_NE(texture, nullptr);
    // If the texture were of the wrong kind, the rest would compare against the wrong formula, so
    // this stops the test.
    ASSERT_EQ(texture->hasPremultipliedAlpha(), c.premultipliedTexture);

    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    // The sprite takes its blend function from the texture without being told. Premultiplied
    // colours must not be multiplied by alpha again when blending.
    EXPECT_EQ(sprite->getBlendFunc(), c.premultipliedTexture ? eng::kBlendAlphaPremultiplied
                                                             : eng::kBlendAlphaNonPremultiplied);
    EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultipliedTexture);
    sprite->setColor(c.color);
    sprite->setOpacity(c.opacity);
    // 8 x 8 texels become 32 x 32 pixels, so the sampled centre is well away from the filtered
    // edges.
    sprite->setScale(4);
    sprite->setPosition({100, 100});
    // The parent is there in every case, but without the cascade flags it keeps its defaults and
    // must not affect the child.
    eng::Node* parent = eng::Node::create();
    if (c.cascadingParent) {
        parent->setCascadeColorEnabled(true);
        parent->setCascadeOpacityEnabled(true);
        parent->setColor({128, 255, 64});
        parent->setOpacity(128);
    }
    parent->addChild(sprite);
    scene()->addChild(parent);
    // The frame is cleared to this colour, which gives the known opaque ground for the blend. It
    // has to be set before the step.
    glClearColor(200 / 255.f, 100 / 255.f, 50 / 255.f, 1);
    stepFrame();
    const eng::Color4B got = pixel(100, 100);

    // Displayed values already include the parent, while getColor would give only the sprite's
    // own. The numpy script is fed with these.
    const eng::Color3B shown = sprite->getDisplayedColor();
    const uint8_t shownOpacity = sprite->getDisplayedOpacity();
    if (c.cascadingParent) {
        // Integer division truncates. Red 255 * 128 / 255 is 128, and an opacity of 200 gives 200
        // * 128 / 255 = 100. The expected values have to be rounded down in the same way as the
        // sprite's.
        EXPECT_EQ(shown,
                  (eng::Color3B{uint8_t(c.color.r * 128 / 255), uint8_t(c.color.g * 255 / 255),
                                uint8_t(c.color.b * 64 / 255)}));
        EXPECT_EQ(shownOpacity, uint8_t(c.opacity * 128 / 255));
    }
    // The premultiplied texel is (128, 100, 50, 128) after rounding down, and its vertex colour is
    // multiplied by the opacity too. Untinted, both kinds give red 128 + 200 * 127 / 255, about
    // 228. Alpha differs: the source factor applies to it as well, so it stays 255 when
    // premultiplied but falls to 191 when straight.
    const std::string out =
        python(R"(
import sys, numpy as np
r, g, b, o, premultiplied = (int(v) for v in sys.argv[2:7])
texel = np.array([255, 200, 100, 128], dtype=np.float64)
if premultiplied:
    texel[:3] = np.floor(texel[:3] * texel[3] / 255)
vertex = np.array([r, g, b, o], dtype=np.float64) / 255
if premultiplied:
    vertex[:3] *= vertex[3]
src = texel / 255 * vertex
ground = np.array([200, 100, 50, 255], dtype=np.float64) / 255
srcFactor = 1.0 if premultiplied else src[3]
out = src * srcFactor + ground * (1 - src[3])
print(" ".join(str(int(v)) for v in np.clip(np.round(out * 255), 0, 255)))
)",
               {std::to_string(shown.r), std::to_string(shown.g), std::to_string(shown.b),
                std::to_string(shownOpacity), c.premultipliedTexture ? "1" : "0"});
    int want[4] = {};
    // Also catches a script that printed something other than four numbers, before they are
    // compared.
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d", &want[0], &want[1], &want[2], &want[3]), 4)
        << out;
    const int have[4] = {got.r, got.g, got.b, got.a};
    for (int i = 0; i < 4; ++i) {
        // Shader precision and the rounding to eight bits may move a channel by one level.
        EXPECT_NEAR(have[i], want[i], 1) << "channel " << i;
    }
}

// Plain, tinted and cascaded looks each run on both kinds of texture, since the two take different
// blend functions.
INSTANTIATE_TEST_SUITE_P(
    Colors, SpriteColorTest,
    ::testing::Values(ColorCase{"premultipliedPlain", true, {255, 255, 255}, 255, false},
                      ColorCase{"premultipliedTinted", true, {200, 255, 100}, 150, false},
                      ColorCase{"straightPlain", false, {255, 255, 255}, 255, false},
                      ColorCase{"straightTinted", false, {200, 255, 100}, 150, false},
                      ColorCase{"premultipliedCascade", true, {255, 128, 255}, 200, true},
                      ColorCase{"straightCascade", false, {255, 128, 255}, 200, true}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// Records what the GL state is when the before-draw callback runs, then disturbs it.
class DrawProbe : public eng::Object {
public:
    // Filled in by the callback and read by the test after the frame.
    eng::Node* node = nullptr;
    GLint program = 0;
    GLint blendSrc = 0;
    GLint blendDst = 0;
    // The name of another texture, set by the test before drawing, which the callback binds in
    // place of the sprite's.
    GLuint decoy = 0;
    int calls = 0;

    void onBeforeDraw(eng::Node* drawn) {
        ++calls;
        node = drawn;
        // The state has to be read here, inside the draw, because later GL calls may change it
        // before the frame is over.
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDst);
        // The sprite binds its own texture on unit 0 after this.
        glActiveTexture(GL_TEXTURE0);
        // Leaves the wrong texture on unit 0 and, with the next line, the wrong unit active. A
        // sprite that had bound its texture earlier, or that did not select unit 0 again, would
        // now draw the decoy.
        glBindTexture(GL_TEXTURE_2D, decoy);
        glActiveTexture(GL_TEXTURE2);
    }
};

TEST_F(SpriteTest, TheBeforeDrawCallbackRunsAfterProgramAndBlendAndBeforeTheTexture) {
    writeQuadrants("quad.png");
    eng::Sprite* sprite = eng::Sprite::create("quad.png");
    sprite->setPosition({200, 200});
    // Differs from the default for this texture, so finding it in the probe means that the
    // sprite's own setting was applied. Opaque colours added to black still show unchanged.
    sprite->setBlendFunc({GL_SRC_ALPHA, GL_ONE});
    // Opaque black, so a draw with the decoy would be indistinguishable from the ground and fail
    // the box check.
    eng::Texture2D* decoy = straightTexture("decoy", {0, 0, 0, 255}, 2, 2);
    auto* probe = new DrawProbe();
    probe->decoy = decoy->getName();
    sprite->setOnBeforeDraw(probe, callfuncN_selector(DrawProbe::onBeforeDraw));
    scene()->addChild(sprite);
    stepFrame();
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(probe->node, sprite);
    // GL reports the program as a signed integer while the engine returns an unsigned name, hence
    // the cast.
    EXPECT_EQ(static_cast<GLuint>(probe->program), sprite->getShaderProgram()->getProgram());
    EXPECT_EQ(probe->blendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(probe->blendDst, GL_ONE);
    const eng::Color4B upright[4] = {kRed, kGreen, kBlue, kYellow};
    // The image's own colours appear although the callback had bound the decoy, so the sprite
    // binds its texture after the callback.
    expectBox(168, 168, 232, 232, upright);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    // Either form replaces the other; an empty function removes the callback.
    int functionCalls = 0;
    // The lambda refers to local variables of this test, so it must not be called after they go;
    // it is removed further down.
    sprite->setOnBeforeDraw([&](eng::Node* drawn) {
        EXPECT_EQ(drawn, sprite);
        ++functionCalls;
    });
    stepFrame();
    EXPECT_EQ(functionCalls, 1);
    // Still one call: setting a function has replaced the probe's selector and not been added to
    // it.
    EXPECT_EQ(probe->calls, 1);
    // The type is written out so that the call picks the function overload and passes an empty
    // function.
    sprite->setOnBeforeDraw(std::function<void(eng::Node*)>());
    stepFrame();
    EXPECT_EQ(functionCalls, 1);
    // By now the sprite no longer refers to the probe, so giving up the reference from new cannot
    // leave a callback to a deleted object.
    probe->release();
}

// A subclass hook that sets the colour uniform of its custom program before each draw.
class UniformSprite : public eng::Sprite {
public:
    // Counts runs of the callback stored on the sprite, as opposed to the override below.
    int storedCallbackRuns = 0;
    // Runs at the same point as the stored callback, with the program already in use, which is
    // what setting a uniform requires.
    void onBeforeDraw() override {
        eng::GLProgram* program = getShaderProgram();
        program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1.0f, 0.2f, 0.6f,
                                          1.0f);
        // The base version runs the callback stored by setOnBeforeDraw. Leaving it out would
        // silence that callback for this class.
        Sprite::onBeforeDraw();
    }
};

TEST_F(SpriteTest, EachSpriteDrawsWithItsOwnProgram) {
    writeQuadrants("quad.png");
    // The shader ignores the texture and the vertex colour, so everything this sprite draws comes
    // from the uniform set in the hook.
    const std::string fragment = std::string("precision mediump float;\n") +
                                 "uniform vec4 u_color;\n" +
                                 "void main() { gl_FragColor = u_color; }\n";
    eng::GLProgram* program =
        eng::GLProgram::createWithSources(eng::shader::positionTextureColor_vert, fragment.c_str());
    ASSERT_NE(program, nullptr);
    // The cache is shared between tests, so the entry is taken out again at the end.
    eng::ShaderCache::getInstance()->addProgram(program, "testUColorGLP");

    // The inherited create functions would make a plain Sprite, so the subclass is built by hand:
    // new, init, then autorelease. After that the scene keeps it alive.
    auto* custom = new UniformSprite();
    ASSERT_TRUE(custom->initWithFile("quad.png"));
    custom->autorelease();
    custom->setShaderProgram(program);
    custom->setOnBeforeDraw([&](eng::Node*) { ++custom->storedCallbackRuns; });
    custom->setPosition({100, 100});
    eng::Sprite* plain = eng::Sprite::create("quad.png");
    plain->setPosition({300, 100});
    scene()->addChild(custom);
    scene()->addChild(plain);
    stepFrame();
    // One frame, one run: the override does not replace the stored callback.
    EXPECT_EQ(custom->storedCallbackRuns, 1);
    // The uniform (1.0, 0.2, 0.6) in bytes: 0.2 * 255 = 51 and 0.6 * 255 = 153.
    const eng::Color4B uniform{255, 51, 153, 255};
    const eng::Color4B flat[4] = {uniform, uniform, uniform, uniform};
    expectBox(68, 68, 132, 132, flat);
    const eng::Color4B upright[4] = {kRed, kGreen, kBlue, kYellow};
    // The sprite drawn afterwards has to switch back to its own program, or it would come out in
    // the flat colour too.
    expectBox(268, 68, 332, 132, upright);
    // One draw call for each sprite.
    EXPECT_EQ(director()->getDrawCalls(), 2u);
    eng::ShaderCache::getInstance()->removeProgram("testUColorGLP");
}

TEST_F(SpriteTest, AProgramThatDidNotLinkDrawsNothingAndLogsOnce) {
    writeQuadrants("quad.png");
    // The varying is a vec2 here and a vec3 in the fragment shader. Each shader compiles by
    // itself, so the mismatch shows only at link time.
    const char* vertex = "attribute vec4 a_position; varying vec2 v_x;"
                         "void main() { v_x = a_position.xy; gl_Position = a_position; }";
    const char* fragment = "precision mediump float; varying vec3 v_x;"
                           "void main() { gl_FragColor = vec4(v_x, 1.0); }";
    auto* broken = new eng::GLProgram();
    // Setting up from sources succeeds; the failure has to come from the separate link call.
    ASSERT_TRUE(broken->initWithSources(vertex, fragment));
    hltest::LogCapture logs;
    ASSERT_FALSE(broken->link());
    eng::Sprite* sprite = eng::Sprite::create("quad.png");
    sprite->setShaderProgram(broken);
    // The sprite has to hold the program from here on, since it goes on using it for three frames.
    broken->release();
    sprite->setPosition({200, 200});
    scene()->addChild(sprite);
    // Drops the lines logged by the failed link, so that only those written while drawing are
    // counted.
    logs.clear();
    // Several frames, because a single one could not tell a line logged once from a line logged on
    // every draw.
    stepFrames(3);
    EXPECT_EQ(pixel(200, 200), kBlack);
    // A draw that is skipped must not be counted either.
    EXPECT_EQ(director()->getDrawCalls(), 0u);
    int lines = 0;
    for (const std::string& line : logs.lines()) {
        // The comparison adds 1 for each matching line and 0 for the others.
        lines += line.find("nothing drawn") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(noGLError());
}

TEST_F(SpriteTest, EveryVisibleSpriteCountsOneDraw) {
    writeQuadrants("quad.png");
    for (int i = 0; i < 4; ++i) {
        eng::Sprite* sprite = eng::Sprite::create("quad.png");
        // Steps of 80 pixels keep the 64 pixel wide sprites apart.
        sprite->setPosition({100.0f + 80 * i, 100});
        // The fourth sprite is hidden, which leaves three draws to be counted.
        sprite->setVisible(i != 3);
        scene()->addChild(sprite);
    }
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 3u);
}

// Records every three-argument initWithTexture and setTextureRect that reaches it.
class HookedSprite : public eng::Sprite {
public:
    using eng::Sprite::initWithTexture;
    using eng::Sprite::setTextureRect;

    // Counters and the last arguments seen by the two overrides, so a test can tell both that a
    // call arrived and what it carried.
    int initCalls = 0;
    eng::Texture2D* initTexture = nullptr;
    eng::Rect initRect;
    bool initRotated = false;
    int rectCalls = 0;
    eng::Size rectUntrimmed;

    // Overriding one overload hides the others of that name, which is why the using declarations
    // above bring them back. The shorter forms reach this method through virtual dispatch.
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect, bool rotated) override {
        ++initCalls;
        initTexture = texture;
        initRect = rect;
        initRotated = rotated;
        // Passes everything on, so the sprite is still set up as usual.
        return Sprite::initWithTexture(texture, rect, rotated);
    }
    // The shorter setTextureRect and the flips are counted here when they end in this form.
    void setTextureRect(const eng::Rect& rect, bool rotated,
                        const eng::Size& untrimmedSize) override {
        ++rectCalls;
        rectUntrimmed = untrimmedSize;
        Sprite::setTextureRect(rect, rotated, untrimmedSize);
    }
};

// Subclasses can override one method and catch every way of setting up a sprite. This test keeps
// that promise for each init function.
TEST_F(SpriteTest, EveryInitPathEndsInTheThreeArgumentInitWithTexture) {
    writeQuadrants("quad.png");
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage("quad.png");
    ASSERT_NE(texture, nullptr);
    // A turned frame, so that the rotated flag is seen to travel along. It covers 10 x 20 texels
    // from (4, 8), which fits the 64 x 64 image.
    eng::SpriteFrame* frame =
        eng::SpriteFrame::createWithTexture(texture, eng::Rect(4, 8, 20, 10), true, {}, {20, 10});
    // Needed only by the path that looks a frame up by name.
    eng::SpriteFrameCache::getInstance()->addSpriteFrame(frame, "piece.png");
    const eng::Rect whole(0, 0, 64, 64);
    const eng::Rect part(8, 8, 16, 16);
    // Each entry holds one way to initialise and the arguments that should arrive. Plain init
    // arrives with no texture and an empty rect, and the forms without a rect arrive with the
    // whole image.
    const struct {
        const char* name;
        std::function<bool(HookedSprite*)> init;
        eng::Texture2D* texture;
        eng::Rect rect;
        bool rotated;
    } paths[] = {
        {"init", [](HookedSprite* s) { return s->init(); }, nullptr, eng::Rect(), false},
        {"initWithFile", [](HookedSprite* s) { return s->initWithFile("quad.png"); }, texture,
         whole, false},
        {"initWithFileRect", [&](HookedSprite* s) { return s->initWithFile("quad.png", part); },
         texture, part, false},
        {"initWithTexture", [&](HookedSprite* s) { return s->initWithTexture(texture); }, texture,
         whole, false},
        {"initWithTextureRect", [&](HookedSprite* s) { return s->initWithTexture(texture, part); },
         texture, part, false},
        {"initWithSpriteFrame", [&](HookedSprite* s) { return s->initWithSpriteFrame(frame); },
         texture, frame->getRect(), true},
        {"initWithSpriteFrameName",
         [](HookedSprite* s) { return s->initWithSpriteFrameName("piece.png"); }, texture,
         frame->getRect(), true},
    };
    for (const auto& path : paths) {
        // A new sprite for each path, so the counters start at zero.
        auto* sprite = new HookedSprite();
        EXPECT_TRUE(path.init(sprite)) << path.name;
        // Exactly one call: no path goes around the method, and none runs it twice.
        EXPECT_EQ(sprite->initCalls, 1) << path.name;
        EXPECT_EQ(sprite->initTexture, path.texture) << path.name;
        EXPECT_EQ(sprite->initRect, path.rect) << path.name;
        EXPECT_EQ(sprite->initRotated, path.rotated) << path.name;
        EXPECT_EQ(sprite->getTexture(), path.texture) << path.name;
        // This holds for the turned frame as well, whose size stays upright at 20 x 10.
        EXPECT_EQ(sprite->getContentSize(), path.rect.size) << path.name;
        sprite->release();
    }
}

// Every factory returns null when it cannot find its source, and a missing file or frame name is
// logged.
TEST_F(SpriteTest, CreationFailsCleanlyWithoutItsImageOrFrame) {
    hltest::LogCapture logs;
    EXPECT_EQ(eng::Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(eng::Sprite::create("missing.png", eng::Rect(0, 0, 4, 4)), nullptr);
    EXPECT_TRUE(logs.containsFragment("no texture for missing.png"));
    EXPECT_EQ(eng::Sprite::createWithSpriteFrameName("nothing.png"), nullptr);
    EXPECT_TRUE(logs.containsFragment("no sprite frame named nothing.png"));
    // A null frame is refused like an unknown name.
    EXPECT_EQ(eng::Sprite::createWithSpriteFrame(nullptr), nullptr);

    // An empty sprite has no texture and no size, and drawing it is harmless.
    eng::Sprite* empty = eng::Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(empty->getContentSize(), eng::Size());
    scene()->addChild(empty);
    stepFrame();
    EXPECT_TRUE(noGLError());
}

TEST_F(SpriteTest, FlipsAndTheFlipActionsGoThroughSetTextureRect) {
    writeQuadrants("quad.png");
    auto* sprite = new HookedSprite();
    ASSERT_TRUE(sprite->initWithFile("quad.png", eng::Rect(0, 0, 32, 64)));
    sprite->autorelease();
    // Drops whatever setup counted, so the numbers below come from the flips alone.
    sprite->rectCalls = 0;
    sprite->setFlipX(true);
    EXPECT_EQ(sprite->rectCalls, 1);
    // A flip passes the current size on as the untrimmed size, so the content size does not
    // change.
    EXPECT_EQ(sprite->rectUntrimmed, eng::Size(32, 64));
    // Setting the value it already has does nothing, so the count stays at 1.
    sprite->setFlipX(true);
    EXPECT_EQ(sprite->rectCalls, 1);
    // setFlippedY and isFlippedY work on the same state as setFlipY and isFlipY, which is why the
    // test mixes them.
    sprite->setFlippedY(true);
    EXPECT_EQ(sprite->rectCalls, 2);
    EXPECT_TRUE(sprite->isFlipY());

    scene()->addChild(sprite);
    sprite->runAction(eng::FlipX::create(false));
    sprite->runAction(eng::FlipY::create(false));
    // A single step is enough for both actions to finish.
    stepFrame();
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_FALSE(sprite->isFlippedY());
    // Two earlier calls plus one for each action: the actions use the same route and so reach
    // subclass overrides.
    EXPECT_EQ(sprite->rectCalls, 4);

    hltest::LogCapture logs;
    eng::Node* node = eng::Node::create();
    scene()->addChild(node);
    // An action can be run on any node, so a target that is not a sprite has to be handled with a
    // log line.
    node->runAction(eng::FlipX::create(true));
    stepFrame();
    EXPECT_TRUE(logs.containsFragment("FlipX: the target is not a sprite"));
}

// A sprite that is also a targeted touch delegate.
class TouchSprite : public eng::Sprite, public eng::TouchDelegate {
public:
    // The number of touches that reached this sprite, used to see that its registration survives.
    int touches = 0;
    // Returning true claims the touch for this delegate.
    bool ccTouchBegan(eng::Touch*, eng::Event*) override {
        ++touches;
        return true;
    }
};

// Calling initWithTexture on a sprite already in the scene changes how it looks but not its place
// in the tree, its transform or its touch registration. Everything is first moved away from its
// default, so both a lost value and one that was not reset are noticed.
TEST_F(SpriteTest, ReinitialisingKeepsTheNodeAndResetsTheLook) {
    writeQuadrants("quad.png");
    eng::Texture2D* premultiplied = eng::TextureCache::getInstance()->addImage("quad.png");
    // Differs from the first texture in size, 32 x 16, and in its kind of alpha, so values that
    // depend on the texture have to change.
    eng::Texture2D* straight = straightTexture("straight", {0, 0, 255, 255}, 32, 16);
    ASSERT_TRUE(premultiplied && straight);
    auto* sprite = new TouchSprite();
    ASSERT_TRUE(sprite->initWithTexture(premultiplied));
    sprite->autorelease();
    eng::Node* child = eng::Node::create();
    sprite->addChild(child);
    // Depth 5 and tag 77 are arbitrary values that a fresh node would not have.
    scene()->addChild(sprite, 5, 77);
    director()->getTouchDispatcher()->addTargetedDelegate(sprite, 0, true);
    sprite->setPosition({400, 300});
    sprite->setScale(1.5f);
    sprite->setRotation(30);
    sprite->setFlipX(true);
    sprite->setFlipY(true);
    // From here to the shader program, these are settings that the second init has to undo.
    sprite->setColor({10, 20, 30});
    sprite->setOpacity(40);
    sprite->setOpacityModifyRGB(false);
    sprite->setBlendFunc({GL_ONE, GL_ONE});
    sprite->setAnchorPoint({0, 0});
    sprite->setShaderProgram(
        eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionTextureColorAlphaTest));
    tap(400, 300);
    // Confirms that touches arrive before the init, so the later count means something.
    ASSERT_EQ(sprite->touches, 1);

    // What belongs to the node: parent, children, transform, order, tag, running state and touch
    // handler.
    auto expectKept = [&] {
        EXPECT_EQ(sprite->getParent(), scene());
        EXPECT_EQ(sprite->getChildrenCount(), 1u);
        EXPECT_EQ(child->getParent(), sprite);
        EXPECT_EQ(sprite->getPosition(), eng::Point(400, 300));
        EXPECT_EQ(sprite->getScaleX(), 1.5f);
        EXPECT_EQ(sprite->getRotation(), 30);
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_EQ(sprite->getZOrder(), 5);
        EXPECT_EQ(sprite->getTag(), 77);
        EXPECT_TRUE(sprite->isRunning());
        EXPECT_NE(director()->getTouchDispatcher()->findHandler(sprite), nullptr);
    };
    // What belongs to the look. The rect, size, blend function and opacity mode follow from the
    // texture passed in; the rest returns to fixed defaults.
    auto expectReset = [&](eng::Texture2D* texture) {
        EXPECT_EQ(sprite->getTexture(), texture);
        EXPECT_EQ(sprite->getTextureRect(), eng::Rect(eng::Point(), texture->getContentSize()));
        EXPECT_EQ(sprite->getContentSize(), texture->getContentSize());
        EXPECT_FALSE(sprite->isFlipX());
        EXPECT_FALSE(sprite->isFlipY());
        EXPECT_EQ(sprite->getColor(), eng::kWhite3B);
        EXPECT_EQ(sprite->getOpacity(), 255);
        const bool pm = texture->hasPremultipliedAlpha();
        EXPECT_EQ(sprite->isOpacityModifyRGB(), pm);
        EXPECT_EQ(sprite->getBlendFunc(),
                  pm ? eng::kBlendAlphaPremultiplied : eng::kBlendAlphaNonPremultiplied);
        EXPECT_EQ(sprite->getAnchorPoint(), eng::Point(0.5f, 0.5f));
        EXPECT_EQ(sprite->getShaderProgram(),
                  eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionTextureColor));
    };

    ASSERT_TRUE(sprite->initWithTexture(straight));
    expectKept();
    expectReset(straight);
    // The touch still reaches it.
    tap(400, 300);
    EXPECT_EQ(sprite->touches, 2);
    // Upright and unscaled, the 32 x 16 texture covers x 384 to 416 and y 292 to 308, with the
    // sampled pixel in its middle.
    sprite->setRotation(0);
    sprite->setScale(1);
    stepFrame();
    // Plain blue shows that the new texture is drawn and that the earlier tint and opacity are
    // gone.
    EXPECT_EQ(pixel(400, 300), kBlue);

    // Changes the look again and restores the rotation and scale that expectKept looks for, then
    // goes from straight back to premultiplied alpha.
    sprite->setFlipX(true);
    sprite->setColor({1, 2, 3});
    sprite->setRotation(30);
    sprite->setScale(1.5f);
    ASSERT_TRUE(sprite->initWithTexture(premultiplied));
    expectKept();
    expectReset(premultiplied);
    // Ends the registration made above, so the dispatcher does not keep this sprite after the
    // test.
    director()->getTouchDispatcher()->removeDelegate(sprite);
}

TEST_F(SpriteTest, RemoveUnusedTexturesKeepsTheTexturesSpritesHold) {
    writeQuadrants("shown.png");
    writeQuadrants("unused.png", 8);
    eng::Sprite* sprite = eng::Sprite::create("shown.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition({200, 200});
    scene()->addChild(sprite);
    auto* cache = eng::TextureCache::getInstance();
    // The name is taken before the removal, because the texture object is deleted with its cache
    // entry.
    const GLuint unusedName = cache->addImage("unused.png")->getName();
    cache->removeUnusedTextures();
    // The sprite's own reference is what marks this texture as used; being in the cache does not
    // count.
    EXPECT_EQ(cache->textureForKey("shown.png"), sprite->getTexture());
    EXPECT_EQ(cache->textureForKey("unused.png"), nullptr);
    // The GL texture must be gone too, not just its cache entry.
    EXPECT_FALSE(glIsTexture(unusedName));
    stepFrame();
    const eng::Color4B upright[4] = {kRed, kGreen, kBlue, kYellow};
    // Drawing afterwards shows that the kept texture still has its image and not merely its key.
    expectBox(168, 168, 232, 232, upright);
}

} // namespace
