/*
 * Checks how layers receive touches and keys, and what colour layers put on the screen. The input
 * tests attach layers that write to one shared log, send taps or key messages through the
 * dispatchers, and compare the log, so the order between layers is tested as well as delivery. The
 * drawing tests run on a real GL context: they change a node, step frames and read pixels back,
 * since a change shows only after a frame is drawn. Expected blend results come from a Python
 * script that computes the equation separately.
 */
#include "engine/gl/gl.h"
#include "engine/image/image.h"
#include "engine/input/keypad_dispatcher.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/layer.h"
#include "engine/render/layer_color.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records what reaches it, tagged with its name.
class RecordingLayer : public eng::Layer {
public:
    // The log is borrowed and has to outlive the layer's callbacks. It is set only after
    // construction, so no callback may arrive before this function returns: record() would go
    // through a null pointer.
    static RecordingLayer* create(std::vector<std::string>* log, const std::string& name) {
        auto* layer = eng::create<RecordingLayer>();
        layer->m_log = log;
        layer->m_name = name;
        return layer;
    }

    // The answer ccTouchBegan gives; it has no effect on the all-at-once callbacks.
    bool claims = true;
    int registrations = 0;

    // Counts the call and still lets the base register, so the layer goes on receiving touches as
    // usual.
    void registerWithTouchDispatcher() override {
        ++registrations;
        eng::Layer::registerWithTouchDispatcher();
    }
    bool ccTouchBegan(eng::Touch*, eng::Event*) override {
        // Logged before the answer is given, so a touch the layer declines still leaves a "began"
        // entry.
        record("began");
        return claims;
    }
    void ccTouchEnded(eng::Touch*, eng::Event*) override { record("ended"); }
    void ccTouchesBegan(eng::Set*, eng::Event*) override { record("touchesBegan"); }
    void ccTouchesEnded(eng::Set*, eng::Event*) override { record("touchesEnded"); }
    void keyBackClicked() override { record("back"); }
    void keyMenuClicked() override { record("menu"); }

private:
    void record(const std::string& what) { m_log->push_back(m_name + "." + what); }

    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

class LayerTest : public hltest::SceneTest {
protected:
    // The scene is already running, so the layer enters it here. Settings made on the returned
    // layer are therefore changes to a running layer; tests that need them made beforehand call
    // create() and addChild() themselves.
    RecordingLayer* addLayer(const std::string& name) {
        RecordingLayer* layer = RecordingLayer::create(&log, name);
        scene()->addChild(layer);
        return layer;
    }
    // Null means the layer is not registered for touches. Tests ask again after each change
    // instead of keeping the pointer, so they don't depend on a handler surviving a new
    // registration.
    eng::TouchHandler* handlerOf(eng::Layer* layer) {
        return director()->getTouchDispatcher()->findHandler(layer);
    }

    // Shared by the layers of a test, which is what makes their relative order visible.
    std::vector<std::string> log;
};

TEST_F(LayerTest, InitFillsTheWindowWithTheAnchorIgnored) {
    // A frame of another shape than the default, so a size fixed in the layer rather than taken
    // from the window would fail.
    useFrame(1080, 1920);
    eng::Layer* layer = eng::Layer::create();
    EXPECT_EQ(layer->getContentSize(), director()->getWinSize());
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setPosition({10, 20});
    // With the anchor ignored, the position is the lower left corner of the box itself; otherwise
    // the origin would be shifted by the anchor's share of the size.
    EXPECT_EQ(layer->boundingBox().origin, (eng::Point{10, 20}));
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeypadEnabled());
}

TEST_F(LayerTest, ByDefaultALayerClaimsNoTouch) {
    // A plain one-by-one layer in front, swallowing: it claims nothing, so nothing is hidden.
    eng::Layer* front = eng::Layer::create();
    front->setTouchMode(eng::Layer::ONE_BY_ONE);
    front->setTouchPriority(-1);
    front->setTouchEnabled(true);
    scene()->addChild(front);
    addLayer("below")->setTouchEnabled(true);
    tap(100, 100);
    // Shows that the front layer really was registered. Without this the log below would also
    // match if the layer had never been asked.
    ASSERT_NE(handlerOf(front), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"below.touchesBegan", "below.touchesEnded"}));
}

// One touch configuration and the name its test case gets.
struct Registration {
    const char* name;
    eng::TouchesMode mode;
    int priority;
    // Takes effect only in one-by-one mode; the test expects an all-at-once handler to report
    // false even when this is true.
    bool swallows;
};

class LayerRegistrationTest : public LayerTest,
                              public ::testing::WithParamInterface<Registration> {};

TEST_P(LayerRegistrationTest, RegistersOnEnterAsConfiguredAndUnregistersOnExit) {
    const Registration& r = GetParam();
    RecordingLayer* layer = RecordingLayer::create(&log, "layer");
    // Configured before the layer enters the scene, so the single registration on entering has to
    // pick up all four settings.
    layer->setTouchMode(r.mode);
    layer->setTouchPriority(r.priority);
    layer->setSwallowsTouches(r.swallows);
    layer->setTouchEnabled(true);
    // Not running yet: nothing registered.
    EXPECT_EQ(handlerOf(layer), nullptr);
    scene()->addChild(layer);
    eng::TouchHandler* handler = handlerOf(layer);
    ASSERT_NE(handler, nullptr);
    // Entering must register once; setting four properties beforehand must not add registrations.
    EXPECT_EQ(layer->registrations, 1);
    EXPECT_EQ(handler->isTargeted(), r.mode == eng::kTouchesOneByOne);
    EXPECT_EQ(handler->getPriority(), r.priority);
    EXPECT_EQ(handler->isSwallowsTouches(), r.mode == eng::kTouchesOneByOne && r.swallows);
    tap(50, 60);
    if (r.mode == eng::kTouchesOneByOne) {
        EXPECT_EQ(log, (std::vector<std::string>{"layer.began", "layer.ended"}));
    } else {
        EXPECT_EQ(log, (std::vector<std::string>{"layer.touchesBegan", "layer.touchesEnded"}));
    }
    // The scene may have held the last reference, so the layer pointer is used after this only as
    // a key to look up, not to call into.
    layer->removeFromParent();
    EXPECT_EQ(handlerOf(layer), nullptr);
}

// Covers both modes at several priorities. The first case is a layer's default configuration, and
// the last is the only one that lets touches pass.
INSTANTIATE_TEST_SUITE_P(
    Modes, LayerRegistrationTest,
    ::testing::Values(Registration{"default", eng::kTouchesAllAtOnce, 0, true},
                      Registration{"allAtOnceRaised", eng::kTouchesAllAtOnce, -128, true},
                      Registration{"oneByOneSwallowing", eng::kTouchesOneByOne, -129, true},
                      Registration{"oneByOnePassing", eng::kTouchesOneByOne, 5, false}),
    [](const ::testing::TestParamInfo<Registration>& info) { return info.param.name; });

TEST_F(LayerTest, ChangesWhileRunningTakeEffectAtOnce) {
    RecordingLayer* layer = addLayer("layer");
    layer->setTouchEnabled(true);
    ASSERT_NE(handlerOf(layer), nullptr);
    // All-at-once is the default mode, so the handler is not targeted until the mode is changed
    // below.
    EXPECT_FALSE(handlerOf(layer)->isTargeted());
    layer->setTouchMode(eng::Layer::ONE_BY_ONE);
    ASSERT_NE(handlerOf(layer), nullptr);
    EXPECT_TRUE(handlerOf(layer)->isTargeted());
    // Swallowing was never set in this test, so this also fixes its default as true.
    EXPECT_TRUE(handlerOf(layer)->isSwallowsTouches());
    layer->setSwallowsTouches(false);
    EXPECT_FALSE(handlerOf(layer)->isSwallowsTouches());
    layer->setTouchPriority(-7);
    EXPECT_EQ(handlerOf(layer)->getPriority(), -7);
    layer->setTouchEnabled(false);
    EXPECT_EQ(handlerOf(layer), nullptr);
    // The layer was registered a moment ago; the tap shows that disabling touches stops delivery
    // as well as removing the handler.
    tap(10, 10);
    EXPECT_TRUE(log.empty());
}

TEST_F(LayerTest, APriorityChangeKeepsAClaimedTouch) {
    RecordingLayer* layer = addLayer("layer");
    layer->setTouchMode(eng::Layer::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    touchBegin(0, 10, 10);
    // The change falls between the begin and the end of one touch. If it dropped the old handler
    // together with its claimed touches, the layer would see "began" and never "ended", and would
    // be stuck in its pressed state.
    layer->setTouchPriority(3);
    touchEnd(0, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"layer.began", "layer.ended"}));
}

TEST_F(LayerTest, ASwallowingLayerHidesTheTouchFromLaterLayers) {
    RecordingLayer* top = addLayer("top");
    RecordingLayer* below = addLayer("below");
    top->setTouchMode(eng::Layer::ONE_BY_ONE);
    // Lower numbers are asked first, so -1 puts this layer ahead of one at the default priority of
    // 0.
    top->setTouchPriority(-1);
    top->setTouchEnabled(true);
    below->setTouchEnabled(true);
    tap(10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"top.began", "top.ended"}));
    log.clear();
    top->setSwallowsTouches(false);
    tap(10, 10);
    // Without swallowing both layers get the touch, and within each phase the one-by-one layer
    // comes before the all-at-once one.
    EXPECT_EQ(log, (std::vector<std::string>{"top.began", "below.touchesBegan", "top.ended",
                                             "below.touchesEnded"}));
}

TEST_F(LayerTest, TheBackKeyReachesEveryKeypadLayerInRegistrationOrder) {
    RecordingLayer* toolbar = addLayer("toolbar");
    toolbar->setKeypadEnabled(true);
    // Enabled before entering: it registers when it enters, after the toolbar.
    RecordingLayer* dialog = RecordingLayer::create(&log, "dialog");
    dialog->setKeypadEnabled(true);
    // Enters the scene before the dialog but has its keypad off, so it must not appear in the log
    // until it is enabled further down.
    RecordingLayer* silent = addLayer("silent");
    scene()->addChild(dialog);
    eng::KeypadDispatcher* keypad = director()->getKeypadDispatcher();
    EXPECT_TRUE(keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK));
    EXPECT_EQ(log, (std::vector<std::string>{"toolbar.back", "dialog.back"}));
    log.clear();
    keypad->dispatchKeypadMSG(eng::KeypadDispatcher::MENU);
    EXPECT_EQ(log, (std::vector<std::string>{"toolbar.menu", "dialog.menu"}));
    log.clear();
    dialog->removeFromParent();
    toolbar->setKeypadEnabled(false);
    // Enabling the keypad on a layer that is already running registers it at once. The other two
    // have left by then, one by being removed and one by being disabled.
    silent->setKeypadEnabled(true);
    keypad->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    EXPECT_EQ(log, (std::vector<std::string>{"silent.back"}));
}

TEST_F(LayerTest, ALayerRegistersBeforeItsChildren) {
    RecordingLayer* parent = RecordingLayer::create(&log, "parent");
    RecordingLayer* child = RecordingLayer::create(&log, "child");
    parent->addChild(child);
    // The child is enabled first on purpose: if order followed the enabling calls, the log would
    // begin with the child. Both layers register only when the parent enters the scene, and the
    // parent goes first.
    for (RecordingLayer* layer : {child, parent}) {
        layer->setKeypadEnabled(true);
    }
    scene()->addChild(parent);
    director()->getKeypadDispatcher()->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    EXPECT_EQ(log, (std::vector<std::string>{"parent.back", "child.back"}));
}

// Colour layers on the real context. The default 768 x 1024 frame maps design points 1:1 to
// pixels.
class LayerColorTest : public hltest::GLTest {
protected:
    // Covered pixels of `image` (top row first) equal to `inside` in [x0, x1) x [y0, y1) of
    // framebuffer coordinates (origin bottom left) and `outside` elsewhere.
    void expectBox(eng::Image* image, int x0, int y0, int x1, int y1, eng::Color4B inside,
                   eng::Color4B outside) {
        // Returns from this helper only; the calling test carries on.
        ASSERT_NE(image, nullptr);
        const int height = image->getHeight();
        int wrong = 0;
        for (int row = 0; row < height; ++row) {
            // Image rows count down from the top while the box counts up from the bottom. In a
            // 1024 pixel high image row 0 is y = 1023.
            const int y = height - 1 - row;
            for (int x = 0; x < image->getWidth(); ++x) {
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                // Mismatches are counted rather than checked one by one, so a shifted box gives
                // one failure instead of thousands.
                if (hltest::pixelOf(image, x, row) != (in ? inside : outside)) {
                    ++wrong;
                }
            }
        }
        // The streamed part is evaluated only when the check fails, so passing runs save no image.
        EXPECT_EQ(wrong, 0) << saveArtefact(image, "box");
    }
};

TEST_F(LayerColorTest, ASizedLayerCoversExactlyItsRectangle) {
    eng::LayerColor* layer = eng::LayerColor::create({255, 0, 0, 255}, 100, 50);
    ASSERT_NE(layer, nullptr);
    layer->setPosition({10, 20});
    scene()->addChild(layer);
    stepFrame();
    // The box is half open: x from 10 to 109 and y from 20 to 69, which is 100 x 50 pixels with no
    // extra edge.
    expectBox(readFrame(), 10, 20, 110, 70, {255, 0, 0, 255}, {0, 0, 0, 255});
    EXPECT_EQ(director()->getDrawCalls(), 1u);
    EXPECT_TRUE(noGLError());

    // Resizing one side at a time must leave the other side and the position alone; the next check
    // expects the same lower left corner.
    layer->changeWidth(30);
    layer->changeHeight(40);
    stepFrame();
    expectBox(readFrame(), 10, 20, 40, 60, {255, 0, 0, 255}, {0, 0, 0, 255});
    layer->setContentSize({5, 6});
    stepFrame();
    expectBox(readFrame(), 10, 20, 15, 26, {255, 0, 0, 255}, {0, 0, 0, 255});
}

TEST_F(LayerColorTest, AFullWindowLayerCoversEveryPixelOfCroppedFrames) {
    const struct { float width, height; } frames[] = {{1080, 1920}, {1080, 2160}, {1536, 2048}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(testing::Message() << frame.width << "x" << frame.height);
        useFrame(frame.width, frame.height);
        // Removes the layer of the previous frame size, so only one created for the current window
        // can cover the pixels.
        scene()->removeAllChildren();
        scene()->addChild(eng::LayerColor::create({0, 255, 0, 255}));
        stepFrame();
        eng::Image* image = readFrame();
        ASSERT_NE(image, nullptr);
        // Confirms that the read-back has the new frame size; full coverage of an image of the old
        // size would prove nothing.
        EXPECT_EQ(image->getWidth(), static_cast<int>(frame.width));
        // The box is the whole image, so the empty outside colour is never compared.
        expectBox(image, 0, 0, image->getWidth(), image->getHeight(), {0, 255, 0, 255}, {});
    }
}

// One colour drawn over the ground, with the blend settings to use.
struct BlendCase {
    const char* name;
    eng::Color4B color;
    // When false, the blend field is ignored and the layer keeps the function it was created with.
    bool setBlend;
    eng::BlendFunc blend;
    // When true, the colour is expected to be multiplied by its alpha before blending.
    bool opacityModifiesRGB;
};

class LayerColorBlendTest : public LayerColorTest,
                            public ::testing::WithParamInterface<BlendCase> {};

// Over an opaque (200, 100, 50) ground, against numpy's blend equation.
TEST_P(LayerColorBlendTest, MatchesTheBlendEquation) {
    const BlendCase& c = GetParam();
    scene()->addChild(eng::LayerColor::create({200, 100, 50, 255}));
    eng::LayerColor* layer = eng::LayerColor::create(c.color, 64, 64);
    if (c.setBlend) {
        layer->setBlendFunc(c.blend);
    }
    layer->setOpacityModifyRGB(c.opacityModifiesRGB);
    scene()->addChild(layer);
    stepFrame();
    // The layer is 64 x 64 at the origin, so this is its middle, well away from any edge.
    const eng::Color4B got = pixelAt({32, 32});
    // Read back from the layer, so the case that sets no blend is computed with the layer's own
    // default.
    const eng::BlendFunc blend = layer->getBlendFunc();
    // For the additive case red is 200 + 40 = 240, green 140 and blue 90, while alpha sums to 510
    // and is clipped to 255. A factor that is not in the table raises a KeyError, which shows up
    // as a non-zero exit code.
    const std::string script = R"(
import sys, numpy as np
r, g, b, a, src, dst, premultiply = (int(v) for v in sys.argv[1:8])
ground = np.array([200, 100, 50, 255], dtype=np.float64) / 255
color = np.array([r, g, b, a], dtype=np.float64) / 255
if premultiply:
    color[:3] *= color[3]
def factor(f, s, d):
    return {1: 1.0, 0: 0.0, 0x302: s[3], 0x303: 1 - s[3], 0x304: d[3], 0x305: 1 - d[3]}[f]
out = color * factor(src, color, ground) + ground * factor(dst, color, ground)
print(" ".join(str(int(v)) for v in np.clip(np.round(out * 255), 0, 255)))
)";
    hltest::CommandResult expected = hltest::runPython(
        script, {std::to_string(c.color.r), std::to_string(c.color.g), std::to_string(c.color.b),
                 std::to_string(c.color.a), std::to_string(blend.src), std::to_string(blend.dst),
                 c.opacityModifiesRGB ? "1" : "0"});
    ASSERT_EQ(expected.exitCode, 0) << expected.output;
    int want[4] = {};
    ASSERT_EQ(
        std::sscanf(expected.output.c_str(), "%d %d %d %d", &want[0], &want[1], &want[2], &want[3]),
        4);
    const int have[4] = {got.r, got.g, got.b, got.a};
    for (int i = 0; i < 4; ++i) {
        // One step of tolerance, because the GPU and numpy may round the same value differently.
        EXPECT_NEAR(have[i], want[i], 1) << "channel " << i;
    }
}

// The two middle cases share a blend function and differ in whether the colour is multiplied
// first. In the second, green 200 at alpha 150 enters the equation as about 118.
INSTANTIATE_TEST_SUITE_P(
    Blends, LayerColorBlendTest,
    ::testing::Values(
        BlendCase{"defaultStraight", {0, 0, 255, 128}, false, {}, false},
        // The grey panel backing: straight colour with the premultiplied blend.
        BlendCase{"greyPanel", {100, 100, 100, 100}, true, eng::kBlendAlphaPremultiplied, false},
        BlendCase{
            "premultipliedPair", {0, 200, 100, 150}, true, eng::kBlendAlphaPremultiplied, true},
        BlendCase{"additive", {40, 40, 40, 255}, true, {GL_ONE, GL_ONE}, false}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return info.param.name; });

TEST_F(LayerColorTest, DefaultsToTheStraightAlphaBlend) {
    eng::LayerColor* layer = eng::LayerColor::create();
    EXPECT_EQ(layer->getBlendFunc(), eng::kBlendAlphaNonPremultiplied);
    EXPECT_EQ(layer->getContentSize(), director()->getWinSize());
    // A layer created without a colour starts fully transparent, so it shows nothing until its
    // opacity is raised.
    EXPECT_EQ(layer->getOpacity(), 0);
    eng::LayerColor* colored = eng::LayerColor::create({1, 2, 3, 4});
    EXPECT_EQ(colored->getColor(), (eng::Color3B{1, 2, 3}));
    EXPECT_EQ(colored->getOpacity(), 4);
}

// White over black with the straight blend shows the opacity; the colour shows as set.
TEST_F(LayerColorTest, FadeToAndTintToShowFrameByFrame) {
    eng::LayerColor* layer = eng::LayerColor::create({255, 255, 255, 255});
    scene()->addChild(layer);
    layer->runAction(eng::FadeTo::create(0.5f, 0));
    // Above the largest channel value, so the first frame passes the falling check whatever it
    // shows.
    int previous = 256;
    for (int frame = 0; frame < 31; ++frame) {
        stepFrame();
        const eng::Color4B pixel = pixelAt({100, 100});
        // White scaled by opacity / 255 over black equals the opacity, so the red channel can be
        // compared with it directly.
        EXPECT_NEAR(pixel.r, layer->getDisplayedOpacity(), 1) << "frame " << frame;
        EXPECT_LE(pixel.r, previous);
        previous = pixel.r;
        // About halfway through the fade the opacity should be near 127. The wide range allows for
        // a frame of difference in when the action starts.
        if (frame == 15) {
            EXPECT_GT(pixel.r, 100);
            EXPECT_LT(pixel.r, 155);
        }
    }
    EXPECT_EQ(pixelAt({100, 100}), (eng::Color4B{0, 0, 0, 255}));

    // The fade left the opacity at 0, and a tint on an invisible layer could not be seen.
    layer->setOpacity(255);
    layer->runAction(eng::TintTo::create(0.5f, 34, 34, 34));
    stepFrames(15);
    const eng::Color4B middle = pixelAt({100, 100});
    EXPECT_GT(middle.r, 34);
    EXPECT_LT(middle.r, 255);
    EXPECT_EQ(middle.r, layer->getDisplayedColor().r);
    stepFrames(16);
    EXPECT_EQ(pixelAt({100, 100}), (eng::Color4B{34, 34, 34, 255}));
}

TEST_F(LayerColorTest, ACascadingParentFadesItsColourLayer) {
    eng::Layer* parent = eng::Layer::create();
    // Both cascade flags are set explicitly; the child's own opacity and colour are never touched,
    // so what changes on screen must come from the parent.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->addChild(eng::LayerColor::create({255, 255, 255, 255}, 50, 50));
    scene()->addChild(parent);
    parent->setOpacity(0);
    // Set while nothing is visible. The red must still be there once the opacity returns, and
    // white times red is plain red.
    parent->setColor({255, 0, 0});
    stepFrame();
    EXPECT_EQ(pixelAt({10, 10}), (eng::Color4B{0, 0, 0, 255}));
    parent->setOpacity(255);
    stepFrame();
    EXPECT_EQ(pixelAt({10, 10}), (eng::Color4B{255, 0, 0, 255}));
}

// A subclass with fields of its own, made through the sized initialiser.
class DragMarker : public eng::LayerColor {
public:
    static DragMarker* create(const eng::Color4B& color, float width, float height) {
        auto* marker = new DragMarker();
        // A failed initialisation deletes the object directly, which is correct only because it
        // has not been autoreleased yet; otherwise the pool would release it a second time.
        if (!marker->initWithColor(color, width, height)) {
            delete marker;
            return nullptr;
        }
        // From here the pool holds the creation reference, so a caller who wants to keep the
        // marker adds it to a parent or retains it.
        marker->autorelease();
        return marker;
    }
    int dropIndex = -1;
    float scrollSpeed = 0;
};

TEST_F(LayerColorTest, ASubclassDrawsLikeItsBase) {
    DragMarker* marker = DragMarker::create({0, 0, 255, 255}, 20, 10);
    ASSERT_NE(marker, nullptr);
    marker->dropIndex = 3;
    marker->setPosition({300, 400});
    scene()->addChild(marker);
    stepFrame();
    // Coordinates are relative to the rectangle read: 300 - 290 = 10 and 400 - 390 = 10, so the 20
    // x 10 marker covers x from 10 to 29 and y from 10 to 19.
    expectBox(readRect(290, 390, 40, 30), 10, 10, 30, 20, {0, 0, 255, 255}, {0, 0, 0, 255});
}

} // namespace
