// TZLayerPList: a toolkit layer built from a layout description.
#include "toolkit/nodes/tz_layer_plist.h"

#include "engine/core/dictionary.h"

// Builds a layer from a layout file by clearing the old tree, applying the root's attributes, then
// loading sprites and rectangles, with create discarding a layer whose load fails.
TZLayerPList* TZLayerPList::create(const std::string& file, bool lazy, const char* sheet) {
    auto* layer = new TZLayerPList();
    if (!layer->initFromPListFile(file, lazy, sheet)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

TZLayerPList* TZLayerPList::create() {
    return eng::create<TZLayerPList>();
}

bool TZLayerPList::initFromPListFile(const std::string& file, bool lazy, const char* sheet) {
    clearTree();
    eng::Dictionary* dict = readLayout(file, "TZLayerPList");
    if (!dict) {
        return false;
    }
    setAttributesFromDict(this, dict);
    const bool sprites = loadSpritesFromDict(dict, lazy, sheet);
    const bool loaded = sprites && loadRectsFromDict(dict);
    if (!loaded) {
        // A failure can come after some sprites were added, so the partial tree is dropped; root
        // attributes already applied stay.
        clearTree();
    }
    return loaded;
}
