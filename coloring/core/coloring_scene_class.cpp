/*
 * Works out what kind of picture is open from s_coloringNo and a few stored keys, then answers
 * questions about its type, origin and line number from those flags. The constructor classifies
 * the picture once, so s_coloringNo has to hold the new number before a scene is created. The rest
 * mainly marks layers as changed: each mark covers both kinds of save, and a mark on the default
 * layer also makes its CPU copy stale.
 */
#include "coloring/coloring_scene.h"

#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/action_interval.h"
#include "paint/canvas/tz_canvas.h"

#include <string>

int ColoringScene::s_coloringNo = 1;
bool ColoringScene::s_isReplaying = false;
std::string ColoringScene::s_replayingDataFile;
std::string ColoringScene::s_replayingUserName;

namespace {

// Paintings end where imports begin, at 200000. Local clones, 5000 to 5999, lie below both ranges
// and so classify as neither.
constexpr int kPaintingFirst = 100000;
constexpr int kImportFirst = 200000;
constexpr int kCloneFirst = 5000;
constexpr int kCloneLast = 5999;
constexpr int kImportTypePhotoPaint = 1;
// Pen 1 on a photo starts light and small.
constexpr int kPhotoPaintPen = 1;
constexpr int kPhotoPaintPenOpacity = 77;
constexpr float kPhotoPaintPenSize = 1.0f;

// A per-picture settings key: the base name followed by the picture number.
std::string pictureKey(const char* base) {
    return base + std::to_string(ColoringScene::s_coloringNo);
}

// A key that was never stored reads as false. For picture 100007 the base "isMandala" becomes
// "isMandala100007".
bool pictureBool(const char* base) {
    return eng::UserDefault::getInstance()->getBoolForKey(pictureKey(base), false);
}

int pictureInt(const char* base, int defaultValue) {
    return eng::UserDefault::getInstance()->getIntegerForKey(pictureKey(base), defaultValue);
}

std::string penKey(int pen, const char* setting) {
    return "pen" + std::to_string(pen) + setting;
}

} // namespace

eng::Scene* ColoringScene::scene() {
    return sceneWith<ColoringScene>();
}

ColoringScene::ColoringScene() {
    classifyPicture();
}

void ColoringScene::classifyPicture() {
    // Unsigned, so exactly 100000..199999 are paintings (and no number overflows).
    isPainting = static_cast<unsigned>(s_coloringNo) - static_cast<unsigned>(kPaintingFirst) <
                 static_cast<unsigned>(kImportFirst - kPaintingFirst);
    // Number 99999 wraps to 4294967295 and fails the test, 100000 gives 0 and passes, 200000 gives
    // 100000 and fails.
    if (isPainting) {
        isMandala = pictureBool("isMandala");
        isAvatarFrame = pictureBool("isAvatarFrame");
        isPaintCopy = pictureBool("isPaintCopy");
        isPaintCopy2 = pictureBool("isPaintCopy2");
        serverImageId = pictureInt("serverImageId", -1);
        penId = 2;
        isCollaborative = serverImageId != -1;
        selectedColor = eng::Color3B{0, 0, 0};
    }
    isImported = s_coloringNo >= kImportFirst;
    if (isImported) {
        // A missing importType reads as 2, so such an import counts as line art to colour.
        isPhotoPaint = pictureInt("importType", 2) == kImportTypePhotoPaint;
        importFromPaint = pictureBool("importFromPaint");
        if (isPhotoPaint) {
            penId = kPhotoPaintPen;
            // Written on every open, whatever the user chose for pen 1 before.
            eng::UserDefault* store = eng::UserDefault::getInstance();
            store->setIntegerForKey(penKey(kPhotoPaintPen, "_opacity"), kPhotoPaintPenOpacity);
            store->setFloatForKey(penKey(kPhotoPaintPen, "_size"), kPhotoPaintPenSize);
            store->flush();
        }
        // Imports read the gallery id too, but isCollaborative stays false for them, so both
        // collaborative checks below answer false for an import.
        serverImageId = pictureInt("serverImageId", -1);
    }
}

int ColoringScene::getImgType() const {
    if (isPainting) {
        return 3;
    }
    return isImported && isPhotoPaint ? 2 : 1;
}

int ColoringScene::getImgFrom() const {
    if (isPainting) {
        return serverImageId == -1 ? 3 : 4;
    }
    if (isImported) {
        return serverImageId == -1 ? 2 : 4;
    }
    return 1;
}

int ColoringScene::getLineNo() const {
    switch (getImgFrom()) {
    case 1:
        // Clone 5003 with a stored localLineNo of 12 answers 12; without that key it answers 1.
        if (s_coloringNo >= kCloneFirst && s_coloringNo <= kCloneLast) {
            return pictureInt("localLineNo", 1);
        }
        return s_coloringNo;
    case 4:
        return serverImageId;
    default:
        return -1;
    }
}

bool ColoringScene::isServerMakeCopy2AndCollPaint() const {
    // The flags are tested first, so other pictures cost no file lookup. The file is looked up on
    // each call, so the answer follows what is on disk at that moment.
    if (!isCollaborative || !isPaintCopy2) {
        return false;
    }
    return TZUtils::fileExists(TZUtils::addFileSuffixIfNotExistSwapPngJpg(
        Common::getImportFileName(s_coloringNo), "_", "copydraw", nullptr, false));
}

bool ColoringScene::isPaintModeCollPaintPartake() const {
    if (!isCollaborative) {
        return false;
    }
    if (isServerMakeCopy2AndCollPaint()) {
        return true;
    }
    // A painting of either copy kind stops here with false, even when its import file exists; for
    // the second kind only the copy-draw image counts.
    return !isPaintCopy && !isPaintCopy2 &&
           TZUtils::fileExists(Common::getImportFileName(s_coloringNo));
}

bool ColoringScene::setCanvasDirty(CanvasLayerInfo& layer) {
    layer.dirtyForSave = true;
    layer.dirtyForTempSave = true;
    if (layer.type == CanvasLayerTypeDefault) {
        defaultCanvasImageStale = true;
    }
    return true;
}

bool ColoringScene::setCanvasDirty(int index) {
    // The sign is checked before the cast, since a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= layers.size()) {
        return false;
    }
    return setCanvasDirty(layers[static_cast<size_t>(index)]);
}

void ColoringScene::setCurrentCanvasDirty(bool force) {
    if (currentLayerIndex < 0 || static_cast<size_t>(currentLayerIndex) >= layers.size()) {
        return;
    }
    CanvasLayerInfo& current = layers[static_cast<size_t>(currentLayerIndex)];
    // Without force, a stroke going to another layer's canvas leaves the current layer unmarked,
    // so that layer is not saved for a change it did not get.
    if (force || current.canvas == static_cast<eng::Node*>(targetCanvas)) {
        setCanvasDirty(current);
    }
}

void ColoringScene::setAllCanvasDirty() {
    for (CanvasLayerInfo& layer : layers) {
        layer.dirtyForSave = true;
        layer.dirtyForTempSave = true;
    }
    defaultCanvasImageStale = true;
}

void ColoringScene::thisRunActionDelay(float seconds, eng::FiniteTimeAction* action) {
    // A null action makes no sequence (logged by Sequence); nothing runs then.
    if (eng::Sequence* sequence =
            eng::Sequence::createWithTwoActions(eng::DelayTime::create(seconds), action)) {
        runAction(sequence);
    }
}

void ColoringScene::onCanvasGestureAnimationEnded() {
    canvasGestureActive = false;
}

void ColoringScene::onSubToolbarClosed() {
    closingSubToolbar = nullptr;
}
