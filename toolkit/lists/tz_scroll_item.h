#pragma once
// TZScrollItem: one cell of a scrolling list, a toolkit node and the cell's length on either
// axis. The item retains its node, so a list re-initialised with nodes that are already its
// children keeps them alive while it removes and re-adds them.
//
// The factories that make sprites from files return an autoreleased array of autoreleased
// items and tag item i's node with i.

#include "engine/core/object.h"

#include <string>
#include <vector>

namespace eng {
class Array;
class Node;
} // namespace eng

class TZBase;

class TZScrollItem : public eng::Object {
public:
    // One autoreleased item; null for a null node.
    static TZScrollItem* create(TZBase* node, float cellWidth, float cellHeight);
    static TZScrollItem* itemWithTZBase(TZBase* node, float cellWidth, float cellHeight);

    // Per name a TZSprite: a sprite-frame name when fromSpriteFrames, else a placeholder that
    // loads later when lazy, else the file loaded now; tag = index, at (x, y), scaled. A name
    // that yields no sprite is left out with a log line.
    static eng::Array* itemsSpriteWithFileArray(const char* const* files, int count, bool lazy,
                                                float x, float y, float scale, float cellWidth,
                                                float cellHeight, bool fromSpriteFrames);
    static eng::Array* itemsSpriteWithFileVector(const std::vector<std::string>& files, bool lazy,
                                                 float x, float y, float scale, float cellWidth,
                                                 float cellHeight, bool fromSpriteFrames);
    // One item per toolkit node of the array; other objects are left out.
    static eng::Array* itemsWithTZBaseArray(eng::Array* nodes, float cellWidth, float cellHeight);
    // Wraps each item's node in a new TZLayer at (0, 0): the node at (x, y) inside it, z 0, tag
    // = index; the item then holds the layer. Returns `items`.
    static eng::Array* itemsSpriteToLayer(eng::Array* items, float x, float y);
    static eng::Array* itemsLayerWithFileArray(const char* const* files, int count, bool lazy,
                                               float x, float y, float scale, float cellWidth,
                                               float cellHeight);
    static eng::Array* itemsLayerWithFileVector(const std::vector<std::string>& files, bool lazy,
                                                float x, float y, float scale, float cellWidth,
                                                float cellHeight);
    // The ".png" files of the folder, full paths in ascending byte order.
    static eng::Array* itemsSpriteWithFolder(const std::string& folder, bool lazy, float x, float y,
                                             float scale, float cellWidth, float cellHeight);
    static eng::Array* itemsLayerWithFolder(const std::string& folder, bool lazy, float x, float y,
                                            float scale, float cellWidth, float cellHeight);

    TZScrollItem() = default;
    ~TZScrollItem() override;
    bool init(TZBase* node, float cellWidth, float cellHeight);

    TZBase* getContentTZBase() const { return contentBase; }
    eng::Node* getContentNode() const;
    // Replaces the node (retained) and keeps the cell size.
    void setContentTZBase(TZBase* node);

    // Writable: owners resize cells and then call refreshAllScrollItemsSize on the list.
    float cellWidth = 0;
    float cellHeight = 0;

private:
    TZBase* contentBase = nullptr;
};
