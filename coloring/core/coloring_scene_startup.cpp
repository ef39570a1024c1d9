/*
 * Builds the colouring scene and brings it to the point where the user can draw or a replay
 * starts. init reads the static replay request, settles the data version and the switches that
 * depend on it, builds the interface, then restores a saved picture or sets up a blank one. Once
 * the scene transition is over, onEnterTransitionDidFinish leaves again if the picture could not
 * be read, and otherwise leads on to the toolbar animation or the replay display. isReplaying
 * splits nearly every step: a replay restores no saved picture and writes no record commands here.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/app_hooks.h"
#include "app/shell/app_shell.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/bars/rq_toolbar.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_fps_label.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/io/file_utils.h"
#include "engine/io/notification_center.h"
#include "engine/io/user_default.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/text/label_ttf.h"

namespace {

constexpr float kReplayUiDelay = 0.5f;
constexpr float kReplayStartDelay = 1.0f;
constexpr float kStartReplaySpeed = 0.025f;
constexpr int kSkinSide = 432;
constexpr int kHomeBgWidth = 1258;
constexpr int kHomeBgHeight = 2048;
constexpr float kTipSeconds = 1.5f;

eng::UserDefault* settings() {
    return eng::UserDefault::getInstance();
}

// Only with a renderer: the clear colour belongs to the GL context.
void setClearColour(float grey) {
    if (eng::Director::getInstance()->getFrameRenderer()) {
        glClearColor(grey, grey, grey, 1);
    }
}

} // namespace

bool ColoringScene::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    TZUtils::randomize();
    // Copied before initBuffersAndVersion, which clears the static flag once it has used it.
    isReplaying = s_isReplaying;

    eng::Director* director = eng::Director::getInstance();
    winSize = director->getWinSize();
    visibleRect = {director->getVisibleOrigin(), director->getVisibleSize()};
    const eng::Rect& v = visibleRect;
    // The middle of the visible area: for 1000 by 2000 at origin 0 it starts at (250, 600) and
    // measures 500 by 800.
    centralRect = {v.origin.x + v.size.width * 0.25f, v.origin.y + v.size.height * 0.3f,
                   v.size.width * 0.5f, v.size.height * 0.4f};
    setClearColour(243 / 255.0f);

    // Both layers must exist before initMainMenu, which moves uiLayer and adds its buttons and
    // bars to the two.
    uiRenderLayer = UIRenderLayer::create();
    addChild(uiRenderLayer, kUiRenderLayerZ);
    uiLayer = eng::Layer::create();
    uiRenderLayer->addChild(uiLayer, 0);

    initBuffersAndVersion();
    initColoring(&isNewPicture);
    // Needs isNewPicture, which the call before reports through its pointer. It runs ahead of the
    // tool sheet's loading, so that a skin chosen here can already be the one named there.
    useNewGalleryPictureAsSkin();
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
        "imgs/coloring/toolbar/bottom/maintools.plist", Common::getSkinForToolsFileName());

    initMainMenu();
    initBottomTools();
    changeColoringBackground(1);

    RestoreResult restored = RestoreResult::NoPicture;
    if (!isReplaying) {
        initRecordReplayData();
        restored = restoreColoringSceneStatusFromFile(&restoredFromTemp);
        // Starting anew would write over the files that could not be read.
        pictureUnreadable = restored == RestoreResult::Unreadable;
    }
    // An unreadable picture enters neither this block nor a restored state: no commands are
    // recorded and nothing is saved, so its files stay as they are until the scene is left.
    if (isReplaying || restored == RestoreResult::NoPicture) {
        initCanvasLine();
        if (!isReplaying) {
            // The new record opens with the clear and the canvas size, ahead of the collaborative
            // set-up and the first save.
            addRecordReplayCmdClear();
            addRecordReplayCmdCanvasSize(static_cast<int>(canvasSize.width),
                                         static_cast<int>(canvasSize.height), maxUndo,
                                         maxCustomLayers);
            initCollPaintCanvas();
            saveColoringForce(false);
        }
    }
    scheduleUpdate();
    return true;
}

// The saved and the temporary file of one picture differ just in the "temp_" prefix, and both
// depend on the static s_coloringNo.
std::string ColoringScene::getSavedReplayFileName(bool temporary) {
    const std::string folder = TZUtils::getWritableFolderPath("saved") + "/";
    return TZUtils::createFileName(temporary ? folder + "temp_" : folder, s_coloringNo, 3,
                                   "_replay.data");
}

void ColoringScene::initBuffersAndVersion() {
    const bool es3 = OPENGL_VER >= 3;
    useFBO = TZUtils::getPlatformKeyValueBool(es3 ? "useFBO" : "useFBO20", true);
    // The pixel buffer is filled from the snapshot frame buffer, so it needs useFBO as well as ES
    // 3, and it is off unless the platform key asks for it.
    usePBO = useFBO && es3 && TZUtils::getPlatformKeyValueBool("tryUsePBO", false);
    pboForCanvasReads = false;

    // -1 marks the version as unknown. If it is still -1 after the branches below, as for a
    // picture without a readable record, the app's own version is taken.
    dataVersion = -1;
    if (isReplaying) {
        isPaintCopy = false;
        isPaintCopy2 = false;
        initReplayingScene(s_replayingDataFile);
        // The request is used up here, so the next scene starts as a normal one unless a replay is
        // requested again.
        s_isReplaying = false;
        s_replayingDataFile.clear();
    } else {
        std::string file = getSavedReplayFileName(false);
        // The temporary record is consulted just when no saved one exists; a saved file that fails
        // to parse does not lead to it.
        if (!eng::FileUtils::getInstance()->isFileExist(file)) {
            file = getSavedReplayFileName(true);
        }
        ReplayData saved;
        if (eng::FileUtils::getInstance()->isFileExist(file) && saved.readFromFile(file) &&
            saved.haveHead()) {
            // The version is the 16-bit value at byte 4 of the record's head.
            dataVersion = getBytesInt16Value(saved.getHead() + 4);
        }
    }
    if (dataVersion == -1) {
        dataVersion = Common::getAppVersionNameAsNumber();
    }

    // The fill type numbers follow the number of history colours. Version 179 gives 4 colours,
    // fillType 5 and patternFillType 10; version 180 gives 10, 11 and 16.
    historyColorCount = dataVersion <= 179 ? 4 : 10;
    fillType = historyColorCount + 1;
    patternFillType = historyColorCount + 6;
    fillTextureHue = 0;
    initVersionSwitches();
}

// Needs dataVersion settled. The static switches outlive a scene, so each one is assigned on every
// start; a skipped one would carry over the value chosen for the previous picture.
void ColoringScene::initVersionSwitches() {
    TZCanvas::s_globalPausedPushUndo = false;
    const bool above215 = dataVersion > 215;
    TZCanvas::s_globalSimulatePencilFixBug216 = above215;
    PenEx::s_replacePen16AsNormalX = above215;
    PenExSalixLeaf::s_antiAliasWhenBlur1 = above215;
    PenExNormal::s_useTextureNew = above215;
    // The thresholds differ: a picture of version 217 gets the switches above, but neither the
    // ellipse here nor the new photo shader, which begins at 221.
    PenExGlow::s_drawAsEllipse = dataVersion > 219;
    // The user's leaf setting counts for drawing alone; a replay starts with false whatever is
    // stored.
    PenExSalixLeaf::s_isSolid =
        !isReplaying && settings()->getIntegerForKey("salixLeafMode", 0) == 0;
    TZCanvas::s_globalForceRecreateTextureWhenUndo =
        TZUtils::getPlatformKeyValueBool("forceRecreateWhenUndo", false);

    partialUndoRect = TZUtils::getPlatformKeyValueBool("puRect", true);
    partialFboRestore = TZUtils::getPlatformKeyValueBool("fboRect", true);
    canvasMagFilterLinear = true;
    const int pixelType = settings()->getIntegerForKey("canvasPixelType", 0);
    // A stored 1 turns this on and 0, the default, leaves it to isPainting; other values turn it
    // off.
    pixelDisplay = pixelType == 1 || (pixelType == 0 && isPainting);
    magnifierEnabled = settings()->getBoolForKey("magnifyingGlass", false);
    // An absent setting counts as 1 and gives 300. Values other than 1 to 3 get 86400, which is 96
    // times the longest listed interval.
    switch (settings()->getIntegerForKey("autoSaveMode", 1)) {
    case 1:
        autoSaveInterval = 300;
        break;
    case 2:
        autoSaveInterval = 600;
        break;
    case 3:
        autoSaveInterval = 900;
        break;
    default:
        autoSaveInterval = 86400;
        break;
    }
    separateRedoButton = settings()->getIntegerForKey("fixRedoBtn", 0) == 1;
    useNewPhotoShader = dataVersion > 220;
}

void ColoringScene::useNewGalleryPictureAsSkin() {
    // A replay or a reopened picture must not change the user's skin or home background; a new
    // picture in this paint mode may.
    if (isReplaying || !isNewPicture || !isPaintModeCollPaintPartake()) {
        return;
    }
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    // The picture's exact size decides its use: 432 by 432 becomes the tool skin, 1258 by 2048 the
    // home background. One whose server id is already in use for that purpose is not imported
    // again.
    if (serverImageId != Common::getSkinToolsServerPicIdInt() && width == kSkinSide &&
        height == kSkinSide) {
        Common::useImportImageAsSkinForTools(s_coloringNo);
    } else if (serverImageId != Common::getHomeBgServerPicIdInt() && width == kHomeBgWidth &&
               height == kHomeBgHeight) {
        AppHooks::useImportImageAsHomeBg(s_coloringNo);
    }
}

void ColoringScene::onEnter() {
    eng::Layer::onEnter();
    eng::NotificationCenter* center = eng::NotificationCenter::getInstance();
    center->addObserver(this, callfuncO_selector(ColoringScene::onAppDidEnterBackground),
                        AppShell::kNotificationDidEnterBackground, nullptr);
    center->addObserver(this, callfuncO_selector(ColoringScene::onAppDidEnterForeground),
                        AppShell::kNotificationDidEnterForeground, nullptr);
}

void ColoringScene::onEnterTransitionDidFinish() {
    eng::Layer::onEnterTransitionDidFinish();
    Common::removeUnusedTextureDelay();
    // Checked before any pen, fill or replay step starts, so an unreadable picture never reaches
    // onSceneUiInitCompleted from here.
    if (pictureUnreadable) {
        showPictureUnreadableAndLeave();
        return;
    }
    // A replay waits half a second and then completes the interface directly, while normal drawing
    // runs the toolbar animation.
    if (isReplaying) {
        thisRunActionDelay(
            kReplayUiDelay,
            eng::CallFunc::create(this, callfunc_selector(ColoringScene::onSceneUiInitCompleted)));
    } else {
        runToolbarEnterAni();
    }
    zoomColoringLayerToMin();
}

// Expects the toolbars built by init. The tool is chosen before uiReady is set, and the recorded
// commands come last.
void ColoringScene::onSceneUiInitCompleted() {
    if (isPainting || isPhotoPaint) {
        enterPenMode(penId);
    } else {
        enterFillMode(fillType, fillTextureHue, true);
    }
    float tipRow = 0;
    if (isAvatarFrame) {
        showTipInfo(s_isChina ? "头像挂件"
                    : s_isJap ? "アバターフレーム"
                              : "Avatar Frame",
                    0, eng::kBlack3B, eng::kWhite3B, -1, kTipSeconds, true);
        // The avatar tip occupies row 0, so the correction tip further down moves to row 1 when
        // both appear.
        tipRow = 1;
    }
    uiReady = true;
    // A replay leaves here, before the record commands and the dialogs meant for someone drawing.
    if (isReplaying) {
        startReplayDisplay();
        return;
    }
    if (strokeCanvas && strokeCanvas->isShakeCorrection()) {
        const std::string text = s_isChina ? std::string("抖动修正") + " " + "已开启"
                                 : s_isJap ? std::string("手ぶれ補正") + " " + "がオン"
                                           : std::string("Correction") + " " + "is on";
        showTipInfo(text.c_str(), tipRow, eng::kBlack3B, eng::kWhite3B, -1, kTipSeconds, true);
    }
    addRecordSceneInitedCmd();
    addRecordReplayCmdClearUndo();
    addRecordReplayCmdAppVersion(Common::getAppVersionNameAsNumber(), 0);
    // At most one dialog opens. The size pad has precedence, and the question about saving appears
    // for a picture restored from its temporary file.
    if (isNewPicture && isPainting && !isCollaborative && !isAvatarFrame && !isPaintCopy2) {
        showResizePadDialog(false);
    } else if (restoredFromTemp) {
        const char* question =
            s_isChina ? "保存|上一次退出时未正式保存，是否立即正式保存？"
            : s_isJap ? "保存|前回未保存ですが、すぐ保存しますか？"
                      : "Save|It was not saved at the last time. Do you want to save it now?";
        TZUtils::showMessageYesNo(question, kSaveQuestionTag, this,
                                  actioncallback_selector(ColoringScene::onActionCallback));
    }
}

void ColoringScene::startReplayDisplay() {
    showReplayingHand(settings()->getBoolForKey("replayHand", false));
    // The scale goes from the recorded resolution to the one in use: a normal record on a retina
    // canvas gives 2, an HD record on a normal canvas 0.5, equal ones 1.
    if (replayIsHd == s_isRetinaCanvas) {
        replayScale = 1;
    } else {
        replayScale = s_isRetinaCanvas ? 2.0f : 0.5f;
    }
    // The toolbar has to be shown before showReplayCanvasSizeButton, which looks it up by tag as
    // the button's parent.
    showReplayingToolbar(true, true);
    setReplayingToolbarEnabled(true);
    showReplayAuthor();
    showReplayCanvasSizeButton();
    replaySpeed = kStartReplaySpeed;
    replayInterval = kStartReplaySpeed;
    if (strokeCanvas) {
        strokeCanvas->setOneTouchDrawOnce(false);
    }
    // Playback begins one second after the display is ready. The tag lets the waiting action be
    // found on the scene.
    eng::Action* start = eng::Sequence::create(
        {eng::DelayTime::create(kReplayStartDelay),
         eng::CallFunc::create(this, callfunc_selector(ColoringScene::onReplayRunningDelay))});
    start->setTag(kReplayRunningActionTag);
    runAction(start);
    eng::log("begin replay isHdDevice=%d, isHdData=%d, replayAsHd=%d, scale=%f, "
             "isLocalReplay=%d, isCollPaint=%d, width=%d, height=%d",
             s_isRetinaDevice, replayIsHd, s_isRetinaCanvas, replayScale, replayingDataFile.empty(),
             isCollaborative, static_cast<int>(canvasSize.width),
             static_cast<int>(canvasSize.height));
}

void ColoringScene::onReplayRunningDelay() {
    replayRunning = true;
}

void ColoringScene::showReplayAuthor() {
    // A replay without a data file is a local one, as the log in startReplayDisplay has it, and
    // gets no author label.
    if (replayingDataFile.empty() || s_replayingUserName.empty() || !coloringLayer) {
        return;
    }
    eng::LabelTTF* label = eng::LabelTTF::create(s_replayingUserName, "", canvasScale * 45);
    if (!label) {
        return;
    }
    label->setColor(eng::kWhite3B);
    label->enableShadow({3, -3}, 200 / 255.0f, 5);
    label->setOpacity(153);
    const eng::Size& size = coloringLayer->getContentSize();
    eng::Node* lowerMask =
        isAvatarFrame ? coloringLayer->getChildByTag(kLowerAvatarMaskTag) : nullptr;
    if (lowerMask) {
        // Anchored at its top centre, the label hangs from a point 10 units below the lower mask's
        // upper edge; without the mask it sits in the middle of the picture.
        label->setAnchorPoint({0.5f, 1});
        label->setPosition({size.width / 2, lowerMask->boundingBox().getMaxY() - 10});
    } else {
        label->setPosition({size.width / 2, size.height / 2});
    }
    coloringLayer->addChild(label, kAuthorLabelZ);
}

void ColoringScene::showReplayCanvasSizeButton() {
    TZButton* button = TZButton::create("nil.png");
    if (!button) {
        return;
    }
    // An avatar frame shows the fixed size 128x150 in place of its canvas size.
    const int width = isAvatarFrame ? 128 : static_cast<int>(canvasSize.width);
    const int height = isAvatarFrame ? 150 : static_cast<int>(canvasSize.height);
    button->setTitleColor({166, 166, 166});
    button->setTitleFontSize(24);
    // A canvas of 1000 by 800 at replayScale 0.5 reads "1000x800 (50%)".
    button->setTitle(
        TZUtils::stringFormat("%dx%d (%d%%)", width, height, static_cast<int>(replayScale * 100))
            .c_str());
    if (eng::LabelTTF* title = button->getTitleControl()) {
        // The title grows left and up from the button's position, which lies at the right screen
        // edge.
        title->setAnchorPoint({1, 0});
    }
    button->setScale(0.5f);
    button->setAnchorPoint({1, 0});
    button->setPosition({visibleRect.getMaxX(), 72});
    replayCanvasSizeButton = button;
    eng::Node* toolbar = uiRenderLayer->getChildByTag(kReplayToolbarTag);
    (toolbar ? toolbar : uiRenderLayer)->addChild(button);
    // Otherwise the button stays a plain grey text: a choice of size is offered just for an HD
    // record from a data file that is not collaborative.
    if (!replayIsHd || replayingDataFile.empty() || isCollaborative) {
        return;
    }
    button->setTitleColor(eng::kBlack3B);
    button->setTouchPriorityInfo(-128, true, true, false, false, false);
    const float titleWidth =
        button->getTitleControl() ? button->getTitleControl()->getContentSize().width : 0;
    const float titleHeight =
        button->getTitleControl() ? button->getTitleControl()->getContentSize().height : 0;
    // The touch area follows the title to the left of the button's origin and reaches four title
    // heights up: a title of 200 by 30 gives x from -200 to 0 and y from 0 to 120.
    button->setCustomizeTouchRect({-titleWidth, 0, titleWidth, 4 * titleHeight}, true);
    button->setOnClick([this](eng::Node*, eng::Touch*) { showReplayCanvasSizeMenu(); });
}

void ColoringScene::showReplayCanvasSizeMenu() {
    const char* title = s_isChina ? "回放的画布尺寸"
                        : s_isJap ? "再生するキャンバスのサイズ"
                                  : "Canvas size";
    // The bars separate the title from the two choices, and the tick marks the one matching
    // s_isRetinaCanvas.
    const std::string menu = std::string(title) + "|50%" + (s_isRetinaCanvas ? "" : " (✓)") +
                             "|100%" + (s_isRetinaCanvas ? " (✓)" : "");
    TZUtils::showMessageButtonItems(menu.c_str(), kCanvasSizeMenuTag, this,
                                    actioncallback_selector(ColoringScene::onActionCallback));
}

void ColoringScene::initMainMenu() {
    const eng::Rect inset = TZUtils::getSafeAreaInset();
    // The whole layer moves by the safe-area inset, and uiLayerBaseY keeps the resulting position
    // as its resting place.
    uiLayer->setPositionY(uiLayer->getPositionY() - inset.origin.y);
    uiLayerBaseY = uiLayer->getPositionY();

    if (settings()->getIntegerForKey("fps", 0) == 1) {
        fpsLabel = MyFPSLabel::create();
        if (fpsLabel) {
            fpsLabel->setAnchorPoint({0, 0.5f});
            // The label is a child of the scene and not of uiLayer, so the layer's shift is added
            // by hand.
            fpsLabel->setPosition(
                {visibleRect.getMinX() + 2, visibleRect.getMaxY() - 2 + uiLayer->getPositionY()});
            addChild(fpsLabel, kFpsLabelZ);
        }
    }

    uiLayer->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::DelayTime::create(1),
         eng::CallFunc::create(this, callfunc_selector(ColoringScene::onTopLayerTimer))})));
    // The repeating action waits a second before its first call, so the timer's work is also done
    // once right away.
    onTopLayerTimer();

    menuButton = TZSprite::createWithSpriteFrameName("tools-menu.png");
    if (menuButton) {
        menuButton->setScale(TO_SCALE_WIDTH);
        menuButton->setTouchPriorityInfo(kMenuButtonPriority, true, true, false, false, false);
        const float y = visibleRect.getMaxY() - 70 * TO_SCALE_WIDTH;
        // In a replay the button is still made but stands 1000 units beyond the right edge, so
        // code that uses menuButton finds one.
        const float x = isReplaying ? visibleRect.getMaxX() + 1000
                                    : visibleRect.getMaxX() - 50 * TO_SCALE_WIDTH;
        menuButton->setPosition({x, y});
        menuButtonPosition = menuButton->getPosition();
        // The position is kept in the member and in the sprite, so the button can return to it
        // after being moved.
        menuButton->setSavedPosition(menuButtonPosition);
        menuButton->setOnClick(this, tzhandler_selector(ColoringScene::onMenuButtonClick));
        uiLayer->addChild(menuButton, 999);
    }

    if (isReplaying) {
        return;
    }
    backToolbar = RQToolbar::create(this, tzhandler_selector(ColoringScene::onMenuButtonClick));
    if (!backToolbar) {
        return;
    }
    if (TZSprite* back = backToolbar->addSpriteMenuItem("nil.png", 0, 0, kBackItemTag, 1, nullptr,
                                                        nullptr, 0, -128)) {
        // Both the item and its bar start hidden. They share the menu button's handler, so either
        // one ends up in onMenuButtonClick.
        back->setVisible(false);
    }
    backToolbar->setVisible(false);
    uiRenderLayer->addChild(backToolbar, 0);
}
