/*
 * Tests the quad atlas by its stored quads and by the pixels it draws. Quads come from small
 * builders, go into an atlas by insert or update, and reach the screen through a node that sets
 * program, uniforms and blending before drawing the atlas. A test then steps one frame and
 * compares pixels or the director's draw call count with values worked out from the same formulas
 * that placed the quads. Other tests compare the quad array directly, to pin down order, capacity
 * and what a refused call leaves untouched.
 */
#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_atlas.h"
#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using eng::Color4B;
using eng::TextureAtlas;
using eng::V3F_C4B_T2F_Quad;

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

// A w x h quad at (x, y) in one colour showing the texture rectangle [u0, u1] x [v0, v1]
// (v = 0 at the quad's top edge).
V3F_C4B_T2F_Quad quadAt(float x, float y, float w, float h, Color4B color, float u0 = 0,
                        float v0 = 0, float u1 = 1, float v1 = 1) {
    V3F_C4B_T2F_Quad quad;
    // Bottom corners take v1 and top corners v0, because texture rows are stored top first. With
    // the defaults, the bottom left corner gets (0, 1) and the top left (0, 0).
    quad.bl = {{x, y, 0}, color, {u0, v1}};
    quad.tl = {{x, y + h, 0}, color, {u0, v0}};
    quad.br = {{x + w, y, 0}, color, {u1, v1}};
    quad.tr = {{x + w, y + h, 0}, color, {u1, v0}};
    return quad;
}

// Draws its atlas with the given program and blending off; `beforeDraw` runs just before.
class AtlasNode : public eng::Node {
public:
    TextureAtlas* atlas = nullptr;
    const char* programKey = eng::kShaderPositionTextureColor;
    std::function<void()> beforeDraw;

    // Balances the reference that show() takes with assignRetained; a node that was never given an
    // atlas holds null here.
    ~AtlasNode() override { eng::safeRelease(atlas); }

    void draw() override {
        eng::GLProgram* program = eng::ShaderCache::getInstance()->programForKey(programKey);
        program->use();
        program->setUniformsForBuiltins();
        eng::gl::blendFunc(GL_ONE, GL_ZERO);
        // The hook runs after the program and blending are set, so whatever GL state it leaves is
        // exactly what drawQuads() meets.
        if (beforeDraw) {
            beforeDraw();
        }
        atlas->drawQuads();
    }
};

class TextureAtlasTest : public hltest::GLTest {
protected:
    // Adds a node drawing `atlas` to the scene (the node holds the atlas).
    AtlasNode* show(TextureAtlas* atlas, const char* programKey) {
        auto* node = new AtlasNode();
        node->init();
        eng::assignRetained(node->atlas, atlas);
        node->programKey = programKey;
        scene()->addChild(node);
        // Drops the creation reference only after the scene has taken its own. The returned
        // pointer is therefore good for as long as the node stays in the scene.
        node->release();
        return node;
    }

    // 16 x 16 texels: red top left, green top right, blue bottom left, yellow bottom right.
    static eng::Texture2D* quadrantTexture() {
        std::vector<unsigned char> texels;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Row 0 is the top row, so y < 8 selects red and green. Texel (12, 3) is green and
                // texel (3, 12) is blue.
                const Color4B c = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kYellow);
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        auto* texture = new eng::Texture2D();
        EXPECT_TRUE(texture->initWithData(texels.data(), eng::Texture2D::PixelFormat::RGBA8888, 16,
                                          16, eng::Size(16, 16)));
        // Unfiltered sampling keeps neighbouring quadrants from mixing at their shared edges,
        // which the exact colour comparisons depend on.
        texture->setAliasTexParameters();
        // The caller gets no reference of its own, so whoever needs the texture for longer must
        // retain it.
        texture->autorelease();
        return texture;
    }

    // Quadrant k of quadrantTexture() (0 red, 1 green, 2 blue, 3 yellow) on an 8 x 8 quad.
    static V3F_C4B_T2F_Quad quadrantQuad(float x, float y, int k) {
        const float u0 = (k % 2) * 0.5f;
        // Integer division picks the row before scaling: k = 3 gives u0 = 0.5 and v0 = 0.5, the
        // yellow corner, and k = 1 gives 0.5 and 0, the green one.
        const float v0 = (k / 2) * 0.5f;
        return quadAt(x, y, 8, 8, kWhite, u0, v0, u0 + 0.5f, v0 + 0.5f);
    }
};

TEST_F(TextureAtlasTest, The301stQuadGrowsTheCapacityTo400AndAllDrawInOneCall) {
    constexpr Color4B kQuadrants[] = {kRed, kGreen, kBlue, kYellow};
    TextureAtlas* atlas = TextureAtlas::createWithTexture(quadrantTexture(), 300);
    ASSERT_NE(atlas, nullptr);
    // Ninety cells of 8 points make rows 720 points wide, inside the 768 point design width. Cell
    // 300 falls in column 30 of row 3, at (240, 24).
    auto cell = [](unsigned i) { return eng::Point(8.0f * (i % 90), 8.0f * (i / 90)); };
    for (unsigned i = 0; i < 300; ++i) {
        ASSERT_TRUE(atlas->insertQuad(quadrantQuad(cell(i).x, cell(i).y, int(i % 4)), i));
    }
    const V3F_C4B_T2F_Quad last = quadrantQuad(cell(300).x, cell(300).y, 300 % 4);
    {
        hltest::LogCapture log;
        // Index 300 is the next free position, so only the exhausted capacity can refuse this
        // insert. The same quad at the same index goes in once the atlas has grown.
        EXPECT_FALSE(atlas->insertQuad(last, 300));
        EXPECT_TRUE(log.containsFragment("full"));
    }
    ASSERT_TRUE(atlas->resizeCapacity(400));
    EXPECT_EQ(atlas->getCapacity(), 400u);
    EXPECT_EQ(atlas->getTotalQuads(), 300u);
    ASSERT_TRUE(atlas->insertQuad(last, 300));

    show(atlas, eng::kShaderPositionTextureColor);
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 1u);
    for (unsigned i = 0; i < 301; ++i) {
        const eng::Point centre = cell(i) + eng::Point(4, 4);
        ASSERT_EQ(pixelAt(centre), kQuadrants[i % 4]) << "quad " << i;
    }
    // The cell after the last quad stays black, so the draw covers the 301 quads in use and not
    // all 400 slots.
    EXPECT_EQ(pixelAt(cell(301) + eng::Point(4, 4)), kBlack);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureAtlasTest, AnAtlasWithoutTextureDrawsPositionColourQuads) {
    TextureAtlas* atlas = TextureAtlas::createWithCapacity(3);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(), nullptr);
    const Color4B colours[] = {kRed, kGreen, {10, 20, 30, 255}};
    for (unsigned i = 0; i < 3; ++i) {
        // Each index equals the current total, so updateQuad appends here and raises the count
        // that is drawn.
        ASSERT_TRUE(atlas->updateQuad(quadAt(100.0f + 50 * i, 200, 40, 30, colours[i]), i));
    }
    show(atlas, eng::kShaderPositionColor);
    stepFrame();
    for (unsigned i = 0; i < 3; ++i) {
        // The probes lie one point inside opposite corners and in the gap. For i = 0 the quad
        // covers x 100 to 140, and x = 145 is before the next quad at 150.
        EXPECT_EQ(pixelAt({101.0f + 50 * i, 201}), colours[i]);
        EXPECT_EQ(pixelAt({139.0f + 50 * i, 229}), colours[i]);
        EXPECT_EQ(pixelAt({145.0f + 50 * i, 215}), kBlack);
    }
    EXPECT_EQ(director()->getDrawCalls(), 1u);
}

TEST_F(TextureAtlasTest, TenThousandQuadsDrawCorrectly) {
    constexpr int kSide = 100;
    constexpr int kCell = 4;
    TextureAtlas* atlas = TextureAtlas::createWithCapacity(kSide * kSide);
    ASSERT_NE(atlas, nullptr);
    auto colourOf = [](int r, int c) {
        // Red encodes the row and green the column, so each cell has its own colour and a
        // misplaced quad shows up. The largest value is 99 * 2 + 1 = 199, which fits a byte; blue
        // is wrapped explicitly.
        return Color4B{uint8_t(r * 2 + 1), uint8_t(c * 2 + 1), uint8_t((r * 7 + c * 3) % 256), 255};
    };
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            ASSERT_TRUE(atlas->insertQuad(
                quadAt(float(c * kCell), float(r * kCell), kCell, kCell, colourOf(r, c)),
                atlas->getTotalQuads()));
        }
    }
    EXPECT_EQ(atlas->getTotalQuads(), 10000u);
    show(atlas, eng::kShaderPositionColor);
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 1u);
    eng::Image* image = readRect(0, 0, kSide * kCell, kSide * kCell);
    ASSERT_NE(image, nullptr);
    // Mismatches are summed because the grid has 400 x 400 pixels, and one expectation per pixel
    // could flood the output.
    int wrong = 0;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            // Image rows go top first; every pixel of the cell has its colour.
            for (int dy = 0; dy < kCell; ++dy) {
                for (int dx = 0; dx < kCell; ++dx) {
                    const int x = c * kCell + dx;
                    // Turns the upward design y into a downward image row: r = 0 with dy = 0 reads
                    // row 399, the bottom one.
                    const int y = kSide * kCell - 1 - (r * kCell + dy);
                    wrong += hltest::pixelOf(image, x, y) != colourOf(r, c);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    if (wrong) {
        saveArtefact(image, "grid");
    }
}

TEST_F(TextureAtlasTest, RawGLStateLeftBehindNeitherDisturbsTheDrawNorSurvivesIt) {
    TextureAtlas* atlas = TextureAtlas::createWithTexture(quadrantTexture(), 4);
    for (int k = 0; k < 4; ++k) {
        atlas->insertQuad(quadrantQuad(20.0f + 10 * k, 20, k), unsigned(k));
    }
    AtlasNode* node = show(atlas, eng::kShaderPositionTextureColor);
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    GLuint vertexArray = 0;
    const bool es3 = eng::GLCaps::get().isES3();
    if (es3) {
        glGenVertexArrays(1, &vertexArray);
    }
    eng::Texture2D* other = quadrantTexture();
    // Part-style raw GL: buffers and a vertex array bound, another texture on unit 0 and
    // another unit active.
    node->beforeDraw = [&] {
        if (es3) {
            // The attributes on in that vertex array only, so enabling them before leaving
            // it would draw nothing.
            eng::gl::enableVertexAttribs(eng::kVertexAttribFlagNone);
            glBindVertexArray(vertexArray);
            eng::gl::enableVertexAttribs(eng::kVertexAttribFlagPosColorTex);
        }
        // With an array buffer bound, GL treats vertex pointers as offsets into that buffer, so a
        // draw relying on client memory or on its own buffers must rebind first. The element
        // buffer does the same to index pointers.
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
        eng::gl::bindTexture2DN(0, other->getName());
        glActiveTexture(GL_TEXTURE3);
    };
    // Swaps the texture after the quads were inserted; their coordinates still fit because the new
    // one has the same layout.
    atlas->setTexture(quadrantTexture());
    stepFrame();
    const Color4B expected[] = {kRed, kGreen, kBlue, kYellow};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(pixelAt({24.0f + 10 * k, 24}), expected[k]) << k;
    }
    GLint binding = -1;
    // The draw must leave no buffer bound, or later code passing client arrays would have its
    // pointers read as offsets.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    if (es3) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
        EXPECT_EQ(binding, 0);
        glDeleteVertexArrays(1, &vertexArray);
    }
    glDeleteBuffers(2, buffers);
    EXPECT_TRUE(noGLError());
}

TEST_F(TextureAtlasTest, AFailedResizeKeepsTheQuadsAndTheCapacity) {
    TextureAtlas* atlas = TextureAtlas::createWithCapacity(10);
    for (unsigned i = 0; i < 10; ++i) {
        atlas->insertQuad(quadAt(float(i * 10), 300, 8, 8, {uint8_t(20 * i), 200, 0, 255}), i);
    }
    // A copy, not a pointer, because resizing may move the quad array; the comparisons below call
    // getQuads() again for the same reason.
    std::vector<V3F_C4B_T2F_Quad> before(atlas->getQuads(), atlas->getQuads() + 10);
    {
        hltest::LogCapture log;
        EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::kMaxCapacity + 1));
        EXPECT_TRUE(log.containsFragment("capacity"));
    }
    EXPECT_EQ(atlas->getCapacity(), 10u);
    ASSERT_EQ(atlas->getTotalQuads(), 10u);
    EXPECT_EQ(std::memcmp(before.data(), atlas->getQuads(), sizeof(V3F_C4B_T2F_Quad) * 10), 0);
    show(atlas, eng::kShaderPositionColor);
    stepFrame();
    for (unsigned i = 0; i < 10; ++i) {
        // Probes the middle of each 8 x 8 quad: i = 9 starts at x = 90, is read at 94 and has red
        // 180.
        EXPECT_EQ(pixelAt({i * 10.0f + 4, 304}), (Color4B{uint8_t(20 * i), 200, 0, 255}));
    }
    // The largest capacity 16-bit indices reach still works.
    EXPECT_TRUE(atlas->resizeCapacity(TextureAtlas::kMaxCapacity));
    EXPECT_EQ(std::memcmp(before.data(), atlas->getQuads(), sizeof(V3F_C4B_T2F_Quad) * 10), 0);
}

TEST_F(TextureAtlasTest, InsertUpdateAndShrinkKeepTheQuadsInOrder) {
    TextureAtlas* atlas = TextureAtlas::createWithCapacity(4);
    // The number is stored as the quad's left x, so marks() can read the order back from the array
    // without drawing.
    auto mark = [](int n) { return quadAt(float(n), 0, 1, 1, kWhite); };
    auto marks = [&] {
        std::vector<int> out;
        for (unsigned i = 0; i < atlas->getTotalQuads(); ++i) {
            out.push_back(int(atlas->getQuads()[i].bl.vertices.x));
        }
        return out;
    };
    ASSERT_TRUE(atlas->insertQuad(mark(1), 0));
    ASSERT_TRUE(atlas->insertQuad(mark(3), 1));
    // Index 1 is occupied, so the insert moves quad 3 up to index 2 and does not overwrite it.
    ASSERT_TRUE(atlas->insertQuad(mark(2), 1));
    // Index 3 equals the total, so this update appends; the later update at index 0 replaces a
    // quad in place.
    ASSERT_TRUE(atlas->updateQuad(mark(4), 3));
    EXPECT_EQ(marks(), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(atlas->updateQuad(mark(9), 0));
    EXPECT_EQ(marks(), (std::vector<int>{9, 2, 3, 4}));
    {
        hltest::LogCapture log;
        atlas->removeAllQuads();
        atlas->insertQuad(mark(5), 0);
        // With one quad stored, index 2 would leave a hole at index 1. Insert and update both
        // refuse it, with one log line each.
        EXPECT_FALSE(atlas->insertQuad(mark(6), 2));
        EXPECT_FALSE(atlas->updateQuad(mark(6), 2));
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_EQ(marks(), (std::vector<int>{5}));
    EXPECT_EQ(atlas->getCapacity(), 4u);
    atlas->insertQuad(mark(6), 1);
    atlas->insertQuad(mark(7), 2);
    // Shrinking below the three stored quads cuts from the end: 7 is dropped, while 5 and 6 keep
    // their places.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(marks(), (std::vector<int>{5, 6}));
}

} // namespace
