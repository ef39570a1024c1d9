// TZScrollItem: the cell record and the factories that make items from files, folders and nodes.
#include "toolkit/lists/tz_scroll_item.h"

#include "app/utils/tz_utils.h"
#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

// Holds a node and its cell size for a scrolling list, and builds arrays of such cells in bulk.
// The folder factories list the files and pass them to the vector ones, which lead to
// itemsSpriteWithFileArray, where the sprites are made. The layer factories send that result
// through itemsSpriteToLayer, which swaps each item's sprite for a layer containing it. The
// reference count lives on the node behind the TZBase pointer, and setContentTZBase and the
// destructor keep it balanced.
TZScrollItem* TZScrollItem::create(TZBase* node, float cellWidth, float cellHeight) {
    return eng::create<TZScrollItem>(node, cellWidth, cellHeight);
}

TZScrollItem* TZScrollItem::itemWithTZBase(TZBase* node, float cellWidth, float cellHeight) {
    return create(node, cellWidth, cellHeight);
}

TZScrollItem::~TZScrollItem() {
    if (contentBase) {
        contentBase->nodeInstance()->release();
    }
}

bool TZScrollItem::init(TZBase* node, float width, float height) {
    if (!node) {
        return false;
    }
    setContentTZBase(node);
    cellWidth = width;
    cellHeight = height;
    return true;
}

eng::Node* TZScrollItem::getContentNode() const {
    return contentBase ? contentBase->nodeInstance() : nullptr;
}

// Retains the new node before releasing the old one, so passing the node already held takes its
// count from 1 to 2 and back instead of destroying it. Null just clears the item.
void TZScrollItem::setContentTZBase(TZBase* node) {
    if (node) {
        node->nodeInstance()->retain();
    }
    if (contentBase) {
        contentBase->nodeInstance()->release();
    }
    contentBase = node;
}

// Sprite frames win over lazy when both are set. A null files pointer yields an empty array, not
// null.
eng::Array* TZScrollItem::itemsSpriteWithFileArray(const char* const* files, int count, bool lazy,
                                                   float x, float y, float scale, float cellWidth,
                                                   float cellHeight, bool fromSpriteFrames) {
    eng::Array* result = eng::Array::create();
    for (int i = 0; files && i < count; ++i) {
        const char* file = files[i] ? files[i] : "";
        TZSprite* sprite = nullptr;
        if (fromSpriteFrames) {
            sprite = TZSprite::createWithSpriteFrameName(file);
        } else if (lazy) {
            sprite = TZSprite::spriteWithoutLoad(file);
        } else {
            sprite = TZSprite::create(file);
        }
        if (!sprite) {
            eng::log("scroll item: no sprite for %s", file);
            continue;
        }
        // The tag is the file's index, not the item's: if the second of three files fails, the two
        // items carry tags 0 and 2.
        sprite->setTag(i);
        sprite->setPosition(x, y);
        sprite->setScale(scale);
        result->addObject(create(sprite, cellWidth, cellHeight));
    }
    return result;
}

eng::Array* TZScrollItem::itemsSpriteWithFileVector(const std::vector<std::string>& files,
                                                    bool lazy, float x, float y, float scale,
                                                    float cellWidth, float cellHeight,
                                                    bool fromSpriteFrames) {
    // Sized up front because vectorToArray gets only a raw pointer to write through. The names
    // point into the strings of files and are used only during this call.
    std::vector<const char*> names(files.size());
    TZUtils::vectorToArray(files, names.data());
    return itemsSpriteWithFileArray(names.data(), static_cast<int>(names.size()), lazy, x, y, scale,
                                    cellWidth, cellHeight, fromSpriteFrames);
}

// Unlike the file factories, this leaves the nodes' tags and positions as they are. A null array
// gives an empty one.
eng::Array* TZScrollItem::itemsWithTZBaseArray(eng::Array* nodes, float cellWidth,
                                               float cellHeight) {
    eng::Array* result = eng::Array::create();
    if (!nodes) {
        return result;
    }
    for (eng::Object* object : nodes->snapshot()) {
        if (TZBase* node = TZBase::convertToTZBase(dynamic_cast<eng::Node*>(object))) {
            result->addObject(create(node, cellWidth, cellHeight));
        }
    }
    return result;
}

eng::Array* TZScrollItem::itemsSpriteToLayer(eng::Array* items, float x, float y) {
    if (!items) {
        return items;
    }
    for (unsigned i = 0; i < items->count(); ++i) {
        // The cast is unchecked, so the array must hold only TZScrollItem objects, each with a
        // node set.
        auto* item = static_cast<TZScrollItem*>(items->objectAtIndex(i));
        eng::Node* node = item->getContentNode();
        TZLayer* layer = TZLayer::create();
        layer->setPosition(0, 0);
        node->setPosition(x, y);
        if (node->getParent()) {
            // Removal drops the old parent's reference, and this one bridges the gap until the
            // layer holds the node. Without cleanup, the node's running actions survive the move.
            node->retain();
            node->removeFromParentAndCleanup(false);
            layer->addChild(node, 0, static_cast<int>(i));
            node->release();
        } else {
            layer->addChild(node, 0, static_cast<int>(i));
        }
        // Comes last because it releases the item's hold on the node, which the layer by now keeps
        // as its child.
        item->setContentTZBase(layer);
    }
    return items;
}

// The sprites start at (0, 0) because itemsSpriteToLayer sets their position inside the layer. It
// also retags them by place in the array, so tags 0 and 2 become 0 and 1.
eng::Array* TZScrollItem::itemsLayerWithFileArray(const char* const* files, int count, bool lazy,
                                                  float x, float y, float scale, float cellWidth,
                                                  float cellHeight) {
    return itemsSpriteToLayer(
        itemsSpriteWithFileArray(files, count, lazy, 0, 0, scale, cellWidth, cellHeight, false), x,
        y);
}

eng::Array* TZScrollItem::itemsLayerWithFileVector(const std::vector<std::string>& files, bool lazy,
                                                   float x, float y, float scale, float cellWidth,
                                                   float cellHeight) {
    return itemsSpriteToLayer(
        itemsSpriteWithFileVector(files, lazy, 0, 0, scale, cellWidth, cellHeight, false), x, y);
}

namespace {

std::vector<std::string> pngFiles(const std::string& folder) {
    std::vector<std::string> files;
    TZUtils::getFolderFiles(folder, files, ".png", 1);
    return files;
}

} // namespace

eng::Array* TZScrollItem::itemsSpriteWithFolder(const std::string& folder, bool lazy, float x,
                                                float y, float scale, float cellWidth,
                                                float cellHeight) {
    // The temporary file list lives until the call returns, long enough for the C strings taken
    // from it.
    return itemsSpriteWithFileVector(pngFiles(folder), lazy, x, y, scale, cellWidth, cellHeight,
                                     false);
}

eng::Array* TZScrollItem::itemsLayerWithFolder(const std::string& folder, bool lazy, float x,
                                               float y, float scale, float cellWidth,
                                               float cellHeight) {
    return itemsLayerWithFileVector(pngFiles(folder), lazy, x, y, scale, cellWidth, cellHeight);
}
