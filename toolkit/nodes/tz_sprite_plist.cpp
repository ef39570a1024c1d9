// TZSpritePList: a toolkit sprite built from a layout description.
#include "toolkit/nodes/tz_sprite_plist.h"

#include "engine/core/dictionary.h"

// Builds the sprite in a fixed order: clear the old tree, read the layout, set the sprite's own
// image, then add child sprites and rectangles.
TZSpritePList* TZSpritePList::create(const std::string& file, bool lazy, const char* sheet) {
    auto* sprite = new TZSpritePList();
    if (!sprite->initFromPListFile(file, lazy, sheet)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool TZSpritePList::initFromPListFile(const std::string& file, bool lazy, const char* sheet) {
    clearTree();
    eng::Dictionary* dict = readLayout(file, "TZSpritePList");
    if (!dict) {
        return false;
    }
    loadSpriteFromDict(this, dict, lazy, false);
    const bool sprites = loadSpritesFromDict(dict, lazy, sheet);
    // Rectangles are read only if the sprites succeeded; either failure clears whatever was
    // already added.
    const bool loaded = sprites && loadRectsFromDict(dict);
    if (!loaded) {
        clearTree();
    }
    return loaded;
}

void TZSpritePList::loadVisibleSpriteTexture(bool async) {
    // Names the inherited load explicitly for the visible sub-sprites, after this sprite's own.
    loadSpriteTexture(async);
    TZNodePList::loadVisibleSpriteTexture(async);
}
