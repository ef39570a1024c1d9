// TZSprite: lazy textures, their completion, looks by file name and the disabled look.
#include "toolkit/nodes/tz_sprite.h"

#include "toolkit/base/tz_node_children.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"
#include "engine/render/sprite_frame_cache.h"

namespace {

// Loads, drops and swaps a sprite's image around one flag, one file name and one serial number.
// Public loads end in loadOwnTexture, which sets a cached frame, applies a file texture at once,
// or queues a request that finishes in asyncLoadCompleted. Both file paths meet in
// asyncLoadCallback. The suffix methods only work out a name and pass it to the named load, and
// setEnabled uses them for the disabled look.
const char* const kPlaceholderFile = "nil.png";

} // namespace

void TZSprite::loadSpriteTexture(bool async) {
    if (!m_spriteLoaded) {
        loadOwnTexture(async);
    }
    m_hasLoadOrigin = false;
    // The named load comes through here too, so swapping this sprite's look also loads children
    // that still show a placeholder.
    forEachToolkitChild(this, [async](TZBase* child) { child->loadSpriteTexture(async); });
}

void TZSprite::loadSpriteTexture(const std::string& name, bool async) {
    // Saved before the name changes. If "a.png" is loaded and "b.png" fails, restore puts back
    // "a.png" and true, which matches the image still shown.
    m_loadOrigin = LoadOrigin{m_spriteFileName, m_spriteLoaded};
    m_hasLoadOrigin = true;
    m_spriteFileName = name;
    // Forces the load even when the new name equals the current one.
    m_spriteLoaded = false;
    loadSpriteTexture(async);
}

void TZSprite::loadOwnTexture(bool async) {
    // Without a named load this is reached only while unloaded, so a failure returns to unloaded
    // and a later call can try again.
    const LoadOrigin origin = m_hasLoadOrigin ? m_loadOrigin : LoadOrigin{m_spriteFileName, false};
    m_hasLoadOrigin = false;
    const uint64_t serial = ++m_loadSerial;
    // Set before the result is known: a repeated load does not queue a second request, and an
    // unload during the wait is not skipped as already done.
    m_spriteLoaded = true;
    if (m_fromSpriteFrame) {
        eng::SpriteFrame* frame =
            eng::SpriteFrameCache::getInstance()->spriteFrameByName(m_spriteFileName);
        if (!frame) {
            eng::log("TZSprite: no sprite frame %s, the sprite keeps its image",
                     m_spriteFileName.c_str());
            restore(origin);
            return;
        }
        // The frame comes straight from the cache, so async makes no difference on this path.
        setDisplayFrame(frame);
        return;
    }
    if (async) {
        // Captured by value, because the member may name another file by the time the request
        // completes.
        const std::string file = m_spriteFileName;
        // The request retains the sprite until its completion has run.
        eng::TextureCache::getInstance()->addImageAsync(
            file, this, [this, serial, file, origin](eng::Texture2D* texture) {
                asyncLoadCompleted(texture, serial, file, origin);
            });
        return;
    }
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(m_spriteFileName);
    if (!texture) {
        eng::log("TZSprite: no image %s, the sprite keeps its image", m_spriteFileName.c_str());
        restore(origin);
        return;
    }
    asyncLoadCallback(texture);
}

void TZSprite::asyncLoadCompleted(eng::Texture2D* texture, uint64_t serial, const std::string& file,
                                  const LoadOrigin& origin) {
    // A later load or unload, or a new name, supersedes this request.
    if (serial != m_loadSerial || file != m_spriteFileName) {
        return;
    }
    if (!texture) {
        eng::log("TZSprite: no image %s, the sprite keeps its image", file.c_str());
        restore(origin);
        return;
    }
    asyncLoadCallback(texture);
}

void TZSprite::restore(const LoadOrigin& origin) {
    m_spriteFileName = origin.fileName;
    m_spriteLoaded = origin.loaded;
}

void TZSprite::asyncLoadCallback(eng::Texture2D* texture) {
    if (!texture) {
        return;
    }
    // Read before the init below and written back after it, so re-initialising the sprite cannot
    // lose them.
    const eng::Point anchor = getAnchorPoint();
    const bool flipX = isFlipX();
    const bool flipY = isFlipY();
    const uint8_t opacity = getOpacity();
    const eng::Color3B color = getColor();
    const bool cascadeOpacity = isCascadeOpacityEnabled();
    const bool cascadeColor = isCascadeColorEnabled();
    if (m_keepsTextureRect) {
        eng::Sprite::initWithTexture(texture, m_textureRect);
    } else {
        eng::Sprite::initWithTexture(texture);
    }
    setFlipX(flipX);
    setFlipY(flipY);
    setAnchorPoint(anchor);
    setOpacity(opacity);
    setColor(color);
    setCascadeOpacityEnabled(cascadeOpacity);
    setCascadeColorEnabled(cascadeColor);
    // Runs last, so the callback sees the sprite with its look already put back.
    if (m_onAsyncTextureLoaded) {
        m_onAsyncTextureLoaded(this);
    }
}

void TZSprite::loadLazySpriteTexture() {
    if (m_spriteLoaded) {
        // Makes any pending completion stale, so it cannot replace the placeholder.
        ++m_loadSerial;
        const bool flipX = isFlipX();
        const bool flipY = isFlipY();
        eng::Sprite::initWithFile(kPlaceholderFile);
        setFlipX(flipX);
        setFlipY(flipY);
        m_spriteLoaded = false;
    }
    // Runs even when this sprite was already a placeholder, since its children may have been
    // loaded separately.
    for (eng::Object* object : getChildren()->snapshot()) {
        auto* child = static_cast<eng::Node*>(object);
        if (nodeTZInstanceType(child) == kTZInstanceSprite) {
            if (auto* sprite = dynamic_cast<TZSprite*>(child)) {
                sprite->loadLazySpriteTexture();
            }
        }
    }
}

void TZSprite::unloadSpriteTexture() {
    if (!m_spriteLoaded) {
        return;
    }
    // loadLazySpriteTexture puts back only the flips, so the anchor is carried across it here.
    const eng::Point anchor = getAnchorPoint();
    loadLazySpriteTexture();
    setAnchorPoint(anchor);
}

void TZSprite::loadSpriteTextureAddSuffix(const std::string& separator,
                                          const std::string& suffixOrFile, bool async) {
    // A search from position 0 can match only at index 0, so this asks whether the separator
    // begins with "|".
    if (separator.rfind('|', 0) == 0) {
        loadSpriteTexture(suffixOrFile, async);
        return;
    }
    if (m_spriteFileName.empty()) {
        return;
    }
    const std::string name =
        TZUtils::addFileSuffix(m_spriteFileName, separator, suffixOrFile, nullptr, false);
    // An unchanged name means there is nothing to swap, and the named load would reload
    // regardless.
    if (name != m_spriteFileName) {
        loadSpriteTexture(name, async);
    }
}

void TZSprite::loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) {
    if (separator.rfind('|', 0) == 0) {
        // A whole-file swap leaves no suffix to strip, so the way back needs the stored normal
        // name.
        loadSpriteTexture(normalFileName, async);
        return;
    }
    if (m_spriteFileName.empty()) {
        return;
    }
    const std::string name = TZUtils::removeFileSuffix(m_spriteFileName, separator);
    if (name != m_spriteFileName) {
        loadSpriteTexture(name, async);
    }
}

void TZSprite::setEnabled(bool enabled, bool recursive) {
    TZBase::setEnabled(enabled, recursive);
    // Null means there is no disabled look. Otherwise the string it points to serves as the
    // separator.
    if (disabledSuffix) {
        if (enabled) {
            loadSpriteTextureRemoveSuffix(*disabledSuffix, false);
        } else {
            loadSpriteTextureAddSuffix(*disabledSuffix, disabledFileName, false);
        }
    }
    if (recursive) {
        forEachToolkitChild(this, [enabled](TZBase* child) { child->setEnabled(enabled, true); });
    }
}
