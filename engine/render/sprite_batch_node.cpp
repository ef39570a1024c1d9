/*
 * Groups sprites under one node and keeps them all on the node's texture. addChild guards the way
 * in by checking type and texture, and setTexture passes a new texture on to the children already
 * there. Both init paths go through setTexture, so re-initialising a filled batch updates its
 * children too.
 */
#include "engine/render/sprite_batch_node.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/render/sprite.h"

#include <algorithm>

namespace eng {

namespace {

template <class Init> SpriteBatchNode* make(Init init) {
    auto* batch = new SpriteBatchNode();
    if (!init(batch)) {
        delete batch;
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

} // namespace

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned capacity) {
    return make([&](SpriteBatchNode* batch) { return batch->initWithFile(file, capacity); });
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned capacity) {
    return make([&](SpriteBatchNode* batch) { return batch->initWithTexture(texture, capacity); });
}

SpriteBatchNode::~SpriteBatchNode() {
    safeRelease(m_texture);
}

bool SpriteBatchNode::initWithFile(const std::string& file, unsigned capacity) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        log("SpriteBatchNode: no texture for %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, unsigned capacity) {
    if (!texture) {
        log("SpriteBatchNode: no texture");
        return false;
    }
    setTexture(texture);
    // A batch holding 8 children that is initialised again with capacity 5 gets 8.
    m_capacity = std::max(capacity, getChildrenCount());
    return true;
}

// Null leaves the present texture and the children untouched.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!texture) {
        log("SpriteBatchNode: setTexture without a texture");
        return;
    }
    assignRetained(m_texture, texture);
    for (Object* object : getChildren()->items()) {
        if (auto* sprite = dynamic_cast<Sprite*>(object)) {
            sprite->setTexture(texture);
            // Texture coordinates are normalised by the texture's size: make them again.
            sprite->setTextureRect(sprite->getTextureRect(), sprite->isTextureRectRotated(),
                                   sprite->getContentSize());
        }
    }
}

// A null child goes straight to the base class, which decides what happens with it.
void SpriteBatchNode::addChild(Node* child, int z, int tag) {
    if (!child) {
        Node::addChild(child, z, tag);
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be children; child refused");
        return;
    }
    // Textures are compared by pointer, so a second texture object with the same image is refused.
    // Set the batch's texture before adding sprites.
    if (sprite->getTexture() != m_texture) {
        log("SpriteBatchNode: the sprite shows another texture than the batch's; child refused");
        return;
    }
    Node::addChild(child, z, tag);
    // Checked after the add, so the count includes the new child: at capacity 29 the 30th child
    // raises it to 58. The max covers capacity 0, where doubling stays at 0 and the count gives 1.
    if (getChildrenCount() > m_capacity) {
        m_capacity = std::max(2 * m_capacity, getChildrenCount());
    }
}

} // namespace eng
