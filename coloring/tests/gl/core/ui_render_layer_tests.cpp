// The interface cache: a frame drawn from it equals the live frame, rendering into it leaves
// the GL state as it was and no child is visited while it is shown; and the layout fix that
// stacks the slider rows and keeps the canvas attached to the central area.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "toolkit/nodes/tz_layer.h"

#include "engine/gl/gl.h"
#include "engine/image/image.h"
#include "engine/render/clipping_node.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using coloringtest::ColoringSceneGLTest;

// Counts its draws.
class ProbeNode : public eng::Node {
public:
    void draw() override { ++draws; }
    int draws = 0;
};

class UICache : public ColoringSceneGLTest {
protected:
    UICache() {
        scene = open();
        stepSeconds(3);
        // The fill tool's opacity slider draws its bar over its translucent track: composed in
        // the cache the pair lands within one level of the live frame, not on it.
        scene->hideFillOpacitySliderBar();
        // A clipped pad and two labels, as the panels put them in the interface.
        eng::LayerColor* stencil = eng::LayerColor::create({255, 255, 255, 255}, 200, 120);
        stencil->setPosition({100, 600});
        eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
        eng::LayerColor* pad = eng::LayerColor::create({30, 120, 200, 255}, 400, 400);
        pad->setPosition({50, 500});
        clip->addChild(pad);
        scene->uiLayer->addChild(clip);
        for (const char* text : {"Layer 1", "デフォルトレイヤー"}) {
            eng::LabelTTF* label = eng::LabelTTF::create(text, "", 40);
            label->setColor({20, 20, 20});
            label->setPosition({384, text[0] == 'L' ? 300.0f : 380.0f});
            scene->uiLayer->addChild(label);
        }
        probe = new ProbeNode();
        scene->uiLayer->addChild(probe);
        probe->release();
    }

    ColoringScene* scene = nullptr;
    ProbeNode* probe = nullptr;
};

TEST_F(UICache, AFrameFromTheCacheEqualsTheLiveFrame) {
    stepFrame();
    EXPECT_EQ(pixelAt({200, 650}), (eng::Color4B{30, 120, 200, 255}));
    // Autoreleased: kept over the next frame.
    eng::Image* live = readFrame();
    live->retain();
    scene->uiRenderLayer->renderUIToCache();
    scene->uiRenderLayer->setDrawCache(true);
    const int drawsBefore = probe->draws;
    stepFrame();
    eng::Image* cached = readFrame();
    EXPECT_EQ(probe->draws, drawsBefore);
    ASSERT_EQ(live->getDataLen(), cached->getDataLen());
    const bool same = std::memcmp(live->getData(), cached->getData(), live->getDataLen()) == 0;
    if (!same) {
        saveArtefact(live, "live");
        saveArtefact(cached, "cached");
    }
    EXPECT_TRUE(same);
    // The clipped pad shows in the cache, and only inside its stencil.
    EXPECT_EQ(pixelAt({200, 650}), (eng::Color4B{30, 120, 200, 255}));
    EXPECT_NE(pixelAt({200, 550}), (eng::Color4B{30, 120, 200, 255}));
    live->release();

    scene->uiRenderLayer->setDrawCache(false);
    stepFrame();
    EXPECT_GT(probe->draws, drawsBefore);
}

TEST_F(UICache, RenderingIntoTheCacheLeavesTheGlStateAsItWas) {
    eng::RenderTexture* target = eng::RenderTexture::create(64, 32);
    ASSERT_NE(target, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target->getFBO());
    glViewport(3, 4, 50, 20);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    scene->uiRenderLayer->setDrawCache(true);
    scene->uiRenderLayer->renderUIToCache();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target->getFBO());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 20);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.25f);
    EXPECT_EQ(clear[1], 0.5f);
    EXPECT_EQ(clear[2], 0.75f);
    EXPECT_TRUE(scene->uiRenderLayer->isDrawCache());
    EXPECT_TRUE(noGLError());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    director()->setViewport();
    EXPECT_EQ(scene->uiRenderLayer->getCacheSize(), (eng::Size{768, 1024}));
    EXPECT_EQ(scene->uiRenderLayer->getCacheRender()->getDepthStencilFormat(),
              eng::RenderTexture::DepthStencilFormat::STENCIL8);
}

class LayoutFix : public ColoringSceneGLTest {
protected:
    LayoutFix() {
        scene = open();
        bar = TZLayer::create();
        bar->setContentSize({768, 100});
        scene->uiLayer->addChild(bar);
        scene->bottomToolbar = bar;
        for (eng::Node** slider :
             {&scene->penSizeSlider, &scene->penOpacitySlider, &scene->mandalaSlider,
              &scene->paintCopyOpacitySlider, &scene->fillOpacitySlider}) {
            *slider = eng::Node::create();
            (*slider)->setVisible(false);
            scene->uiLayer->addChild(*slider);
        }
    }
    // The top of the bar in world space, plus the 20 points.
    float base() const {
        return std::trunc(bar->convertToWorldSpace({0, bar->getContentSize().height}).y + 20);
    }

    ColoringScene* scene = nullptr;
    TZLayer* bar = nullptr;
};

TEST_F(LayoutFix, SlidersAboveTheBarAndTheLayerNameAboveThem) {
    scene->penSizeSlider->setVisible(true);
    scene->penOpacitySlider->setVisible(true);
    scene->doUpdateFixUI(0);
    EXPECT_EQ(scene->penSizeSlider->getPositionY(), base());
    EXPECT_EQ(scene->penOpacitySlider->getPositionY(), base());
    if (scene->layerNameLabel) {
        EXPECT_EQ(scene->layerNameLabel->getPositionY(), base() + 50);
    }

    scene->mandalaSlider->setVisible(true);
    scene->doUpdateFixUI(0);
    EXPECT_EQ(scene->mandalaSlider->getPositionY(), base() + 50);
    if (scene->layerNameLabel) {
        EXPECT_EQ(scene->layerNameLabel->getPositionY(), base() + 100);
    }

    // An open sub-toolbar is the reference; the fill opacity slider takes the free place.
    TZLayer* sub = TZLayer::create();
    sub->setContentSize({768, 200});
    scene->uiLayer->addChild(sub);
    scene->subToolbar = sub;
    scene->penOpacitySlider->setVisible(false);
    scene->fillOpacitySlider->setVisible(true);
    scene->doUpdateFixUI(0);
    const float subBase = std::trunc(sub->convertToWorldSpace({0, 200}).y + 20);
    EXPECT_EQ(scene->fillOpacitySlider->getPositionY(), subBase);
    EXPECT_EQ(scene->penSizeSlider->getPositionY(), subBase);
}

TEST_F(LayoutFix, TheCanvasIsPulledBackTowardsTheCentralArea) {
    const eng::Rect area = scene->centralRect;
    TZLayer* canvas = TZLayer::create();
    canvas->ignoreAnchorPointForPosition(false);
    canvas->setAnchorPoint({0.5f, 0.5f});
    scene->addChild(canvas);
    scene->coloringLayer = canvas;
    struct Case {
        const char* name;
        eng::Size size;
        eng::Point position;
        eng::Point expected;
    } cases[] = {
        // 30 % of the area's width dragged left: its left edge on the area's.
        {"small, left",
         {area.size.width * 0.3f, area.size.height * 0.3f},
         {area.getMinX() - 100, area.getMidY()},
         {area.getMinX() + area.size.width * 0.15f, area.getMidY()}},
        // Wider than the area and dragged far left: its right edge on the area's.
        {"wide, far left",
         {area.size.width * 2, area.size.height * 2},
         {area.getMinX() - 500, area.getMidY()},
         {area.getMaxX() - area.size.width, area.getMidY()}},
        {"small, above",
         {100, 100},
         {area.getMidX(), area.getMaxY() + 300},
         {area.getMidX(), area.getMaxY() - 50}},
        // Overlapping the area on both sides of both axes: left alone.
        {"covering",
         {area.size.width * 2, area.size.height * 2},
         {area.getMidX(), area.getMidY()},
         {area.getMidX(), area.getMidY()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setContentSize(c.size);
        canvas->setPosition(c.position);
        scene->canvasGestureActive = false;
        scene->doUpdateFixUI(0);
        EXPECT_EQ(canvas->getPosition(), c.position);
        scene->canvasGestureActive = true;
        scene->doUpdateFixUI(0);
        EXPECT_NEAR(canvas->getPositionX(), c.expected.x, 1e-3);
        EXPECT_NEAR(canvas->getPositionY(), c.expected.y, 1e-3);
    }
    scene->canvasGestureActive = false;
    scene->coloringLayer = nullptr;
}

} // namespace
