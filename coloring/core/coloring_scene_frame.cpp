/*
 * Drives the open scene from frame to frame and through its larger changes of state: automatic
 * saving, making room for the ad banner, going to the background, clearing the picture and
 * leaving. Each update advances the replay first, then the current stroke, and reaches fills, UI
 * upkeep and the auto-save check only if neither ended the frame early. Clearing rebuilds the
 * default layer set and, outside a replay, starts a new recording. Leaving puts process-wide
 * settings back, since they outlive the scene.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/app_shell.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "coloring/coloring_filter.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_fps_label.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/io/file_utils.h"
#include "engine/io/notification_center.h"
#include "engine/scene/director.h"

#include <algorithm>

namespace {

constexpr int kMaxCustomLayerDeletes = 253;

} // namespace

// Gives back the scene's own reference to a filter still open. Paths that let the filter drop that
// reference must null currentFilter first, or it would be released twice.
ColoringScene::~ColoringScene() {
    if (currentFilter) {
        currentFilter->release();
    }
}

void ColoringScene::update(float dt) {
    secondsSinceSave += dt;
    // Read once at the start, so the time count and the fill step below agree even if the flag
    // changes during this frame.
    const bool autoFilling = autoFillRunning;
    if (!autoFilling && !isReplaying) {
        spentSeconds += dt;
    }
    if (replayRunning) {
        doUpdateReplaying(dt);
    }
    const bool drawing = strokeCanvas && strokeCanvas->isTouchDrawing();
    // Pen, eraser and texture strokes are composited once per frame while the touch lasts. A
    // paused stroke, or a replay at speed exactly 1.0, ends the frame without compositing.
    if (toolMode == 1 || toolMode == 3 || toolMode == 4) {
        if (drawing) {
            if (strokeCanvas->isTouchDrawPaused() || (isReplaying && replaySpeed == 1.0f)) {
                return;
            }
            renderCanvasDrawingToCanvas(false);
            if (isReplaying) {
                return;
            }
            if (magnifierEnabled) {
                showAndRefreshMagnifyingGlass();
                return;
            }
        } else if (magnifierEnabled) {
            hideMagnifyingGlass();
        }
    } else if (drawing) {
        // With the other tools a touch in progress ends the frame, which holds back fills, UI
        // upkeep and the auto-save check.
        return;
    }
    // A replay goes no further, so watching one never triggers the automatic save.
    if (isReplaying) {
        return;
    }
    if (autoFilling) {
        doUpdateAutoFill(dt);
    }
    if (fillAniInfo && fillAniInfo->playing) {
        doUpdateFillAni(dt);
    }
    doUpdateFixUI(dt);
    checkAutoSave();
}

void ColoringScene::checkAutoSave() {
    // The save waits while an automatic fill, a fill reveal, layer editing or a filter is in
    // progress. The timer keeps running meanwhile, so an overdue save happens on the first check
    // after they end.
    if (pictureUnreadable || secondsSinceSave <= autoSaveInterval || autoFillRunning ||
        (fillAniInfo && fillAniInfo->playing) || isLayerEditing() || currentFilter) {
        return;
    }
    TZUtils::showWaitting("", s_isChina || s_isJap ? "保存中..." : "Saving...", 0.5f);
    // A failing save waits for the next interval like a successful one: the save resets
    // secondsSinceSave whatever its result.
    if (saveColoringForce(true)) {
        showTipInfo(s_isChina ? "已临时保存"
                    : s_isJap ? "一時的に保存した"
                              : "Temporarily Saved",
                    kTipRowSaved, eng::kBlack3B, eng::kWhite3B, 99, 1, false);
    } else {
        eng::log("automatic save of %d failed", s_coloringNo);
    }
    TZUtils::hideWaitting();
}

void ColoringScene::onTopLayerTimer() {
    if (!uiLayer) {
        return;
    }
    const float top = visibleRect.getMaxY();
    // The layer's height doubles as the record of whether it has moved. With a base of 0 and a
    // banner of 50 the first tick moves it to -50; the next finds it off its base and returns, so
    // the shift is not added twice.
    if (TZUtils::isAdsReallyVisible()) {
        if (uiLayer->getPositionY() != uiLayerBaseY) {
            return;
        }
        const float banner = Common::getAdsSize().height;
        uiLayer->setPositionY(uiLayerBaseY - banner);
        if (isReplaying && coloringLayer) {
            eng::Node* toolbar = uiRenderLayer->getChildByTag(kReplayToolbarTag);
            eng::Node* bar = toolbar ? toolbar->getChildByTag(kReplayToolbarBarTag) : nullptr;
            if (bar) {
                const float barTop = bar->convertToWorldSpace({0, bar->getContentSize().height}).y;
                const float inset = TZUtils::getSafeAreaInset().origin.y;
                // Centres the canvas between the top of the replay bar and the lower edge of the
                // banner. With the bar top at 100, the visible top at 1000, an inset of 40 and a
                // banner of 50, the free space is 100 to 910 and the centre 505.
                coloringLayer->setPosition(
                    {coloringLayer->getSavedPosition().x, (barTop + top - inset - banner) / 2});
            }
        }
        if (fpsLabel) {
            fpsLabel->setPositionY(top - 5 + uiLayer->getPositionY());
        }
    } else if (uiLayer->getPositionY() != uiLayerBaseY) {
        uiLayer->setPositionY(uiLayerBaseY);
        if (fpsLabel) {
            fpsLabel->setPositionY(top - 2 + uiLayer->getPositionY());
        }
    }
}

void ColoringScene::setColoringPaused(bool paused) {
    // A repeated call with the same state ends here, so the toolbar is not shown or hidden again.
    if (paused == coloringPaused) {
        return;
    }
    coloringPaused = paused;
    showOrHideBottomToolbar(!paused, true);
    if (strokeCanvas) {
        strokeCanvas->setTouchDrawEnabled2(!paused);
    }
}

void ColoringScene::onAppDidEnterBackground(eng::Object*) {
    if (isReplaying || pictureUnreadable) {
        return;
    }
    // Automatic fill, layer editing and the filter are all ended before the save, so that it does
    // not store a half-finished operation.
    stopAutoFill();
    exitCanvasLayerEditing();
    // The filter drops the scene's reference itself.
    if (ColoringFilter* filter = std::exchange(currentFilter, nullptr)) {
        filter->cancelFilterAndCloseDialogAndRelease();
    }
    saveColoringForce(true);
}

void ColoringScene::onAppDidEnterForeground(eng::Object*) {}

// Returns the picture to its starting state. During a replay only the canvas side is reset; the
// tools, the recording and the saved files are left alone. With skipFirstSave the new recording
// gets no canvas-size record here and nothing is saved.
void ColoringScene::clearAll(bool clearUndo, bool skipFirstSave) {
    finishRunningFillAnimation();
    if (defaultCanvas) {
        // A photo import is filled with opaque mid grey, 0.498 being about 127 of 255; other
        // pictures become fully transparent.
        const float grey = isPhotoPaint ? 0.498f : 0;
        defaultCanvas->clearByDraw(grey, grey, grey, isPhotoPaint ? 1 : 0);
    }
    for (int deleted = 0; deleted < kMaxCustomLayerDeletes; ++deleted) {
        // Searched afresh on each pass, because a deletion shifts the indexes and invalidates the
        // iterator. If a deletion leaves the list as long as before, the loop ends instead of
        // retrying the same layer.
        auto custom = std::find_if(layers.begin(), layers.end(), [](const CanvasLayerInfo& layer) {
            return layer.type == CanvasLayerTypeCustom;
        });
        if (custom == layers.end()) {
            break;
        }
        const size_t before = layers.size();
        deleteCanvasLayer(static_cast<int>(custom - layers.begin()));
        if (layers.size() == before) {
            break;
        }
    }
    restoreLayerOrder();
    for (size_t i = 0; i < layers.size(); ++i) {
        resetCanvasLayerProperties(static_cast<int>(i));
    }
    // Looked up only after the deletions and moves, which change the indexes.
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].type == CanvasLayerTypeDefault) {
            currentLayerIndex = static_cast<int>(i);
        }
    }
    targetCanvas = defaultCanvas;
    showSelectedCanvasLayerNameInfo();
    // The layers share one undo history, so clearing it through the default canvas clears it for
    // each of them.
    if (clearUndo && defaultCanvas) {
        defaultCanvas->clearUndo(true);
    }
    lastPublishTime = 0;
    autoFillUsed = false;
    initCanvasLine();
    for (eng::Node* sticker : stickers) {
        sticker->removeFromParent();
    }
    // Emptied right after the removal, so the list keeps no entry for a sticker that has left the
    // tree.
    stickers.clear();
    if ((backgroundSprite && backgroundSprite->isVisible()) ||
        (paperTile && paperTile->isVisible())) {
        changeColoringBackground(1);
    }
    defaultCanvasImageStale = true;
    setDefaultCanvasDirty();
    setCanvasLineDirty();
    resetSceneAsDefaultStatus();
    if (isReplaying) {
        return;
    }
    hideCurveAndRectangleToolbars();
    onBottomToolsClick(isPainting || isPhotoPaint ? "pen" : "fill");
    // The old session is replaced before the canvas size is recorded below, so that record lands
    // in the new one. getInfoFromReplayData finds no canvas facts in a recording without it.
    restartRecordReplayData();
    if (isPaintModeCollPaintPartake()) {
        initCollPaintCanvas();
    }
    deleteColoringSceneStatusFile(s_coloringNo, true, false);
    fillCount = 0;
    paintTimes = 0;
    spentSeconds = 0;
    if (!skipFirstSave) {
        addRecordReplayCmdCanvasSize(static_cast<int>(canvasSize.width),
                                     static_cast<int>(canvasSize.height), maxUndo, maxCustomLayers);
        saveColoringForce(true);
    }
    zoomColoringLayerToMin();
}

// Default at 0, line art at 1, decorations at 2; at most two moves each, as no other order
// than these three layers can remain once the custom layers are gone.
void ColoringScene::restoreLayerOrder() {
    const CanvasLayerType order[] = {CanvasLayerTypeDefault, CanvasLayerTypeLine,
                                     CanvasLayerTypeDecorations};
    for (int wanted = 0; wanted < 3; ++wanted) {
        for (int move = 0; move < 2; ++move) {
            auto found = std::find_if(layers.begin(), layers.end(), [&](const CanvasLayerInfo& l) {
                return l.type == order[wanted];
            });
            if (found == layers.end()) {
                break;
            }
            const int index = static_cast<int>(found - layers.begin());
            if (index == wanted) {
                break;
            }
            moveCanvasLayer(index, index < wanted);
        }
    }
}

bool ColoringScene::resetSceneAsDefaultStatus() {
    if (strokeCanvas) {
        strokeCanvas->setTouchDrawDefault();
        strokeCanvas->setTouchDrawBezierShowPointEnabled(false);
        strokeCanvas->setDrawRectCircleAsSolid(false);
    }
    replayHollowEdgeReset = true;
    return true;
}

void ColoringScene::gotoBackScene() {
    if (isReplaying) {
        stopScreenRecord(true);
        // A replay opened from a file goes to the home scene, and the tag is set before the switch
        // so that the home scene finds it. A picture's own replay leaves like an ordinary picture.
        if (!replayingDataFile.empty()) {
            s_firstSceneInitTag = kReopenWebViewInitTag;
            Loading::gotoScene(kHomeSceneNo);
            return;
        }
    }
    Loading::gotoScene(kBackSceneNo);
}

void ColoringScene::onExit() {
    if (!isReplaying && !leavingFromWebView) {
        TZUtils::releaseInnerWebView();
    }
    savePenHistory();
    eng::NotificationCenter* center = eng::NotificationCenter::getInstance();
    // Both observers go now, so that later notifications do not reach a scene that has left.
    center->removeObserver(this, AppShell::kNotificationDidEnterBackground);
    center->removeObserver(this, AppShell::kNotificationDidEnterForeground);
    releaseFBO();
    releasePBO();

    // These are static flags shared by every canvas and pen, so a value set for this picture would
    // otherwise carry over to the next one.
    TZCanvas::s_globalForceRecreateTextureWhenUndo = false;
    TZCanvas::s_globalPausedPushUndo = false;
    TZCanvas::s_globalSimulatePencilFixBug216 = true;
    PenEx::s_replacePen16AsNormalX = true;
    PenExSalixLeaf::s_antiAliasWhenBlur1 = true;
    PenExSalixLeaf::s_isSolid = false;
    PenExNormal::s_useTextureNew = true;
    PenExGlow::s_drawAsEllipse = true;

    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    // Removes each "hd/" entry and does nothing when there is none, so later scenes do not pick up
    // files from that folder.
    paths.erase(std::remove(paths.begin(), paths.end(), "hd/"), paths.end());
    files->setSearchPaths(paths);
    // The GL call is made only while a frame renderer exists; it sets the clear colour to opaque
    // black.
    if (eng::Director::getInstance()->getFrameRenderer()) {
        glClearColor(0, 0, 0, 1);
    }
    eng::Layer::onExit();
}
