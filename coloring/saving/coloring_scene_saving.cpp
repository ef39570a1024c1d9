/*
 * Saves the open picture as a set of files and keeps its fill, paint and time counters in the user
 * defaults. A save gathers the new files in one SavedPictureCommit, and the dirty flags,
 * background file name, replay records and counters change only after that commit has succeeded. A
 * temporary save writes under the temp prefix, while a full save takes over what the temporary set
 * holds and then has it removed. Layer images must be staged before the layer entries are made,
 * because the entries carry the crop boxes found while encoding.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_files.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/common_paint.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/io/plist.h"
#include "engine/io/user_default.h"

#include <cmath>

namespace {

using Files = SavedPictureFiles;

eng::String* text(const std::string& value) {
    return eng::String::create(value);
}
eng::String* text(int value) {
    return eng::String::create(std::to_string(value));
}
// std::to_string writes a float with six decimals, so a scale of 0.5 is stored as "0.500000".
eng::String* text(float value) {
    return eng::String::create(std::to_string(value));
}
// Two numbers in one string: a canvas of 432 by 432 becomes "{432.000000,432.000000}". Used for
// sticker positions and for the canvas size.
eng::String* position(float x, float y) {
    return eng::String::create("{" + std::to_string(x) + "," + std::to_string(y) + "}");
}

// Each counter has two keys per picture, which differ only in the prefix: the plain one for the
// last full save, the prefixed one for what temporary saves have added since.
std::string key(const char* base, int number, bool temp) {
    return (temp ? std::string(Files::kTempPrefix) : std::string()) + base + std::to_string(number);
}

// Tells a photo on disk, which must be copied into the set, from a name that can be stored as it
// stands. An empty path counts as not absolute.
bool isAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// The copy keeps the photo's bytes; only the two extensions the deletes sweep are used.
std::string backgroundExtension(const std::string& path) {
    std::string ext = TZUtils::getFileExt(path);
    for (char& c : ext) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Whatever is not png gets the name jpg: "PNG" gives "png", while "JPEG" or an empty extension
    // gives "jpg".
    return ext == "png" ? "png" : "jpg";
}

// The layer image file of a layer kind, or empty for kinds without an image.
std::string layerSuffix(const CanvasLayerInfo& layer) {
    switch (layer.type) {
    case CanvasLayerTypeDefault:
        return Files::kDefaultLayer;
    case CanvasLayerTypeLine:
        return Files::kLineLayer;
    case CanvasLayerTypeCustom:
        // The range matches the numbers stageTemporarySetRemoval sweeps. A custom layer outside it
        // gets an empty suffix, so no image is written for it, though makeLayerEntries still lists
        // it.
        if (layer.number >= 1 && layer.number <= Files::kMaxLayerNumber) {
            return Files::customLayerSuffix(layer.number);
        }
        return {};
    default:
        return {};
    }
}

// Reads the fourth byte of each pixel as alpha, so the image must have four bytes per pixel. It
// stops at the first pixel that is not fully transparent.
bool isTransparent(const eng::Image& image) {
    const unsigned char* pixels = image.getData();
    const size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    for (size_t i = 0; i < count; ++i) {
        if (pixels[i * 4 + 3] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ColoringScene::saveColoringSceneStatusToFile(bool temp) {
    return _saveColoringSceneStatusToFile(s_coloringNo, temp);
}

// Refuses to save during a replay, before anything is written. Otherwise secondsSinceSave restarts
// at zero even when the save failed, so a caller has to look at the result and not at the counter.
bool ColoringScene::saveColoringForce(bool temp) {
    if (isReplaying) {
        return false;
    }
    if (!temp) {
        saveHistoryColorsToFile();
    }
    const bool saved = saveColoringSceneStatusToFile(temp);
    secondsSinceSave = 0;
    return saved;
}

const char* ColoringScene::saveFailedMessage() {
    return s_isChina ? "错误|保存失败，请重试。"
           : s_isJap ? "エラー|保存に失敗しました。もう一度お試しください。"
                     : "Error|Save failed, Please try again.";
}

// A full save with a waiting notice around it. The notice is taken down before the failure message
// is shown.
bool ColoringScene::saveColoring() {
    TZUtils::showWaitting("", s_isChina || s_isJap ? "保存中..." : "Saving...", 0.5f);
    const bool saved = saveColoringForce(false);
    TZUtils::hideWaitting();
    if (!saved) {
        TZUtils::showMessage(saveFailedMessage());
    }
    return saved;
}

// Stages every part, commits, then updates the scene. Each return before the commit leaves the
// dirty flags, the session counters and the replay records as they were, so a later save can try
// again with the same data.
bool ColoringScene::_saveColoringSceneStatusToFile(int number, bool temp) {
    SavedPictureCommit commit(number);
    // A save builds on the files as the last save left them: while that one's record cannot be
    // carried out, a new record would drop the images it still has to put in place.
    if (!SavedPictureCommit::completePending(number) &&
        TZUtils::fileExists(Files::savedFolder() + SavedPictureCommit::recordName(number))) {
        // Two things must hold to get here: the pending commit could not be completed and its
        // record file is still there. Without a record there is nothing left to carry out, and the
        // save goes on.
        eng::log("save of %d: the last save is not complete, nothing is written", number);
        return false;
    }
    // A temporary save makes no thumbnail. For a full one it is staged first, so a failure ends
    // the save before the other parts are prepared.
    if (!temp && !stageThumbnail(commit, number)) {
        return false;
    }
    eng::Dictionary* dict = openSaveDictionary(number, temp);
    std::string newBackgroundFile;
    if (!stageBackground(commit, dict, number, temp, &newBackgroundFile)) {
        return false;
    }
    dict->setObject(makeStickerEntries(), "topper");

    std::vector<SavedLayerImage> written;
    if (!stageLayerImages(commit, number, temp, written)) {
        return false;
    }
    // The "layer" array holds the crop boxes of this save.
    std::vector<CanvasLayerInfo> before;
    for (const SavedLayerImage& image : written) {
        CanvasLayerInfo& layer = layers[image.index];
        // The whole layer record is copied, not just the box, and putBoxesBack assigns it back
        // whole. Code between here and the commit must therefore not change other fields of these
        // layers, or a failed save would undo that change.
        before.push_back(layer);
        layer.rx = image.rx;
        layer.ry = image.ry;
        layer.rw = image.rw;
        layer.rh = image.rh;
    }
    dict->setObject(makeLayerEntries(), "layer");
    // Must run on each failure after the boxes were changed. A box that stayed without its image
    // would describe a file that was never put in place; before[i] belongs to written[i].
    const auto putBoxesBack = [&] {
        for (size_t i = 0; i < written.size(); ++i) {
            layers[written[i].index] = before[i];
        }
    };

    // Set by the replay merge in a full save and acted on only after the commit, when the stored
    // counters are reset.
    bool cleared = false;
    if (!isReplaying && recordReplayData && !stageReplay(commit, number, temp, &cleared)) {
        putBoxesBack();
        return false;
    }
    // The removal belongs to the same commit as the new full set, and it is requested after
    // stageLayerImages has asked for its moves out of the temporary set.
    if (!temp && !isReplaying) {
        stageTemporarySetRemoval(commit, number);
    }
    const std::string listName =
        Files::fileName(temp ? Files::kTempPrefix : "", number, Files::kList);
    // If the list cannot be written, the commit is not tried at all.
    if (!eng::writePlistToFile(dict, commit.stage(listName)) || !commit.commit()) {
        putBoxesBack();
        return false;
    }

    // Only layers written by this save are marked clean, and only for its own kind. A full save
    // leaves dirtyForTempSave as it is, so a layer that had it set is written again by the next
    // temporary save.
    for (const SavedLayerImage& image : written) {
        (temp ? layers[image.index].dirtyForTempSave : layers[image.index].dirtyForSave) = false;
    }
    // The sprite gets the new name only now, because the file stands under that name after the
    // commit. The next save of the same kind then finds its target equal to the sprite's file and
    // copies nothing.
    if (!newBackgroundFile.empty() && backgroundSprite) {
        backgroundSprite->setSpriteFileName(newBackgroundFile);
    }
    if (isReplaying) {
        return true;
    }
    // These records are in the saved file now. Left in memory they would be appended a second time
    // by the next save.
    clearRecordReplayCmd();
    // Has to come before saveThisTimeTimes, which adds to the stored value. With 40 fills stored,
    // 5 under the temporary key and 3 in this session, a cleared picture ends at 0 + 5 + 3 = 8
    // instead of 48.
    if (cleared) {
        deleteColoringAllTimesTotal(number, false, nullptr);
    }
    saveThisTimeTimes(temp);
    if (!temp) {
        if (Common::getSkinForToolsUsedArchiveNo() == number) {
            refreshToolSkin(number);
        }
    }
    return true;
}

// False when no image could be made or written, and the full save is then given up, so a new set
// is not committed without its thumbnail.
bool ColoringScene::stageThumbnail(SavedPictureCommit& commit, int number) {
    const eng::Size size = Common::getPictureThumbSize();
    const eng::Ref<eng::Image> thumb = getColoringImageSmall(
        static_cast<int>(size.width), static_cast<int>(size.height), true, false, 0);
    if (!thumb) {
        eng::log("save of %d: no thumbnail could be made", number);
        return false;
    }
    return thumb->saveToFile(commit.stage(Files::fileName("", number, Files::kThumb)), true);
}

// A full save starts from the picture's own list, so keys not set during a save, and "created",
// carry over. A temporary list starts empty and gets no "created" here.
eng::Dictionary* ColoringScene::openSaveDictionary(int number, bool temp) {
    eng::Dictionary* dict = nullptr;
    if (!temp) {
        const std::string own = Files::savedPath("", number, Files::kList);
        if (TZUtils::fileExists(own)) {
            dict = dynamic_cast<eng::Dictionary*>(eng::readPlistFile(own));
            if (!dict) {
                eng::log("save of %d: %s cannot be read, a new list is written", number,
                         own.c_str());
            }
        }
    }
    if (!dict) {
        dict = eng::Dictionary::create();
    }
    if (!temp && !dict->objectForKey("created")) {
        dict->setObject(text(TZUtils::getSystemTimeDisplay()), "created");
    }
    dict->setObject(text(dataVersion), "appVerFirst");
    dict->setObject(text(Common::getAppVersionNameAsNumber()), "appVerLast");
    // Both marks need this paint mode and an exact canvas size, so at most one of them is 1. In
    // that mode 432 x 432 sets the first and 1258 x 2048 the second; 432 x 431 sets neither. The
    // casts drop fractions first.
    const bool partake = isPaintModeCollPaintPartake();
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    dict->setObject(text(partake && width == 432 && height == 432 ? 1 : 0), "isSkinTools");
    dict->setObject(text(partake && width == 1258 && height == 2048 ? 1 : 0), "isHomeBg");
    dict->setObject(text(std::to_string(lastPublishTime)), "lastPubTime");
    dict->setObject(position(canvasSize.width, canvasSize.height), "size");
    return dict;
}

// An absolute path is a photo to be copied into the set; another name is stored unchanged, and
// "nil.png" or no sprite is stored as empty text. newBackgroundFile is filled only when a copy was
// staged, with its final path and not the staged one.
bool ColoringScene::stageBackground(SavedPictureCommit& commit, eng::Dictionary* dict, int number,
                                    bool temp, std::string* newBackgroundFile) {
    const std::string prefix = temp ? Files::kTempPrefix : "";
    std::string file = backgroundSprite ? backgroundSprite->getSpriteFileName() : std::string();
    std::string entry = file == "nil.png" ? std::string() : file;
    if (isAbsolute(file)) {
        // Stored relative to the picture, so the set stays valid wherever the folder goes.
        const std::string suffix = Files::kBackground + backgroundExtension(file);
        const std::string target = Files::savedPath(prefix, number, suffix);
        entry = suffix;
        // Equal paths mean the picture already shows its own copy for this kind of save. After a
        // temporary save the sprite names the temporary copy, so the next full save sees a
        // difference and copies it under the full name.
        if (file != target) {
            if (!TZUtils::fileExists(file)) {
                // The photo is gone: the picture keeps no background rather than a dead name.
                eng::log("save of %d: background %s is missing", number, file.c_str());
                entry.clear();
            } else if (TZUtils::copyFile(file,
                                         commit.stage(Files::fileName(prefix, number, suffix)))) {
                *newBackgroundFile = target;
            } else {
                // A copy that fails ends the save, unlike a missing photo, because the source
                // still exists and a later try can succeed.
                eng::log("save of %d: background %s not copied", number, file.c_str());
                return false;
            }
        }
    } else {
        // A copy from an earlier save may have either extension, so both names are dropped. The
        // prefix limits this to the set being saved: a temporary save leaves the full set's copy
        // in place.
        for (const char* ext : {"png", "jpg"}) {
            commit.removeSaved(
                Files::fileName(prefix, number, std::string(Files::kBackground) + ext));
        }
    }
    dict->setObject(text(entry), "bg");
    dict->setObject(text(backgroundSprite && backgroundSprite->isVisible() ? 1 : 0), "bgVisible");
    dict->setObject(text(paperTile && paperTile->isVisible() ? 1 : 0), "bgTileVisible");
    return true;
}

// Entries keep the order of the stickers. Nodes that are not a TZSprite are left out, so an
// entry's index can be lower than the sticker's index in the scene.
eng::Array* ColoringScene::makeStickerEntries() const {
    eng::Array* entries = eng::Array::create();
    for (eng::Node* node : stickers) {
        auto* sticker = dynamic_cast<TZSprite*>(node);
        if (!sticker) {
            continue;
        }
        eng::Dictionary* entry = eng::Dictionary::create();
        entry->setObject(text(sticker->getSpriteFileName()), "file");
        entry->setObject(position(sticker->getPositionX(), sticker->getPositionY()), "pos");
        entry->setObject(text(sticker->getScaleX()), "scaleX");
        entry->setObject(text(sticker->getScaleY()), "scaleY");
        entry->setObject(text(sticker->getRotation()), "rotation");
        entry->setObject(text(sticker->isFlippedX() ? 1 : 0), "flipX");
        entries->addObject(entry);
    }
    return entries;
}

// Each dirty layer takes one of two ways: a full save moves an up-to-date temporary image into
// place, otherwise the canvas is read, cropped and encoded. Both add to written, which the caller
// needs for the boxes and the dirty flags. False means the whole save has to stop.
bool ColoringScene::stageLayerImages(SavedPictureCommit& commit, int number, bool temp,
                                     std::vector<SavedLayerImage>& written) {
    const std::string prefix = temp ? Files::kTempPrefix : "";
    for (size_t i = 0; i < layers.size(); ++i) {
        const CanvasLayerInfo& layer = layers[i];
        const std::string suffix = layerSuffix(layer);
        if (suffix.empty() || !(temp ? layer.dirtyForTempSave : layer.dirtyForSave)) {
            continue;
        }
        const std::string name = Files::fileName(prefix, number, suffix);
        if (!temp && !layer.dirtyForTempSave) {
            // Its latest state is the temporary image: promoted by the commit, nothing encoded.
            const std::string tempName = Files::fileName(Files::kTempPrefix, number, suffix);
            if (TZUtils::fileExists(Files::savedFolder() + tempName)) {
                commit.move(tempName, name);
                // The layer's box still describes the temporary image, since the temporary save
                // that wrote it left its box in the layer. If the file is missing, the code below
                // encodes the canvas instead.
                written.push_back({i, layer.rx, layer.ry, layer.rw, layer.rh});
                continue;
            }
        }
        auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
        eng::Ref<eng::Image> image =
            eng::Ref<eng::Image>::adopt(canvas ? canvas->getCanvasImageNew(true, false) : nullptr);
        // A layer without a TZCanvas ends up here too: the save fails rather than listing a dirty
        // layer whose image was not written.
        if (!image) {
            eng::log("save of %d: layer %zu could not be read", number, i);
            return false;
        }
        // Rows top first in the file; the box in canvas pixels from the bottom left.
        const int height = image->getHeight();
        eng::Rect box;
        image->cropToAlphaBounds(box);
        SavedLayerImage entry{i, static_cast<int32_t>(box.origin.x), 0,
                              static_cast<int32_t>(box.size.width),
                              static_cast<int32_t>(box.size.height)};
        // Turns the distance from the top into one from the bottom, using the height read before
        // the crop. In an image 100 high, a box 40 high that starts 20 below the top gets ry = 100
        // - 20 - 40 = 40.
        entry.ry = height - static_cast<int32_t>(box.origin.y) - entry.rh;
        // The size alone is not enough, since a painted dot can also be 2 x 2 and must keep its
        // place. Without the reset, an empty layer cropped to the top row of a canvas 100 high
        // would get ry = 98.
        if (entry.rw == 2 && entry.rh == 2 && isTransparent(*image)) {
            // An empty layer: the transparent 2 x 2 stands at the canvas origin.
            entry.ry = 0;
        }
        if (!image->saveToFile(commit.stage(name))) {
            return false;
        }
        written.push_back(entry);
    }
    return true;
}

// Lists all layers, also those whose image was not rewritten, so the list is complete by itself.
// Boxes come from the layers, which is why the caller puts the new ones there first.
eng::Array* ColoringScene::makeLayerEntries() const {
    eng::Array* entries = eng::Array::create();
    for (const CanvasLayerInfo& layer : layers) {
        eng::Dictionary* entry = eng::Dictionary::create();
        entry->setObject(text(static_cast<int>(layer.type)), "type");
        // Only custom layers carry a number; other kinds store -1.
        entry->setObject(text(layer.type == CanvasLayerTypeCustom ? layer.number : -1), "no");
        if (!layer.name.empty()) {
            entry->setObject(text(layer.name), "name");
        }
        // The canvas node holds the current visibility; the layer's own flag counts only when
        // there is no canvas. The z order is read from the canvas too, with 0 as the fallback.
        const bool visible = layer.canvas ? layer.canvas->isVisible() : layer.visible;
        entry->setObject(text(visible ? 1 : 0), "visible");
        entry->setObject(text(static_cast<int>(layer.opacity)), "opacity");
        entry->setObject(text(layer.canvas ? layer.canvas->getLocalZOrder() : 0), "zorder");
        entry->setObject(text(layer.locked ? 1 : 0), "locked");
        entry->setObject(text(layer.lockedOpacity ? 1 : 0), "lockedOpacity");
        entry->setObject(text(layer.clippingMask ? 1 : 0), "clippingMask");
        entry->setObject(text(layer.rx), "rx");
        entry->setObject(text(layer.ry), "ry");
        entry->setObject(text(layer.rw), "rw");
        entry->setObject(text(layer.rh), "rh");
        entry->setObject(text(static_cast<int>(layer.blend)), "blend");
        entry->setObject(text(layer.bucketSource ? 1 : 0), "bucketSource");
        entries->addObject(entry);
    }
    return entries;
}

// Builds the new replay file in order of time: the saved history, then the records waiting in the
// temporary file, then those of this session. A temporary save leaves the history alone and
// extends the waiting records.
bool ColoringScene::stageReplay(SavedPictureCommit& commit, int number, bool temp, bool* cleared) {
    const std::string tempName = Files::fileName(Files::kTempPrefix, number, Files::kReplay);
    const std::string tempPath = Files::savedFolder() + tempName;
    if (temp) {
        // Nothing new was recorded, so the waiting file already there stays as it is.
        if (recordReplayData->isEmpty()) {
            return true;
        }
        const std::string staged = commit.stage(tempName);
        ReplayData waiting;
        // Only a failed write ends the save here. When there is no waiting file that can be read,
        // the staged file starts with this session's records.
        if (TZUtils::fileExists(tempPath) && waiting.readFromFile(tempPath) &&
            !waiting.writeToFile(staged, false)) {
            return false;
        }
        return recordReplayData->writeToFile(staged, true);
    }
    const std::string ownName = Files::fileName("", number, Files::kReplay);
    const std::string ownPath = Files::savedFolder() + ownName;
    ReplayData waiting;
    ReplayData history;
    const bool haveWaiting = TZUtils::fileExists(tempPath) && waiting.readFromFile(tempPath);
    const bool haveHistory = TZUtils::fileExists(ownPath) && history.readFromFile(ownPath);
    if (!haveHistory && TZUtils::getFileSize(ownPath) > 0) {
        // Unknown bytes under the replay's name are kept beside the new history.
        commit.move(ownName, ownName + ".damaged");
    }
    const std::string staged = commit.stage(ownName);
    // An index of 0 or more means that these records contain a Clear, and one on either side is
    // enough to need the merge.
    if (waiting.getLastClearCmdIndex() >= 0 || history.getLastClearCmdIndex() >= 0) {
        // With a Clear on either side the merge applies; it cannot come out empty then, so
        // false is a failed write.
        if (!ReplayData::mergeDataFile(tempPath, ownPath, staged, *cleared)) {
            return false;
        }
    } else {
        // Neither holds a Clear: the waiting records follow the history, nothing is lost.
        if (haveHistory && !history.writeToFile(staged, false)) {
            return false;
        }
        if (haveWaiting && !waiting.writeToFile(staged, true)) {
            return false;
        }
    }
    // This session's records are the newest, so they go last whichever branch ran.
    return recordReplayData->writeToFile(staged, true);
}

// Asks for the removal of the temporary set's files, with both background extensions, since either
// may have been used. The images kept for deleted layers go as well: after a full save the picture
// no longer returns to a state that had those layers.
void ColoringScene::stageTemporarySetRemoval(SavedPictureCommit& commit, int number) {
    const std::string temp = Files::kTempPrefix;
    for (const char* suffix : {Files::kList, Files::kDefaultLayer, Files::kThumb, "_bg.png",
                               "_bg.jpg", Files::kLineLayer, Files::kReplay}) {
        commit.removeSaved(Files::fileName(temp, number, suffix));
    }
    // Goes through every possible number instead of the present layers, so images of layers
    // deleted since the temporary save are removed too.
    for (int k = 1; k <= Files::kMaxLayerNumber; ++k) {
        const std::string suffix = Files::customLayerSuffix(k);
        commit.removeSaved(Files::fileName(temp, number, suffix));
        commit.removeSaved(Files::fileName(Files::kTempDelPrefix, number, suffix));
    }
    commit.removeImport(Files::fileName(Files::kTempDelPrefix, number, Files::kDefaultLayer));
}

// The number is captured by value because the callback may run after this method has returned. The
// callback owns the image and releases it after use; the screenshot is released even when no image
// came.
void ColoringScene::refreshToolSkin(int number) {
    getImageForCamera(
        [number](eng::Image* image) {
            if (image) {
                CommonPaint::useImageAsSkinForTools(image, number);
                image->release();
            }
            TZUtils::releaseLastScreenShot();
        },
        false, false, false);
}

// Moves the session counters into the store without changing the totals the getters report. With
// 40 full, 5 temporary and 3 new fills, a temporary save stores 5 + 3 = 8 under the temporary key,
// and a full one stores 40 + 5 + 3 = 48 and zeroes that key; the total is 48 either way.
void ColoringScene::saveThisTimeTimes(bool temp) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    const int number = s_coloringNo;
    const auto stored = [&](const char* base, bool twin) {
        return store->getIntegerForKey(key(base, number, twin), 0);
    };
    if (temp) {
        store->setIntegerForKey(key(kTimesFillKey, number, true),
                                stored(kTimesFillKey, true) + fillCount);
        store->setIntegerForKey(key(kTimesPaintKey, number, true),
                                stored(kTimesPaintKey, true) + paintTimes);
        // The sum is cut to whole seconds: 10 stored and 2.7 more give 12.
        store->setIntegerForKey(key(kSpendSecondsKey, number, true),
                                static_cast<int>(stored(kSpendSecondsKey, true) + spentSeconds));
    } else {
        store->setIntegerForKey(key(kTimesFillKey, number, false), stored(kTimesFillKey, false) +
                                                                       stored(kTimesFillKey, true) +
                                                                       fillCount);
        store->setIntegerForKey(key(kTimesPaintKey, number, false),
                                stored(kTimesPaintKey, false) + stored(kTimesPaintKey, true) +
                                    paintTimes);
        store->setIntegerForKey(key(kSpendSecondsKey, number, false),
                                static_cast<int>(stored(kSpendSecondsKey, false) +
                                                 stored(kSpendSecondsKey, true) + spentSeconds));
        // Without this reset the temporary counts, just added to the full ones, would be counted
        // again by the getters and the next full save. Passing the store leaves the writing to the
        // flush below.
        deleteColoringAllTimesTotal(number, true, store);
    }
    store->flush();
    // The counts are in the store now; keeping them here would count them twice.
    fillCount = 0;
    paintTimes = 0;
    spentSeconds = 0;
}

// Adds the full save's count, the temporary one and the session's, so the total is right at any
// point between saves.
int ColoringScene::getFillTimesTotal() const {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    return store->getIntegerForKey(key(kTimesFillKey, s_coloringNo, false), 0) +
           store->getIntegerForKey(key(kTimesFillKey, s_coloringNo, true), 0) + fillCount;
}

int ColoringScene::getPaintTimesTotal() const {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    return store->getIntegerForKey(key(kTimesPaintKey, s_coloringNo, false), 0) +
           store->getIntegerForKey(key(kTimesPaintKey, s_coloringNo, true), 0) + paintTimes;
}

// Adds before the cast, as saveThisTimeTimes does, so both cut the fraction in the same way.
int ColoringScene::getAllSpendSeconds() const {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    return static_cast<int>(store->getIntegerForKey(key(kSpendSecondsKey, s_coloringNo, false), 0) +
                            store->getIntegerForKey(key(kSpendSecondsKey, s_coloringNo, true), 0) +
                            spentSeconds);
}

// Sets the three counters to 0 for one kind of key and does not touch the other kind. With a null
// store it uses the shared one and flushes it; a caller that passes a store has to flush it
// itself.
void ColoringScene::deleteColoringAllTimesTotal(int number, bool temp, eng::UserDefault* store) {
    eng::UserDefault* target = store ? store : eng::UserDefault::getInstance();
    for (const char* base : {kTimesFillKey, kTimesPaintKey, kSpendSecondsKey}) {
        target->setIntegerForKey(key(base, number, temp), 0);
    }
    if (!store) {
        target->flush();
    }
}
