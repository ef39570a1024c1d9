/*
 * Turns answers from platform lists into changes of the current layer. A list goes out as one
 * string of items joined by bars, with a request id, and its answer comes back as text to
 * onFilterMenuCallback, which routes it by that id. An item number is the 1-based place in the
 * matching table, so tables, marks and switch cases must keep one order. Handlers read
 * currentLayerIndex when the answer arrives instead of remembering it from the request. Filters
 * and the text tool both go through enterFilter, which pauses drawing until the filter reports its
 * end.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/coloring_filter.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "paint/canvas/tz_canvas.h"

#include "engine/core/log.h"
#include "engine/scene/action_instant.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

struct MenuItem {
    const char* english;
    const char* chinese;
    const char* japanese;
};

// The order is fixed by two other places: the marks in showFilterMainMenu, by index, and the cases
// of onLayerMoreMenuAnswer, by index plus one. "Merge Down" at index 7 is therefore case 8, and a
// row inserted above it shifts both.
const std::array<MenuItem, 10> kMoreMenuItems{{
    {"Layer Name", "图层名称", "レイヤーの名前"},
    {"Lock Layer", "锁定图层", "レイヤーをロック"},
    {"Lock Opacity", "锁定透明度", "透明度をロック"},
    {"Clipping Mask", "剪贴蒙板", "クリッピングマスク"},
    {"Blend Mode...", "混合模式...", "合成モード..."},
    {"Flip Horizontal", "水平翻转", "左右に反転"},
    {"Flip Vertical", "垂直翻转", "上下に反転"},
    {"Merge Down", "向下合并", "下のレイヤーと結合"},
    {"Filters...", "滤镜...", "フィルタ..."},
    {"Bucket source layer", "油漆桶来源图层", "バケツの領域検出元に指定"},
}};

// Rows stand in the order of the CanvasLayerBlendMode values, because the index is compared with
// the mode for the mark and cast back to it for the answer.
const std::array<MenuItem, 4> kBlendModeItems{{
    {"Normal", "正常", "通常"},
    {"Multiply", "正片叠底", "乗算"},
    {"Screen", "滤色", "スクリーン"},
    {"Linear Dodge", "发光", "発光"},
}};

struct FilterItem {
    MenuItem text;
    int filterNo;
};

// The filter number is stored beside the text, so rows can be reordered without changing which
// filter a name starts. The array size comes from kFilterListCount, which has to grow with a new
// row.
const std::array<FilterItem, ColoringScene::kFilterListCount> kFilterItems{{
    {{"Hue/Saturation/Brightness/Contract", "色相/饱和度/明度/对比度",
      "色相/彩度/明度/コントラスト"},
     1},
    {{"Luminance", "亮度", "明度"}, 21},
    {{"Color Balance", "色彩平衡", "カラーバランス"}, 2},
    {{"Color Invert", "反色", "色反転"}, 3},
    {{"Grayscale", "灰度", "グレースケール"}, 4},
    {{"Texturizer", "纹理化", "テクスチャライザ"}, 10},
    {{"Add Grain", "杂点", "ノイズを加える"}, 11},
    {{"Gaussian Blur", "高斯模糊", "ぼかし(ガウス)"}, 5},
    {{"Motion Blur", "运动模糊", "ぼかし(移動)"}, 6},
    {{"Radial Blur", "径向模糊", "ぼかし(放射状)"}, 7},
    {{"Frosted Glass", "毛玻璃", "すりガラス"}, 8},
    {{"Glow", "发光", "光彩"}, 22},
    {{"Outer Glow", "外发光", "光彩(外側)"}, 14},
    {{"Sharpen", "锐化", "シャープ"}, 9},
    {{"Pixelate", "像素化", "ピクセレート"}, 16},
    {{"Stroke", "描边", "境界線"}, 12},
    {{"Drop Shadow", "投影", "ドロップシャドウ"}, 13},
    {{"Make Grid", "生成网格", "グリッドを作る"}, 15},
    {{"Dispersion(Radial)", "色散(径向)", "色分散(放射状)"}, 24},
    {{"Dispersion(Translation)", "色散(平移)", "色分散(移動)"}, 23},
    {{"Swirl", "漩涡", "渦巻き"}, 17},
    {{"Wave", "波浪", "波紋"}, 18},
    {{"Oil Paint", "油画", "油絵"}, 19},
    {{"Emboss", "浮雕", "エンボス"}, 20},
}};

const char* inLanguage(const MenuItem& item) {
    return inInterfaceLanguage(item.english, item.chinese, item.japanese);
}

void showNotForThisLayer() {
    TZUtils::showMessage(inInterfaceLanguage("Info|Current layer can't use this feature.",
                                             "提示|当前图层不能使用此功能。",
                                             "当レイヤーはこの機能を使用できません。"));
}

// The mark is part of the item's text; answers are read by number, so it does not disturb them.
std::string withMark(const MenuItem& item, bool marked) {
    return std::string(inLanguage(item)) + (marked ? ColoringScene::kMenuMark : "");
}

// The answer's number; 0 (no item) for anything that is not one.
int itemNumber(const char* answer) {
    if (!answer || !*answer) {
        return 0;
    }
    // The end pointer tells whether the whole text was a number: "12" leaves it at the terminator,
    // while "12x" leaves it at the x and gives 0.
    char* end = nullptr;
    const long value = std::strtol(answer, &end, 10);
    // The upper bound keeps the cast to int in range, also when strtol saturates on a very long
    // number.
    return *end == '\0' && value > 0 && value < 1000 ? static_cast<int>(value) : 0;
}

// The first `limit` code points of UTF-8 text.
std::string firstCodePoints(const std::string& text, int limit) {
    // A lead byte is stepped over first, then the continuation bytes (10xxxxxx) that belong to it,
    // so a cut cannot split a character. For "图a" with a limit of 1, the position goes to 1, then
    // over two continuation bytes to 3, and the result is "图".
    size_t at = 0;
    for (int count = 0; at < text.size() && count < limit; ++count) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return text.substr(0, at);
}

} // namespace

int ColoringScene::filterNoOfListItem(int item) {
    // Item 2 reads row 1 and gives filter 21; the range test comes first because the array index
    // is unchecked.
    return item >= 1 && item <= kFilterListCount
               ? kFilterItems[static_cast<size_t>(item - 1)].filterNo
               : 0;
}

// The dialog's filter button asks this before showFilterMainMenu, which itself tests just the
// index and would open for a decorations layer.
bool ColoringScene::canShowFilterMainMenu(int layer) {
    if (!isCanvasLayerIndex(layer)) {
        return false;
    }
    if (layers[layer].type == CanvasLayerTypeDecorations) {
        showNotForThisLayer();
        return false;
    }
    return true;
}

void ColoringScene::showFilterMainMenu() {
    if (!isCanvasLayerIndex(currentLayerIndex)) {
        return;
    }
    const CanvasLayerInfo& layer = layers[currentLayerIndex];
    // One flag per row of kMoreMenuItems. Rows that are plain actions stay false, and the blend
    // row is marked for a mode other than normal, without telling which.
    const bool marks[kMoreMenuItems.size()] = {false,
                                               layer.locked,
                                               layer.lockedOpacity,
                                               layer.clippingMask,
                                               layer.blend != CanvasLayerBlendModeNormal,
                                               false,
                                               false,
                                               false,
                                               false,
                                               layer.bucketSource};
    std::string items;
    for (size_t i = 0; i < kMoreMenuItems.size(); ++i) {
        // The bar goes before every item but the first, so the string has no empty item at either
        // end.
        items += (i ? "|" : "") + withMark(kMoreMenuItems[i], marks[i]);
    }
    TZUtils::showMessageButtonItems(
        inInterfaceLanguage("Other Features", "更多功能", "その他の機能"), items.c_str(),
        kLayerMoreMenuId, this, actioncallback_selector(ColoringScene::onFilterMenuCallback));
}

void ColoringScene::showBlendModeSubMenu() {
    if (!canShowBlendModeSubMenu(currentLayerIndex)) {
        return;
    }
    const CanvasLayerBlendMode mode = layers[currentLayerIndex].blend;
    std::string items;
    for (size_t i = 0; i < kBlendModeItems.size(); ++i) {
        // The mode's numeric value is the row index, so the row of the layer's present mode gets
        // the mark.
        items += (i ? "|" : "") + withMark(kBlendModeItems[i], static_cast<size_t>(mode) == i);
    }
    TZUtils::showMessageButtonItems(inInterfaceLanguage("Blend Mode", "混合模式", "合成モード"),
                                    items.c_str(), kBlendModeMenuId, this,
                                    actioncallback_selector(ColoringScene::onFilterMenuCallback));
}

bool ColoringScene::canShowFilterSubMenu(int layer) {
    if (!isCanvasLayerIndex(layer)) {
        return false;
    }
    const CanvasLayerInfo& info = layers[layer];
    if (info.type != CanvasLayerTypeDefault && info.type != CanvasLayerTypeCustom) {
        showNotForThisLayer();
        return false;
    }
    // A photo-paint default layer passes even when its canvas is missing or hidden; other layers
    // need a visible canvas.
    const bool shown = (info.canvas && info.canvas->isVisible()) ||
                       (isPhotoPaint && info.type == CanvasLayerTypeDefault);
    // The limit itself is refused: opacity 24 counts as invisible and 25 passes.
    if (!shown || info.opacity <= kFilterMinOpacity) {
        showTipInfo(inInterfaceLanguage("Selected layer invisible.", "选中的图层不可见。",
                                        "選択したレイヤーが非表示。"),
                    1);
        return false;
    }
    return true;
}

void ColoringScene::showFilterSubMenu() {
    if (!canShowFilterSubMenu(currentLayerIndex)) {
        return;
    }
    std::string items;
    for (size_t i = 0; i < kFilterItems.size(); ++i) {
        items += (i ? "|" : "") + std::string(inLanguage(kFilterItems[i].text));
    }
    // The title carries the number of filters, as in "Filters (24)".
    const std::string title = TZUtils::stringFormat(
        "%s (%d)", inInterfaceLanguage("Filters", "滤镜", "フィルタ"), kFilterListCount);
    TZUtils::showMessageButtonItems(title.c_str(), items.c_str(), kFilterListId, this,
                                    actioncallback_selector(ColoringScene::onFilterMenuCallback));
}

// A null answer is harmless to the handlers: the lists see item 0, which matches no row, and the
// name input sees an empty string, which it ignores.
void ColoringScene::onFilterMenuCallback(int id, const char* answer) {
    switch (id) {
    case kLayerMoreMenuId:
        onLayerMoreMenuAnswer(itemNumber(answer));
        return;
    case kFilterListId:
        onFilterListAnswer(itemNumber(answer));
        return;
    case kLayerNameInputId:
        onLayerNameAnswer(answer ? answer : "");
        return;
    case kBlendModeMenuId:
        onBlendModeAnswer(itemNumber(answer));
        return;
    default:
        eng::log("onFilterMenuCallback: no request %d", id);
        return;
    }
}

// The step runs later as a scene action, so it must not rely on an index or a layer reference
// taken before the wait. The steps passed in here capture the scene alone and look up the current
// layer when they run.
void ColoringScene::runAfterFilterMenuDelay(std::function<void()> step) {
    thisRunActionDelay(kFilterMenuDelay, eng::CallFunc::create(std::move(step)));
}

void ColoringScene::onLayerMoreMenuAnswer(int item) {
    const int current = currentLayerIndex;
    if (!isCanvasLayerIndex(current)) {
        return;
    }
    CanvasLayerInfo& layer = layers[current];
    switch (item) {
    // A name can be given to custom layers alone; other types get the message.
    case 1:
        if (layer.type != CanvasLayerTypeCustom) {
            showNotForThisLayer();
            return;
        }
        runAfterFilterMenuDelay([this] {
            // The current layer may have changed or gone during the delay, so the index is tested
            // again and the name shown in the input is the one of the layer current now.
            if (!isCanvasLayerIndex(currentLayerIndex)) {
                return;
            }
            TZUtils::showInputDialog(
                inInterfaceLanguage("Layer Name", "图层名称", "レイヤーの名前"),
                layers[currentLayerIndex].name.c_str(), kLayerNameInputId, this,
                actioncallback_selector(ColoringScene::onFilterMenuCallback), '0',
                kLayerNameMaxLength, false);
        });
        return;
    case 2:
        // Locking works as a toggle: the new state is the opposite of the one the layer has at
        // this moment, and the row is then redrawn to match.
        lockUnlockCanvasLayer(current, !layer.locked);
        refreshCanvasLayerItemStatus(layerDialog, current);
        return;
    case 3:
        if (!canLockOpacityCanvasLayer(current)) {
            showNotForThisLayer();
            return;
        }
        lockUnlockCanvasLayerOpacity(current, !layer.lockedOpacity, true);
        refreshCanvasLayerItemStatus(layerDialog, current);
        return;
    case 4:
        if (canClippingMaskCanvasLayer(current, true)) {
            setClippingMaskCanvasLayer(current, !layers[current].clippingMask, true);
            refreshCanvasLayerItemStatus(layerDialog, current);
        }
        return;
    case 5:
        runAfterFilterMenuDelay([this] { showBlendModeSubMenu(); });
        return;
    case 6:
    // Both flips share one path; the flag is true for item 6, horizontal, and false for item 7,
    // vertical.
    case 7:
        if (canFlipCanvasLayer(current)) {
            flipCanvasLayer(current, item == 6);
        }
        return;
    case 8:
        runAfterFilterMenuDelay([this] { askMergeCanvasLayerDown(); });
        return;
    case 9:
        runAfterFilterMenuDelay([this] { showFilterSubMenu(); });
        return;
    case 10: {
        if (!canSetAsBucketSourceLayer(current)) {
            showNotForThisLayer();
            return;
        }
        // The earlier source is looked up before the change, since afterwards it could no longer
        // be found. If layer 2 was the source and layer 4 is chosen, both rows are refreshed; when
        // the source is switched off on the same layer, one refresh is enough.
        const int previous = getBucketSourceCanvasLayerIndex();
        setCanvasLayerAsBucketSource(current, !layer.bucketSource);
        if (previous >= 0 && previous != current) {
            refreshCanvasLayerItemBucketSourceLayerStatus(layerDialog, previous);
        }
        refreshCanvasLayerItemBucketSourceLayerStatus(layerDialog, current);
        return;
    }
    // Item 0, the result of an unreadable answer, ends here too.
    default:
        return;
    }
}

void ColoringScene::askMergeCanvasLayerDown() {
    const int current = currentLayerIndex;
    // The target is the layer one index lower, so the bottom layer has nothing to merge into.
    if (!canMergeCanvasLayer(current) || !isCanvasLayerIndex(current - 1)) {
        return;
    }
    const std::string question = ColoringMenuSeams::fillDialogText(
        inInterfaceLanguage("Merge|Are you sure merge \"{0}\" to \"{1}\"?",
                            "合并|确定将\"{0}\"合并到\"{1}\"吗？\n合并后想恢复请按2次撤销键。",
                            "結合|「{0}」を「{1}」に結合してよろしいですか？"),
        {getCanvasLayerName(layers[current]), getCanvasLayerName(layers[current - 1])});
    // Nothing is merged yet; the reply to this question goes to onActionCallback under its own
    // tag, not to onFilterMenuCallback.
    TZUtils::showMessageYesNo(question.c_str(), kMergeDownQuestionTag, this,
                              actioncallback_selector(ColoringScene::onActionCallback));
}

void ColoringScene::onLayerNameAnswer(const std::string& answer) {
    // A confirmed input starts with 'Y' and the text follows it, so "YSky" names the layer "Sky".
    // A lone "Y" passes as well and leaves the name empty.
    if (answer.empty() || answer[0] != 'Y' || !isCanvasLayerIndex(currentLayerIndex)) {
        return;
    }
    // The platform's limit is the input's; a longer answer is still cut here.
    layers[currentLayerIndex].name = firstCodePoints(answer.substr(1), kLayerNameMaxLength);
    refreshCanvasLayerItemStatus(layerDialog, currentLayerIndex);
}

void ColoringScene::onBlendModeAnswer(int item) {
    if (item < 1 || item > static_cast<int>(kBlendModeItems.size()) ||
        !isCanvasLayerIndex(currentLayerIndex)) {
        return;
    }
    // Item 1 is mode 0, hence the subtraction; the range test above keeps the cast within the
    // table's modes.
    setCanvasLayerBlendMode(currentLayerIndex, static_cast<CanvasLayerBlendMode>(item - 1), true);
    refreshCanvasLayerItemStatus(layerDialog, currentLayerIndex);
}

void ColoringScene::onFilterListAnswer(int item) {
    const int filterNo = filterNoOfListItem(item);
    if (filterNo == 0) {
        return;
    }
    // The dialog is closed before the filter starts; closing also enters the current layer, so the
    // canvas looked up in enterFilter belongs to the layer chosen in the dialog.
    onCanvasLayerDialogClickOutside(layerDialogModal, nullptr);
    enterFilter(filterNo);
}

void ColoringScene::enterFilter(int filterNo) {
    // One filter runs at a time, and the number has to fit the byte passed to createFilterByNo:
    // 256 would wrap to 0 and ask for another filter.
    if (currentFilter || filterNo < 0 || filterNo > 255) {
        return;
    }
    auto* canvas = canvasLayerCanvas(currentLayerIndex);
    finishRunningFillAnimation();
    setColoringPaused(true);
    ColoringFilter* filter =
        canvas ? ColoringFilter::createFilterByNo(static_cast<uint8_t>(filterNo), canvas) : nullptr;
    if (!filter) {
        eng::log("enterFilter: no filter %d for the current layer", filterNo);
        // The pause was set before the filter was created, so a failed start has to take it back
        // or drawing would stay blocked.
        setColoringPaused(false);
        return;
    }
    // The pointer is stored before beginFilter, so the callbacks and a second enterFilter already
    // see this filter as the running one.
    currentFilter = filter;
    filter->setOnFilterEnded([this](ColoringFilter* ended) {
        // The pointer is cleared just when it still names the filter that ended, so a late report
        // cannot drop a newer one. Drawing resumes in either case.
        if (ended == currentFilter) {
            currentFilter = nullptr;
        }
        setColoringPaused(false);
    });
    filter->setOnFilterSaved([this](ColoringFilter* saved) { onFilterSaved(saved); });
    filter->beginFilter();
    filter->showFilterDialog(uiRenderLayer, coloringLayer ? coloringLayer->getUserTag() : 0);
}

void ColoringScene::onFilterSaved(ColoringFilter* filter) {
    // The canvas is marked dirty whether or not a replay is being recorded; the early return below
    // skips just the record.
    setCurrentCanvasDirty(true);
    if (!filter || !isRecordingReplay()) {
        return;
    }
    if (unsigned char* record = newRecordReplayCmd(ReplayCmdFilterCanvasLayerNew)) {
        // Byte 1 holds the layer index, and the filter writes its parameters into the same record.
        // A null record skips both.
        record[1] = static_cast<unsigned char>(currentLayerIndex);
        filter->saveParamsToReplayData(record, s_coloringNo);
    }
}

void ColoringScene::enterText() {
    if (!isCanvasLayerIndex(currentLayerIndex)) {
        return;
    }
    const CanvasLayerType type = layers[currentLayerIndex].type;
    // In photo-paint mode the default layer is refused too, which leaves custom layers and,
    // outside that mode, the default layer.
    if (type == CanvasLayerTypeLine || type == CanvasLayerTypeDecorations ||
        (isPhotoPaint && type == CanvasLayerTypeDefault)) {
        showNotForThisLayer();
        return;
    }
    zoomColoringLayerToMin();
    // This number is not in kFilterItems, so the filter list cannot start the text tool.
    enterFilter(kTextFilterNo);
}
