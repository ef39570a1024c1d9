/*
 * Exercises the container node through its toolkit children: hit area, colour and opacity
 * forwarding, fades, cloning, texture loading, touch registration and clipping. Many tests mix
 * toolkit sprites with plain engine sprites or labels, because the layer treats them differently.
 * The clip tests draw frames and read pixels on both sides of a cut, including nested clips and a
 * window whose scale is not 1. The last one depends on a global capture flag, which changes
 * whether a layer computes its cut or reuses the one from its last normal frame.
 */
#include "toolkit/nodes/tz_label_ttf.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "engine/image/image.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

namespace {

using tktest::kBlack;
using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;

class TZLayerTest : public tktest::ToolkitGLTest {
protected:
    // Each test image has one solid colour, so a pixel tells which sprite was drawn there, and
    // black means that nothing was.
    TZLayerTest() {
        writeImage("red.png", kRed, 100, 50);
        writeImage("blue.png", kBlue, 10, 10);
        writeImage("big.png", kRed, 400, 400);
        writeImage("green.png", kGreen, 100, 100);
    }

    // A sprite of `file` with its lower-left corner at (x, y) of its parent.
    static TZSprite* cornerSprite(const char* file, float x, float y) {
        TZSprite* sprite = TZSprite::create(file);
        sprite->setAnchorPoint(eng::Point(0, 0));
        sprite->setPosition(x, y);
        return sprite;
    }

    // The framebuffer pixel at (x, y) in frame pixels.
    eng::Color4B framePixel(int x, int y) const {
        // Reads without the design-to-frame conversion that pixel() goes through, which the
        // scaled-window test needs to hit an exact edge.
        eng::Image* image = readRect(x, y, 1, 1);
        return image ? hltest::pixelOf(image, 0, 0) : eng::Color4B{};
    }
};

TEST_F(TZLayerTest, TakesTouchesOverItsToolkitChildrenUnlessTold) {
    TZLayer* layer = TZLayer::create();
    int clicks = 0;
    layer->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    TZSprite* sprite = TZSprite::create("red.png");
    sprite->setPosition(384, 512);
    layer->addChild2(sprite);
    scene()->addChild(layer);

    tap(384, 512);
    // The 100 x 50 sprite centred on (384, 512) makes up the whole hit area, so this point misses.
    // Once children are left out, the layer's own rectangle counts and the same point hits.
    tap(100, 100);
    EXPECT_EQ(clicks, 1);
    layer->setIncludeChildrenForRect(false);
    tap(100, 100);
    EXPECT_EQ(clicks, 2);
}

TEST_F(TZLayerTest, TheUnionRectangle) {
    TZLayer* layer = TZLayer::create();
    layer->setContentSize(eng::Size(300, 200));
    layer->setPosition(10, 20);
    scene()->addChild(layer);
    const eng::Rect own(10, 20, 300, 200);
    EXPECT_EQ(layer->getContentRectInWorld(), own);

    layer->addChild(eng::Sprite::create("blue.png"));
    // A plain engine sprite does not take part in the union, so the layer still reports its own
    // rectangle.
    EXPECT_EQ(layer->getContentRectInWorld(), own);

    TZSprite* a = cornerSprite("blue.png", 5, 5);
    TZSprite* b = cornerSprite("red.png", 50, 100);
    // Hidden on purpose: an invisible toolkit child still counts towards the union.
    b->setVisible(false);
    layer->addChild(a);
    layer->addChild(b);
    // The children cover 5 to 15 and 50 to 150 across, 5 to 15 and 100 to 150 up, so the union is
    // (5, 5, 145, 145). The layer's position (10, 20) shifts it to (15, 25). The layer's own 300 x
    // 200 is replaced, not added.
    EXPECT_EQ(layer->getContentRectInWorld(), eng::Rect(15, 25, 145, 145));
    EXPECT_EQ(layer->getContentRectNotTransform(), eng::Rect(5, 5, 145, 145));
    EXPECT_EQ(layer->getContentScaleSize(), eng::Size(145, 145));
    EXPECT_EQ(layer->getSelfRectInWorld(), own);
    layer->setIncludeChildrenForRect(false);
    EXPECT_EQ(layer->getContentRectInWorld(), own);
    EXPECT_EQ(layer->getContentRectNotTransform(), eng::Rect(0, 0, 300, 200));
}

TEST_F(TZLayerTest, ColourComesFromTheFirstToolkitChild) {
    TZLayer* layer = TZLayer::create();
    // With no toolkit child to ask, the answer is white.
    EXPECT_EQ(layer->getColor2(), _colorWHITE);
    TZLabelTTF* label = TZLabelTTF::create("x", "", 12, eng::kTextAlignmentLeft);
    label->setColor({0, 255, 0});
    layer->addChild(label);
    TZSprite* first = TZSprite::create("blue.png");
    first->setColor2({255, 0, 0});
    TZSprite* second = TZSprite::create("blue.png");
    second->setColor2({0, 0, 255});
    layer->addChild(first);
    layer->addChild(second);
    // The label was added first but is passed over, so the red of the first sprite is returned.
    EXPECT_EQ(layer->getColor2(), (eng::Color3B{255, 0, 0}));

    // Forwarding passes labels over.
    layer->setColor2({9, 9, 9});
    layer->setOpacity2(77);
    EXPECT_EQ(second->getColor2(), (eng::Color3B{9, 9, 9}));
    EXPECT_EQ(second->getOpacity(), 77);
    EXPECT_EQ(label->getColor2(), (eng::Color3B{0, 255, 0}));
    EXPECT_EQ(label->getOpacity(), 255);
}

TEST_F(TZLayerTest, FadeInShowsHiddenNodesOnlyAsDeepAsTold) {
    // The loop value is the fade's depth argument. At 0 the layer appears and its hidden child
    // stays hidden; at 1 the child is shown as well.
    for (int depth : {0, 1}) {
        TZLayer* layer = TZLayer::create();
        TZSprite* hidden = TZSprite::create("blue.png");
        hidden->setVisible(false);
        TZSprite* shown = TZSprite::create("blue.png");
        layer->addChild(hidden);
        layer->addChild(shown);
        layer->setVisible(false);
        scene()->addChild(layer);

        layer->runActionFadeIn(0.3f, 0, true, depth, false);
        // The layer is visible as soon as the call returns, before any frame is stepped.
        EXPECT_TRUE(layer->isVisible()) << depth;
        stepFrame();
        EXPECT_LT(shown->getOpacity(), 255) << depth;
        stepSeconds(0.4);
        EXPECT_EQ(shown->getOpacity(), 255) << depth;
        EXPECT_EQ(hidden->isVisible(), depth == 1) << depth;
        layer->removeFromParent();
    }
}

TEST_F(TZLayerTest, FadeOutHidesTheLayerAndItsPlainChildrenButNotItsToolkitChildren) {
    TZLayer* layer = TZLayer::create();
    eng::Sprite* plain = eng::Sprite::create("blue.png");
    TZSprite* toolkit = TZSprite::create("blue.png");
    layer->addChild(plain);
    layer->addChild(toolkit);
    scene()->addChild(layer);
    // A delay of 0.2 and a fade of 0.3 end at 0.5 seconds. The checks stand on either side of
    // that, at 0.45 and 0.55.
    layer->runActionFadeOut(0.3f, 0.2f, true, 0, false);
    stepSeconds(0.45);
    EXPECT_TRUE(layer->isVisible());
    stepSeconds(0.1);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(plain->isVisible());
    // The toolkit child keeps its visible flag and is left at opacity 0, so making the layer
    // visible again is not enough to bring this child back.
    EXPECT_TRUE(toolkit->isVisible());
    EXPECT_EQ(toolkit->getOpacity(), 0);
}

TEST_F(TZLayerTest, CloneCopiesToolkitChildrenAndPlainSpritesWhenAsked) {
    TZLayer* layer = TZLayer::create();
    layer->setContentSize(eng::Size(200, 100));
    layer->addChild(TZSprite::create("blue.png"), 3, 31);
    layer->addChild(eng::Sprite::create("red.png"), -2, 32);
    TZLabelTTF* label = TZLabelTTF::create("text", "", 12, eng::kTextAlignmentLeft);
    layer->addChild(label, 5, 33);

    // The second argument decides about children that are not toolkit nodes. Without it one of the
    // three children is copied, with it all three, each under its old tag and z-order.
    auto* plainless = dynamic_cast<TZLayer*>(layer->clone(false, false));
    ASSERT_NE(plainless, nullptr);
    EXPECT_EQ(plainless->getChildrenCount(), 1u);
    EXPECT_EQ(plainless->getContentSize(), eng::Size(200, 100));

    auto* full = dynamic_cast<TZLayer*>(layer->clone(false, true));
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->getChildrenCount(), 3u);
    for (int tag : {31, 32, 33}) {
        eng::Node* copy = full->getChildByTag(tag);
        ASSERT_NE(copy, nullptr) << tag;
        EXPECT_EQ(copy->getZOrder(), layer->getChildByTag(tag)->getZOrder()) << tag;
    }
    EXPECT_NE(dynamic_cast<TZSprite*>(full->getChildByTag(31)), nullptr);
    auto* labelCopy = dynamic_cast<eng::Sprite*>(full->getChildByTag(33));
    ASSERT_NE(labelCopy, nullptr);
    // A label comes back as a plain sprite sharing the label's texture, so the copy shows the text
    // but has no string that could be changed.
    EXPECT_EQ(dynamic_cast<eng::LabelTTF*>(labelCopy), nullptr);
    EXPECT_EQ(labelCopy->getTexture(), label->getTexture());
}

TEST_F(TZLayerTest, LoadShowsAndUnloadHides) {
    TZLayer* layer = TZLayer::create();
    // Created without its texture, so the load below has something to do.
    TZSprite* child = TZSprite::spriteWithoutLoad("blue.png");
    layer->addChild(child);
    layer->setVisible(false);
    // One call both shows the layer and loads its children's textures; the unload reverses both.
    layer->loadSpriteTexture(false);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(child->isSpriteLoaded());
    layer->unloadSpriteTexture();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(child->isSpriteLoaded());
}

TEST_F(TZLayerTest, ZoomRegistersTheEngineLayersAllAtOnceModeAtPriorityZero) {
    TZLayer* layer = TZLayer::create();
    layer->setTouchPriorityInfo(-50, false, false, false, true, false);
    scene()->addChild(layer);
    eng::TouchHandler* handler = director()->getTouchDispatcher()->findHandler(layer);
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->isTargeted());
    // The requested -50 has no effect in this mode: the handler is registered at 0.
    EXPECT_EQ(handler->getPriority(), 0);
    layer->removeFromParent();
    EXPECT_EQ(director()->getTouchDispatcher()->findHandler(layer), nullptr);
}

TEST_F(TZLayerTest, AClipCutsAChildExactlyAtTheRectangle) {
    struct Frame {
        const char* name;
        float width, height;
    };
    // 384 x 640: scale 0.625 with the viewport 48 pixels left of the frame.
    for (const Frame& frame :
         {Frame{"identity", 768, 1024}, Frame{"offset and scaled", 384, 640}}) {
        useFrame(frame.width, frame.height);
        TZLayer* layer = TZLayer::create();
        layer->setPosition(16, 32);
        // The clip is given in the layer's coordinates. With the layer at (16, 32) it covers 96 to
        // 296 across and 96 to 256 up, while the child starts at 16 + 160 = 176.
        layer->setClipArea(eng::Rect(80, 64, 200, 160), false);
        layer->addChild(cornerSprite("big.png", 160, 0));
        scene()->addChild(layer);
        stepFrame();

        const eng::Rect& vp = director()->getOpenGLView()->getViewPortRect();
        const float s = director()->getOpenGLView()->getScaleX();
        // The visible part: x from the child's 176 to the clip's 296, y from 96 to 256.
        const int x0 = static_cast<int>(vp.origin.x + s * 176);
        // The clip's origin and width are cut to whole pixels separately, so the edge is their
        // sum. In the scaled frame x0 = -48 + 110 = 62 and x1 = 12 + 125 = 137, with y from 60 to
        // 160.
        const int x1 = static_cast<int>(vp.origin.x + s * 96) + static_cast<int>(s * 200);
        const int y0 = static_cast<int>(vp.origin.y + s * 96);
        const int y1 = y0 + static_cast<int>(s * 160);
        EXPECT_EQ(framePixel(x0, y0), kRed) << frame.name;
        EXPECT_EQ(framePixel(x1 - 1, y1 - 1), kRed) << frame.name;
        // The child reaches past the clip on the right, top and bottom, so the first pixel beyond
        // each of these edges must stay black. On the left the picture ends at the child's own
        // edge.
        EXPECT_EQ(framePixel(x1, y0 + 2), kBlack) << frame.name;
        EXPECT_EQ(framePixel(x0 + 2, y1), kBlack) << frame.name;
        EXPECT_EQ(framePixel(x0 + 2, y0 - 1), kBlack) << frame.name;
        // The reported rectangle is in frame pixels and unrounded, unlike the whole-pixel edges
        // above.
        EXPECT_EQ(layer->getScissorRect(),
                  eng::Rect(vp.origin.x + s * 96, vp.origin.y + s * 96, s * 200, s * 160))
            << frame.name;
        layer->removeFromParent();
    }
}

TEST_F(TZLayerTest, NestedClipsCutToBothAndTheOuterClipStaysForLaterChildren) {
    TZLayer* panel = TZLayer::create();
    panel->setClipArea(eng::Rect(100, 100, 300, 300), false);
    TZLayer* list = TZLayer::create();
    list->setClipArea(eng::Rect(200, 200, 300, 300), false);
    list->addChild(cornerSprite("big.png", 0, 0));
    list->addChild(cornerSprite("big.png", 300, 300));
    panel->addChild(list, 0);
    // The z-order makes the green sprite draw after the clipped list, so it shows whether the
    // panel's clip is back in force by then.
    panel->addChild(cornerSprite("green.png", 50, 50), 1);
    scene()->addChild(panel);
    stepFrame();

    // The panel shows 100 to 400 and the list 200 to 500, so the list's sprites survive from 200
    // to 400. The point 180 lies in the panel's clip alone and 420 in the list's alone, and both
    // are black.
    EXPECT_EQ(pixel(250, 250), kRed);
    EXPECT_EQ(pixel(399, 399), kRed);
    EXPECT_EQ(pixel(180, 180), kBlack);
    EXPECT_EQ(pixel(420, 420), kBlack);
    // Green covers 50 to 150. It shows at 120, outside the list's clip, and is cut at 60 by the
    // panel's.
    EXPECT_EQ(pixel(120, 120), kGreen);
    EXPECT_EQ(pixel(60, 60), kBlack);
}

TEST_F(TZLayerTest, ACaptureKeepsTheOnScreenCutAndANeverDrawnLayerComputesIt) {
    TZLayer* layer = TZLayer::create();
    layer->setClipArea(eng::Rect(0, 0, 100, 100), false);
    layer->addChild(cornerSprite("big.png", 0, 0));
    layer->setPosition(100, 100);
    scene()->addChild(layer);
    stepFrame();
    EXPECT_EQ(pixel(150, 150), kRed);

    layer->setPosition(300, 300);
    // The flag is global, so it is turned off again before the test ends; left on, it would change
    // how later tests clip.
    TZUtils::s_isCaptureScreen = true;
    stepFrame();
    // Drawn at its new place, cut where it was last drawn on screen.
    EXPECT_EQ(pixel(350, 350), kBlack);
    EXPECT_EQ(pixel(150, 150), kBlack);

    TZLayer* fresh = TZLayer::create();
    fresh->setClipArea(eng::Rect(0, 0, 50, 50), false);
    fresh->addChild(cornerSprite("green.png", 0, 0));
    fresh->setPosition(500, 500);
    scene()->addChild(fresh);
    stepFrame();
    TZUtils::s_isCaptureScreen = false;
    // This layer has no earlier cut to reuse, so it works one out: 500 to 550. The sprite would
    // reach 600, and the black at 560 shows that the cut applies.
    EXPECT_EQ(pixel(520, 520), kGreen);
    EXPECT_EQ(pixel(560, 520), kBlack);
    // The cut worked out during a capture is not stored; the layer's rectangle stays empty until a
    // normal frame.
    EXPECT_EQ(fresh->getScissorRect(), eng::Rect());

    stepFrame();
    // A normal frame computes the moved layer's cut afresh as 300 to 400, which brings the red
    // back.
    EXPECT_EQ(pixel(350, 350), kRed);
}

} // namespace
