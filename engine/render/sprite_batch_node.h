#pragma once
// A node whose children are sprites sharing one texture, drawn in z order.
//
// Children are drawn one by one, each by its own draw(), so per-sprite programs, blends,
// before-draw callbacks and the sprites' own children keep working; the batch adds the check
// that every direct child is a sprite of its texture. A child that is not a sprite, or shows
// another texture, is refused with a log line and not added.
//
// The capacity is the number of children the node is sized for; adding past it doubles it.
// setTexture and a re-initialisation give every child the new texture (their rects stay).

#include "engine/scene/node.h"

#include <string>

namespace eng {

class Texture2D;

class SpriteBatchNode : public Node {
public:
    static constexpr unsigned kDefaultCapacity = 29;

    // Through the texture cache; null and a log line when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& file, unsigned capacity = kDefaultCapacity);
    // Null without a texture.
    static SpriteBatchNode* createWithTexture(Texture2D* texture,
                                              unsigned capacity = kDefaultCapacity);
    ~SpriteBatchNode() override;

    // Either may be called again on a live node: it keeps its place in the tree and its
    // children, and takes the new texture and capacity (raised to the number of children).
    bool initWithFile(const std::string& file, unsigned capacity);
    bool initWithTexture(Texture2D* texture, unsigned capacity);

    Texture2D* getTexture() const { return m_texture; }
    // Retained; the children are given it too. Null is refused with a log line.
    void setTexture(Texture2D* texture);
    unsigned getCapacity() const { return m_capacity; }

    using Node::addChild;
    void addChild(Node* child, int z, int tag) override;

private:
    Texture2D* m_texture = nullptr;
    unsigned m_capacity = 0;
};

} // namespace eng
