/*
 * Reads a saved picture back into the open scene and removes or reinstates the files behind it.
 * Restoring first completes any interrupted save, then picks one property list, the temporary one
 * before the picture's own, and that choice sets the file prefix used for the background and layer
 * images. Background, stickers and layers are rebuilt in that order, and the layer to draw on is
 * chosen last because it depends on the finished layers vector. Damaged or out-of-range entries
 * are mostly logged and skipped, so one of them does not stop the rest. The delete and leave
 * functions work on three sets of files told apart by prefix: the picture's own, the temporary
 * ones and the kept copies under kTempDelPrefix.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_commit.h"
#include "coloring/saving/saved_picture_files.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/raster/tz_graphics_pixels.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/image/image.h"
#include "engine/io/plist.h"
#include "engine/io/user_default.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using Files = SavedPictureFiles;

constexpr const char* kCanvasSizesDifferTip = "error:canvas sizes\nare different.";
constexpr int kHistoryColorKeys = 10;

// rfind with start position 0 can match only at the beginning, so a long text is not searched
// through.
bool startsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

// prefix + number + suffix, with "-" + layerNumber before the suffix's extension unless -1.
std::string layerImagePath(const std::string& prefix, int number, int layerNumber,
                           const std::string& suffix) {
    if (layerNumber == -1) {
        return Files::fileName(prefix, number, suffix);
    }
    // A suffix without a dot gives npos, which min turns into the full length, so the number then
    // goes at the very end. With layer number 3, "_line.png" becomes "_line-3.png" and ".png"
    // becomes "-3.png".
    const size_t dot = std::min(suffix.rfind('.'), suffix.size());
    return Files::fileName(prefix, number,
                           suffix.substr(0, dot) + "-" + std::to_string(layerNumber) +
                               suffix.substr(dot));
}

// Compares whole path parts, so "a/../b" is caught at its second part while a name such as "a..b"
// passes. The last part has no slash after it; min closes it at the end of the text, and start
// then moves past the size and ends the loop.
bool hasParentStep(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end - start == 2 && path.compare(start, 2, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A file a saved list may name: a packaged resource, or a device file in the picture folder
// (the set's own copies). Lists come from archives and the gallery too.
bool isListedPathAllowed(const std::string& path, const std::string& folder) {
    // The parent step is refused before the folder is compared, because a path can start with the
    // picture folder and still climb out of it through "..".
    if (path.empty() || hasParentStep(path)) {
        return false;
    }
    return path[0] != '/' || startsWith(path, folder.c_str());
}

std::string textOf(eng::Dictionary* dict, const char* key) {
    return dict->valueForKey(key)->str();
}

int intOf(eng::Dictionary* dict, const char* key) {
    return dict->valueForKey(key)->intValue();
}

bool isOne(eng::Dictionary* dict, const char* key) {
    return intOf(dict, key) == 1;
}

// Only a finite value of a present key is taken.
bool finiteFloatOf(eng::Dictionary* dict, const char* key, float& value) {
    if (!dict->hasKey(key)) {
        return false;
    }
    const float read = dict->valueForKey(key)->floatValue();
    if (!std::isfinite(read)) {
        return false;
    }
    value = read;
    return true;
}

void removeIfPresent(const std::string& path) {
    TZUtils::deleteFile(path);
}

// Puts the per-picture settings back to their starting values, so a later picture given the same
// number does not inherit them. The caller flushes the store.
void resetPictureKeys(int number) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    const std::string n = std::to_string(number);
    for (int i = 0; i < kHistoryColorKeys; ++i) {
        // Each picture owns a block of 100 key numbers and uses the first ten: picture 12 has
        // hisColor1200 to hisColor1209. The number is widened before multiplying so that a large
        // one cannot overflow int.
        store->setStringForKey("hisColor" + std::to_string(int64_t(number) * 100 + i), "");
    }
    store->setIntegerForKey("importType" + n, 2);
    store->setBoolForKey("importFromPaint" + n, false);
    store->setIntegerForKey("serverImageId" + n, -1);
    store->setBoolForKey("convert" + n, false);
    store->setIntegerForKey("optiLineCase" + n, 1);
    store->setBoolForKey("isMandala" + n, false);
    store->setBoolForKey("isAvatarFrame" + n, false);
    store->setBoolForKey("isPaintCopy" + n, false);
    store->setBoolForKey("isPaintCopy2" + n, false);
    store->setIntegerForKey("paintCopyOpacity" + n, 255);
}

void deleteImportFiles(int number) {
    const std::string base = Common::getImportFileName(number);
    removeIfPresent(base);
    removeIfPresent(
        TZUtils::addFileSuffixIfNotExistSwapPngJpg(base, "_", "copydraw", nullptr, false));
    removeIfPresent(TZUtils::addFileSuffix(base, "_", "photo", "jpg", false));
}

} // namespace

// Tells apart a picture with no list at all (NoPicture) from one whose lists exist but cannot be
// read (Unreadable). When a list was read the result is Restored, even if single layers or
// stickers had to be skipped.
ColoringScene::RestoreResult ColoringScene::restoreColoringSceneStatusFromFile(bool* fromTemp) {
    const int number = s_coloringNo;
    const std::string folder = Files::savedFolder();
    const std::string tempPrefix = folder + Files::kTempPrefix;
    // Must come before any list or image is looked at: a half-finished save could otherwise pair a
    // list from one save with images from another.
    if (!SavedPictureCommit::completePending(number)) {
        eng::log("restore: the last save of %d could not be completed; its files are left as "
                 "they are",
                 number);
        return RestoreResult::Unreadable;
    }
    eng::Dictionary* list = nullptr;
    bool usedTemp = false;
    bool listExists = false;
    // The temporary list wins when it can be read. A missing or damaged one falls through to the
    // own list, and listExists remembers that some file was there.
    for (const bool temp : {true, false}) {
        const std::string path = Files::fileName(temp ? tempPrefix : folder, number, Files::kList);
        if (!TZUtils::fileExists(path)) {
            continue;
        }
        listExists = true;
        // The cast gives null both for a failed read and for a list whose root is not a
        // dictionary, so the two count as unreadable alike.
        list = dynamic_cast<eng::Dictionary*>(eng::readPlistFile(path));
        if (list) {
            usedTemp = temp;
            break;
        }
        eng::log("restore: %s is no readable property list", path.c_str());
    }
    if (fromTemp) {
        *fromTemp = usedTemp;
    }
    if (!list) {
        return listExists ? RestoreResult::Unreadable : RestoreResult::NoPicture;
    }
    // Images follow the list that was read: a temporary image beside the own list (its
    // temporary list damaged) was cropped for another list's boxes.
    const std::string prefix = usedTemp ? tempPrefix : folder;

    restoreBackground(list, prefix);
    restoreStickers(list);
    auto* entries = dynamic_cast<eng::Array*>(list->objectForKey("layer"));
    // Without layer entries the scene keeps the layers and the current layer it already has.
    if (entries && entries->count() > 0) {
        restoreLayers(entries, prefix);
        selectRestoredCurrentLayer();
    }
    if (list->hasKey("lastPubTime")) {
        lastPublishTime = std::strtoll(textOf(list, "lastPubTime").c_str(), nullptr, 10);
    }
    return RestoreResult::Restored;
}

// The value under "bg" takes one of four forms: nothing or "nil.png" for plain paper, a
// "gradient:" description, a "_bg." suffix naming the picture's own image, or a path. A background
// that cannot be used leaves the present one and the remembered visibility flags as they are.
void ColoringScene::restoreBackground(eng::Dictionary* list, const std::string& prefix) {
    const std::string value = textOf(list, "bg");
    if (value.empty() || value == "nil.png") {
        changeColoringBackgroundFile("", true, false);
        rememberedBgVisible = false;
        rememberedPaperTileVisible = true;
    } else {
        std::string file = value;
        bool usable = startsWith(value, "gradient:");
        if (!usable) {
            if (startsWith(value, "_bg.")) {
                // The suffix is completed with prefix and picture number, so "_bg.png" of picture
                // 12 becomes the prefix followed by 12_bg.png. A suffix containing a slash gives
                // an empty path, which the check below refuses.
                file = value.find('/') == std::string::npos
                           ? Files::fileName(prefix, s_coloringNo, value)
                           : std::string();
                if (!file.empty() && !TZUtils::fileExists(file)) {
                    // A temporary list may name a background that was not written again with it;
                    // dropping the temporary prefix then finds the image of the own set.
                    TZUtils::removeFilePrefix(file, Files::kTempPrefix);
                }
            }
            if (!isListedPathAllowed(file, Files::savedFolder())) {
                eng::log("restore: background \"%s\" lies outside the picture's folder, not used",
                         value.c_str());
            } else {
                usable = TZUtils::fileExists(file);
            }
        }
        if (usable) {
            usable = changeColoringBackgroundFile(file, true, false);
        }
        if (usable) {
            cropSpriteRectToPadSize(backgroundSprite);
            rememberedBgVisible = true;
            rememberedPaperTileVisible = false;
        }
    }
    // The stored visibility is applied after the background change, so it overrides whatever that
    // change set. Lists without these keys keep the state from above.
    if (list->hasKey("bgVisible") && backgroundSprite) {
        backgroundSprite->setVisible(isOne(list, "bgVisible"));
    }
    if (list->hasKey("bgTileVisible") && paperTile) {
        paperTile->setVisible(isOne(list, "bgTileVisible"));
    }
}

void ColoringScene::restoreStickers(eng::Dictionary* list) {
    auto* entries = dynamic_cast<eng::Array*>(list->objectForKey("topper"));
    if (!entries) {
        return;
    }
    const std::string folder = Files::savedFolder();
    int skipped = 0;
    for (eng::Object* object : entries->items()) {
        auto* entry = dynamic_cast<eng::Dictionary*>(object);
        const std::string file = entry ? textOf(entry, "file") : std::string();
        if (file.empty()) {
            continue;
        }
        if (!isListedPathAllowed(file, folder)) {
            eng::log("restore: sticker \"%s\" lies outside the picture's folder, not used",
                     file.c_str());
            continue;
        }
        if (!TZUtils::fileExists(file)) {
            continue;
        }
        // Tested after the path and file checks, so the skipped count covers only stickers whose
        // file exists. The limit is compared with all stickers in the scene, not just those from
        // this list.
        if (stickers.size() >= static_cast<size_t>(kMaxRestoredStickers)) {
            ++skipped;
            continue;
        }
        TZSprite* sticker = createTopper(file, nullptr);
        if (!sticker) {
            continue;
        }
        if (entry->hasKey("pos")) {
            // Parsing starts from the sticker's present position, and the result is used only when
            // both coordinates are finite, so a damaged text cannot move the sticker to an
            // undefined place.
            eng::Point position = sticker->getPosition();
            TZUtils::parsePositionString(entry->valueForKey("pos"), &position.x, &position.y);
            if (std::isfinite(position.x) && std::isfinite(position.y)) {
                sticker->setPosition(position);
            }
        }
        float value = 0;
        if (finiteFloatOf(entry, "scaleX", value)) {
            sticker->setScaleX(value);
        }
        if (finiteFloatOf(entry, "scaleY", value)) {
            sticker->setScaleY(value);
        }
        if (finiteFloatOf(entry, "rotation", value)) {
            sticker->setRotation(value);
        }
        if (isOne(entry, "flipX")) {
            sticker->setFlipX(true);
        }
    }
    if (skipped > 0) {
        eng::log("restore: %d stickers over the limit of %d skipped", skipped,
                 kMaxRestoredStickers);
    }
}

// Rebuilds the layers vector in the list's order. The three built-in types may each occur once and
// use canvases the scene already owns; custom layers get a new canvas and are bounded by count and
// by number. The caller must have checked that entries is not null.
void ColoringScene::restoreLayers(eng::Array* entries, const std::string& prefix) {
    layers.clear();
    bool taken[CanvasLayerTypeCustom + 1] = {};
    std::set<int> customNumbers;
    int overLimit = 0;
    for (eng::Object* object : entries->items()) {
        auto* entry = dynamic_cast<eng::Dictionary*>(object);
        if (!entry || textOf(entry, "type").empty()) {
            continue;
        }
        const int type = intOf(entry, "type");
        // This range check must stay ahead of taken[type], which uses the number from the file as
        // an array index.
        if (type < CanvasLayerTypeDefault || type > CanvasLayerTypeCustom) {
            eng::log("restore: layer type %d skipped", type);
            continue;
        }
        if (type != CanvasLayerTypeCustom && taken[type]) {
            eng::log("restore: a second layer of type %d skipped", type);
            continue;
        }
        CanvasLayerInfo* layer = nullptr;
        switch (type) {
        case CanvasLayerTypeDefault:
            addCanvasLayer(CanvasLayerTypeDefault, defaultCanvas, -1, &layer);
            break;
        case CanvasLayerTypeLine:
            addCanvasLayer(CanvasLayerTypeLine, lineArtLayerCanvas, -1, &layer);
            break;
        case CanvasLayerTypeDecorations:
            addCanvasLayer(CanvasLayerTypeDecorations, decorationLayer, -1, &layer);
            break;
        default: {
            // A missing number is passed on as -1, and the number the layer really got is read
            // back from layer->number further down. A listed number must lie between 1 and
            // kMaxCustomLayersLimit and be unused, since it also names the layer's image file.
            const int no = entry->hasKey("no") ? intOf(entry, "no") : -1;
            if (static_cast<int>(customNumbers.size()) >= maxCustomLayers) {
                ++overLimit;
                // Inside the switch, continue goes on with the next list entry, whereas break
                // would fall through to the code that uses the layer.
                continue;
            }
            if (no != -1 && (no < 1 || no > kMaxCustomLayersLimit || customNumbers.count(no))) {
                eng::log("restore: custom layer number %d skipped", no);
                continue;
            }
            addCanvasLayer(CanvasLayerTypeCustom, nullptr, no, &layer);
            break;
        }
        }
        if (!layer) {
            eng::log("restore: no canvas for a layer of type %d, skipped", type);
            continue;
        }
        taken[type] = true;
        if (type == CanvasLayerTypeCustom) {
            customNumbers.insert(layer->number);
        }
        // The decorations layer has no image file, and its canvas must not be cast to TZCanvas, so
        // only its properties are restored.
        if (type != CanvasLayerTypeDecorations) {
            if (!textOf(entry, "name").empty()) {
                layer->name = textOf(entry, "name");
            }
            const int rx = intOf(entry, "rx");
            const int ry = intOf(entry, "ry");
            const int rw = intOf(entry, "rw");
            const int rh = intOf(entry, "rh");
            bool imageFromTemp = false;
            if (restoreCanvasFromFile(
                    prefix, static_cast<TZCanvas*>(layer->canvas),
                    type == CanvasLayerTypeCustom ? layer->number : -1, &imageFromTemp,
                    type == CanvasLayerTypeLine ? "_line.png" : ".png", rx, ry, rw, rh)) {
                // The box is recorded only once the pixels are in place, so that it describes what
                // the canvas really holds.
                layer->rx = rx;
                layer->ry = ry;
                layer->rw = rw;
                layer->rh = rh;
                // Pixels taken from a temporary image may be missing from the picture's own file,
                // so the layer is marked for saving. A mark that was already set is kept.
                layer->dirtyForSave = layer->dirtyForSave || imageFromTemp;
                if (type == CanvasLayerTypeDefault) {
                    defaultCanvasImageStale = true;
                }
            } else if (type == CanvasLayerTypeLine) {
                // A line layer without a usable image falls back to initCanvasLine; other layers
                // stay as addCanvasLayer left them.
                initCanvasLine();
            }
        }
        restoreLayerProperties(entry, *layer);
    }
    if (overLimit > 0) {
        eng::log("restore: %d custom layers over the limit of %d skipped", overLimit,
                 maxCustomLayers);
    }
    // Strokes and fills go to the default layer: a list without one gets it back at the
    // bottom, empty.
    if (!taken[CanvasLayerTypeDefault]) {
        eng::log("restore: the list has no default layer; an empty one is put at the bottom");
        const int index = addCanvasLayer(CanvasLayerTypeDefault, defaultCanvas, -1, nullptr);
        if (index > 0) {
            // Moves the new layer to the front and shifts the others up by one without changing
            // their order: with the default layer at index 2, line, custom, default becomes
            // default, line, custom. Index 0 needs no move.
            std::rotate(layers.begin(), layers.begin() + index, layers.begin() + index + 1);
        }
    }
    setAllCanvasRenderDirty();
    setAllCanvasRenderCacheDirty(true);
}

// Applies one entry's settings to its layer after the image step. A missing "visible" means shown
// and a missing "opacity" means 255. The layer's canvas must not be null.
void ColoringScene::restoreLayerProperties(eng::Dictionary* entry, CanvasLayerInfo& layer) {
    layer.visible = !entry->hasKey("visible") || intOf(entry, "visible") != 0;
    layer.canvas->setVisible(layer.visible);
    const int listed = entry->hasKey("opacity") ? intOf(entry, "opacity") : 255;
    // Clamped before narrowing to uint8_t, which would otherwise wrap: 300 becomes 255 here, but
    // would turn into 44 by the cast alone.
    const int opacity = std::clamp(listed, 0, 255);
    if (opacity != listed) {
        eng::log("restore: layer opacity %d taken as %d", listed, opacity);
    }
    layer.opacity = static_cast<uint8_t>(opacity);
    if (opacity != 255 && layer.type != CanvasLayerTypeDecorations) {
        if (eng::Sprite* sprite = static_cast<TZCanvas*>(layer.canvas)->getCanvasSprite()) {
            sprite->setOpacity(layer.opacity);
        }
    }
    if (entry->hasKey("zorder")) {
        layer.canvas->setZOrder(intOf(entry, "zorder"));
    }
    layer.locked = isOne(entry, "locked");
    layer.lockedOpacity = isOne(entry, "lockedOpacity");
    layer.clippingMask = isOne(entry, "clippingMask");
    layer.bucketSource = isOne(entry, "bucketSource");
    const int blend = intOf(entry, "blend");
    // The number is compared as an int before the cast, so a value outside the enum does not reach
    // the blending code.
    const bool known =
        blend >= CanvasLayerBlendModeNormal && blend <= CanvasLayerBlendModeLinearDodge;
    if (!known) {
        eng::log("restore: blend mode %d is none of ours, Normal taken", blend);
    }
    layer.blend = known ? static_cast<CanvasLayerBlendMode>(blend) : CanvasLayerBlendModeNormal;
}

// Prefers the default layer, then points targetCanvas at the canvas of the chosen one. It relies
// on restoreLayers having finished, because the index and the canvas pointer come from the final
// order.
void ColoringScene::selectRestoredCurrentLayer() {
    auto isDefault = [](const CanvasLayerInfo& layer) {
        return layer.type == CanvasLayerTypeDefault;
    };
    const auto found = std::find_if(layers.begin(), layers.end(), isDefault);
    currentLayerIndex = found == layers.end() ? 0 : static_cast<int>(found - layers.begin());
    // Outside photo painting a hidden default layer is a poor target, so the lowest visible
    // default or custom layer is taken. With a hidden default, a line layer and a visible custom
    // one, index 2 is chosen; when none qualifies, the default layer stays current.
    if (!isPhotoPaint && found != layers.end() && !found->visible) {
        for (size_t i = 0; i < layers.size(); ++i) {
            const CanvasLayerInfo& layer = layers[i];
            if ((isDefault(layer) || layer.type == CanvasLayerTypeCustom) && layer.visible) {
                currentLayerIndex = static_cast<int>(i);
                showSelectedCanvasLayerNameInfo();
                break;
            }
        }
    }
    if (!layers.empty()) {
        targetCanvas = static_cast<TZCanvas*>(layers[currentLayerIndex].canvas);
    }
}

// Loads one layer image into its canvas, from the temporary file if there is one, else from the
// own file. All checks come before the first write, so a refused image leaves the canvas as it
// was. fromTemp is set even when the result is false.
bool ColoringScene::restoreCanvasFromFile(const std::string& folderPrefix, TZCanvas* canvas,
                                          int layerNumber, bool* fromTemp,
                                          const std::string& suffix, int rx, int ry, int rw,
                                          int rh) {
    std::string path = layerImagePath(folderPrefix, s_coloringNo, layerNumber, suffix);
    // Looks at the file name alone, so a folder that happens to begin with the same text does not
    // count as temporary.
    bool temp = startsWith(TZUtils::getFileName(path), Files::kTempPrefix);
    if (!TZUtils::fileExists(path)) {
        TZUtils::removeFilePrefix(path, Files::kTempPrefix);
        temp = false;
    }
    if (fromTemp) {
        *fromTemp = temp;
    }
    if (!canvas || !TZUtils::fileExists(path)) {
        return false;
    }
    // The file holds the layer's premultiplied bytes; they go back unchanged.
    eng::Image image;
    if (!image.initWithImageFile(path, eng::Image::AlphaOnLoad::Straight)) {
        eng::log("restore: layer image %s cannot be decoded; the layer stays empty", path.c_str());
        return false;
    }
    if (!image.hasAlpha()) {
        eng::log("restore: layer image %s has no alpha channel; the layer stays empty",
                 path.c_str());
        return false;
    }
    const int width = canvas->getCanvasWidth();
    const int height = canvas->getCanvasHeight();
    // If either side of the box is zero the box is ignored, and the image must then match the
    // canvas size exactly.
    const bool inRect = rw != 0 && rh != 0;
    // The sums are made in 64 bits, so huge values from a damaged list cannot wrap and pass. On a
    // canvas 1000 wide, rx 900 with rw 200 gives 1100 and is refused. The image must also have
    // exactly the size of the box, since its rows are copied without scaling.
    const bool fits = inRect ? rx >= 0 && ry >= 0 && rw > 0 && rh > 0 &&
                                   int64_t(rx) + rw <= width && int64_t(ry) + rh <= height &&
                                   image.getWidth() == rw && image.getHeight() == rh
                             : image.getWidth() == width && image.getHeight() == height;
    if (!fits) {
        eng::log("restore: layer image %s of %d x %d does not fit (%d, %d, %d, %d) on the %d x %d "
                 "canvas",
                 path.c_str(), image.getWidth(), image.getHeight(), rx, ry, rw, rh, width, height);
        showTipInfo(kCanvasSizesDifferTip, 1);
        return false;
    }
    // Rows top first in the file, bottom first in the texture.
    std::vector<unsigned char> rows(image.getDataLen());
    TZGraphicsPixels::copyImageFlipY(rows.data(), image.getData(), image.getWidth(),
                                     image.getHeight());
    if (!inRect) {
        rx = 0;
        ry = 0;
        rw = width;
        rh = height;
    } else {
        // Outside its box the saved layer is transparent.
        canvas->clear(0, 0, 0, 0);
    }
    return canvas->updateWithImageData(rows.data(), rx, ry, rw, rh, 0, false, 0, false, false);
}

// With tempOnly just the temporary set goes, and tempDel adds the kept copies. Without it the
// function first calls itself for both of those, then removes the own files, the import files and
// the stored settings; tempDel has no effect of its own in that case.
void ColoringScene::deleteColoringSceneStatusFile(int number, bool tempOnly, bool tempDel) {
    // A save a crash interrupted would otherwise bring its files back at the next open.
    if (!SavedPictureCommit::completePending(number) && !tempOnly) {
        // A save that cannot be completed loses its record only when the whole picture is deleted;
        // deleting just the temporary set leaves the record in place.
        removeIfPresent(Files::savedFolder() + SavedPictureCommit::recordName(number));
    }
    if (!tempOnly) {
        deleteColoringSceneStatusFile(number, true, true);
    }
    const std::string prefix = Files::savedFolder() + (tempOnly ? Files::kTempPrefix : "");
    for (const char* suffix : {Files::kList, Files::kDefaultLayer, Files::kThumb, "_bg.png",
                               "_bg.jpg", Files::kLineLayer}) {
        removeIfPresent(Files::fileName(prefix, number, suffix));
    }
    if (!tempOnly) {
        deleteImportFiles(number);
        resetPictureKeys(number);
    }
    // Tries each possible layer number instead of reading the list, which has already been deleted
    // above and may not have named every file.
    for (int k = 1; k <= Files::kMaxLayerNumber; ++k) {
        removeIfPresent(Files::fileName(prefix, number, Files::customLayerSuffix(k)));
    }
    if (tempOnly && tempDel) {
        deleteAllTempDelCanvasFiles(number);
    }
    deleteColoringAllTimesTotal(number, tempOnly, nullptr);
    removeIfPresent(Files::fileName(prefix, number, Files::kReplay));
    eng::UserDefault::getInstance()->flush();
    // The tools may be using a skin that belongs to this picture, so they go back to the default
    // one once the picture is gone.
    if (!tempOnly && Common::getSkinForToolsUsedArchiveNo() == number) {
        Common::useDefaultSkinForTools();
    }
}

// The kept copies lie in two places: custom layers in the saved folder, the base picture in the
// import folder.
void ColoringScene::deleteAllTempDelCanvasFiles(int number) {
    for (int k = 1; k <= Files::kMaxLayerNumber; ++k) {
        removeIfPresent(
            Files::savedPath(Files::kTempDelPrefix, number, Files::customLayerSuffix(k)));
    }
    removeIfPresent(Files::importFolder() +
                    Files::fileName(Files::kTempDelPrefix, number, Files::kDefaultLayer));
}

// Undoes layer deletions and the base picture change of a session that is being dropped. Calling
// it again does nothing more, because each rename uses up its kept copy.
void ColoringScene::restoreAllTempDelCanvasFiles(int number) {
    for (int k = 1; k <= Files::kMaxLayerNumber; ++k) {
        const std::string own = Files::savedPath("", number, Files::customLayerSuffix(k));
        const std::string kept =
            Files::savedPath(Files::kTempDelPrefix, number, Files::customLayerSuffix(k));
        // A layer file that exists under its own name takes precedence, so a kept copy returns
        // only where the number is free.
        if (!TZUtils::fileExists(own) && TZUtils::fileExists(kept)) {
            TZUtils::renameFile(kept, own);
        }
    }
    // The rename replaces the current base picture in one step.
    const std::string kept = Files::importFolder() +
                             Files::fileName(Files::kTempDelPrefix, number, Files::kDefaultLayer);
    if (TZUtils::fileExists(kept)) {
        TZUtils::renameFile(kept, Common::getImportFileName(number));
    }
}

// The order matters: the second call also deletes the kept copies, so run first it would leave
// nothing to bring back.
void ColoringScene::leaveColoringWithoutSaving(int number) {
    restoreAllTempDelCanvasFiles(number);
    deleteColoringSceneStatusFile(number, true, true);
}

// Meant for a picture whose list or pending save could not be read. It deletes nothing itself
// before going back.
void ColoringScene::showPictureUnreadableAndLeave() {
    TZUtils::showMessage(s_isChina ? "错误|无法打开这幅图片。"
                         : s_isJap ? "エラー|この絵を開けません。"
                                   : "Error|This picture cannot be opened.");
    gotoBackScene();
}
