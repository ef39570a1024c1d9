/*
 * Switches the picture under the colouring layers, lets the user place a new one, and writes and
 * plays back the matching replay records. A choice enters through changeColoringBackground or the
 * gradient answer, and both go through changeColoringBackgroundFile, which loads the texture, fits
 * it to the canvas and may open the edit state. finishBackgroundEditing closes that state,
 * recording the placement and baking the result if the picture was changed. The saved position,
 * scale and rotation on backgroundSprite link the two steps: they are written at load time and
 * compared at the end. playBackgroundRecord repeats the recorded choices without opening an edit.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// rfind with position 0 can match only at the very start, so the rest of the text is not searched.
bool startsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

bool isAbsoluteFile(const std::string& file) {
    return !file.empty() && eng::FileUtils::getInstance()->isAbsolutePath(file);
}

// Pads the number to three digits: 7 gives "imgs/coloring/bg/big/007.jpg". A number of up to three
// digits makes 28 characters, well within the buffer.
std::string builtInBackgroundFile(int number) {
    char name[64];
    std::snprintf(name, sizeof name, ColoringScene::kBuiltInBgFormat, number);
    return name;
}

// Cuts the fraction and pins the value to the 16-bit range before the cast, because converting an
// out-of-range float to an integer is undefined. So 312.9 gives 312, 40000 gives 32767, and NaN or
// infinity gives 0.
int16_t truncatedInt16(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int16_t>(std::clamp<float>(std::trunc(value),
                                                  std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

} // namespace

void ColoringScene::changeColoringBackground(int number) {
    if (!backgroundSprite || !paperTile) {
        return;
    }
    switch (number) {
    case 1: {
        // Stops touches on the picture but leaves its user tag alone, so an edit that was open
        // still counts as open for finishBackgroundEditing.
        backgroundSprite->setEnabled(false, false);
        // While either node shows, the pair of visibilities is remembered and both are hidden. The
        // next call finds both hidden and puts the remembered pair back, so paper alone returns as
        // paper alone.
        if (backgroundSprite->isVisible() || paperTile->isVisible()) {
            rememberedBgVisible = backgroundSprite->isVisible();
            rememberedPaperTileVisible = paperTile->isVisible();
            backgroundSprite->setVisible(false);
            paperTile->setVisible(false);
        } else {
            backgroundSprite->setVisible(rememberedBgVisible);
            paperTile->setVisible(rememberedPaperTileVisible);
        }
        refreshBgStatus();
        // The record keeps the resulting visibilities rather than the fact of a toggle, so
        // playback does not depend on what was showing before.
        if (unsigned char* record = newRecordReplayCmd(ReplayCmdBgVisible)) {
            record[1] = backgroundSprite->isVisible() ? 1 : 0;
            record[2] = paperTile->isVisible() ? 1 : 0;
        }
        return;
    }
    case 2:
        showColorPadGradient([this] { return onBackgroundGradientChosen(); }, true);
        return;
    case 3:
        eng::Director::getInstance()->purgeCachedData();
        TZUtils::showARCamera(kBackgroundPhotoTag, "", false, false, true, false, this,
                              actioncallback_selector(ColoringScene::onActionCallback), false,
                              kSelectBgExtra);
        return;
    case 4:
        // The empty name has no image that could be refused and both nodes were checked above, so
        // this call succeeds and the record can follow without a test.
        changeColoringBackgroundFile("", true, false);
        newRecordReplayCmd(ReplayCmdBgNone);
        return;
    default:
        break;
    }
    // The record holds the number in one byte.
    if (number < 0 || number > 255) {
        eng::log("changeColoringBackground: no background %d", number);
        return;
    }
    // The record is written only after the picture has loaded, so a missing file leaves no command
    // behind.
    if (changeColoringBackgroundFile(builtInBackgroundFile(number), true, true)) {
        if (unsigned char* record = newRecordReplayCmd(ReplayCmdBgBuiltIn)) {
            record[1] = static_cast<unsigned char>(number);
        }
    }
}

// The name carries the second colour first, as the centre colour, while the record stores the
// selected colour in bytes 1 to 3 and the second in 4 to 6. playBackgroundRecord swaps them back
// when it rebuilds the name, so the two orders must change together.
bool ColoringScene::onBackgroundGradientChosen() {
    const std::string name = std::string(kGradientBgPrefix) +
                             TZUtils::makeColorString(secondColor) + "-" +
                             TZUtils::makeColorString(selectedColor);
    if (changeColoringBackgroundFile(name, true, true)) {
        if (unsigned char* record = newRecordReplayCmd(ReplayCmdBgGradient)) {
            record[1] = selectedColor.r;
            record[2] = selectedColor.g;
            record[3] = selectedColor.b;
            record[4] = secondColor.r;
            record[5] = secondColor.g;
            record[6] = secondColor.b;
        }
    }
    return true;
}

// The name must begin with the gradient prefix, as changeColoringBackgroundFile checks first:
// substr throws when the name is shorter than the prefix.
eng::Ref<eng::Image> ColoringScene::createGradientBackgroundImage(const std::string& name) {
    eng::Color3B start = secondColor;
    eng::Color3B end = selectedColor;
    const std::string colours = name.substr(std::string(kGradientBgPrefix).size());
    const size_t dash = colours.find('-');
    if (dash != std::string::npos) {
        start = TZUtils::parseColorString(colours.substr(0, dash));
        end = TZUtils::parseColorString(colours.substr(dash + 1));
    } else {
        eng::log("background: \"%s\" names no second colour, the pads' colours are used",
                 name.c_str());
    }
    // A scale of zero or less counts as 1, which keeps the divisions below from giving an infinite
    // or negative size.
    const float retina = s_retinaScale > 0 ? s_retinaScale : 1.0f;
    const int width = static_cast<int>(canvasSize.width / retina);
    const int height = static_cast<int>(canvasSize.height / retina);
    eng::Ref<eng::Image> image = eng::adopted(TZGraphics::createNewImage(width, height, 0));
    if (!image) {
        return image;
    }
    const int centreX = width / 2;
    const int centreY = height / 2;
    // The radius reaches from the centre to a corner. For 1024 by 768 the centre is 512, 384 and
    // the radius is 640. The products are taken as doubles so that they can't overflow an int.
    const int radius = static_cast<int>(
        std::sqrt(static_cast<double>(centreX) * centreX + static_cast<double>(centreY) * centreY));
    TZGraphics::fillColorGradientByMask(
        image.get(), eng::Color4B{0, 0, 0, 0}, nullptr, image.get(),
        eng::Color4B{start.r, start.g, start.b, 255}, eng::Color4B{end.r, end.g, end.b, 255},
        eng::Point(static_cast<float>(centreX), static_cast<float>(centreY)), radius);
    return image;
}

eng::Texture2D* ColoringScene::createGradientBackgroundTexture(const std::string& name) {
    eng::Ref<eng::Image> image = createGradientBackgroundImage(name);
    if (!image) {
        return nullptr;
    }
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    // The old entry goes first so that the name stands for the image just made. A name without a
    // second colour depends on the pads, so the same name can mean another picture later.
    cache->removeTextureForKey(name);
    return cache->addImage(image.get(), name);
}

// Texture, fit and visibility are set in every successful call; the zoom, toolbar and edit state
// are touched only outside a replay. Callers record the change themselves, and only when this
// returns true.
bool ColoringScene::changeColoringBackgroundFile(const std::string& file, bool, bool editable) {
    if (!backgroundSprite || !paperTile) {
        return false;
    }
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    // A file of the same name is read again: a new bake replaces the earlier one's picture.
    if (eng::Texture2D* previous = backgroundSprite->getTexture()) {
        cache->removeTexture(previous);
    }
    if (!file.empty()) {
        eng::Texture2D* texture = nullptr;
        if (startsWith(file, kGradientBgPrefix)) {
            texture = createGradientBackgroundTexture(file);
            if (texture) {
                backgroundSprite->setTexture(texture);
                backgroundSprite->setTextureRect(
                    eng::Rect(eng::Point(), texture->getContentSize()));
                backgroundSprite->setSpriteFileName(file);
            }
        } else {
            // A file of ours or the user's may have changed on disk since it was cached.
            if (isAbsoluteFile(file)) {
                cache->removeTextureForKey(file);
            }
            texture = cache->addImage(file);
            if (texture) {
                backgroundSprite->loadSpriteTexture(file, false);
            }
        }
        const eng::Size size = texture ? texture->getContentSize() : eng::Size();
        // A texture that failed to load leaves size at zero, so this one test catches both a null
        // texture and an empty picture, and keeps the divisions below from dividing by zero.
        if (size.width < 1 || size.height < 1) {
            eng::log("background: %s is no usable image, the background stays as it was",
                     file.c_str());
            return false;
        }
        paperTile->setVisible(false);
        backgroundSprite->setVisible(true);
        // The larger ratio makes the picture cover the canvas with no gap. A 1000 by 1000 picture
        // on a 2048 by 1536 canvas gets 2.048, not 1.536, and sticks out above and below.
        const float scale =
            std::max(canvasSize.width / size.width, canvasSize.height / size.height);
        backgroundSprite->setAnchorPoint(eng::Point(0.5f, 0.5f));
        backgroundSprite->setRotation(0);
        backgroundSprite->setScale(scale);
        // These saved values are the baseline for the edit: setBackgroundEditing derives the pinch
        // limits from the scale, and finishBackgroundEditing compares against them to see whether
        // the user moved anything. They must be saved after the scale and rotation are set.
        backgroundSprite->saveCurrentScale();
        backgroundSprite->saveCurrentRotate();
        backgroundSprite->restoreSavedPosition(0);
    } else {
        backgroundSprite->loadSpriteTexture(kNoBgFile, false);
        backgroundSprite->setSpriteFileName(kNoBgFile);
        backgroundSprite->setVisible(false);
        paperTile->setVisible(true);
    }
    // A replay stops here, so the edit state and the canvas clipping are not touched;
    // playBackgroundRecord sets the clipping itself.
    if (isReplaying) {
        return true;
    }
    if (uiReady) {
        zoomColoringLayerToMin();
    }
    refreshBgStatus();
    const bool editing = !file.empty() && editable;
    if (editing) {
        showOrHideBottomToolbar(false, false);
    }
    setBackgroundEditing(editing);
    return true;
}

// Needs a non-null backgroundSprite, and the saved scale must already belong to the current
// picture. With a saved scale of 2 the pinch runs from 0.4 to 20. The user tag is 1 during an edit
// and -1 otherwise, which finishBackgroundEditing reads.
void ColoringScene::setBackgroundEditing(bool editing) {
    if (editing) {
        const float scale = backgroundSprite->getSavedScale();
        backgroundSprite->zoomScaleMin = kBgEditScaleMin * scale;
        backgroundSprite->zoomScaleMax = kBgEditScaleMax * scale;
    }
    backgroundSprite->setEnabled(editing, false);
    backgroundSprite->setUserTag(editing ? 1 : -1);
    if (coloringLayer) {
        coloringLayer->setClipEnabled(editing);
    }
}

void ColoringScene::refreshBgStatus() {
    if (subToolbarName != "bg" || !backgroundSprite || !paperTile) {
        return;
    }
    setSubToolbarItemSelected(0, !backgroundSprite->isVisible() && !paperTile->isVisible());
}

// Borrows strokeCanvas as a drawing surface and leaves it cleared, so no stroke may be in progress
// on it. The caller must have checked backgroundSprite.
bool ColoringScene::bakeBackgroundToFile(const std::string& path) {
    if (!strokeCanvas) {
        return false;
    }
    const bool shown = backgroundSprite->isVisible();
    // The picture is shown for the drawing even if it is hidden at the moment, and its visibility
    // is put back straight afterwards.
    backgroundSprite->setVisible(true);
    strokeCanvas->beginRenderVisitWithClear(1, 1, 1, 1);
    backgroundSprite->visit();
    strokeCanvas->endRenderVisit(false);
    backgroundSprite->setVisible(shown);
    // The canvas holds the picture bottom row first, as the layers do.
    eng::Ref<eng::Image> image = eng::adopted(strokeCanvas->getCanvasImageNew(true, false));
    strokeCanvas->clear(0, 0, 0, 0);
    if (!image || !image->saveToFile(path, true)) {
        eng::log("background: the edited picture could not be written to %s", path.c_str());
        return false;
    }
    return true;
}

void ColoringScene::finishBackgroundEditing() {
    if (isReplaying || !backgroundSprite || !paperTile) {
        return;
    }
    // Either sign is enough to mean an open edit, since hiding the background switches the sprite
    // off while the tag stays 1. Both signs are cleared on the way out, so a second call returns
    // here.
    if (!backgroundSprite->isEnabled() && backgroundSprite->getUserTag() != 1) {
        return;
    }
    const bool ownFile = isAbsoluteFile(backgroundSprite->getSpriteFileName());
    // Exact float comparison works because the baseline was copied from these same values. A file
    // with an absolute path never counts as unchanged, so it is baked even if it was not moved.
    const bool unchanged =
        !ownFile && backgroundSprite->getPosition() == backgroundSprite->getSavedPosition() &&
        backgroundSprite->getRotation() == backgroundSprite->getSavedRotate() &&
        backgroundSprite->getScaleX() == backgroundSprite->getSavedScale();
    int tag = kCopyBackgroundTag;
    if (unchanged) {
        cropSpriteRectToPadSize(backgroundSprite);
        setBackgroundEditing(false);
    } else {
        // The placement is recorded before the bake, because loading the baked file resets scale,
        // rotation and anchor. Position is stored as whole 16-bit numbers, the rest as floats at
        // offsets 8, 12, 16 and 20.
        if (unsigned char* record = newRecordReplayCmd(ReplayCmdBgTransform)) {
            const eng::Point position = backgroundSprite->getPosition();
            const eng::Point anchor = backgroundSprite->getAnchorPoint();
            setBytesInt16Value(record + 2, truncatedInt16(position.x));
            setBytesInt16Value(record + 4, truncatedInt16(position.y));
            setBytesFloatValue(record + 8, backgroundSprite->getScaleX());
            setBytesFloatValue(record + 12, backgroundSprite->getRotation());
            setBytesFloatValue(record + 16, anchor.x);
            setBytesFloatValue(record + 20, anchor.y);
        }
        // Loading the baked file shows the picture and hides the paper, so a background the user
        // had hidden would reappear without these two values.
        const bool paperShown = paperTile->isVisible();
        const bool pictureShown = backgroundSprite->isVisible();
        // Without a temporary folder nothing is baked: the picture stays as it was placed.
        std::string target = TZUtils::getTemporaryFolderPath();
        if (!target.empty() && target.back() != '/') {
            target += '/';
        }
        target += kBakedBgFile;
        // The length test tells whether a folder was put in front: "/tmp" gives "/tmp/tempbg.jpg",
        // while an empty folder leaves the bare name.
        if (target.size() > std::string(kBakedBgFile).size() && bakeBackgroundToFile(target)) {
            changeColoringBackgroundFile(target, true, false);
        }
        paperTile->setVisible(paperShown);
        backgroundSprite->setVisible(pictureShown);
        // Repeated here because the edit must also end when nothing was baked and
        // changeColoringBackgroundFile was not reached.
        setBackgroundEditing(false);
        if (ownFile) {
            return;
        }
        tag = kCopyBackgroundVariantTag;
    }
    if (backgroundSprite->isVisible()) {
        TZUtils::showMessage3Buttons(
            inInterfaceLanguage("Background|Copy to a new layer?|Yes|No",
                                "背景|复制到新图层？|是|否（推荐）",
                                "背景|新しいレイヤーにコピーしますか？|はい|いいえ"),
            tag, this, actioncallback_selector(ColoringScene::onActionCallback), false);
    }
}

// The new layer is added near the top and then walked down to the bottom. Selection and target
// canvas are set by hand first, since addCanvasLayer changes neither.
void ColoringScene::copyCurrentBgToNewLayer(bool overWhite) {
    if (!canAddNewCanvasLayer()) {
        return;
    }
    CanvasLayerInfo* added = nullptr;
    const int index = addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &added);
    if (index < 0) {
        return;
    }
    currentLayerIndex = index;
    targetCanvas = canvasLayerCanvas(index);
    newRecordReplayCmd(ReplayCmdAddCanvasLayer);
    moveCanvasLayerTo(index, 0, true);
    copyBgToLayer2(0, overWhite);
    // This is the toggle, so it hides the background only while the picture or the paper shows.
    changeColoringBackground(1);
    selectAndEnterCanvasLayerByIndex(0);
}

// Passes editable as false throughout, so playback opens no edit. The record must be long enough
// for its command: the placement record is read up to byte 23.
void ColoringScene::playBackgroundRecord(const unsigned char* record) {
    if (!record || !backgroundSprite || !paperTile || !coloringLayer) {
        return;
    }
    switch (record[0]) {
    case ReplayCmdBgVisible:
        backgroundSprite->setVisible(record[1] != 0);
        paperTile->setVisible(record[2] != 0);
        coloringLayer->setClipEnabled(record[1] != 0);
        return;
    case ReplayCmdBgGradient: {
        const std::string name =
            std::string(kGradientBgPrefix) +
            TZUtils::makeColorString(eng::Color3B{record[4], record[5], record[6]}) + "-" +
            TZUtils::makeColorString(eng::Color3B{record[1], record[2], record[3]});
        changeColoringBackgroundFile(name, true, false);
        coloringLayer->setClipEnabled(false);
        return;
    }
    case ReplayCmdBgPhoto:
        // The photo itself is not in the record, so a stand-by file takes its place. Its name is
        // not empty, so it goes through the normal image path: if it loads, the paper is hidden,
        // unlike after the "none" record.
        changeColoringBackgroundFile(kNoBgFile, true, false);
        coloringLayer->setClipEnabled(false);
        return;
    case ReplayCmdBgNone:
        changeColoringBackgroundFile("", true, false);
        coloringLayer->setClipEnabled(false);
        return;
    case ReplayCmdBgBuiltIn:
        if (changeColoringBackgroundFile(builtInBackgroundFile(record[1]), true, false)) {
            coloringLayer->setClipEnabled(true);
        }
        return;
    case ReplayCmdBgTransform: {
        const float scale = getBytesFloatValue(record + 8);
        const float rotation = getBytesFloatValue(record + 12);
        const float anchorX = getBytesFloatValue(record + 16);
        const float anchorY = getBytesFloatValue(record + 20);
        // One non-finite number would spoil the sprite's transform, so the whole record is dropped
        // before anything is applied.
        if (!std::isfinite(scale) || !std::isfinite(rotation) || !std::isfinite(anchorX) ||
            !std::isfinite(anchorY)) {
            eng::log("replay: command 22 holds a value that is not finite, skipped");
            return;
        }
        // Position and scale are lengths on the canvas and follow replayScale, while rotation and
        // anchor do not. At a replayScale of 0.5 a stored x of 300 lands at 150 and a scale of 2
        // becomes 1.
        backgroundSprite->setPosition(getBytesInt16Value(record + 2) * replayScale,
                                      getBytesInt16Value(record + 4) * replayScale);
        backgroundSprite->setAnchorPoint(eng::Point(anchorX, anchorY));
        backgroundSprite->setScale(scale * replayScale);
        backgroundSprite->setRotation(rotation);
        coloringLayer->setClipEnabled(true);
        return;
    }
    default:
        return;
    }
}
