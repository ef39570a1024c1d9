// TZLayer: cloning with its toolkit children and, when asked, its plain sprites.
#include "toolkit/nodes/tz_layer.h"

#include "engine/render/sprite.h"

namespace {

// An engine sprite showing what `source` shows, placed as it is.
eng::Sprite* copyPlainSprite(eng::Sprite* source) {
    auto* copy = new eng::Sprite();
    // The texture rectangle and its rotated flag go together: an image stored turned in an atlas
    // would show wrongly without the flag.
    if (!copy->initWithTexture(source->getTexture(), source->getTextureRect(),
                               source->isTextureRectRotated())) {
        // Not yet autoreleased, so the failed object is still owned here.
        delete copy;
        return nullptr;
    }
    copy->autorelease();
    copy->setPosition(source->getPosition());
    copy->setScaleX(source->getScaleX());
    copy->setScaleY(source->getScaleY());
    copy->setRotation(source->getRotation());
    copy->setVisible(source->isVisible());
    copy->setAnchorPoint(source->getAnchorPoint());
    copy->setBlendFunc(source->getBlendFunc());
    return copy;
}

} // namespace

TZBase* TZLayer::clone(bool withEvents, bool clonePlainSprites) {
    // A derived layer that inherits this method is cloned as a plain TZLayer.
    auto* layer = new TZLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    layer->setContentSize(getContentSize());
    layer->ignoreAnchorPointForPosition(isIgnoreAnchorPointForPosition());
    copyProperties(this, layer, withEvents);
    for (eng::Object* object : getChildren()->snapshot()) {
        auto* node = static_cast<eng::Node*>(object);
        if (TZBase* child = convertToTZBase(node)) {
            // Toolkit children clone themselves, so the copy goes as deep as their own clone does.
            // A child that answers null is left out and the rest still follow.
            if (TZBase* copy = child->clone(withEvents, clonePlainSprites)) {
                layer->addChild2(copy, node->getZOrder(), node->getTag());
            }
            continue;
        }
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        // Other engine nodes are skipped, and so are plain sprites unless asked for. Children of a
        // plain sprite are not copied with it.
        if (!clonePlainSprites || !sprite) {
            continue;
        }
        if (eng::Sprite* copy = copyPlainSprite(sprite)) {
            layer->addChild(copy, node->getZOrder(), node->getTag());
        }
    }
    return layer;
}
