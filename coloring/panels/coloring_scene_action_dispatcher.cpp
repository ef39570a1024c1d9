/*
 * Turns the text replies of the platform dialogs into actions on the scene. A reply arrives with
 * the tag its question was asked with, passes through one switch, and is either consumed (true) or
 * handed on to the gallery page's parser (false). Numbers in replies go through two small readers
 * that refuse what is malformed or out of range, so the handlers work with checked values. The
 * canvas size takes several steps: a preset or two chained inputs pass a size to the dialog, and
 * the confirmation applies the pending width and height.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/shell/loading.h"
#include "app/utils/tz_actions.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_node_plist.h"

#include "engine/core/log.h"

#include <cctype>
#include <climits>
#include <optional>

namespace {

// What a number reply holds: the integer after optional blanks and a sign, saturated just
// beyond the int range so that a long run of digits never overflows and is never taken for a
// small number; none when no digit follows. `end` receives the index after the digits.
std::optional<long long> leadingNumber(const std::string& text, size_t from,
                                       size_t* end = nullptr) {
    // One above INT_MAX is enough to mark a number as too large. Once the value is 2147483648, a
    // further digit only makes it larger before the minimum cuts it back, so "99999999999" reads
    // as 2147483648 and the product stays far from the long long limit.
    constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 1;
    // A start past the end, such as npos from a failed find, skips the loops and gives none.
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits = i;
    long long value = 0;
    // std::isdigit is undefined for negative values, which the bytes of non-ASCII text can be when
    // char is signed, hence the cast.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = std::min(kBeyond, value * 10 + (text[i] - '0'));
        ++i;
    }
    if (i == digits) {
        return std::nullopt;
    }
    if (end) {
        *end = i;
    }
    return negative ? -value : value;
}

// The whole reply as a number from 1 to `last`, or none.
std::optional<int> listChoice(const std::string& reply, int last) {
    size_t end = 0;
    const std::optional<long long> number = leadingNumber(reply, 0, &end);
    // Text after the digits refuses the reply: with a last of 3, "3" gives 3, while "3 ", "0" and
    // "4" give none. An empty reply has no number, and that test comes first, so reply[0] is not
    // looked at for one.
    if (!number || end != reply.size() || reply[0] == ' ' || *number < 1 || *number > last) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

// The comparison is exact, so "y", "Yes" and an empty reply all count as a no.
bool isYes(const std::string& reply) {
    return reply == "Y";
}

} // namespace

void ColoringScene::onActionCallback(int tag, const char* reply) {
    const std::string answer = reply ? reply : "";
    // The table goes first: a handler that returns true keeps its reply from the gallery parser.
    if (dispatchAction(tag, answer)) {
        return;
    }
    // The gallery page asked to replay one of its pictures: the web view stays for the way back.
    if (ColoringMenuSeams::parseGalleryOrLibraryWebViwCallback(tag, answer) == 1) {
        leavingFromWebView = true;
    }
}

bool ColoringScene::dispatchAction(int tag, const std::string& reply) {
    switch (tag) {
    case kResizePresetListTag:
        onResizePresetAnswer(reply);
        return true;
    case kClearQuestionTag:
        // A no returns false, so it is still offered to the gallery parser.
        if (!isYes(reply)) {
            return false;
        }
        clearAll(true, false);
        return true;
    case kDeleteOrClearLayerTag:
        onDeleteOrClearLayerAnswer(reply);
        return true;
    case kMergeDownQuestionTag:
        return onMergeDownAnswer(reply);
    case kExitWithoutSavingTag:
        // A no is consumed as well and leaves the scene open. On a yes, both file steps are done
        // before the scene is left.
        if (isYes(reply)) {
            restoreAllTempDelCanvasFiles(s_coloringNo);
            deleteColoringSceneStatusFile(s_coloringNo, true, true);
            gotoBackScene();
        }
        return true;
    case kBackgroundPhotoTag:
        if (reply.empty()) {
            eng::log("background photo: no file chosen");
            return true;
        }
        // A file that is no image changes nothing and is not recorded.
        if (changeColoringBackgroundFile(reply, true, true)) {
            newRecordReplayCmd(ReplayCmdBgPhoto);
        }
        return true;
    case kAutoFillQuestionTag:
        if (!isYes(reply)) {
            return false;
        }
        // A true from this check means that the layer cannot be filled; the answer is used up all
        // the same.
        if (!checkCurrentCanvasLayerIsLockedOrInvisible()) {
            ColoringMenuSeams::startAutoFill(*this);
        }
        return true;
    case kCopyBackgroundTag:
    case kCopyBackgroundVariantTag:
        if (reply != "1") {
            return false;
        }
        copyCurrentBgToNewLayer(tag == kCopyBackgroundVariantTag);
        return true;
    case kResizeConfirmTag:
        if (!isYes(reply)) {
            return false;
        }
        // The dialog may be gone already: the cast of a null child gives null, and the resize goes
        // ahead without the close.
        if (auto* dialog = dynamic_cast<RQModalDialog*>(
                uiRenderLayer ? uiRenderLayer->getChildByTag(kResizeDialogTag) : nullptr)) {
            dialog->close(true);
        }
        doResizePadSize(pendingCanvasWidth, pendingCanvasHeight);
        return true;
    case kResizeWidthInputTag:
    case kResizeHeightInputTag:
        return onResizeInputAnswer(tag, reply);
    case kFileTypeListTag:
        if (const std::optional<int> type = listChoice(reply, 3)) {
            TZUtils::umengEvent1("SaveToAlbum", "Img");
            ColoringMenuSeams::cameraAndSaveToAlbum(*this, *type);
        }
        return true;
    case kCanvasSizeMenuTag:
        if (reply == "1" || reply == "2") {
            const bool hd = reply == "2";
            if (hd != s_isRetinaCanvas) {
                s_isRetinaDevice = hd;
                Loading::gotoScene(9);
            }
        }
        return true;
    case kPublishCompressionTag:
        ColoringMenuSeams::doBeginPublish(*this, reply == "2");
        return true;
    case kGridWarpSizeTag:
        onGridWarpSizeAnswer(reply);
        return true;
    case kReplayResourceTag:
        // A no has an effect here: every reply but "Y" leaves the scene.
        if (isYes(reply)) {
            ColoringMenuSeams::pauseReplayingWaitResource(*this, false);
        } else {
            gotoBackScene();
        }
        return true;
    case kSaveQuestionTag:
        if (!isYes(reply)) {
            return false;
        }
        if (saveColoring()) {
            showTipInfo(byLanguage("Saved", "已保存", "保存しました"), 1);
        }
        return true;
    default:
        return false;
    }
}

void ColoringScene::onDeleteOrClearLayerAnswer(const std::string& reply) {
    // Read before the deletion, which may move currentLayerIndex; the replay record needs the
    // number the layer had when it was deleted.
    const int index = currentLayerIndex;
    if (reply == "1") {
        if (!ColoringMenuSeams::canDeleteCanvasLayer(*this, index)) {
            TZUtils::showMessage(byLanguage("Info|Can't delete the default layer.",
                                            "提示|不能删除默认的图层。",
                                            "削除|このレイヤーを削除できません。"));
            return;
        }
        // Recorded only after a successful deletion, and not during a replay, so that playing a
        // recording back does not add to it. The new command can be null, hence the test before
        // its second byte takes the index.
        if (ColoringMenuSeams::deleteCanvasLayerSelected(*this) && !isReplaying) {
            if (unsigned char* record = newRecordReplayCmd(ReplayCmdDeleteCanvasLayer)) {
                record[1] = static_cast<unsigned char>(index);
            }
        }
    } else if (reply == "2") {
        ColoringMenuSeams::clearCanvasLayer(*this, index);
    }
}

bool ColoringScene::onMergeDownAnswer(const std::string& reply) {
    if (!isYes(reply)) {
        return false;
    }
    const int index = currentLayerIndex;
    // Layer 0 has nothing beneath it to merge into. A failed merge also returns true: the answer
    // is used up and the selection stays where it was.
    if (index <= 0 || index >= static_cast<int>(layers.size()) ||
        !ColoringMenuSeams::mergeCanvasLayer(*this, index, false, false)) {
        return true;
    }
    // The merged layer keeps its place in the list: a line layer is hidden and its eye item
    // refreshed, another kind is cleared.
    if (layers[static_cast<size_t>(index)].type == CanvasLayerTypeLine) {
        ColoringMenuSeams::showHideCanvasLayer(*this, index, false, true);
        refreshCanvasLayerItemEyeStatus(layerDialog, index);
    } else {
        ColoringMenuSeams::clearCanvasLayer(*this, index);
    }
    // The scene's index and the dialog's list must agree: after layer 3 is merged, both go to
    // layer 2.
    currentLayerIndex = index - 1;
    selectCanvasLayerItem(layerDialog, index - 1);
    return true;
}

void ColoringScene::onResizePresetAnswer(const std::string& reply) {
    constexpr int kPresets =
        static_cast<int>(sizeof(RESIZE_PRESET_SIZE) / sizeof(RESIZE_PRESET_SIZE[0]));
    const std::optional<int> row = listChoice(reply, kPresets);
    if (!row) {
        return;
    }
    // Rows count from 1. Row 3 is "9:16 1080x1920": its blank is at 4, the width 1080 ends at 9
    // where the "x" stands, and the height is read from 10 as 1920.
    const std::string text = RESIZE_PRESET_SIZE[*row - 1];
    // The ratio holds digits too, so reading starts at the first blank; leadingNumber passes over
    // the second one in "3:4  1080x1440".
    const size_t blank = text.find(' ');
    size_t end = 0;
    const std::optional<long long> width = leadingNumber(text, blank, &end);
    if (!width || end >= text.size() || text[end] != 'x') {
        return;
    }
    // No end is asked for, so the blank after "1080x608 " is ignored.
    const std::optional<long long> height = leadingNumber(text, end + 1);
    if (!height) {
        return;
    }
    setResizeDialogCanvasSize(static_cast<int>(*width), static_cast<int>(*height));
}

bool ColoringScene::onResizeInputAnswer(int tag, const std::string& reply) {
    // The typed text follows the "Y": "Y1200" gives 1200. Without the "Y", or without digits after
    // it, the reply goes on to the parser.
    if (reply.empty() || reply[0] != 'Y') {
        return false;
    }
    const std::optional<long long> number = leadingNumber(reply, 1);
    if (!number) {
        return false;
    }
    // The saturated 2147483648 is refused here too, so the cast to int below keeps the exact
    // number.
    if (*number <= 0 || *number > INT_MAX) {
        eng::log("canvas size input %d: %s is no size", tag, reply.c_str());
        return true;
    }
    const int size = static_cast<int>(*number);
    if (tag == kResizeWidthInputTag) {
        // The width waits here until the height is answered under its own tag; only then are both
        // set together.
        pendingCanvasWidth = size;
        thisRunActionDelay(kResizeHeightInputDelay,
                           CallLambda::create([this] { showResizeHeightInput(); }));
    } else {
        setResizeDialogCanvasSize(pendingCanvasWidth, size);
    }
    return true;
}

void ColoringScene::showResizeHeightInput() {
    // Offers the pending height as the starting text. The answer comes back through
    // onActionCallback and ends in onResizeInputAnswer.
    TZUtils::showInputDialog(byLanguage("Height", "高度", "高さ"),
                             std::to_string(pendingCanvasHeight).c_str(), kResizeHeightInputTag,
                             this, actioncallback_selector(ColoringScene::onActionCallback), '1', 0,
                             false);
}

void ColoringScene::onGridWarpSizeAnswer(const std::string& reply) {
    // Choices 1 to 7 become grids of 3 to 9: "1" enters 3 x 3 and "7" enters 9 x 9.
    const std::optional<int> size = listChoice(reply, kGridWarpSizes);
    if (!size) {
        return;
    }
    // The button is marked and the tip shown only when the mode was really entered.
    if (!enterCanvasLayerGridWarpMode(*size + 2, *size + 2)) {
        return;
    }
    eng::Node* panel = uiRenderLayer ? uiRenderLayer->getChildByTag(kLayerEditPanelTag) : nullptr;
    auto* layout = dynamic_cast<TZNodePList*>(panel);
    setEditCanvasLayerTransformBtnSelected(panel,
                                           layout ? layout->getSubNodeByKey("warp") : nullptr);
    showTipInfo(byLanguage("Warp", "变形", "ワープ"), 1);
}
