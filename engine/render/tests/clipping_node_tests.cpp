/*
 * Draws a red square through ClippingNode stencils and compares the pixels read back with the
 * shape the stencil should leave. The fixture writes the stencil images, circleClip() builds the
 * usual node, and expectSquare() judges a 100 x 100 area against a predicate. The same clip is
 * tried on screen, in a framebuffer object (OffscreenTarget) and in a render texture, with and
 * without stencil storage. A drawing test builds its nodes, lets a frame or a visit run, and then
 * reads the pixels, because nothing is drawn before that.
 */
#include "engine/gl/framebuffer_readback.h"
#include "engine/gl/gl.h"
#include "engine/gl/shader_cache.h"
#include "engine/image/image.h"
#include "engine/render/clipping_node.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using spritetest::kBlack;
using spritetest::kRed;

// The circle stencil: a 100 x 100 PNG, an opaque white disc of radius 50 on transparency.
constexpr int kSide = 100;
// Where the clipping node sits, in design points; the circle and the square child are
// centred on it, so the square covers [150, 250) x [250, 350).
constexpr int kCentreX = 200;
constexpr int kCentreY = 300;
// 200 - 50 = 150, and below it 300 - 50 = 250: the lower left corner from which the read-backs
// start.
constexpr int kLeft = kCentreX - kSide / 2;
constexpr int kBottom = kCentreY - kSide / 2;

// A framebuffer of the window's size, drawn into during the scene's visit as a capture of
// the screen is: bound, cleared, its children visited, the previous binding put back.
class OffscreenTarget : public eng::Node {
public:
    // Needs a current GL context. The framebuffer may turn out incomplete, so callers test
    // isComplete() before they draw.
    static OffscreenTarget* create(bool withStencil) {
        auto* target = eng::create<OffscreenTarget>();
        target->make(withStencil);
        return target;
    }
    // m_stencil is still 0 when no stencil was asked for, and GL ignores the name 0 in a delete.
    ~OffscreenTarget() override {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteTextures(1, &m_texture);
        glDeleteRenderbuffers(1, &m_stencil);
    }

    void visit() override {
        GLint previous = 0;
        // The binding is queried and not taken to be 0, so the node also works when it is visited
        // while another framebuffer is bound.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        // Clears with the colour already set in the context. The tests compare pixels that nothing
        // was drawn to with kBlack, so that colour has to be opaque black.
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        eng::Node::visit();
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        // The viewport belongs to the context and not to the framebuffer, so putting the binding
        // back does not restore it.
        eng::Director::getInstance()->setViewport();
    }

    // The rectangle of the framebuffer, rows top first.
    eng::Image* read(int x, int y, int width, int height) const {
        // Unlike visit(), this leaves framebuffer 0 bound and not the previous one, so call it
        // between frames and not during a visit.
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        eng::Image* image = eng::readFramebufferPixels(x, y, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return image;
    }
    bool isComplete() const { return m_complete; }

private:
    // The same size as the window's frame, so a node lands on the same pixel here as on screen and
    // kLeft and kBottom serve for both.
    static constexpr int kWidth = 768;
    static constexpr int kHeight = 1024;

    void make(bool withStencil) {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // The null pointer allocates storage without filling it; the contents are undefined until
        // visit() clears them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // The default minifying filter reads mipmaps, and this texture has level 0 alone.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        // A framebuffer with just a colour texture can still be complete. It has no stencil bits,
        // which is the case the fallback test needs.
        if (withStencil) {
            glGenRenderbuffers(1, &m_stencil);
            glBindRenderbuffer(GL_RENDERBUFFER, m_stencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, kWidth, kHeight);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      m_stencil);
        }
        // The status is that of the bound framebuffer, so it is taken before the binding goes back
        // to 0.
        m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint m_texture = 0;
    GLuint m_framebuffer = 0;
    GLuint m_stencil = 0;
    bool m_complete = false;
};

// Holds the stencil pictures and the circle's decoded copy, which serves as the reference for what
// a clip should show.
class ClippingNodeTest : public spritetest::SpriteFixture {
protected:
    ClippingNodeTest() {
        // The pictures are written before a test body runs, so the tests can create sprites from
        // them by bare file name.
        python(R"(
import sys
from PIL import Image, ImageDraw
root = sys.argv[1]
img = Image.new("RGBA", (100, 100), (0, 0, 0, 0))
ImageDraw.Draw(img).ellipse((0, 0, 99, 99), fill=(255, 255, 255, 255))
img.save(root + "/circle.png")
# Two alphas: 100 on the left half, 200 on the right.
halves = Image.new("RGBA", (100, 100), (255, 255, 255, 100))
halves.paste((255, 255, 255, 200), (50, 0, 100, 100))
halves.save(root + "/halves.png")
)");
        m_circle = new eng::Image();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(m_circle->initWithImageFile(m_dir.path() + "/circle.png"));
    }
    ~ClippingNodeTest() override { m_circle->release(); }

    // Whether the circle covers the square's pixel (x, y), rows top first.
    bool inCircle(int x, int y) const { return hltest::pixelOf(m_circle, x, y).a > 0; }

    // A clipping node at the centre with a circle stencil, holding the red square.
    eng::ClippingNode* circleClip(float threshold = 0) {
        eng::ClippingNode* clip = eng::ClippingNode::create(eng::Sprite::create("circle.png"));
        // At threshold 0 a stencil pixel with alpha above 0 lets the square through, which is the
        // rule inCircle() applies to the picture.
        clip->setAlphaThreshold(threshold);
        clip->setPosition({kCentreX, kCentreY});
        clip->addChild(square());
        return clip;
    }
    static eng::Node* square() {
        eng::LayerColor* square = eng::LayerColor::create(kRed, kSide, kSide);
        // The layer reaches from its position to the right and up, so -50 on both axes puts the
        // middle of the square on the clip's origin.
        square->setPosition({-kSide / 2, -kSide / 2});
        return square;
    }

    // Compares the square at (x0, y0) of `image` (rows top first) with `expectRed`, pixel by
    // pixel; saves the image as an artefact on a mismatch.
    void expectSquare(eng::Image* image, const std::function<bool(int, int)>& expectRed,
                      const std::string& name, int x0 = 0, int y0 = 0) {
        // A fatal failure here leaves this helper and not the test that called it.
        ASSERT_NE(image, nullptr);
        int mismatches = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const eng::Color4B want = expectRed(x, y) ? kRed : kBlack;
                // The count goes up after the colours are found to differ, thanks to the short
                // circuit. The first five wrong pixels are reported one by one and the rest go
                // into the total.
                if (hltest::pixelOf(image, x0 + x, y0 + y) != want && ++mismatches <= 5) {
                    ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ")";
                }
            }
        }
        if (mismatches) {
            ADD_FAILURE() << name << ": " << mismatches << " pixels differ, see "
                          << saveArtefact(image, name);
        }
    }
    eng::Image* screenSquare() const { return readRect(kLeft, kBottom, kSide, kSide); }

    eng::Image* m_circle = nullptr;
};

TEST_F(ClippingNodeTest, CircleStencilClipsASquareOnScreen) {
    scene()->addChild(circleClip());
    stepFrame();
    eng::Image* image = screenSquare();
    // The image is row for row the same size as the stencil picture, so (x, y) can be looked up in
    // both without an offset.
    expectSquare(
        image, [&](int x, int y) { return inCircle(x, y); }, "circle");
    // The same verdict from PIL: the read-back is red exactly where the stencil is opaque.
    const std::string shot = m_dir.path() + "/shot.png";
    ASSERT_TRUE(image->saveToFile(shot, false));
    // The script prints the number of wrong pixels, and print() ends the line, hence "0\n".
    EXPECT_EQ(python(R"(
import sys
from PIL import Image
root, shot = sys.argv[1], sys.argv[2]
mask = Image.open(root + "/circle.png").getchannel("A").load()
got = Image.open(shot).convert("RGBA").load()
bad = sum(1 for y in range(100) for x in range(100)
          if got[x, y] != ((255, 0, 0, 255) if mask[x, y] > 0 else (0, 0, 0, 255)))
print(bad)
)",
                     {shot}),
              "0\n");
    // This corner pixel lies about 69 from the centre, outside the radius of 50.
    EXPECT_EQ(pixel(kLeft + 1, kBottom + 1), kBlack);
    EXPECT_EQ(pixel(kCentreX, kCentreY), kRed);
    // The node has to switch the stencil test off again, or whatever is drawn next would be
    // clipped too.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(noGLError());
}

TEST_F(ClippingNodeTest, InvertedDrawsOutsideTheStencil) {
    eng::ClippingNode* clip = circleClip();
    clip->setInverted(true);
    scene()->addChild(clip);
    stepFrame();
    // The expected picture is the exact complement of the circle within the square.
    expectSquare(
        screenSquare(), [&](int x, int y) { return !inCircle(x, y); }, "inverted");
}

TEST_F(ClippingNodeTest, StateAroundTheNodeIsKeptAndLaterSiblingsAreNotClipped) {
    scene()->addChild(circleClip());
    // Drawn after the clipping node over the same place, to the left half of the square.
    eng::LayerColor* after = eng::LayerColor::create(spritetest::kGreen, kSide / 2, kSide);
    after->setPosition({kLeft, kBottom});
    scene()->addChild(after);
    // Values unlike GL's defaults, so a node that reset the state instead of restoring it would be
    // noticed below.
    glStencilMask(0x0f);
    glStencilFunc(GL_LEQUAL, 3, 0x07);
    stepFrame();
    // This corner is outside the circle, so green here means that the sibling was drawn without
    // the clip.
    EXPECT_EQ(pixel(kLeft + 1, kBottom + 1), spritetest::kGreen);
    // About 57 from the centre and to the right of the green layer: black shows that the square
    // itself was still clipped.
    EXPECT_EQ(pixel(kCentreX + 40, kCentreY + 40), kBlack);
    GLint mask = 0, func = 0, ref = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    EXPECT_EQ(mask, 0x0f);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(ref, 3);
    // Sets the stencil state back to values that let everything through, so that it does not
    // outlast the test.
    glStencilMask(0xff);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
}

// As fractions the two alphas are 100 / 255, about 0.39, and 200 / 255, about 0.78. A threshold of
// 0.5 therefore stops the left half alone, and 0.9 stops both.
struct ThresholdCase {
    const char* name;
    float threshold;
    bool leftPasses;  // stencil alpha 100
    bool rightPasses; // stencil alpha 200
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* out) {
    *out << c.name;
}

class ClippingThresholdTest : public ClippingNodeTest,
                              public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ClippingThresholdTest, AlphaAboveTheThresholdPasses) {
    const ThresholdCase& c = GetParam();
    eng::Sprite* stencil = eng::Sprite::create("halves.png");
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
    clip->setAlphaThreshold(c.threshold);
    clip->setPosition({kCentreX, kCentreY});
    clip->addChild(square());
    scene()->addChild(clip);
    stepFrame();
    expectSquare(
        screenSquare(), [&](int x, int) { return x < kSide / 2 ? c.leftPasses : c.rightPasses; },
        c.name);
    // The stencil drew through the alpha test only for its pass.
    EXPECT_EQ(stencil->getShaderProgram(),
              eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionTextureColor));
}

// The case names become part of the test names, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Thresholds, ClippingThresholdTest,
                         ::testing::Values(ThresholdCase{"zero", 0, true, true},
                                           ThresholdCase{"half", 0.5f, false, true},
                                           ThresholdCase{"above_both", 0.9f, false, false},
                                           // 1: no alpha test, the stencil's whole quad.
                                           ThresholdCase{"one", 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClippingNodeTest, NestedClipsIntersect) {
    struct Case {
        const char* name;
        bool innerInverted;
    };
    for (const Case& c : {Case{"nested", false}, Case{"nested_inverted", true}}) {
        // Without this the second case would be drawn together with the first one's nodes.
        scene()->removeAllChildren();
        eng::ClippingNode* outer = circleClip();
        // Takes out the square that circleClip() added; drawn under the outer clip alone, it would
        // fill the whole circle with red.
        outer->removeAllChildren();
        // The inner stencil: the top half of the square.
        eng::LayerColor* half = eng::LayerColor::create(kRed, kSide, kSide / 2);
        half->setPosition({-kSide / 2, 0});
        eng::ClippingNode* inner = eng::ClippingNode::create(half);
        inner->setInverted(c.innerInverted);
        inner->addChild(square());
        outer->addChild(inner);
        scene()->addChild(outer);
        stepFrame();
        // Rows count from the top, so the inner stencil is y < 50. At row 10 the plain case
        // expects red inside the circle and the inverted case black; at row 60 it is the other way
        // round.
        expectSquare(
            screenSquare(),
            [&](int x, int y) { return inCircle(x, y) && ((y < kSide / 2) != c.innerInverted); },
            c.name);
    }
}

// Eight levels, each stencil a band of x: level i covers [100 + 5i, 400 - 5(7 - i)), so only
// independent planes give the intersection [135, 365).
TEST_F(ClippingNodeTest, EightLevelsNestThroughBitPlanesAndANinthFallsBack) {
    hltest::LogCapture logs;
    eng::Node* parent = scene();
    // Each clip becomes the parent of the next, so the child added last has nine clips above it.
    for (int i = 0; i < 9; ++i) {
        // The ninth level's stencil would cut the child at x 250.
        const float left = i < 8 ? 100.0f + 5 * i : 0.0f;
        const float right = i < 8 ? 400.0f - 5 * (7 - i) : 250.0f;
        eng::ClippingNode* clip =
            eng::ClippingNode::create(eng::LayerColor::create(kRed, right - left, 100));
        // The clips stay at the origin, so the stencil's position reads directly in design points.
        // Level 3, for example, covers x from 115 to 380.
        clip->getStencil()->setPosition({left, 500});
        parent->addChild(clip);
        parent = clip;
    }
    // Spans x from 0 to 400, beyond both ends of the intersection, so the edges found below come
    // from the stencils and not from the child.
    eng::LayerColor* child = eng::LayerColor::create(kRed, 400, 100);
    child->setPosition({0, 500});
    parent->addChild(child);
    // Two frames, so that a message repeated each frame would be counted twice below.
    stepFrames(2);
    // 134 falls just short of the band of level 7, and 365 is the first pixel past the band of
    // level 0. The pixel at 300 is beyond the ninth stencil's end at 250, so red there shows that
    // this stencil was not applied.
    EXPECT_EQ(pixel(134, 550), kBlack);
    EXPECT_EQ(pixel(135, 550), kRed);
    EXPECT_EQ(pixel(300, 550), kRed);
    EXPECT_EQ(pixel(364, 550), kRed);
    EXPECT_EQ(pixel(365, 550), kBlack);
    int fallbacks = 0;
    for (const std::string& line : logs.lines()) {
        // The comparison adds 1 for a matching line and 0 for the others.
        fallbacks += line.find("ClippingNode: nested deeper") != std::string::npos;
    }
    EXPECT_EQ(fallbacks, 1);
}

TEST_F(ClippingNodeTest, NoStencilNodeClipsEverythingUnlessInverted) {
    for (bool inverted : {false, true}) {
        scene()->removeAllChildren();
        eng::ClippingNode* clip = circleClip();
        // With no stencil nothing is marked, so the plain clip passes no pixel and the inverted
        // one passes them all.
        clip->setStencil(nullptr);
        clip->setInverted(inverted);
        scene()->addChild(clip);
        stepFrame();
        EXPECT_EQ(pixel(kCentreX, kCentreY), inverted ? kRed : kBlack);
    }
}

TEST_F(ClippingNodeTest, ClipsInsideAFramebufferWithAStencilAttachment) {
    OffscreenTarget* target = OffscreenTarget::create(true);
    // An incomplete framebuffer would fail the drawing for a reason that has nothing to do with
    // clipping.
    ASSERT_TRUE(target->isComplete());
    target->addChild(circleClip());
    scene()->addChild(target);
    stepFrame();
    expectSquare(
        target->read(kLeft, kBottom, kSide, kSide), [&](int x, int y) { return inCircle(x, y); },
        "offscreen");
    // The screen got nothing.
    EXPECT_EQ(pixel(kCentreX, kCentreY), kBlack);
}

TEST_F(ClippingNodeTest, WithoutStencilBitsChildrenAreDrawnUnclippedAndItLogsOnce) {
    hltest::LogCapture logs;
    OffscreenTarget* target = OffscreenTarget::create(false);
    ASSERT_TRUE(target->isComplete());
    target->addChild(circleClip());
    scene()->addChild(target);
    // Three frames over the same target, against the single message expected below.
    stepFrames(3);
    // The whole square must be red, corners included, where the circle would have cut it.
    expectSquare(
        target->read(kLeft, kBottom, kSide, kSide), [](int, int) { return true; }, "unclipped");
    int fallbacks = 0;
    for (const std::string& line : logs.lines()) {
        fallbacks += line.find("ClippingNode: the target has no stencil bits") != std::string::npos;
    }
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(noGLError());
}

TEST_F(ClippingNodeTest, InsideARenderTexture) {
    struct Case {
        const char* name;
        eng::RenderTexture::DepthStencilFormat format;
        bool clipped;
    };
    using Format = eng::RenderTexture::DepthStencilFormat;
    for (const Case& c :
         {Case{"rt_stencil8", Format::STENCIL8, true}, Case{"rt_d24s8", Format::D24S8, true},
          Case{"rt_no_stencil", Format::NONE, false}}) {
        // A new capture for each case, so a message from one format cannot count for another.
        hltest::LogCapture logs;
        eng::RenderTexture* target = eng::RenderTexture::create(
            2 * kSide, 2 * kSide, eng::Texture2D::PixelFormat::RGBA8888, c.format);
        ASSERT_NE(target, nullptr) << c.name;
        eng::ClippingNode* clip = circleClip();
        // The target is 200 x 200 with the clip at its middle, so the square starts at 100 - 50 =
        // 50 on both axes. Those are the offsets passed to expectSquare().
        clip->setPosition({kSide, kSide});
        // The picture compared is the second pass, so state left behind by the first would show in
        // it.
        for (int i = 0; i < 2; ++i) {
            // Opaque black, the colour expectSquare() wants outside the clip.
            target->beginWithClear(0, 0, 0, 1);
            clip->visit();
            target->end();
        }
        expectSquare(
            target->newImage(), [&](int x, int y) { return !c.clipped || inCircle(x, y); }, c.name,
            kSide / 2, kSide / 2);
        EXPECT_EQ(logs.containsFragment("ClippingNode: the target has no stencil bits"), !c.clipped)
            << c.name;
        EXPECT_TRUE(noGLError()) << c.name;
    }
}

TEST_F(ClippingNodeTest, TheStencilEntersAndExitsWithTheNode) {
    eng::Node* stencil = eng::Node::create();
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
    // The scene is already running, so adding the clip starts it at once, and its stencil with it.
    scene()->addChild(clip);
    EXPECT_TRUE(stencil->isRunning());
    eng::Node* replacement = eng::Node::create();
    // Swapping under a running clip has to stop the old stencil and start the new one in the same
    // call. No frame is stepped in this test, so the autorelease pool is not drained while the
    // replaced nodes are still being read.
    clip->setStencil(replacement);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(replacement->isRunning());
    clip->removeFromParent();
    EXPECT_FALSE(replacement->isRunning());
}

} // namespace
