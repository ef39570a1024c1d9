// TZSprite: creation, initialisation and cloning.
#include "toolkit/nodes/tz_sprite.h"

#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"

namespace {

// The factories here share one route: allocate, run an init step, then delete the sprite and
// return null on failure or autorelease it on success. The init methods record the file name,
// loaded flag, frame flag or rectangle before they call the engine, so later loads know where the
// image comes from. clone reads the same state back to choose the factory that rebuilds the
// sprite.
template <class Init> TZSprite* makeSprite(Init init) {
    auto* sprite = new TZSprite();
    if (!init(sprite)) {
        // Deleted directly, since the sprite has not been handed to the autorelease pool yet.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

} // namespace

TZSprite* TZSprite::create() {
    return makeSprite([](TZSprite* sprite) { return sprite->init(); });
}

TZSprite* TZSprite::create(const std::string& file) {
    return makeSprite([&](TZSprite* sprite) { return sprite->initWithFile(file); });
}

TZSprite* TZSprite::spriteWithFile(const std::string& file) {
    return create(file);
}

TZSprite* TZSprite::create(const std::string& file, const eng::Rect& rect) {
    return makeSprite([&](TZSprite* sprite) { return sprite->initWithFile(file, rect); });
}

TZSprite* TZSprite::createWithTexture(eng::Texture2D* texture) {
    return makeSprite([&](TZSprite* sprite) { return sprite->initWithTexture(texture); });
}

TZSprite* TZSprite::createWithSpriteFrame(eng::SpriteFrame* frame) {
    if (!frame) {
        return nullptr;
    }
    return makeSprite([&](TZSprite* sprite) { return sprite->initWithSpriteFrame(frame); });
}

TZSprite* TZSprite::createWithSpriteFrame() {
    TZSprite* sprite = create();
    if (sprite) {
        // Later loads now look names up in the frame cache. The sprite still counts as loaded, so
        // it takes the load that is given a name, or an unload first, to change its image.
        sprite->m_fromSpriteFrame = true;
    }
    return sprite;
}

TZSprite* TZSprite::createWithSpriteFrameName(const std::string& name) {
    TZSprite* sprite =
        createWithSpriteFrame(eng::SpriteFrameCache::getInstance()->spriteFrameByName(name));
    if (sprite) {
        // Stored only when a frame was found; reloads and clone look it up again by this name.
        sprite->m_spriteFileName = name;
    }
    return sprite;
}

TZSprite* TZSprite::spriteWithoutLoad(const char* file) {
    return makeSprite([&](TZSprite* sprite) {
        // A new sprite starts with the loaded flag set, so this call does install the placeholder
        // and clear the flag.
        sprite->loadLazySpriteTexture();
        if (file) {
            sprite->m_spriteFileName = file;
        }
        return true;
    });
}

TZSprite::TZSprite() = default;

TZSprite::~TZSprite() = default;

bool TZSprite::initWithFile(const std::string& file) {
    m_spriteLoaded = true;
    m_spriteFileName = file;
    return eng::Sprite::initWithFile(file);
}

bool TZSprite::initWithFile(const std::string& file, const eng::Rect& rect) {
    m_spriteLoaded = true;
    m_spriteFileName = file;
    m_keepsTextureRect = true;
    m_textureRect = rect;
    return eng::Sprite::initWithFile(file, rect);
}

bool TZSprite::initWithSpriteFrame(eng::SpriteFrame* frame) {
    m_spriteLoaded = true;
    m_fromSpriteFrame = true;
    return eng::Sprite::initWithSpriteFrame(frame);
}

bool TZSprite::initWithSpriteFrameName(const std::string& name) {
    m_spriteFileName = name;
    return initWithSpriteFrame(eng::SpriteFrameCache::getInstance()->spriteFrameByName(name));
}

TZBase* TZSprite::clone(bool withEvents, bool /*clonePlainSprites*/) {
    TZSprite* copy = nullptr;
    if (m_spriteFileName.empty()) {
        copy = create();
    } else if (!m_spriteLoaded) {
        // Tested before the frame and rectangle cases, so cloning an unloaded sprite does not load
        // its real image. The copied flags make the clone's later load take the same path as the
        // source's.
        copy = spriteWithoutLoad(m_spriteFileName.c_str());
        if (copy) {
            copy->m_fromSpriteFrame = m_fromSpriteFrame;
            copy->m_keepsTextureRect = m_keepsTextureRect;
            copy->m_textureRect = m_textureRect;
        }
    } else if (m_fromSpriteFrame) {
        copy = createWithSpriteFrameName(m_spriteFileName);
    } else if (m_keepsTextureRect) {
        copy = create(m_spriteFileName, m_textureRect);
    } else {
        copy = create(m_spriteFileName);
    }
    if (!copy) {
        return nullptr;
    }
    copyProperties(this, copy, withEvents);
    copy->setOpacity(getOpacity());
    copy->setColor2(getColor2());
    copy->setBlendFunc(getBlendFunc());
    return copy;
}
