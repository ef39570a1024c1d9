/*
 * Builds the coloring scene's main menu over the canvas and carries out what its items ask.
 * Opening puts up the dialog with its items disabled; a delayed step then saves the picture
 * temporarily and enables them if the dialog is still open. The menu button, the back item and the
 * menu items share one click handler, which either opens the menu or looks up the item's key and
 * passes it to a dispatcher. Questions asked there are answered through onActionCallback. Exiting
 * with a save, replaying and turning a painting into a page go on only when saveColoring succeeds.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/loading.h"
#include "app/utils/tz_actions.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_files.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/core/weak_ref.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"

#include <algorithm>

namespace {

// The items in the order they are made buttons.
const char* const kMenuItems[] = {
    "resize",   "gallery",  "share",  "camera", "clear", "exitwithoutsaving", "saveandexit", "help",
    "coloring", "inspired", "replay", "rotate", "info",  "refphoto",          "itext"};

// Adding and removing a suffix must use the same separator, because the rotate item drops its lock
// suffix by naming the separator alone.
const char* const kSuffixSeparator = "_";
const char* const kReplaySuffix = "android";
const char* const kRotateLockSuffix = "lock";
constexpr float kRotateTipRow = 0;
constexpr int kRotateTipZ = 1000;
constexpr float kRotateTipSeconds = 1.5f;
constexpr int kSavedTipZ = 99;
constexpr float kSavedTipSeconds = 1;
constexpr float kWaitingSeconds = 0.5f;
// Used when the platform supplies no "paintToColorMin". The test is "less than", so with 5 a
// picture of 4 paint touches is refused and one of 5 goes through.
constexpr int kPaintToColorMinDefault = 5;

bool fileExists(const std::string& path) {
    return eng::FileUtils::getInstance()->isFileExist(path);
}

} // namespace

// Chinese is tested before Japanese, and English is the fallback when neither flag is set. One of
// the passed pointers is returned as it is, so the texts must outlive the use of the result; the
// callers here pass literals.
const char* ColoringScene::byLanguage(const char* english, const char* chinese,
                                      const char* japanese) {
    return s_isChina ? chinese : s_isJap ? japanese : english;
}

// The dialog is found by its tag on each call and no pointer is kept, so there is none to go
// stale. A dialog that is still closing is found too, so a result here does not prove that the
// menu is open.
RQModalDialog* ColoringScene::getMenuDialog() const {
    return uiRenderLayer
               ? dynamic_cast<RQModalDialog*>(uiRenderLayer->getChildByTag(kMenuDialogTag))
               : nullptr;
}

void ColoringScene::showMenuDialog() {
    // Kind 4 shares the menu of kind 1; other kinds are passed on unchanged.
    const int kind = getImgFrom() == 4 ? 1 : getImgFrom();
    TZLayerPList* menu = ColoringCommon::createMenuLayerPlist(kind, UI_BG_WHITE);
    if (!menu || !uiRenderLayer) {
        return;
    }
    menu->setPosition(visibleRect.getMidX(), visibleRect.getMidY());
    // The canvas layer's user tag serves as the rotation, so the menu is turned by that same
    // value; without a canvas layer it stays upright.
    menu->setRotation(coloringLayer ? coloringLayer->getUserTag() : 0);
    menu->setScale(TO_SCALE_WIDTH_IF_LT_I5);

    if (TZSprite* replay = menu->getSubSpriteByKey("replay")) {
        replay->loadSpriteTextureAddSuffix(kSuffixSeparator, kReplaySuffix, false);
    }
    if (TZSprite* rotate = menu->getSubSpriteByKey("rotate")) {
        // A missing canvas layer is shown as locked, the same as one that may not rotate.
        if (!coloringLayer || !coloringLayer->rotateAble) {
            rotate->loadSpriteTextureAddSuffix(kSuffixSeparator, kRotateLockSuffix, false);
        }
    }
    // The list covers the items of all menu kinds. A name this menu does not contain is passed
    // over, since attachMenuDialogEvent returns null for it.
    for (const char* name : kMenuItems) {
        attachMenuDialogEvent(menu, name);
    }

    RQModalDialog* dialog = RQModalDialog::create(menu);
    if (!dialog) {
        return;
    }
    dialog->setOnClickOutside(this, rqoutside_selector(ColoringScene::onMenuDialogOutsideClicked));
    dialog->setTag(kMenuDialogTag);
    uiRenderLayer->addChild(dialog, kMenuDialogZ);
    // The items wait for the temporary save; the panel itself takes touches at once.
    menu->setEnabled(false, true);
    menu->setEnabled(true, false);
    menu->saveCurrentEnabled(true);
    dialog->setMaskShowTime(kMenuMaskShowSeconds);
    dialog->show(11);
    // Until this callback has run the items stay disabled, so no item can act on the picture
    // before the temporary save was tried.
    thisRunActionDelay(kMenuSaveDelay, CallLambda::create([this] { onMenuDialogSaved(); }));
}

TZSprite* ColoringScene::attachMenuDialogEvent(TZLayerPList* list, const std::string& name) {
    TZSprite* item = list ? list->getSubSpriteByKey(name) : nullptr;
    if (!item) {
        return nullptr;
    }
    item->setTouchPriorityInfo(kMenuItemPriority, true, true, false, false, false);
    item->pressedByColor = false;
    item->pressedByOpacity = true;
    item->pressedOpacity = kMenuItemPressedOpacity;
    const eng::Size size = item->getContentSize();
    // Doubles the height of the touch area around the item's middle: an item 60 high takes touches
    // from -30 to 90, half its height beyond each edge, while its width is unchanged.
    item->setCustomizeTouchRect(eng::Rect(0, -size.height / 2, size.width, size.height * 2), true);
    item->setOnClick(this, tzhandler_selector(ColoringScene::onMenuButtonClick));
    return item;
}

// Runs once the menu is up. The items are enabled whether or not the save succeeded; a failure is
// only logged, so the user can still reach the exits.
void ColoringScene::onMenuDialogSaved() {
    TZUtils::showWaitting("", byLanguage("Saving...", "保存中...", "保存中..."), kWaitingSeconds);
    if (saveColoringForce(true)) {
        // The tip is put off by another 0.1 s, by which time the waiting notice has been hidden at
        // the end of the save.
        thisRunActionDelay(
            kMenuSaveDelay, CallLambda::create([this] {
                showTipInfo(byLanguage("Temporarily Saved", "已临时保存", "一時的に保存した"),
                            TO_SCALE_WIDTH < 1 ? 1.5f : 0.44f, eng::kBlack3B, eng::kWhite3B,
                            kSavedTipZ, kSavedTipSeconds, false);
            }));
    } else {
        eng::log("menu: temporary save of %d failed", s_coloringNo);
    }
    TZUtils::hideWaitting();
    // A menu closed meanwhile keeps its items disabled.
    RQModalDialog* dialog = getMenuDialog();
    // Finding the dialog is not enough, as one being closed may still hang in uiRenderLayer; only
    // membership in the modal array counts as open.
    const bool open = dialog && RQModalDialog::s_modalDialogArray &&
                      RQModalDialog::s_modalDialogArray->containsObject(dialog);
    auto* menu = open ? dynamic_cast<TZLayerPList*>(dialog->getContentNode()) : nullptr;
    if (!menu) {
        return;
    }
    // This must come before the replay check, because it enables every item and would undo the
    // disabling of replay.
    menu->setEnabled(true, true);
    TZSprite* replay = menu->getSubSpriteByKey("replay");
    // Either of the two replay files is enough to keep the item usable; it is dimmed only when
    // both are absent.
    if (replay && !fileExists(getSavedReplayFileName(false)) &&
        !fileExists(getSavedReplayFileName(true))) {
        replay->setEnabled(false, false);
        replay->setOpacity(kMenuItemDisabledOpacity);
    }
}

void ColoringScene::onMenuButtonClick(eng::Node* node, void*) {
    if (!node) {
        return;
    }
    if (node == menuButton || node->getTag() == kBackItemTag) {
        // Readiness is tested first, so a press that comes too early does not reach the debounce.
        if (!uiReady || !TZUtils::canClick(kMenuButtonGuard, kMenuClickGuardMs)) {
            return;
        }
        // A menu button away from its usual position means the toolbar has been moved; this press
        // then only brings the toolbar back, and a further one opens the menu.
        if (menuButton && menuButton->getPosition() != menuButtonPosition) {
            showOrHideBottomToolbar(true, true);
            return;
        }
        showMenuDialog();
        return;
    }
    auto* item = dynamic_cast<TZSprite*>(node);
    // The item must be a direct child of the plist layer, because that layer supplies the key by
    // which the click is dispatched.
    auto* menu = dynamic_cast<TZLayerPList*>(node->getParent());
    if (!item || !menu || !TZUtils::canClick(kMenuItemGuard, kMenuClickGuardMs)) {
        return;
    }
    onMenuItemClick(item, menu->getSubKeyByNode(node));
}

void ColoringScene::closeMenuDialog() {
    if (RQModalDialog* dialog = getMenuDialog()) {
        dialog->close(true);
    }
}

void ColoringScene::onMenuDialogOutsideClicked(RQModalDialog* dialog, eng::Touch*) {
    onMenuDialogClickOutside(nullptr, dialog);
}

// Dispatches by the item's key in the menu layout. Each name in kMenuItems has a branch here; a
// name added there without one would give a button that does nothing. Branches that do not call
// closeMenuDialog leave the menu open under whatever they show.
void ColoringScene::onMenuItemClick(TZSprite* item, const std::string& name) {
    const SEL_ActionCallback answer = actioncallback_selector(ColoringScene::onActionCallback);
    if (name == "gallery") {
        ColoringMenuSeams::beginPublish(*this);
    } else if (name == "share") {
        TZUtils::umengEvent1("ShareClick", "Img");
        ColoringMenuSeams::share(*this);
    } else if (name == "camera") {
        // The part before the first bar is the heading and the rest are the choices; they stand in
        // the same order in each language and should be kept so.
        TZUtils::showMessageButtonItems(byLanguage("File Type|JPG|PNG|PNG-Transparent",
                                                   "文件类型|JPG|PNG（推荐）|PNG-透明",
                                                   "ファイル形式|JPG|PNG|PNG-透明"),
                                        kFileTypeListTag, this, answer);
    } else if (name == "clear") {
        TZUtils::showMessageYesNo(
            byLanguage("Clear|Are you sure you want to clear the canvas? all changes will be lost.",
                       "清空|确定要清空画布吗？所有修改都将丢失。",
                       "クリア|キャンバスをクリアしますか？すべての変更が失われます。"),
            kClearQuestionTag, this, answer);
        closeMenuDialog();
    } else if (name == "exitwithoutsaving") {
        TZUtils::showMessageYesNo(
            byLanguage("Exit without Saving|Are you sure you want to exit without saving?",
                       "不保存退出|确定不保存就退出吗？",
                       "保存せずに終了|保存せずに終了しますか？"),
            kExitWithoutSavingTag, this, answer);
    } else if (name == "saveandexit") {
        closeMenuDialog();
        if (saveColoring()) {
            gotoBackScene();
        }
    } else if (name == "help") {
        showHelpDialogWeb();
    } else if (name == "coloring") {
        // The refusal returns before the menu is closed, so the user comes back to the open menu.
        if (getPaintTimesTotal() <
            TZUtils::getPlatformKeyValueInt("paintToColorMin", kPaintToColorMinDefault)) {
            TZUtils::showMessage(
                byLanguage("Info|Please draw more and try again.",
                           "提示|您当前似乎涂画的很少，请多涂画一些后再试。",
                           "情報|塗りが少ないようです。もう少し描いてからお試しください。"));
            return;
        }
        closeMenuDialog();
        if (saveColoring()) {
            ColoringMenuSeams::paintingToColoringPage(*this);
        }
    } else if (name == "inspired") {
        closeMenuDialog();
        // The terms dialog answers 0.5 s after acceptance: a scene gone or left by then opens
        // nothing.
        const eng::WeakRef<ColoringScene> self(this);
        // True means the terms dialog was put up and the callback decides later; false means no
        // consent is needed and the gallery opens at once below. The reply is checked for being
        // empty before its first character is read.
        const bool asked =
            Common::checkNeedAgreeUserTermsOfService([self](int, const std::string& reply) {
                ColoringScene* scene = self.get();
                if (scene && scene->isRunning() && !reply.empty() && reply[0] == 'Y') {
                    scene->openInspiredGallery();
                }
            });
        if (!asked) {
            openInspiredGallery();
        }
    } else if (name == "replay") {
        closeMenuDialog();
        if (saveColoring()) {
            // The replay state is static and set before the scene change; the file and user name
            // are cleared so that nothing from an earlier replay carries over.
            s_isReplaying = true;
            s_replayingDataFile.clear();
            s_replayingUserName.clear();
            Loading::gotoScene(3);
        }
    } else if (name == "rotate") {
        onMenuRotateClick(item);
    } else if (name == "resize") {
        closeMenuDialog();
        showResizePadDialog(true);
    } else if (name == "info") {
        showMenuInfoMessage();
    } else if (name == "refphoto") {
        closeMenuDialog();
        showRefPhotoDialog(false);
    } else if (name == "itext") {
        closeMenuDialog();
        enterText();
    }
}

// Flips the permission, stores it at once and brings the item's picture into line; the menu stays
// open. Paintings and other pictures keep separate settings. The item must not be null, which
// onMenuButtonClick has already made sure of.
void ColoringScene::onMenuRotateClick(TZSprite* item) {
    if (!coloringLayer) {
        return;
    }
    coloringLayer->rotateAble = !coloringLayer->rotateAble;
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setBoolForKey(isPainting ? "canRotatePaint" : "canRotate", coloringLayer->rotateAble);
    store->flush();
    if (coloringLayer->rotateAble) {
        item->loadSpriteTextureRemoveSuffix(kSuffixSeparator, false);
        showTipInfo(byLanguage("Can rotate the canvas", "画布可旋转", "キャンバスを回転できます"),
                    kRotateTipRow, eng::kBlack3B, eng::kWhite3B, kRotateTipZ, kRotateTipSeconds,
                    true);
        return;
    }
    item->loadSpriteTextureAddSuffix(kSuffixSeparator, kRotateLockSuffix, false);
    // Locking also takes the canvas back to its smallest zoom; unlocking leaves the view as it is.
    zoomColoringLayerToMin();
    showTipInfo(byLanguage("Can't rotate the canvas", "画布不可旋转", "キャンバスを回転できません"),
                kRotateTipRow, eng::kBlack3B, eng::kWhite3B, kRotateTipZ, kRotateTipSeconds, true);
}

// The creation date stays blank when the picture has no saved list file; the other figures come
// from the scene as it is now.
void ColoringScene::showMenuInfoMessage() {
    std::string created;
    const std::string list =
        SavedPictureFiles::savedPath("", s_coloringNo, SavedPictureFiles::kList);
    if (fileExists(list)) {
        if (eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(list)) {
            created = dict->valueForKey("created")->getCString();
        }
    }
    const int layerCount = static_cast<int>(
        std::count_if(layers.begin(), layers.end(), [](const CanvasLayerInfo& layer) {
            return layer.type != CanvasLayerTypeDecorations;
        }));
    // Pictures that are neither paintings nor photo paints get one layer more: with
    // maxCustomLayers at 5 the limit is 6 for a painting and 7 for line art. Decoration layers are
    // left out of the count shown beside it.
    const int layerLimit = maxCustomLayers + 1 + (isPainting || isPhotoPaint ? 0 : 1);
    const int seconds = getAllSpendSeconds();
    // The values fill {0} to {4} by position, so their order must match the numbering in all three
    // texts. A time of 3725 seconds reads "1h 2m 5s".
    const std::string text = ColoringMenuSeams::fillDialogText(
        byLanguage("Info|Created on: {0}\nCanvas size: {1}\nTotal layers: {2}\nTotal time: "
                   "{3}\nTotal touches: {4}",
                   "信息|创建于：{0}\n画布尺寸：{1}\n图层总数：{2}\n总时长：{3}\n总笔数：{4}",
                   "情報|作成日：{0}\nキャンバスサイズ：{1}\nレイヤー数：{2}\n合計時間：{3}\n"
                   "タッチ数：{4}"),
        {created,
         TZUtils::stringFormat("%d x %d", static_cast<int>(canvasSize.width),
                               static_cast<int>(canvasSize.height)),
         TZUtils::stringFormat("%d / %d", layerCount, layerLimit),
         TZUtils::stringFormat("%dh %dm %ds", seconds / 3600, seconds / 60 % 60, seconds % 60),
         std::to_string(getPaintTimesTotal() + getFillTimesTotal())});
    TZUtils::showMessage(text.c_str());
}

void ColoringScene::openInspiredGallery() {
    const std::string url = ColoringMenuSeams::getGalleryUrl(getLineNo());
    if (url.empty()) {
        eng::log("inspired: no gallery page (no server configured)");
        return;
    }
    // The callback is registered before the page opens, so that a reply from the page already
    // finds its receiver.
    TZUtils::callaction_void_callback(kGalleryWebViewAction, kGalleryWebViewTag, "", this,
                                      actioncallback_selector(ColoringScene::onActionCallback));
    TZUtils::openURLInInnerWebView(url.c_str(), false, false);
}

void ColoringScene::showHelpDialogWeb() {
    const std::string url = ColoringMenuSeams::getColoringHelpUrl();
    if (url.empty()) {
        eng::log("help: no help page (no server configured)");
        return;
    }
    TZUtils::openURLInInnerWebView(url.c_str(), false, false);
}
