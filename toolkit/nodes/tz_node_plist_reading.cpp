// TZNodePList: reading a layout description into the tree.
#include "toolkit/nodes/tz_node_plist.h"

#include "toolkit/nodes/tz_sprite.h"

#include "app/utils/tz_utils.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/render/sprite_frame_cache.h"

#include <set>

namespace {

// The value of the key when present and not empty, else null.
const eng::String* presentValue(eng::Dictionary* dict, const char* key) {
    // The result is used without a null check, which relies on valueForKey answering an empty
    // string object for an absent key.
    const eng::String* value = dict->valueForKey(key);
    return value->length() > 0 ? value : nullptr;
}

eng::Point pointValue(const eng::String* text) {
    // Start values, so a coordinate the parser does not set reads as 0.
    float x = 0;
    float y = 0;
    TZUtils::parsePositionString(text, &x, &y);
    return eng::Point(x, y);
}

} // namespace

TZNodePList::TZNodePList() = default;

TZNodePList::~TZNodePList() = default;

eng::Dictionary* TZNodePList::readLayout(const std::string& file, const char* kind) {
    // Stored before reading because the loaders that run later name this file in their log lines.
    m_layoutName = file;
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(file);
    if (!dict) {
        eng::log("%s: cannot read the layout %s as a dictionary", kind, file.c_str());
    }
    return dict;
}

void TZNodePList::clearTree() {
    getNodeInstance()->removeAllChildrenWithCleanup(true);
    // The batch node is owned by the root's child list and held here as a raw pointer, so it must
    // be forgotten once the children are removed. Otherwise getSubNodeParentNode would hand out a
    // dead node.
    m_sheetBatchNode = nullptr;
    m_subNodeKeys.clear();
    m_rectKeys.clear();
    m_rectValues.clear();
}

bool TZNodePList::setAttributesFromDict(eng::Node* node, eng::Dictionary* dict) {
    if (const eng::String* value = presentValue(dict, "position")) {
        node->setPosition(pointValue(value));
    }
    if (const eng::String* value = presentValue(dict, "scale")) {
        node->setScale(value->floatValue());
    }
    if (const eng::String* value = presentValue(dict, "anchorPoint")) {
        node->setAnchorPoint(pointValue(value));
    }
    if (const eng::String* value = presentValue(dict, "newAnchorPoint")) {
        const eng::Point anchor = pointValue(value);
        // Reads the position set above, so "position" has to be handled first. The content size is
        // the one the node has now; a "contentSize" entry is applied later and does not enter this
        // sum.
        const eng::Point position = node->getPosition();
        const eng::Size& size = node->getContentSize();
        node->setAnchorPoint(anchor);
        // Shifts the position by the distance between centre and new anchor. At scale 1, a 100 x
        // 40 node at (200, 100) with anchor (0, 0) moves to (150, 80), which keeps its centre at
        // (200, 100).
        node->setPosition(position.x - size.width * (0.5f - anchor.x),
                          position.y - size.height * (0.5f - anchor.y));
    }
    if (const eng::String* value = presentValue(dict, "rotation")) {
        node->setRotation(value->floatValue());
    }
    if (const eng::String* value = presentValue(dict, "visible")) {
        if (!value->boolValue()) {
            node->setVisible(false);
        }
    }
    if (const eng::String* value = presentValue(dict, "contentSize")) {
        // Sizes share the point format, x being the width and y the height.
        const eng::Point size = pointValue(value);
        node->setContentSize(eng::Size(size.x, size.y));
    }
    if (const eng::String* value = presentValue(dict, "opacity")) {
        if (TZBase::nodeTZInstanceType(node) == TZBase::kTZInstanceSprite) {
            // Opacity is held in 8 bits, so values from 0 to 255 pass unchanged.
            node->setOpacity(static_cast<uint8_t>(value->intValue()));
        }
    }
    // Saved last, so the mixin remembers the values from the layout and not those from before it.
    // Nodes outside the toolkit have nothing to save.
    if (TZBase* base = TZBase::convertToTZBase(node)) {
        base->saveCurrentPosition();
        base->saveCurrentRotate();
        base->saveCurrentScale();
        base->saveCurrentZOrder();
    }
    return true;
}

bool TZNodePList::loadSpriteFromDict(TZSprite* sprite, eng::Dictionary* dict, bool lazy,
                                     bool fromFrame) {
    const std::string name = dict->valueForKey("filename")->str();
    if (name.empty()) {
        sprite->loadLazySpriteTexture();
    } else if (lazy && !fromFrame) {
        // Just the placeholder is set up here and the file name noted; the image itself is left
        // for a later load. Sheet frames do not take this branch, even in a lazy tree.
        sprite->loadLazySpriteTexture();
        sprite->setSpriteFileName(name);
    } else if (fromFrame) {
        sprite->initWithSpriteFrameName(name);
    } else {
        sprite->initWithFile(name);
    }
    // Attributes follow the image because loading one sets the content size, which
    // "newAnchorPoint" reads and "contentSize" overrides.
    return setAttributesFromDict(sprite, dict);
}

bool TZNodePList::entryIndexes(eng::Dictionary* entries, const char* group,
                               std::vector<int>& indexes) {
    const std::vector<std::string>& names = entries->keys();
    const int count = static_cast<int>(names.size());
    std::set<int> used;
    for (int position = 0; position < count; ++position) {
        auto* entry = dynamic_cast<eng::Dictionary*>(entries->objectForKey(names[position]));
        if (!entry) {
            eng::log("TZNodePList: %s: %s entry \"%s\" is not a dictionary", m_layoutName.c_str(),
                     group, names[position].c_str());
            return false;
        }
        const eng::String* value = presentValue(entry, "index");
        // The fallback counts position over the whole group, not just over entries without an
        // index. Entries a (index 2), b (none) and c (index 0) give 2, 1, 0; but a (none) followed
        // by b (index 0) fails, as a already took 0.
        const int index = value ? value->intValue() : position;
        if (index < 0 || index >= count) {
            eng::log("TZNodePList: %s: %s entry \"%s\" has index %d, outside 0..%d",
                     m_layoutName.c_str(), group, names[position].c_str(), index, count - 1);
            return false;
        }
        // N different values within 0 .. N - 1 fill each slot exactly once, so the callers can
        // size their lists by the count and leave no gaps.
        if (!used.insert(index).second) {
            eng::log("TZNodePList: %s: %s entry \"%s\" repeats index %d", m_layoutName.c_str(),
                     group, names[position].c_str(), index);
            return false;
        }
        // Appended in key order, so indexes[n] belongs to the n-th name of keys(); both loaders
        // pair them that way.
        indexes.push_back(index);
    }
    return true;
}

bool TZNodePList::loadSpritesFromDict(eng::Dictionary* dict, bool lazy, const char* sheet) {
    eng::Object* object = dict->objectForKey("subSprite");
    if (!object) {
        return true;
    }
    auto* entries = dynamic_cast<eng::Dictionary*>(object);
    if (!entries) {
        eng::log("TZNodePList: %s: \"subSprite\" is not a dictionary", m_layoutName.c_str());
        return false;
    }
    if (entries->count() == 0) {
        return true;
    }
    std::vector<int> indexes;
    if (!entryIndexes(entries, "sub-sprite", indexes)) {
        return false;
    }
    // Sized up front because file order and index order may differ, so names are written straight
    // into their slots.
    m_subNodeKeys.assign(indexes.size(), std::string());

    if (sheet) {
        // The frames must be in the cache before the loop below, where sprites are set up by frame
        // name.
        if (!eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) {
            eng::log("TZNodePList: %s: cannot load the sheet %s", m_layoutName.c_str(), sheet);
            return false;
        }
        m_sheetBatchNode = eng::SpriteBatchNode::create(TZUtils::changeFileExt(sheet, "png"),
                                                        eng::SpriteBatchNode::kDefaultCapacity);
        if (!m_sheetBatchNode) {
            eng::log("TZNodePList: %s: no batch node for the sheet %s", m_layoutName.c_str(),
                     sheet);
            return false;
        }
        // Attached before the sprites are made: from here getSubNodeParentNode answers the batch
        // node, and the root's child list keeps it alive.
        getNodeInstance()->addChild(m_sheetBatchNode);
    }

    const std::vector<std::string>& names = entries->keys();
    for (size_t position = 0; position < names.size(); ++position) {
        // The unchecked cast relies on entryIndexes having found each entry to be a dictionary.
        auto* entry = static_cast<eng::Dictionary*>(entries->objectForKey(names[position]));
        const int index = indexes[position];
        TZSprite* child = TZSprite::spriteWithoutLoad(nullptr);
        if (!child) {
            // Sprites added so far stay attached; initFromPListFile clears them when it sees the
            // failure.
            return false;
        }
        loadSpriteFromDict(child, entry, lazy, sheet != nullptr);
        // The index doubles as z-order, so where sub-sprites overlap, the one with the higher
        // index is drawn on top.
        getSubNodeParentNode()->addChild(child, index, index);
        // Saved again once added, so the saved z-order is the index.
        child->saveCurrentZOrder();
        m_subNodeKeys[index] = names[position];
    }
    return true;
}

bool TZNodePList::loadRectsFromDict(eng::Dictionary* dict) {
    // Cleared before the key is looked up, so a layout without "rects" ends with no rectangles and
    // not with the earlier ones.
    m_rectKeys.clear();
    m_rectValues.clear();
    eng::Object* object = dict->objectForKey("rects");
    if (!object) {
        return true;
    }
    auto* entries = dynamic_cast<eng::Dictionary*>(object);
    if (!entries) {
        eng::log("TZNodePList: %s: \"rects\" is not a dictionary", m_layoutName.c_str());
        return false;
    }
    std::vector<int> indexes;
    if (!entryIndexes(entries, "rectangle", indexes)) {
        return false;
    }
    // Both lists get the same length and are filled at the same index, which lets a name's index
    // select its rectangle.
    m_rectKeys.assign(indexes.size(), std::string());
    m_rectValues.assign(indexes.size(), eng::Rect());
    const std::vector<std::string>& names = entries->keys();
    for (size_t position = 0; position < names.size(); ++position) {
        auto* entry = static_cast<eng::Dictionary*>(entries->objectForKey(names[position]));
        const int index = indexes[position];
        m_rectKeys[index] = names[position];
        const eng::Point origin = pointValue(entry->valueForKey("position"));
        const eng::Point size = pointValue(entry->valueForKey("size"));
        // Position "{10,20}" with size "{30,40}" becomes a rectangle at (10, 20), 30 wide and 40
        // high.
        m_rectValues[index] = eng::Rect(origin.x, origin.y, size.x, size.y);
    }
    return true;
}
