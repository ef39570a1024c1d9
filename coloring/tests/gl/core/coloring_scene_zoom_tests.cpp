// The colouring layer's zoom: the spring back into the limits after a pinch, the zoom tip, the
// fit-to-screen size and its animation, and the texture filters that show single canvas
// pixels; the magnifier above a stroke, read from the frame it is drawn in.

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "coloring/core/coloring_magnifier.h"
#include "layers/canvas_layer_render_group.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/gl/gl.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/scene/gl_view.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using coloringtest::StrokeGLTest;

// The query answers for whatever texture is bound to the active unit, so the texture is bound
// first. It stays bound afterwards. The value comes from GL itself and can therefore be compared
// with the scene's own canvasMagFilter field.
GLint magFilterOf(const eng::Texture2D* texture) {
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    return filter;
}

// The tests here mostly set the layer's scale by hand and then call the scene's zoom handlers.
// openSettled gives them a scene with no animation left, and endPinch starts the spring.
class Zoom : public StrokeGLTest {
protected:
    // The scene once start-up's zoom to fit has run.
    ColoringScene* openSettled() {
        ColoringScene* scene = open();
        // The wait must outlast the start-up zoom. An animation still running would write its own
        // scale and position over the ones a test sets next.
        stepSeconds(0.6);
        return scene;
    }
    // Null when no child carries the tag or when that child is not a Sprite, so a test has to
    // check it before use.
    static eng::Sprite* tipPlate(ColoringScene* scene) {
        return dynamic_cast<eng::Sprite*>(scene->getChildByTag(ColoringScene::kTipZoomTag));
    }
    // The pinch's end as the toolkit reports it, with both fingers far from where they began.
    static void endPinch(ColoringScene* scene) {
        // The fingers end twice as far apart as they began (200 against 400 on each axis), with no
        // move reported in between. The outcome depends on the scale the test gave the layer
        // beforehand: a layer set to 3 is still at 3 afterwards.
        scene->onColoringZoomBegin({100, 100}, {300, 300});
        scene->onColoringZoomEnded({100, 100}, {500, 500});
    }
};

// The angle is cut to whole degrees before it is folded: 180.7 becomes 180 and stays, while
// folding first would give -179. Both 180 and -180 are kept as they are; 270 becomes -90 and -181
// becomes 179.
TEST_F(Zoom, TheTipTextFoldsTheAngleAndCountsDevicePixelsPerCanvasPixel) {
    struct Case {
        // The percentage is view times scale, cut and not rounded: 2 x 12 gives 2400, and 0.256
        // gives 25. The reciprocal scales check that a float product landing just under one still
        // reads 100 and not 99.
        float view, scale, angle;
        const char* text;
    } cases[] = {
        {1, 1, 0, "100% 0°"},
        {1.40625f, 1 / 1.40625f, 0, "100% 0°"},
        {1.875f, 1 / 1.875f, 0, "100% 0°"},
        {1, 1, 270, "100% -90°"},
        {1, 1, -181, "100% 179°"},
        {1, 1, -180, "100% -180°"},
        {1, 1, 180.7f, "100% 180°"},
        {2, 12, 33.9f, "2400% 33°"},
        {1, 0.256f, 0, "25% 0°"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColoringScene::tipZoomText(c.view, c.scale, c.angle), c.text)
            << c.view << " " << c.scale << " " << c.angle;
    }
}

TEST_F(Zoom, ThePinchShowsTheTipWhichFadesOutASecondAfterTheLastStep) {
    ColoringScene* scene = openSettled();
    const eng::Point centre = scene->coloringLayer->getPosition();
    // The fingers start 100 points apart. Five moves of 20 points take the right one from +50 to
    // +150, so they end 200 apart.
    touchBegin(0, centre.x - 50, centre.y);
    stepFrame();
    touchBegin(1, centre.x + 50, centre.y);
    stepFrame();
    for (int step = 1; step <= 5; ++step) {
        touchMove(1, centre.x + 50 + 20.0f * step, centre.y);
        stepFrame();
    }
    eng::Sprite* plate = tipPlate(scene);
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->getZOrder(), ColoringScene::kTipZoomZ);
    // The expected text is built from the scale and rotation the layer really reached, so the test
    // does not depend on the exact gain of the pinch.
    EXPECT_EQ(scene->tipZoomLabel->getString(),
              ColoringScene::tipZoomText(1, scene->coloringLayer->getScale(),
                                         scene->coloringLayer->getRotation()));
    stepSeconds(0.3);
    EXPECT_TRUE(plate->isVisible());
    EXPECT_EQ(plate->getOpacity(), 255);
    // Each step restarts the fade-out.
    stepSeconds(0.8);
    // By now 1.1 seconds have passed since the last move, so the fade is due. The call has to
    // bring back full opacity as well as restart the wait.
    scene->showTipZoomPercent(1, 0);
    EXPECT_EQ(scene->tipZoomLabel->getString(), "100% 0°");
    // 0.9 seconds after the restart the plate must still be opaque, and at 1.3 seconds it must be
    // gone. The two checks bracket the delay and the fade.
    stepSeconds(0.9);
    EXPECT_TRUE(plate->isVisible());
    EXPECT_EQ(plate->getOpacity(), 255);
    stepSeconds(0.4);
    EXPECT_FALSE(plate->isVisible());
    EXPECT_EQ(scene->tipZoomLabel->getOpacity(), 0);
    // Both fingers stay down until here, so the fade is shown to be timed from the last step and
    // not from the lift.
    touchEnd(1, centre.x + 150, centre.y);
    touchEnd(0, centre.x - 50, centre.y);
    stepFrame();
}

TEST_F(Zoom, APinchPastTwentySpringsBackToTwentyInAFifthOfASecond) {
    ColoringScene* scene = openSettled();
    scene->coloringLayer->setScale(30);
    endPinch(scene);
    // The gesture flag outlives the fingers: it stays set while the spring runs and drops once the
    // scale has landed.
    EXPECT_TRUE(scene->canvasGestureActive);
    EXPECT_EQ(scene->zoomStep, 3);
    stepSeconds(0.1);
    EXPECT_GT(scene->coloringLayer->getScale(), 20);
    EXPECT_LT(scene->coloringLayer->getScale(), 30);
    // Together with the 0.1 above this makes 0.22 seconds, a little more than the fifth of a
    // second the spring takes, so that a frame's rounding does not leave it short of 20.
    stepSeconds(0.12);
    EXPECT_FLOAT_EQ(scene->coloringLayer->getScale(), 20);
    EXPECT_FALSE(scene->canvasGestureActive);
    EXPECT_EQ(scene->tipZoomLabel->getString(), ColoringScene::tipZoomText(1, 20, 0));
}

TEST_F(Zoom, APinchBelowTheFloorSpringsBackToItAndToTheBaseRotation) {
    ColoringScene* scene = openSettled();
    // The layer's user tag holds the base rotation that the spring returns to. With 90 here, a
    // spring that went back to zero would be caught.
    scene->coloringLayer->setUserTag(90);
    const float floor = ColoringScene::kZoomSpringMinFactor * scene->coloringLayer->zoomScaleMin;
    // zoomScaleMin lies below the floor only while kZoomSpringMinFactor is greater than one; the
    // test rests on that.
    scene->coloringLayer->setScale(scene->coloringLayer->zoomScaleMin);
    scene->coloringLayer->setRotation(40);
    endPinch(scene);
    EXPECT_EQ(scene->zoomStep, -1);
    stepSeconds(0.22);
    EXPECT_FLOAT_EQ(scene->coloringLayer->getScale(), floor);
    EXPECT_FLOAT_EQ(scene->coloringLayer->getRotation(), 90);
    EXPECT_FALSE(scene->canvasGestureActive);
    EXPECT_EQ(scene->tipZoomLabel->getString(), ColoringScene::tipZoomText(1, floor, 90));
    // The tip turns with the base rotation.
    EXPECT_FLOAT_EQ(tipPlate(scene)->getRotation(), 90);
}

TEST_F(Zoom, APinchWithinTheLimitsStaysWhereItIs) {
    ColoringScene* scene = openSettled();
    scene->coloringLayer->setScale(3);
    endPinch(scene);
    // Between the floor and 20 no spring starts, so the flag is already down when the handler
    // returns. The 0.3 seconds that follow would be enough for a spring to run its course.
    EXPECT_FALSE(scene->canvasGestureActive);
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(scene->coloringLayer->getScale(), 3);
}

TEST_F(Zoom, ZoomToFitRunsThePlainMoveFromTenfoldAndTheBackOutOneBelow) {
    for (const float factor : {12.0f, 5.0f}) {
        SCOPED_TRACE(factor);
        ColoringScene* scene = openSettled();
        float fit = 0;
        eng::Point centre;
        // The target is asked of the scene and not written out as numbers. This test is about the
        // movement; the values of the fit are checked in the next one.
        scene->getColoringLayerToMinScale(fit, centre);
        scene->coloringLayer->setScale(fit * factor);
        scene->zoomColoringLayerToMin();
        EXPECT_EQ(scene->zoomStep, -1);
        // 0.32 seconds separates the two animations: the plain move has finished by then, while
        // the back-out one is still under way. At 0.52 seconds both must rest on the fit.
        stepSeconds(0.32);
        const float midway = scene->coloringLayer->getScale();
        if (factor >= ColoringScene::kZoomToMinFastFactor) {
            EXPECT_FLOAT_EQ(midway, fit);
        } else {
            // The distance is taken without its sign because a back-out easing runs past its
            // target and returns, so the scale may be on either side of the fit at this moment.
            EXPECT_GT(std::fabs(midway - fit), 1e-4f * fit);
        }
        stepSeconds(0.2);
        EXPECT_FLOAT_EQ(scene->coloringLayer->getScale(), fit);
        EXPECT_NEAR(scene->coloringLayer->getPositionX(), centre.x, 1e-3);
        EXPECT_NEAR(scene->coloringLayer->getPositionY(), centre.y, 1e-3);
    }
}

// The fit: the canvas between the bottom toolbar (60 points above it, one toolbar more with a
// sub-toolbar open) and the top of the menu button, 25 points clear of each side, at most one
// device pixel per canvas pixel; while replaying, 70 points above the bottom and below the
// top less the banner; a short canvas is lifted to the central band.
TEST_F(Zoom, TheFitScaleAndCentreByCase) {
    // Normal: the toolbar's 114 plus 60 puts the bottom at 174, and the menu's top is 920 + 80 =
    // 1000. That leaves 826 points for 1024 pixels, centred at 587. An open sub-toolbar raises the
    // bottom to 288, leaving 712, centred at 644. In the last two cases the cap decides, and the
    // canvas's lower edge comes to rest at 307.2: 357.2 - 50 and 563.2 - 256.
    struct Case {
        const char* name;
        float frameW, frameH;
        float canvasW, canvasH;
        bool subToolbar, replaying;
        float scale;
        eng::Point centre;
    } cases[] = {
        {"normal", 768, 1024, 768, 1024, false, false, 826.0f / 1024, {384, 587}},
        {"sub-toolbar open", 768, 1024, 768, 1024, true, false, 712.0f / 1024, {384, 644}},
        {"small canvas", 768, 1024, 100, 100, false, false, 1, {384, 357.2f}},
        {"capped", 1536, 2048, 768, 1024, false, false, 0.5f, {384, 563.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is set before the scene opens, so that the scene is laid out for it. At 1536 x
        // 2048 a point covers two device pixels, which is why the cap there is 0.5.
        useFrame(c.frameW, c.frameH);
        ColoringScene* scene = openSettled();
        const float toScaleWidth = TO_SCALE_WIDTH;
        // This global is shared by the whole program. At 1 the margins are plain points and the
        // expected numbers can be worked out by hand.
        TO_SCALE_WIDTH = 1;
        TZLayer* toolbar = TZLayer::create();
        toolbar->setContentSize({768, 114});
        scene->addChild(toolbar);
        scene->bottomToolbar = toolbar;
        TZLayer* sub = TZLayer::create();
        // The sub-toolbar keeps the size it was created with. The room reserved for it is the
        // bottom toolbar's 114 points counted a second time.
        scene->subToolbar = c.subToolbar ? sub : nullptr;
        TZSprite* menu = TZSprite::create();
        menu->setContentSize({80, 80});
        // Anchored at its lower left corner, the button has its top edge at exactly 1000.
        menu->setAnchorPoint({0, 0});
        menu->setPosition(10, 920);
        scene->addChild(menu);
        scene->menuButton = menu;
        scene->uiReady = true;
        // The fit reads the canvas size from this field, so no picture of that size has to be
        // opened.
        scene->canvasSize = eng::Size(c.canvasW, c.canvasH);
        float scale = 0;
        eng::Point centre;
        scene->getColoringLayerToMinScale(scale, centre);
        EXPECT_NEAR(scale, c.scale, 1e-5);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-3);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-3);
        // The sub-toolbar was never added to the scene, so the pointer is cleared before a later
        // frame could follow it.
        scene->subToolbar = nullptr;
        // Only EXPECT checks stand between the change and this line, so a failed one still gets
        // here and the next case starts from the real value.
        TO_SCALE_WIDTH = toScaleWidth;
    }
}

TEST_F(Zoom, TheReplayFitLeavesRoomForTheBannerAndTheReplayToolbar) {
    ColoringScene* scene = openSettled();
    scene->isReplaying = true;
    float scale = 0;
    eng::Point centre;
    scene->getColoringLayerToMinScale(scale, centre);
    // The scale always leaves room for the banner, shown or not, whereas the centre further down
    // is measured to the full 1024.
    const float top = 1024 - Common::getAdsSize().height;
    // The width keeps 25 points clear on each side, 768 - 50 = 718. The height gives up 70 + 50 =
    // 120 points besides the banner.
    const float expected =
        std::min(718 / scene->canvasSize.width, (top - 70 - 50) / scene->canvasSize.height);
    EXPECT_NEAR(scale, expected, 1e-5);
    EXPECT_NEAR(centre.x, scene->coloringLayer->getSavedPosition().x, 1e-3);
    // No banner shows, so the centre is taken from the visible top.
    const float half = scene->canvasSize.height * scale / 2;
    // The middle between 70 and 1024 is 547. If the canvas is too short for its top edge to reach
    // the top of the central area from there, it is raised until the two edges meet.
    float y = (70 + 1024) / 2.0f;
    if (y + half < scene->centralRect.getMaxY()) {
        y = scene->centralRect.getMaxY() - half;
    }
    EXPECT_NEAR(centre.y, y, 1e-3);
    scene->isReplaying = false;
}

// With pixel display, zooming past the view width at more than one device pixel per canvas
// pixel shows canvas pixels sharp on every texture of the canvas; zooming back smooths them.
TEST_F(Zoom, PixelDisplaySwitchesEveryCanvasTextureOnceEachWay) {
    ColoringScene* scene = openSettled();
    scene->pixelDisplay = true;
    // A scene that has not filled anything may lack this record, and the test needs its texture to
    // be among those switched.
    if (!scene->fillAniInfo) {
        scene->fillAniInfo = std::make_unique<CanvasFillAniInfo>();
    }
    eng::Texture2D* fillTexture = new eng::Texture2D();
    // No pixels are supplied, since only the texture's filter is looked at.
    ASSERT_TRUE(fillTexture->initWithData(nullptr, eng::Texture2D::PixelFormat::RGBA8888, 4, 4,
                                          eng::Size(4, 4)));
    scene->fillAniInfo->setTexture(fillTexture);
    // This gives up the reference held since new. From here the texture lives on the one
    // fillAniInfo holds, which the list below relies on.
    fillTexture->release();
    // An area selection in progress: the editor's canvas follows too.
    scene->beginEditCanvasLayerSelectArea(scene->currentLayerIndex);
    ASSERT_NE(scene->layerEditing, nullptr);
    stepFrame();
    // The list is gathered anew at each step, because group caches and their textures may appear
    // or be replaced between zooms.
    auto textures = [scene] {
        std::vector<const eng::Texture2D*> all;
        for (const CanvasLayerInfo& layer : scene->layers) {
            auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
            // Decoration layers are left out of the check, as are layers whose canvas is not a
            // TZCanvas.
            if (canvas && layer.type != CanvasLayerTypeDecorations) {
                all.push_back(canvas->getCanvasSprite()->getTexture());
            }
        }
        for (const CanvasLayerRenderGroup* group : scene->layersRenderSprite->getGroups()) {
            // A group that has no cache yet has no texture to look at.
            if (group->getCacheRender()) {
                all.push_back(group->getCacheRender()->getSprite()->getTexture());
            }
        }
        all.push_back(scene->fillAniInfo->texture);
        all.push_back(scene->layerEditing->getCanvasSprite()->getTexture());
        return all;
    };
    // The order matters, since each step starts from the filter the previous one left. The table
    // crosses to sharp at 3 and back at 0.9; the steps to 4 and 0.8 cross nothing and must change
    // nothing.
    struct Step {
        float scale;
        GLint filter;
    } steps[] = {{scene->coloringLayer->getScale(), GL_LINEAR},
                 {3, GL_NEAREST},
                 {4, GL_NEAREST},
                 {0.9f, GL_LINEAR},
                 {0.8f, GL_LINEAR}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scale);
        scene->coloringLayer->setScale(step.scale);
        scene->onCanvasZoomEnded();
        // The scene's own record is checked first, then GL's state for each texture, so a texture
        // missed by the switch shows up even when the record is right.
        EXPECT_EQ(scene->canvasMagFilter, step.filter);
        const std::vector<const eng::Texture2D*> all = textures();
        // The fill texture and the editor's canvas already make two, so three means that at least
        // one layer or group cache was really examined.
        ASSERT_GE(all.size(), 3u);
        for (const eng::Texture2D* texture : all) {
            EXPECT_EQ(magFilterOf(texture), step.filter);
        }
    }
}

TEST_F(Zoom, WithoutPixelDisplayTheFilterStaysLinear) {
    ColoringScene* scene = openSettled();
    scene->pixelDisplay = false;
    // With pixel display on, scales of 3 and 4 turn the filter sharp, so 5 would as well if the
    // setting were ignored.
    scene->coloringLayer->setScale(5);
    scene->onCanvasZoomEnded();
    EXPECT_EQ(scene->canvasMagFilter, GL_LINEAR);
}

// The magnifier shows the square of 128 points under the stroke's last point, read while its
// frame is drawn, 228 points above the finger; on frames whose visible origin is not (0, 0)
// in either axis.
class Magnifier : public StrokeGLTest {
protected:
    // Start-up's zoom to fit and its tip run out; the interface, drawn above the magnifier,
    // is hidden, so the frame read back shows what the magnifier saw beneath it.
    void settle(ColoringScene* scene) {
        stepSeconds(1.5);
        scene->uiRenderLayer->setVisible(false);
    }
    // Equal squares, or the first pixel that differs.
    static ::testing::AssertionResult sameSquare(const std::vector<unsigned char>& got,
                                                 const std::vector<unsigned char>& want, int side) {
        // The loop ends with the shorter of the two squares, so nothing is read past an end. A
        // difference in length is reported after it.
        for (size_t i = 0; i < got.size() && i < want.size(); i += 4) {
            if (std::equal(&got[i], &got[i] + 4, &want[i])) {
                continue;
            }
            // With a side of 128, byte 1032 belongs to pixel 258, which is column 2 of row 2. Rows
            // count from the bottom, as in the squares compared.
            const size_t pixel = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % static_cast<size_t>(side) << ", "
                   << pixel / static_cast<size_t>(side) << "): " << int(got[i]) << ","
                   << int(got[i + 1]) << "," << int(got[i + 2]) << "," << int(got[i + 3])
                   << " against " << int(want[i]) << "," << int(want[i + 1]) << ","
                   << int(want[i + 2]) << "," << int(want[i + 3]);
        }
        if (got.size() != want.size()) {
            return ::testing::AssertionFailure() << got.size() << " bytes against " << want.size();
        }
        return ::testing::AssertionSuccess();
    }

    // The frame's square of device pixels at (x, y), rows bottom first; outside the frame
    // transparent black.
    std::vector<unsigned char> frameSquare(int x, int y, int side) {
        const eng::Size frame = director()->getOpenGLView()->getFrameSize();
        // This reads the frame drawn last, so the square has to be taken before another frame is
        // stepped.
        eng::Image* image = readFrame();
        // Starting from zeros is what makes the pixels skipped below transparent black.
        std::vector<unsigned char> square(static_cast<size_t>(side) * side * 4, 0);
        const int h = static_cast<int>(frame.height);
        for (int row = 0; row < side; ++row) {
            for (int col = 0; col < side; ++col) {
                const int fx = x + col;
                const int fy = y + row;
                if (fx < 0 || fy < 0 || fx >= frame.width || fy >= h) {
                    continue;
                }
                // The image has its top row first and the square its bottom row first, hence the
                // flip: in a frame 1024 high, row 0 is read from image row 1023.
                const eng::Color4B p = hltest::pixelOf(image, fx, h - 1 - fy);
                unsigned char* to = &square[(static_cast<size_t>(row) * side + col) * 4];
                to[0] = p.r;
                to[1] = p.g;
                to[2] = p.b;
                to[3] = p.a;
            }
        }
        return square;
    }

    // Device pixel of a design point, as the harness maps it.
    eng::Point devicePixel(const eng::Point& design) const {
        const eng::GLView* view = director()->getOpenGLView();
        const eng::Rect& viewport = view->getViewPortRect();
        // The small addition keeps a product such as 319.9999 from being cut to 319 when the exact
        // result is 320.
        return {std::floor(viewport.origin.x + design.x * view->getScaleX() + 1e-3f),
                std::floor(viewport.origin.y + design.y * view->getScaleY() + 1e-3f)};
    }
};

TEST_F(Magnifier, ItShowsTheFramesSquareUnderTheStrokeAndHidesAtItsEnd) {
    struct Case {
        float w, h;
    } frames[] = {{768, 1024}, {1080, 1920}, {1920, 1080}};
    for (const Case& c : frames) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.w)) + "x" +
                     std::to_string(static_cast<int>(c.h)));
        useFrame(c.w, c.h);
        ColoringScene* scene = openPen();
        settle(scene);
        scene->magnifierEnabled = true;
        // On a plain canvas a square read at the wrong place could still match. Stripes make a
        // shift show up as differing pixels.
        fillWithStripes(scene, scene->defaultCanvas);
        const eng::Point centre(width(scene) / 2.0f, height(scene) / 2.0f);
        strokeBegin(scene, centre);
        stepFrame();
        strokeMove(scene, centre + eng::Point(6, 3));
        stepFrame();
        ColoringMagnifier* magnifier = scene->magnifier;
        ASSERT_TRUE(magnifier);
        EXPECT_TRUE(magnifier->isVisible());
        EXPECT_EQ(magnifier->getZOrder(), ColoringScene::kMagnifierZ);
        // The finger is taken from the stroke canvas's last point, turned into world space,
        // because that is the point the magnifier follows.
        const eng::Point finger = scene->strokeCanvas->convertToWorldSpace(
            scene->strokeCanvas->getLastTouchDrawingPoint());
        EXPECT_NEAR(magnifier->getPositionX(), finger.x, 1e-3);
        EXPECT_NEAR(magnifier->getPositionY(), finger.y + ColoringScene::kMagnifierAbove, 1e-3);
        // Half of the 128 points on each side of the finger gives the lower left corner, which is
        // then taken to a whole device pixel. That allows the exact comparison with the read
        // origin below.
        const eng::Point corner = devicePixel(finger - eng::Point(64, 64));
        const int side = magnifier->getSide();
        EXPECT_EQ(side, static_cast<int>(director()->getOpenGLView()->getScaleX() * 128));
        EXPECT_EQ(magnifier->getReadOrigin(), corner);
        // The finished frame can serve as the reference because the magnifier sits 228 points
        // above the finger, clear of a square that reaches only 64 points up.
        EXPECT_TRUE(sameSquare(
            magnifier->getPixels(),
            frameSquare(static_cast<int>(corner.x), static_cast<int>(corner.y), side), side));
        strokeEnd(scene, centre + eng::Point(6, 3));
        stepFrame();
        EXPECT_FALSE(magnifier->isVisible());
    }
}

TEST_F(Magnifier, AtTheFramesCornerThePartOutsideIsTransparentBlack) {
    useFrame(1080, 1920);
    ColoringScene* scene = open();
    settle(scene);
    // The magnifier is built here without a stroke, so that it can be pointed at a place of the
    // test's choosing. It is given the view's scale, from which its side in device pixels follows.
    ColoringMagnifier* magnifier =
        ColoringMagnifier::create(director()->getOpenGLView()->getScaleX());
    ASSERT_TRUE(magnifier);
    scene->addChild(magnifier, ColoringScene::kMagnifierZ);
    const eng::Point origin = director()->getVisibleOrigin();
    // The magnifier is placed well away from the square it reads, which ends at (74, 84) from the
    // visible origin, so it does not cover what is compared.
    magnifier->setPosition(origin + eng::Point(300, 600));
    // The square reaches 64 points each way, so it begins at (-54, -44) from the visible origin.
    // The pixels are read while the next frame is drawn, so they are there only after the step
    // below.
    magnifier->readAround(origin + eng::Point(10, 20));
    stepFrame();
    const int side = magnifier->getSide();
    const eng::Point corner = magnifier->getReadOrigin();
    EXPECT_LT(corner.x, 0);
    EXPECT_LT(corner.y, 0);
    // GL leaves pixels read from outside the frame undefined. Comparing with a square that has
    // zeros there shows that the magnifier clears them itself.
    const std::vector<unsigned char> expected =
        frameSquare(static_cast<int>(corner.x), static_cast<int>(corner.y), side);
    EXPECT_TRUE(sameSquare(magnifier->getPixels(), expected, side));
    // The lower left pixel lies outside; the upper right one inside, where the scene is grey.
    EXPECT_EQ(magnifier->getPixels()[3], 0);
    // The last pixel's alpha is the last byte of the square: with a side of 128, (16384 - 1) x 4 +
    // 3 = 65535.
    EXPECT_EQ(magnifier->getPixels()[(static_cast<size_t>(side) * side - 1) * 4 + 3], 255);
}

} // namespace
