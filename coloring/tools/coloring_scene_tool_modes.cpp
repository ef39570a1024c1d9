/*
 * Switches the scene between pen, eraser, fill, texture brush and sticker, and builds the brush
 * objects that the stroke canvas draws with. An enter method settles the tool state first,
 * replacing an unusable pen or fill type by a fallback, and does its toolbar, slider and history
 * work after that, so a replay can stop in between. toolMode, penId, textureNo and fillType are
 * the shared state that the toolbar marks and the settings key are derived from. Texture brushes
 * are assembled from a property list whose missing values fall back to defaults.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_scroll_layer.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/gl/texture_cache.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The first and last pattern type above B, and the pen items' offset from B.
constexpr int kFirstPatternOffset = 6;
// With B = 10 the patterns are items 16 to 206.
constexpr int kLastPatternOffset = 196;
// Pen items and fill types share one number range: pen 1 is B + 3, which is also the star light
// fill. A number therefore has a meaning only together with the toolbar it belongs to.
constexpr int kPenItemOffset = 2;
// Texture files are numbered with three digits.
constexpr int kMaxTextureFiles = 999;
// Set-up of a texture brush, in points (times the retina scale).
constexpr float kTextureEdgeStepMax = 35;
constexpr float kTextureStepGap = 2;
constexpr float kTextureSizeOffset = 20;
constexpr int kRandomRotateRange = 180;

// Three is the least width, not a limit: 7 gives "007" and 1000 gives "1000". The buffer holds any
// 32-bit int.
std::string threeDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof(text), "%03d", number);
    return text;
}

// A missing entry, a missing key and a value that is no string all give null, so callers can treat
// each of them as "not set".
const eng::String* valueOf(const eng::Dictionary* entry, const char* key) {
    return entry ? dynamic_cast<const eng::String*>(entry->objectForKey(key)) : nullptr;
}

const char* disabledText() {
    return s_isChina ? "不可用" : s_isJap ? "使用できません" : "Disabled";
}

// The tip of a pen with a tool of its own; null for the others.
const char* penTip(int pen) {
    switch (pen) {
    case ColoringScene::kSalixLeafPenId:
        // No Japanese text: Japanese shows the English one.
        return s_isChina ? "绘制并填充" : "Drawing and Filling";
    case ColoringScene::kBlurToolPenId:
        return s_isChina ? "模糊工具" : s_isJap ? "ぼかしツール" : "Blur Tool";
    case ColoringScene::kLayerBucketPenId:
        return s_isChina ? "油漆桶" : s_isJap ? "塗りつぶし" : "Paint Bucket";
    default:
        return nullptr;
    }
}

// The pens that leave every shape mode when picked.
bool leavesShapeModes(int pen) {
    return pen == ColoringScene::kGlowPenId || pen == ColoringScene::kSalixLeafPenId ||
           pen == ColoringScene::kBlurToolPenId || pen == ColoringScene::kLayerBucketPenId;
}

// The pens for which enterEraseMode falls back to the normal pen.
bool cannotErase(int pen) {
    return pen == ColoringScene::kBlurToolPenId || pen == ColoringScene::kLayerBucketPenId ||
           pen == ColoringScene::kHollowPenId;
}

// The item of a sub-toolbar's list by its number: a scroll list's items, or a plain node's
// children.
TZBase* subToolItem(eng::Node* list, int item) {
    // A scroll list wraps its nodes in items, so the tag to compare sits on the content node and
    // not on the item. In either kind of list a node that is no TZBase gives null.
    if (auto* scroll = dynamic_cast<TZScrollLayer*>(list)) {
        for (int i = 0; i < scroll->getItemCount(); ++i) {
            eng::Node* node = scroll->getItem(i) ? scroll->getItem(i)->getContentNode() : nullptr;
            if (node && node->getTag() == item) {
                return dynamic_cast<TZBase*>(node);
            }
        }
        return nullptr;
    }
    return list ? dynamic_cast<TZBase*>(list->getChildByTag(item)) : nullptr;
}

} // namespace

int ColoringScene::getPenSubToolItem(int pen) const {
    return historyColorCount + kPenItemOffset + pen;
}

// Inverse of getPenSubToolItem. With B = 10, item 30 is pen 18, while items 12 and 33 would be
// pens 0 and 21 and give -1.
int ColoringScene::getPenIdOfSubToolItem(int item) const {
    const int pen = item - historyColorCount - kPenItemOffset;
    return pen >= kFirstPenId && pen <= kLastPenId ? pen : -1;
}

bool ColoringScene::isFillTypeValid(int type) const {
    const int base = historyColorCount;
    // B + 5 lies between the two ranges and is no fill type.
    return (type >= base + 1 && type <= base + 4) ||
           (type >= base + kFirstPatternOffset && type <= base + kLastPatternOffset);
}

bool ColoringScene::isPenRefused(int pen) const {
    if (pen != kLayerBucketPenId && pen != kHollowPenId) {
        return false;
    }
    return lineColorDrawingMode || (isPhotoPaint && targetCanvas == defaultCanvas);
}

// The refusal comes first, so a refused pen leaves tool, pen and shape modes as they were. The
// marks are refreshed after enterPenMode because they follow penId, which that call sets.
void ColoringScene::selectPenTool(int pen) {
    if (isPenRefused(pen)) {
        showTipInfo(disabledText(), 1);
        return;
    }
    enterPenMode(pen);
    if (leavesShapeModes(pen)) {
        exitCanvasAllSpecialMode();
    } else {
        restartCanvasBezierModeIfOn();
    }
    // Picking a pen while solid rectangles or circles are being drawn turns the solid setting off,
    // and the shape toolbar is refreshed to match.
    if (strokeCanvas &&
        (strokeCanvas->isTouchDrawRectMode() || strokeCanvas->isTouchDrawCircleMode()) &&
        strokeCanvas->getDrawRectCircleAsSolid()) {
        setCanvasDrawingRectCircleSolid(false);
        refreshRectCircleToolbar();
    }
    refreshPenSelectedStatus();
    if (const char* tip = penTip(pen)) {
        showTipInfo(tip, 2);
    }
    TZUtils::umengEvent1("PenType", ("Pen-" + std::to_string(pen)).c_str());
}

void ColoringScene::enterPenMode(int pen) {
    if (strokeCanvas) {
        // The pen object survives only when the pen tool is already active with this id. Coming
        // from the eraser or a texture brush makes a new one, even for the same id.
        const bool keep = toolMode == kToolPen && pen == penId && strokeCanvas->getPen();
        if (!keep) {
            // When no preset can be made, `pen` is rewritten to the id that is really used, so
            // that penId below agrees with the canvas: first the current preset's id, otherwise
            // the normal pen's.
            if (PenEx* made = PenEx::createPen(pen)) {
                strokeCanvas->setPen(made);
            } else if (PenEx* current = strokePenEx()) {
                eng::log("enterPenMode: no pen %d; pen %d stays", pen, current->getBrushId());
                pen = current->getBrushId();
            } else {
                eng::log("enterPenMode: no pen %d; pen %d instead", pen, kNormalPenId);
                pen = kNormalPenId;
                if (PenEx* normal = PenEx::createPen(pen)) {
                    strokeCanvas->setPen(normal);
                }
            }
        }
        // Applied to a kept pen too, so that it takes a colour chosen since it was made.
        if (TZPen* current = strokeCanvas->getPen()) {
            current->setPenColor(selectedColor);
        }
    }
    toolMode = kToolPen;
    penId = pen;
    if (isReplaying) {
        return;
    }
    showCurrentPenSettings("pen");
    addPenHistory(penId);
    refreshPenHistoryToolbar();
    showPenSpecialToolbar(true, penId);
}

// While replaying only toolMode changes; the pen on the canvas and penId stay as they are.
void ColoringScene::enterEraseMode() {
    toolMode = kToolErase;
    if (isReplaying) {
        return;
    }
    const PenEx* current = strokePenEx();
    // A texture brush replaces the canvas's pen but leaves penId alone. The canvas pen is
    // therefore compared with penId, and after a plain texture brush the eraser gets the normal
    // pen instead of erasing with the texture.
    if (!current || current->getBrushId() != penId || cannotErase(penId)) {
        penId = kNormalPenId;
        if (strokeCanvas) {
            if (PenEx* made = PenEx::createPen(penId)) {
                made->setPenColor(selectedColor);
                strokeCanvas->setPen(made);
            }
        }
    }
    showCurrentPenSettings("erase");
    addPenHistory(penId);
    refreshPenHistoryToolbar();
}

// The fill type and its texture are prepared even when selectFillTool is false; in that case
// toolMode keeps its value and the fill tool's mark is not played.
void ColoringScene::enterFillMode(int fillItem, float textureHue, bool selectFillTool) {
    const int base = historyColorCount;
    if (!isFillTypeValid(fillItem)) {
        eng::log("enterFillMode: %d is no fill type; colour fill %d instead", fillItem, base + 1);
        fillItem = base + 1;
    }
    fillType = fillItem;
    exitLineColorDrawingMode(true);
    selectDefaultPaintLayer();
    // The star light type is tested on its own because it needs an image although it lies below
    // the patterns. The remaining types, B + 1, B + 2 and B + 4, use no texture, so the one left
    // by an earlier pattern is dropped.
    if (fillItem == base + 3) {
        createFillStarLightImage();
    } else if (fillItem >= base + kFirstPatternOffset) {
        createFillTextureImage(fillItem, textureHue);
    } else {
        fillTextureImage = nullptr;
        fillTextureHasAlpha = false;
        fillTextureImageType = -1;
        fillTextureImageHue = 0;
    }
    if (selectFillTool) {
        toolMode = kToolFill;
    }
    if (isReplaying) {
        return;
    }
    if (selectFillTool) {
        playBottomToolSelctedParticle("fill");
    }
    refreshFillSelectedStatus();
    // The transparent fill gets no history entry of its own; the history colours are just
    // refreshed.
    if (fillItem == base + 4) {
        refreshFillHistoryColor();
    } else {
        addHistoryFill(createCurrentFillHistoryItem());
    }
    showFillOpacitySliderBar();
}

void ColoringScene::enterTextureMode(int number) {
    // Picking the active brush again neither rebuilds it nor leaves the line-colouring mode.
    // Coming from another tool builds it even for the same number, because the canvas may hold
    // another pen by then.
    if (toolMode != kToolTexture || textureNo != number) {
        exitLineColorDrawingMode(true);
        if (TZPen* pen = createTexturePen(number)) {
            pen->setPenColor(selectedColor);
            if (strokeCanvas) {
                strokeCanvas->setPen(pen);
            }
        } else {
            eng::log("enterTextureMode: texture brush %d cannot be made; the brush stays", number);
        }
    }
    textureNo = number;
    toolMode = kToolTexture;
    if (isReplaying) {
        return;
    }
    showCurrentPenSettings("texture");
}

// Callers set toolMode and their pen or texture number beforehand. The stored size and opacity are
// loaded before the sliders and the preview are shown, so these can reflect the loaded values.
void ColoringScene::showCurrentPenSettings(const char* tool) {
    playBottomToolSelctedParticle(tool);
    setPenNewPenSizeAndOpacityFromFile();
    showPenSizeAndOpacitySliderBar(true, true);
    showPenPreviewView();
}

void ColoringScene::enterTopperMode(int number) {
    exitLineColorDrawingMode(true);
    topperNo = number;
    toolMode = kToolTopper;
    if (!isReplaying) {
        playBottomToolSelctedParticle("topper");
    }
}

void ColoringScene::setPenSubToolSelected(int item, bool selected) {
    if (subToolbarName != "pen" || !subToolbar) {
        return;
    }
    TZBase* node = subToolItem(subToolbar->getChildByTag(kSubToolbarListTag), item);
    if (!node) {
        return;
    }
    if (selected) {
        node->loadSpriteTextureAddSuffix("_", "selected", false);
    } else {
        node->loadSpriteTextureRemoveSuffix("_", false);
    }
}

void ColoringScene::refreshPenSelectedStatus() {
    if (subToolbarName != "pen" || !subToolbar) {
        return;
    }
    // Walking through all pen ids clears the old mark without having to remember which pen had it.
    // Pens without an item in the toolbar are skipped by setPenSubToolSelected.
    for (int pen = kFirstPenId; pen <= kLastPenId; ++pen) {
        setPenSubToolSelected(getPenSubToolItem(pen), pen == penId);
    }
}

// The tool is part of the key, so pen 5 has "pen5" for drawing and "erase5" for erasing, two
// separate sets of settings.
std::string ColoringScene::getCurrentPenSavingKey() const {
    switch (toolMode) {
    case kToolPen:
        return "pen" + std::to_string(penId);
    case kToolErase:
        return "erase" + std::to_string(penId);
    case kToolTexture:
        return "texture" + std::to_string(textureNo);
    default:
        return "";
    }
}

void ColoringScene::selectDefaultPaintLayer() {
    const auto found = std::find_if(layers.begin(), layers.end(), [](const CanvasLayerInfo& layer) {
        return layer.type == CanvasLayerTypeDefault;
    });
    if (found == layers.end()) {
        return;
    }
    const int index = static_cast<int>(found - layers.begin());
    // Set before the index check, so the target is corrected even when the default layer is
    // already current. Without a default layer nothing changes at all.
    targetCanvas = defaultCanvas;
    if (index == currentLayerIndex) {
        return;
    }
    currentLayerIndex = index;
    setAllCanvasRenderCacheDirty(false);
    showSelectedCanvasLayerNameInfo();
}

// Takes one of three ways: a preset pen named by the entry, a single image, or a folder of images.
// For number 7 the single image is 007.png; with a count of 3 the files are 007/001.png to
// 007/003.png. Without a list or an entry the single image is tried with default settings.
TZPen* ColoringScene::createTexturePen(int number) {
    const std::string key = threeDigits(number);
    const eng::Dictionary* list = eng::Dictionary::createWithContentsOfFile(kTexturePlistFile);
    const auto* entry =
        list ? dynamic_cast<const eng::Dictionary*>(list->objectForKey(key)) : nullptr;
    // A preset wins over the entry's other values and skips setUpTexturePen, so it keeps the
    // settings it was created with.
    if (const eng::String* preset = valueOf(entry, "penExNo")) {
        return PenEx::createPen(preset->intValue());
    }
    const eng::String* count = valueOf(entry, "count");
    if (!count || count->intValue() <= 1) {
        TZPen* pen = TZPen::create(kTextureBrushFolder + key + ".png");
        if (pen) {
            setUpTexturePen(pen, entry);
        }
        return pen;
    }
    const std::string folder = kTextureBrushFolder + key + "/";
    TZPen* pen = TZPen::create(folder + "001.png");
    if (!pen) {
        return nullptr;
    }
    // The cap keeps the file names at three digits, whatever count the list gives.
    const int files = std::min(count->intValue(), kMaxTextureFiles);
    eng::Array* textures = eng::Array::createWithCapacity(static_cast<unsigned>(files));
    for (int i = 1; i <= files; ++i) {
        const std::string file = folder + threeDigits(i) + ".png";
        if (eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(file)) {
            textures->addObject(texture);
        } else {
            eng::log("enterTextureMode: %s does not load; the brush goes without it", file.c_str());
        }
    }
    const eng::String* random = valueOf(entry, "randomTexture");
    // Random choice among the textures is the default; an entry has to switch it off.
    pen->setPenTextures(textures, !random || random->boolValue());
    setUpTexturePen(pen, entry);
    return pen;
}

// Defaults are set first and the entry's values are laid over them, so a key that is absent leaves
// its default. The order matters where a later value reads or replaces an earlier one.
void ColoringScene::setUpTexturePen(TZPen* pen, const eng::Dictionary* entry) {
    const float s = s_retinaScale;
    pen->setPenSize(s);
    const int t = pen->getPenTextureSize();
    // At retina scale 2 the limit is 70 pixels: a 60 pixel texture steps by 60, so its stamps
    // touch, while a 100 pixel one steps by 104 and leaves a small gap.
    pen->setDrawStep(t <= kTextureEdgeStepMax * s ? t : static_cast<int>(t + kTextureStepGap * s));
    pen->setPenAutoRotate(true);
    pen->setDrawingSizeOffset(static_cast<int>(kTextureSizeOffset * s));

    if (const eng::String* size = valueOf(entry, "penSize")) {
        pen->setPenSize(size->floatValue() * s);
    }
    const eng::String* sizeStart = valueOf(entry, "randomPenSizeStart");
    const eng::String* sizeEnd = valueOf(entry, "randomPenSizeEnd");
    // One given end is enough, as the other keeps the pen's present value. penSize has to be
    // applied before this, because it is the fallback for the start.
    if (sizeStart || sizeEnd) {
        pen->setPenSizeRandom(sizeStart ? sizeStart->floatValue() * s : pen->getPenSize(),
                              sizeEnd ? sizeEnd->floatValue() * s : pen->getPenSizeRandomEnd());
    }
    // This value is a gap added to the texture size: 5 at scale 2 with a 60 pixel texture gives
    // 70. drawStep below is the whole distance and, coming later, wins when both are given.
    if (const eng::String* space = valueOf(entry, "drawSpace")) {
        pen->setDrawStep(static_cast<int>(space->floatValue() * s) + t);
    }
    if (const eng::String* step = valueOf(entry, "drawStep")) {
        pen->setDrawStep(static_cast<int>(step->floatValue() * s));
    }
    const eng::String* stepStart = valueOf(entry, "randomDrawStepStart");
    const eng::String* stepEnd = valueOf(entry, "randomDrawStepEnd");
    // Like the random size: a missing start falls back to the step settled just above, so this
    // must follow drawSpace and drawStep.
    if (stepStart || stepEnd) {
        pen->setDrawStepRandom(
            stepStart ? static_cast<int>(stepStart->floatValue() * s) : pen->getDrawStep(),
            stepEnd ? static_cast<int>(stepEnd->floatValue() * s) : pen->getDrawStepRandomEnd());
    }
    if (const eng::String* rotate = valueOf(entry, "autoRotate")) {
        pen->setPenAutoRotate(rotate->boolValue());
    }
    if (const eng::String* random = valueOf(entry, "randomRotate")) {
        pen->setRandomPenRotate(random->boolValue(), kRandomRotateRange);
    }
    if (const eng::String* radius = valueOf(entry, "randomPosRadius")) {
        // The entry sets only the radius; the count and the vary flag are the pen's own, handed
        // back unchanged.
        pen->setRandomRadius(static_cast<int>(radius->floatValue() * s),
                             pen->getRandomRadiusCount(), pen->isRandomRadiusVary());
    }
    pen->setDrawOnTouchEnded(false);
    pen->setSupportSimulatePencilSize(false);
    // Comes last so that the saved properties include every default and every value from the
    // entry.
    pen->saveCurrentProperties();
}
