// TZNodePList: lookups and edits of the sub-nodes and rectangles by name and index.
#include "toolkit/nodes/tz_node_plist.h"

#include "toolkit/nodes/tz_sprite.h"

#include "engine/render/sprite_batch_node.h"
#include "engine/scene/node.h"

namespace {

// Negative values, such as the -1 of a failed name search, are refused before the unsigned cast,
// so search results can be passed straight in. With a count of 0 no index is valid.
bool validIndex(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

} // namespace

std::string TZNodePList::getSubKeyByIndex(int index) const {
    return validIndex(index, m_subNodeKeys.size()) ? m_subNodeKeys[index] : std::string();
}

std::string TZNodePList::getSubKeyByTag(int tag) const {
    return getSubKeyByIndex(tag);
}

std::string TZNodePList::getSubKeyByNode(eng::Node* node) const {
    // The tag alone is read, not the node's parent, so the name is meaningful just for nodes of
    // this tree.
    return node ? getSubKeyByIndex(node->getTag()) : std::string();
}

int TZNodePList::getIndexByKey(const std::vector<std::string>& keys, const std::string& name) {
    // Neither addSubNode nor setRectNewName checks for repeated names, and the first match wins:
    // in "a", "b", "b" the name "b" gives 1, and the later entry is reachable by index.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TZNodePList::getSubNodeIndexByKey(const std::string& name) const {
    return getIndexByKey(m_subNodeKeys, name);
}

eng::Node* TZNodePList::getSubNodeParentNode() {
    // Adding, finding and removing sub-nodes all go through this parent. Mixing it with the root
    // would make children of the sheet's batch node impossible to find by tag.
    if (m_sheetBatchNode) {
        return m_sheetBatchNode;
    }
    return getNodeInstance();
}

eng::Node* TZNodePList::getSubNodeByIndex(int index) {
    // Negative tags are the engine's "no tag", never a sub-node.
    return index < 0 ? nullptr : getSubNodeParentNode()->getChildByTag(index);
}

TZSprite* TZNodePList::getSubSpriteByIndex(int index) {
    eng::Node* node = getSubNodeByIndex(index);
    // Other nodes can sit in a slot through setSubNode or addSubNode, so the kind is checked
    // before the cast.
    if (TZBase::nodeTZInstanceType(node) != TZBase::kTZInstanceSprite) {
        return nullptr;
    }
    return dynamic_cast<TZSprite*>(node);
}

eng::Node* TZNodePList::getSubNodeByKey(const std::string& name) {
    const int index = getSubNodeIndexByKey(name);
    return index < 0 ? nullptr : getSubNodeByIndex(index);
}

TZSprite* TZNodePList::getSubSpriteByKey(const std::string& name) {
    const int index = getSubNodeIndexByKey(name);
    return index < 0 ? nullptr : getSubSpriteByIndex(index);
}

void TZNodePList::setSubSpriteOnClick(const std::string& name, eng::Object* target,
                                      SEL_TZHandler selector, int priority,
                                      const char* selectedSuffix, const char* selectedFileName) {
    TZSprite* sprite = getSubSpriteByKey(name);
    if (!sprite) {
        return;
    }
    sprite->setOnClick(target, selector);
    sprite->touchPriority = priority;
    sprite->swallowTouches = true;
    sprite->setSelectedSpriteSuffix(selectedSuffix, selectedFileName, false);
}

bool TZNodePList::setSubNode(int index, eng::Node* node) {
    eng::Node* parent = getSubNodeParentNode();
    // The old child goes first because the new one takes the same tag, and two children sharing it
    // would make the lookup ambiguous. The name list is not touched: the slot's name now finds the
    // new node, or null if none was given.
    if (eng::Node* current = getSubNodeByIndex(index)) {
        parent->removeChild(current, true);
    }
    if (node) {
        parent->addChild(node, index, index);
    }
    return true;
}

bool TZNodePList::setSubNode(const std::string& name, eng::Node* node) {
    const int index = getSubNodeIndexByKey(name);
    // An unknown name grows the list by one entry, even when the node is null.
    if (index < 0) {
        addSubNode(name, node);
        return true;
    }
    return setSubNode(index, node);
}

void TZNodePList::addSubNode(const std::string& name, eng::Node* node) {
    // Taken before the name is appended, so it is the new entry's slot: with three names present
    // the node gets tag and z-order 3. A null node still reserves the name, and setSubNode can
    // fill it later.
    const int index = getSubNodeCount();
    m_subNodeKeys.push_back(name);
    if (node) {
        getSubNodeParentNode()->addChild(node, index, index);
    }
}

void TZNodePList::loadVisibleSpriteTexture(bool async) {
    for (int i = 0; i < getSubNodeCount(); ++i) {
        TZSprite* sprite = getSubSpriteByIndex(i);
        // Slots without a node and nodes that are not toolkit sprites give null here and are
        // passed over.
        if (sprite && sprite->isVisible()) {
            sprite->loadSpriteTexture(async);
        }
    }
}

eng::Rect* TZNodePList::getRectByIndex(int index) {
    // The pointer leads into the vector's storage, so it must not be kept across clearTree or
    // loadRectsFromDict, which empty or refill that vector.
    return validIndex(index, m_rectValues.size()) ? &m_rectValues[index] : nullptr;
}

int TZNodePList::getRectIndexByKey(const std::string& name) const {
    return getIndexByKey(m_rectKeys, name);
}

eng::Rect* TZNodePList::getRectByKey(const std::string& name) {
    return getRectByIndex(getRectIndexByKey(name));
}

std::string TZNodePList::getRectKeyByIndex(int index) const {
    return validIndex(index, m_rectKeys.size()) ? m_rectKeys[index] : std::string();
}

void TZNodePList::setRectNewName(const std::string& oldName, const std::string& newName) {
    const int index = getRectIndexByKey(oldName);
    if (index >= 0) {
        // The slot and its rectangle stay the same; just the name changes.
        m_rectKeys[index] = newName;
    }
}
