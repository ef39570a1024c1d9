#pragma once
// TZNodePList: a node tree read from a layout description, a property list whose root is a
// dictionary holding the root node's attributes, named child sprites under "subSprite" and named
// rectangles under "rects". Combined with a carrier: TZLayerPList (tz_layer_plist.h) and
// TZSpritePList (tz_sprite_plist.h).
//
// Every entry has an index: its "index" when present and not empty, else its position in the
// file's key order. A sub-sprite's index is its tag, its z-order and its name's slot; a
// rectangle's index is its slot. Indexes must run 0 .. N - 1, each used once: a layout that
// breaks this, that cannot be read or whose root is not a dictionary fails to load with a log
// line naming the file. A layout without "subSprite" is an empty tree.
//
// Attributes, each only when present and not empty, in this order: "position", "scale",
// "anchorPoint", "newAnchorPoint" (the anchor to take while the node's centre stays at the
// given position), "rotation", "visible" (false hides; true leaves the node as it was),
// "contentSize", "opacity" (toolkit sprites only); then the node's mixin saves its position,
// rotation, scale and z-order. Numbers and booleans may be written as numbers, booleans or
// strings; points and sizes as "{x,y}".
//
// With a sprite sheet the sub-sprites are frames of it under one batch node of the sheet's
// image (its name with ".png"), loaded at once even in a lazy tree: the placeholder could not
// share the batch node's texture. Lazy file images keep the "nil.png" placeholder until loaded.
//
// Lookups of absent names give null, -1 or an empty text; a bad index gives null or an empty
// text.

#include "toolkit/base/tz_base.h"

#include "engine/core/geometry.h"

#include <string>
#include <vector>

namespace eng {
class Dictionary;
class Node;
class Object;
class SpriteBatchNode;
} // namespace eng

class TZSprite;

class TZNodePList {
public:
    TZNodePList();
    TZNodePList(const TZNodePList&) = delete;
    TZNodePList& operator=(const TZNodePList&) = delete;

    // The engine node at the root of the tree.
    virtual eng::Node* getNodeInstance() = 0;
    virtual ~TZNodePList();
    // Each visible sub-sprite that is a toolkit sprite loads its texture.
    virtual void loadVisibleSpriteTexture(bool async);

    int getSubNodeCount() const { return static_cast<int>(m_subNodeKeys.size()); }
    std::string getSubKeyByIndex(int index) const;
    // The tag is the index.
    std::string getSubKeyByTag(int tag) const;
    // By the node's tag; empty for null.
    std::string getSubKeyByNode(eng::Node* node) const;
    // The first entry equal to name, -1 when none.
    static int getIndexByKey(const std::vector<std::string>& keys, const std::string& name);
    int getSubNodeIndexByKey(const std::string& name) const;
    // The batch node of the sheet when there is one, else the root.
    eng::Node* getSubNodeParentNode();
    eng::SpriteBatchNode* getSheetBatchNode() const { return m_sheetBatchNode; }
    // The sub-node parent's child with tag index, or null.
    eng::Node* getSubNodeByIndex(int index);
    // That child when it is a toolkit sprite, else null.
    TZSprite* getSubSpriteByIndex(int index);
    eng::Node* getSubNodeByKey(const std::string& name);
    TZSprite* getSubSpriteByKey(const std::string& name);
    // The named sub-sprite becomes a swallowing button at the priority; nothing when the name
    // is not a sub-sprite.
    void setSubSpriteOnClick(const std::string& name, eng::Object* target, SEL_TZHandler selector,
                             int priority, const char* selectedSuffix,
                             const char* selectedFileName);
    // Replaces the child with tag index (a null node only removes it).
    bool setSubNode(int index, eng::Node* node);
    // By the name's index; an absent name is appended.
    bool setSubNode(const std::string& name, eng::Node* node);
    // Appends the name; the node gets tag and z-order = the previous count.
    void addSubNode(const std::string& name, eng::Node* node);

    int getRectsCount() const { return static_cast<int>(m_rectValues.size()); }
    // The stored rectangle (callers may change it), or null.
    eng::Rect* getRectByIndex(int index);
    int getRectIndexByKey(const std::string& name) const;
    eng::Rect* getRectByKey(const std::string& name);
    std::string getRectKeyByIndex(int index) const;
    // Nothing when oldName is absent.
    void setRectNewName(const std::string& oldName, const std::string& newName);

    // The loaders. loadSpritesFromDict and loadRectsFromDict answer false (with a log line)
    // for a malformed entry or index; the others always answer true.
    bool setAttributesFromDict(eng::Node* node, eng::Dictionary* dict);
    bool loadSpriteFromDict(TZSprite* sprite, eng::Dictionary* dict, bool lazy, bool fromFrame);
    bool loadSpritesFromDict(eng::Dictionary* dict, bool lazy, const char* sheet);
    bool loadRectsFromDict(eng::Dictionary* dict);

protected:
    // Reads the layout, null with a log line when it cannot be read or is not a dictionary.
    eng::Dictionary* readLayout(const std::string& file, const char* kind);
    // Sub-sprites, sheet batch node, names and rectangles all gone.
    void clearTree();

private:
    // Entry indexes in key order; false with a log line when one is outside 0 .. N - 1 or used
    // twice, or an entry is not a dictionary.
    bool entryIndexes(eng::Dictionary* entries, const char* group, std::vector<int>& indexes);

    eng::SpriteBatchNode* m_sheetBatchNode = nullptr;
    std::vector<std::string> m_subNodeKeys;
    std::vector<std::string> m_rectKeys;
    std::vector<eng::Rect> m_rectValues;
    // The file being read, named by the log lines.
    std::string m_layoutName;
};
