/*
 * Turns touches on the canvas area into fills, stickers, colour picks, panning and stroke pauses,
 * chosen mostly by toolMode. A touch arms a long press or places a sticker, its moves feed the
 * eyedropper, drag the sticker or pan, and its end tries the fill or settles the sticker. A second
 * finger goes through the zoom pair, which pauses a stroke and may resume it. The handlers share
 * activeSticker, strokePaused, canvasGestureActive and the long-press action, and they write no
 * replay records while a replay is playing.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/pads/my_pick_color.h"
#include "layers/coloring_canvas_drawing.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/input/touch.h"
#include "engine/render/particle_system.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <cmath>

// Shared by all scenes, so the fill spacing carries over from one scene to the next.
int64_t ColoringScene::s_lastFillTime = 0;

namespace {

bool penOrFillTool(int tool) {
    return tool == 1 || tool == 2;
}

} // namespace

void ColoringScene::onColoringTouchAble(eng::Node*, eng::Touch* touch) {
    if (coloringPaused || !touch) {
        return;
    }
    if (autoFillRunning) {
        stopAutoFill();
    }
    if (toolMode == 5) {
        startStickerAtTouch(touch);
        return;
    }
    if (!penOrFillTool(toolMode)) {
        return;
    }
    if ((dataVersion > 215 && isCanvasBezierMode()) || isLayerEditing()) {
        return;
    }
    // The landing point is kept, so the pick a second later starts there even if the finger has
    // drifted a little.
    longPressPoint = convertToNodeSpace(touch->getLocation());
    if (toolMode == 2) {
        canvasGestureActive = true;
    }
    cancelLongPress();
    eng::Sequence* press = eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kLongPressSeconds),
        eng::CallFunc::create([this] { onColoringLongPress(); }));
    if (press) {
        press->setTag(kLongPressActionTag);
        runAction(press);
    }
}

void ColoringScene::startStickerAtTouch(eng::Touch* touch) {
    if (!checkCanAddTopper()) {
        return;
    }
    activeSticker = createTopper(stickerFile(topperNo), touch);
    if (activeSticker && !isReplaying) {
        addRecordReplayCmdTopper(ReplayCmdStickerAdd, activeSticker, topperNo);
    }
}

// Runs when the long-press wait ends. The pen's stroke is paused before picking starts, so the
// finger can go on to choose a colour without drawing. onColoringTouchEnded ends the pick.
void ColoringScene::onColoringLongPress() {
    randomColorFill = false;
    if (toolMode == 1 && strokeCanvas) {
        strokeCanvas->pauseTouchDraw();
        strokePaused = true;
        if (!isReplaying) {
            addRecordReplayCmdPauseTouchDrawing();
        }
    }
    startPickColor();
    if (eyedropper) {
        eyedropper->pickThisColorAtWorldPoint(convertToWorldSpace(longPressPoint));
    }
}

void ColoringScene::cancelLongPress() {
    stopActionByTag(kLongPressActionTag);
}

bool ColoringScene::onColoringWillMoveTo(eng::Node*, TZMoveEvent* event) {
    if (!event) {
        return false;
    }
    if (penOrFillTool(toolMode)) {
        if (pickingColor) {
            if (eyedropper && event->touch) {
                eyedropper->pickThisColor(event->touch);
            }
            return false;
        }
        // Either axis counts by itself: deltas of 4 and 4 keep the press waiting, 6 and 0 cancel
        // it.
        if (std::fabs(event->worldDx) > kLongPressMoveLimit ||
            std::fabs(event->worldDy) > kLongPressMoveLimit) {
            cancelLongPress();
        }
    }
    if (toolMode == 5 && activeSticker && event->touch && activeSticker->getParent()) {
        activeSticker->setPosition(
            activeSticker->getParent()->convertToNodeSpace(event->touch->getLocation()));
    }
    // The layer pans with the fill tool, under several fingers, or when no stroke canvas has touch
    // drawing enabled. Otherwise the drag is left to the stroke.
    const bool moves = toolMode == 2 || coloringLayer->isMultiTouching() || !strokeCanvas ||
                       !strokeCanvas->isTouchDrawEnabled();
    if (moves) {
        canvasGestureActive = true;
    }
    return moves;
}

void ColoringScene::onColoringTouchEnded(eng::Node*, TZMoveEvent* event) {
    if (coloringPaused || !event) {
        return;
    }
    doUpdateFixUI(0);
    canvasGestureActive = false;
    const eng::Point point =
        event->touch ? convertToNodeSpace(event->touch->getLocation()) : eng::Point();
    if (penOrFillTool(toolMode)) {
        cancelLongPress();
        if (eyedropper) {
            eyedropper->endPickColor();
        }
    }
    if (toolMode == 2) {
        doFillTap(event);
        return;
    }
    if (toolMode == 5) {
        endActiveSticker();
        endColoring(point, true);
    }
}

void ColoringScene::doFillTap(TZMoveEvent* event) {
    eng::Touch* touch = event->touch;
    const eng::Point point = touch ? convertToNodeSpace(touch->getLocation()) : eng::Point();
    // A tap during a running fill animation goes to that animation and starts no new fill.
    if (fillAniInfo && fillAniInfo->playing) {
        doUpdateFillAni(1.0f);
        endColoring(point, false);
        return;
    }
    const int64_t now = TZUtils::millisecond();
    // With the last fill at 1000, a tap at 1050 is refused and one at 1051 passes. The stamp is
    // `now`, taken before doFillCanvas, so the time a fill takes counts towards the spacing.
    if (touch && coloringLayer->containsTouchLocation(touch) &&
        now - s_lastFillTime > kFillSpacingMs && coloringLayer->isMaybeClick() && !pickingColor &&
        !checkCurrentCanvasLayerIsLockedOrInvisible()) {
        doFillCanvas(touch);
        s_lastFillTime = now;
        return;
    }
    endColoring(point, false);
}

void ColoringScene::onColoringZoomBegin(const eng::Point& first, const eng::Point& second) {
    canvasGestureActive = true;
    // Read before the pause and kept in strokePaused, so a gesture that interrupted no stroke
    // records no resume.
    const bool drawing = strokeCanvas && strokeCanvas->isTouchDrawing();
    if (strokeCanvas) {
        strokeCanvas->pauseTouchDraw();
    }
    strokePaused = drawing;
    if (drawing && !isReplaying) {
        addRecordReplayCmdPauseTouchDrawing();
    }
    zoomBeginDistance = first.distance(second);
    zoomBeginSecondFinger = second;
    if (toolMode == 5 && activeSticker) {
        // Replay records name a sticker by its index in `stickers`, so the removal is written
        // before the sticker is removed.
        if (!isReplaying) {
            addRecordReplayCmdTopper(ReplayCmdStickerRemove, activeSticker, 0);
        }
        removeTopper(activeSticker);
    }
    cancelLongPress();
}

void ColoringScene::onColoringZoomEnded(const eng::Point& first, const eng::Point& second) {
    endColoringZoom();
    // If the fingers start 200 apart, end 206 apart and the second one is 4 from where it landed,
    // a stroke can go on. At 212 it is not resumed here.
    const bool barelyMoved =
        std::fabs(first.distance(second) - zoomBeginDistance) < kResumeMoveLimit &&
        second.distance(zoomBeginSecondFinger) < kResumeMoveLimit;
    if (barelyMoved && strokeCanvas && strokeCanvas->isTouchDrawing()) {
        if (strokePaused && !isReplaying) {
            addRecordReplayCmdResumeTouchDrawing();
        }
        strokeCanvas->resumeTouchDraw();
        strokePaused = false;
    }
}

void ColoringScene::endColoring(const eng::Point& point, bool effect) {
    if (effect) {
        playColoringEffect(point);
    }
}

void ColoringScene::playColoringEffect(const eng::Point& point) {
    if (isReplaying || !s_isRetinaDevice || !s_isRetinaDeviceDefault) {
        return;
    }
    // The guard covers the first play too, so two plays are always 5000 ms apart.
    if (!TZUtils::canClick("coloringEffect", kColoringEffectIntervalMs)) {
        return;
    }
    if (!clickParticle) {
        if (eng::ParticleSystem* particle = playParticleOnTouch(kClickParticleFile, point)) {
            // playParticleOnTouch makes the system remove itself when finished. That is switched
            // off and a reference held, so later plays restart the same system. After a failed
            // load clickParticle stays null and the next permitted play tries again.
            particle->setAutoRemoveOnFinish(false);
            clickParticle = eng::retained(particle);
        }
        return;
    }
    if (!clickParticle->getParent()) {
        addChild(clickParticle.get());
    }
    clickParticle->setPosition(point);
    clickParticle->resetSystem();
}

eng::ParticleSystem* ColoringScene::playParticleOnTouch(const std::string& file,
                                                        const eng::Point& point) {
    eng::ParticleSystem* particle = eng::ParticleSystem::create(file);
    if (!particle) {
        return nullptr;
    }
    particle->setAutoRemoveOnFinish(true);
    particle->setPosition(point);
    addChild(particle);
    return particle;
}

void ColoringScene::onMenuDialogClickOutside(eng::Node*, eng::Node* dialog) {
    // Null and nodes of other types fail the cast and are left alone.
    if (auto* modal = dynamic_cast<RQModalDialog*>(dialog)) {
        modal->close(true);
    }
}
