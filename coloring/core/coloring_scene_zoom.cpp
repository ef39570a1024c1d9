/*
 * Turns the colouring layer's scale and rotation into the zoom tip, the zoom button's state, the
 * spring back and the texture filters. During a pinch onColoringZoom refreshes the tip and the
 * editor's handles; at its end endColoringZoom sets the button and either springs the layer into
 * its limits or finishes at once. zoomColoringLayerToMin moves the layer to the target that
 * getColoringLayerToMinScale works out. Completed zooms end in onCanvasZoomEnded, which reads the
 * layer's final scale. The flag canvasGestureActive is shared with doUpdateFixUI, which pulls the
 * canvas towards the central area while it is set.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/seams/coloring_canvas_seams.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layer_editing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Without a GL view the factor is 1, which leaves the products it is used in unchanged.
float viewScaleX() {
    const eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    return view ? view->getScaleX() : 1.0f;
}

// setTexParameters takes filters and wrap modes together, so the texture's own wrap modes are
// passed back to keep them. A null sprite or one without a texture is skipped.
void setSpriteTextureFilter(eng::Sprite* sprite, GLenum minFilter, GLenum magFilter) {
    eng::Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    if (texture) {
        texture->setTexParameters(minFilter, magFilter, texture->getWrapS(), texture->getWrapT());
    }
}

} // namespace

void ColoringScene::onColoringZoom(const eng::Point&, const eng::Point&) {
    showTipZoomPercent(coloringLayer->getScale(), coloringLayer->getRotation());
    if (isLayerEditing()) {
        layerEditing->setBtnsScaleAsNormal();
    }
}

void ColoringScene::endColoringZoom() {
    // Must run before the flag is cleared: the layout fix pulls the canvas back only while a
    // gesture is active, and this is the gesture's last pull.
    doUpdateFixUI(0);
    canvasGestureActive = false;
    const float scale = coloringLayer->getScale();
    const float fit = coloringLayer->getSavedScale();
    if (scale <= fit) {
        setBottomToolImage("zoomout", "tools-zoomin.png");
        zoomStep = scale != fit ? -1 : 0;
    } else {
        setBottomToolImage("zoomin", "tools-zoomout.png");
        zoomStep = 3;
    }
    // The limit lies above the minimum itself: with zoomScaleMin 0.5 it is 0.6, so a pinch that
    // ends at 0.55 springs up to 0.6.
    const float lowest = kZoomSpringMinFactor * coloringLayer->zoomScaleMin;
    if (scale > kZoomSpringMax) {
        springColoringLayerBack(kZoomSpringMax, nullptr);
    } else if (scale < lowest) {
        // The layer's user tag holds its base rotation. A layer that is too small is also turned
        // back to it, while one that is too large keeps its angle. The pointer to this local is
        // enough because the spring reads it before returning.
        const float base = coloringLayer->getUserTag();
        springColoringLayerBack(lowest, &base);
    } else {
        // No animation follows here, so the closing work runs now; a spring runs it from its
        // callback instead.
        onCanvasZoomEnded();
    }
}

// The raised flag lets doUpdateFixUI go on pulling the layer towards the central area while its
// size changes. The callback lowers it and then does the closing work, by which time the layer has
// its final scale.
void ColoringScene::springColoringLayerBack(float scale, const float* rotation) {
    canvasGestureActive = true;
    eng::FiniteTimeAction* move = eng::ScaleTo::create(kZoomSpringSeconds, scale);
    if (rotation) {
        move = eng::Spawn::createWithTwoActions(
            move, eng::RotateTo::create(kZoomSpringSeconds, *rotation));
    }
    coloringLayer->runAction(
        eng::Sequence::createWithTwoActions(move, eng::CallFunc::create([this] {
                                                canvasGestureActive = false;
                                                onCanvasZoomEnded();
                                            })));
    // The tip shows the values the spring will reach, not those it passes through.
    showTipZoomPercent(scale, rotation ? *rotation : coloringLayer->getRotation());
}

void ColoringScene::setBottomToolImage(const char* tool, const char* image) {
    if (TZSprite* item = getBottomToolSpriteByName(tool)) {
        item->loadSpriteTexture(image, false);
    }
}

std::string ColoringScene::tipZoomText(float viewScale, float scale, float angle) {
    // The fraction goes first, then one turn is added or removed: 270.9 becomes 270 and then -90,
    // -181.5 becomes -181 and then 179, and -180.9 stays at -180. One turn is enough for angles of
    // up to one and a half turns either way.
    int degrees = static_cast<int>(std::trunc(angle));
    if (degrees > 180) {
        degrees -= 360;
    } else if (degrees <= -181) {
        degrees += 360;
    }
    // A scale of exactly one device pixel per canvas pixel comes out a hair under 1 in float
    // arithmetic (1 / v times v); the guard keeps it at 100 %.
    const double percent = static_cast<double>(viewScale) * scale * 100.0 + 1e-3;
    // Two ints of up to 11 characters, the signs, the two-byte degree mark and the terminator need
    // 27 bytes at most.
    char text[48];
    std::snprintf(text, sizeof(text), "%d%% %d°", static_cast<int>(std::trunc(percent)), degrees);
    return text;
}

// The first call makes the plate and later ones find it by its tag. Each call restarts the delayed
// fade-out, so during a pinch the tip stays up and leaves kTipZoomShowSeconds after the last call.
void ColoringScene::showTipZoomPercent(float scale, float angle) {
    auto* plate = dynamic_cast<eng::Sprite*>(getChildByTag(kTipZoomTag));
    if (!plate) {
        plate = eng::Sprite::create(kTipZoomImage);
        tipZoomLabel = eng::LabelTTF::create("", "", kTipZoomFontSize);
        // Neither node has been added to the scene yet, so the label pointer is cleared rather
        // than kept, and the next call tries again.
        if (!plate || !tipZoomLabel) {
            eng::log("ColoringScene: cannot make the zoom tip from %s", kTipZoomImage);
            tipZoomLabel = nullptr;
            return;
        }
        plate->setPosition(winSize.width / 2, winSize.height / 2);
        plate->setScale(0.5f * TO_SCALE_WIDTH_IF_LT_I5);
        plate->setVisible(false);
        plate->setOpacity(0);
        tipZoomLabel->setColor({0, 0, 0});
        tipZoomLabel->setOpacity(0);
        const eng::Size plateSize = plate->getContentSize();
        tipZoomLabel->setPosition(plateSize.width / 2, plateSize.height / 2);
        plate->addChild(tipZoomLabel);
        addChild(plate, kTipZoomZ, kTipZoomTag);
    }
    plate->setRotation(coloringLayer ? coloringLayer->getUserTag() : 0);
    tipZoomLabel->setString(tipZoomText(viewScaleX(), scale, angle));

    // During a fade-in the opacity is still below 255, so the tag check keeps repeated calls from
    // starting it over. The plate must be made visible again because the last fade-out ended by
    // hiding it.
    if ((!plate->isVisible() || plate->getOpacity() < 255) &&
        !plate->getActionByTag(kTipZoomFadeInAction)) {
        plate->setVisible(true);
        eng::Action* fadeIn = eng::FadeTo::create(kTipZoomFadeSeconds, 255);
        fadeIn->setTag(kTipZoomFadeInAction);
        plate->runAction(fadeIn);
        tipZoomLabel->runAction(eng::FadeTo::create(kTipZoomFadeSeconds, 255));
    }
    // An earlier fade-out left running would hide the tip too soon. The new one waits 1 s and the
    // fade-in takes 0.2 s, so the two do not work on the opacity at the same time.
    plate->stopActionByTag(kTipZoomFadeOutAction);
    tipZoomLabel->stopActionByTag(kTipZoomFadeOutAction);
    eng::Action* plateOut =
        eng::Sequence::create({eng::DelayTime::create(kTipZoomShowSeconds),
                               eng::FadeOut::create(kTipZoomFadeSeconds), eng::Hide::create()});
    plateOut->setTag(kTipZoomFadeOutAction);
    plate->runAction(plateOut);
    // The label needs no hide step of its own, since it is a child of the plate and goes with it.
    eng::Action* labelOut = eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kTipZoomShowSeconds), eng::FadeOut::create(kTipZoomFadeSeconds));
    labelOut->setTag(kTipZoomFadeOutAction);
    tipZoomLabel->runAction(labelOut);
}

void ColoringScene::getColoringLayerToMinScale(float& scale, eng::Point& centre) {
    const eng::Rect inset = TZUtils::getSafeAreaInset();
    const float visibleTop = visibleRect.getMaxY();
    const float visibleWidth = visibleRect.size.width;
    if (isReplaying) {
        // The canvas is fitted between the ad's height under the top inset and 70 points above the
        // bottom inset, with 50 points to spare in each direction.
        const float top = visibleTop - inset.origin.y - Common::getAdsSize().height;
        const float bottom = inset.size.height + 70;
        scale = std::min((visibleWidth - 50) / canvasSize.width,
                         (top - bottom - 50) / canvasSize.height);
        // The scale leaves room for the ad either way; its visibility only moves the centre. With
        // bottom 70, top 900 and visibleTop 1000 the centre is at 485 with the ad and at 535
        // without.
        const float centreTop = TZUtils::isAdsReallyVisible() ? top : visibleTop;
        centre = {coloringLayer->getSavedPosition().x, (bottom + centreTop) / 2};
    } else {
        const float gap = 60 * TO_SCALE_WIDTH;
        const eng::Rect box = bottomToolbar ? bottomToolbar->boundingBox() : eng::Rect();
        // Until uiReady is set the bar's upper edge comes from its saved y, not from its present
        // place.
        float bottom =
            uiReady ? box.getMaxY() + gap : getBottomToolbarSavedY() + box.size.height + gap;
        // An open sub-toolbar is counted as one more row of the bottom toolbar's height.
        if (subToolbar) {
            bottom += box.size.height;
        }
        float top = visibleTop;
        if (menuButton) {
            top = menuButton->convertToWorldSpace({0, menuButton->getContentSize().height}).y;
        }
        centre = {winSize.width / 2, (bottom + top) / 2};
        scale =
            std::min((visibleWidth - 50) / canvasSize.width, (top - bottom) / canvasSize.height);
        // The fit never enlarges canvas pixels beyond device pixels: with a view scale of 2, a
        // scale of 0.8 would give 1.6 and is cut to 0.5.
        const float view = viewScaleX();
        if (view * scale > 1) {
            scale = 1 / view;
        }
    }
    // First the canvas is raised until its upper edge reaches the top of the central area. With an
    // area of 100..700, half 200 and centre 400, the centre goes to 500.
    const float half = canvasSize.height * scale / 2;
    if (centre.y + half < centralRect.getMaxY()) {
        centre.y += centralRect.getMaxY() - (centre.y + half);
    }
    // Coming second, this step decides for a canvas shorter than the area, which ends on the lower
    // edge: the centre goes from 500 to 300. A taller canvas still covers the area afterwards.
    if (centre.y - half > centralRect.getMinY()) {
        centre.y -= (centre.y - half) - centralRect.getMinY();
    }
}

// The rotation is set at once; only scale and position are animated. A layer already at the target
// returns early, with the button, the tip and the filters untouched.
void ColoringScene::zoomColoringLayerToMin() {
    if (!coloringLayer) {
        return;
    }
    const float base = coloringLayer->getUserTag();
    coloringLayer->setRotation(base);
    // The computed centre is where the middle of the canvas goes, so the anchor has to be in the
    // middle before positions are compared or animated.
    TZUtils::setNodeAnchorPoint(coloringLayer, {0.5f, 0.5f});
    float scale = 0;
    eng::Point centre;
    getColoringLayerToMinScale(scale, centre);
    const float now = coloringLayer->getScale();
    if (now == scale && coloringLayer->getPosition() == centre) {
        return;
    }
    coloringLayer->stopAllActions();
    eng::FiniteTimeAction* move = nullptr;
    // For a target of 0.5, a layer below 5 gets the move that overshoots slightly and settles;
    // from 5 upwards it gets the shorter plain one.
    if (now < scale || now < kZoomToMinFastFactor * scale) {
        move = eng::Spawn::createWithTwoActions(
            eng::EaseBackOut::create(eng::ScaleTo::create(kZoomToMinSeconds, scale)),
            eng::EaseBackOut::create(eng::MoveTo::create(kZoomToMinSeconds, centre)));
    } else {
        move = eng::Spawn::createWithTwoActions(eng::ScaleTo::create(kZoomToMinFastSeconds, scale),
                                                eng::MoveTo::create(kZoomToMinFastSeconds, centre));
    }
    coloringLayer->runAction(eng::Sequence::createWithTwoActions(
        move, eng::CallFunc::create([this] { onCanvasZoomEnded(); })));
    setBottomToolImage("zoomout", "tools-zoomin.png");
    zoomStep = -1;
    if (now != scale) {
        showTipZoomPercent(scale, base);
    }
}

// Nearest filtering, which shows canvas pixels with hard edges, needs both a layer wider than the
// visible area and a converted pixel scale above 1; otherwise the filter is linear. Without
// pixelDisplay the filters stay as they are.
void ColoringScene::onCanvasZoomEnded() {
    if (pixelDisplay && coloringLayer) {
        const float layerScale = coloringLayer->getScaleX();
        const float width = std::trunc(coloringLayer->getContentSize().width * layerScale);
        GLenum filter = GL_LINEAR;
        if (width > visibleRect.size.width &&
            TZUtils::runtime2AndroidPoint(layerScale * viewScaleX()) > 1) {
            filter = GL_NEAREST;
        }
        // The last filter is remembered so that the textures are set again only when the choice
        // changes.
        if (static_cast<int32_t>(filter) != canvasMagFilter) {
            setCanvasMinMagFilter(GL_LINEAR, filter);
            canvasMagFilter = static_cast<int32_t>(filter);
        }
    }
    if (strokeCanvas) {
        const eng::Point offset = strokeCanvas->getTouchDrawBezierPointOffset();
        if (offset.x != 0 || offset.y != 0) {
            setCanvasDrawingTouchDrawBezierOffsetByCanvasScale(true);
        }
    }
}

// The canvas can be on screen through several textures at once, so a new texture that shows it has
// to be added here too, or it would look different from the rest at the same zoom. Decoration
// layers, and layers whose canvas is not a TZCanvas, keep their filters.
void ColoringScene::setCanvasMinMagFilter(GLenum minFilter, GLenum magFilter) {
    for (const CanvasLayerInfo& layer : layers) {
        if (layer.type == CanvasLayerTypeDecorations) {
            continue;
        }
        if (auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas)) {
            canvas->setRenderTextureFilter(minFilter, magFilter);
        }
    }
    if (layersRenderSprite) {
        layersRenderSprite->setCanvasLayersCacheTextureFilter(minFilter, magFilter);
    }
    if (fillAniInfo && fillAniInfo->texture) {
        eng::Texture2D* texture = fillAniInfo->texture;
        texture->setTexParameters(minFilter, magFilter, texture->getWrapS(), texture->getWrapT());
    }
    setSpriteTextureFilter(paintCopySprite, minFilter, magFilter);
    setSpriteTextureFilter(photoSprite, minFilter, magFilter);
    setCanvasLayerEditingTextureFilter(minFilter, magFilter);
}
