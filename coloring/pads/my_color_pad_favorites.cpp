/*
 * Keeps the favourite colours in a property list and nothing in memory: reading the colours and
 * changing them both start from the file. The reader tells a missing file, which gives an empty
 * dictionary, from an unreadable one, which gives null. getFavoritesColorPlist hides that
 * difference from callers that only show colours, while addOrDelFavoritesColor needs it to move an
 * unreadable file away before it saves a new one. Clearing deletes the file, so the next read
 * starts empty.
 */
#include "coloring/pads/my_color_pad_favorites.h"

#include "app/utils/tz_utils.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"

namespace {

// The file's dictionary; an empty one without a file; null when the file cannot be read.
eng::Dictionary* readFavorites(const std::string& path) {
    if (!eng::FileUtils::getInstance()->isFileExist(path)) {
        return eng::Dictionary::create();
    }
    eng::Dictionary* dictionary = eng::Dictionary::createWithContentsOfFile(path);
    if (!dictionary) {
        eng::log("MyColorPadFavorites: %s cannot be read", path.c_str());
    }
    return dictionary;
}

} // namespace

std::string MyColorPadFavorites::getFavoritesColorPlistName() {
    return TZUtils::getWritableFolderPath("saved") + "/favColors.plist";
}

eng::Dictionary* MyColorPadFavorites::getFavoritesColorPlist() {
    eng::Dictionary* dictionary = readFavorites(getFavoritesColorPlistName());
    return dictionary ? dictionary : eng::Dictionary::create();
}

std::vector<eng::Color3B> MyColorPadFavorites::getFavoritesColors() {
    std::vector<eng::Color3B> colors;
    auto* entries = dynamic_cast<eng::Array*>(getFavoritesColorPlist()->objectForKey(kColorsKey));
    for (unsigned i = 0; entries && i < entries->count(); ++i) {
        if (auto* text = dynamic_cast<eng::String*>(entries->objectAtIndex(i))) {
            colors.push_back(TZUtils::parseColorString(text));
        }
    }
    return colors;
}

bool MyColorPadFavorites::addOrDelFavoritesColor(const eng::Color3B& color, bool add) {
    const std::string path = getFavoritesColorPlistName();
    eng::Dictionary* dictionary = readFavorites(path);
    if (!dictionary) {
        if (!add) {
            return false;
        }
        const std::string aside = path + kSetAsideSuffix;
        // The older copy goes first so that its name is free for the rename. If the rename fails,
        // the function returns before any write and the unreadable file stays in place.
        TZUtils::deleteFile(aside);
        if (!TZUtils::renameFile(path, aside)) {
            eng::log("MyColorPadFavorites: %s cannot be set aside; nothing written", path.c_str());
            return false;
        }
        eng::log("MyColorPadFavorites: %s set aside as %s", path.c_str(), aside.c_str());
        dictionary = eng::Dictionary::create();
    }
    auto* entries = dynamic_cast<eng::Array*>(dictionary->objectForKey(kColorsKey));
    // Also taken when the key holds something other than an array. On a delete the new array is
    // never written, since no entry is found in it.
    if (!entries) {
        entries = eng::Array::create();
        dictionary->setObject(entries, kColorsKey);
    }
    const std::string text = TZUtils::makeColorString(color);
    // An index equal to the count means not found.
    unsigned found = entries->count();
    for (unsigned i = 0; i < entries->count(); ++i) {
        auto* entry = dynamic_cast<eng::String*>(entries->objectAtIndex(i));
        // Compares text, not colours: an entry spelled "255, 0, 0" does not match "255,0,0".
        if (entry && text == entry->getCString()) {
            found = i;
            break;
        }
    }
    const bool present = found < entries->count();
    // Covers both cases with nothing to do: adding a colour already there and deleting one that is
    // absent.
    if (add == present) {
        return false;
    }
    if (add) {
        entries->addObject(eng::String::create(text));
    } else {
        entries->removeObjectAtIndex(found);
    }
    if (!eng::writePlistToFile(dictionary, path)) {
        eng::log("MyColorPadFavorites: %s cannot be written", path.c_str());
        return false;
    }
    return true;
}

void MyColorPadFavorites::clearFavoritesColor() {
    TZUtils::deleteFile(getFavoritesColorPlistName());
}
