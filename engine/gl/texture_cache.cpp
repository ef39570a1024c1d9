/*
 * Maps string keys to textures and owns one reference to each. The synchronous addImage() decodes
 * and uploads a file within the call, while the asynchronous calls go to TextureLoader, which
 * comes back through the addImage() overload that takes an image. File keys are resolved to full
 * paths, so different spellings that resolve alike share one texture. Lookups hand out plain
 * pointers, so a caller must retain a texture that has to outlive its removal here.
 */
#include "engine/gl/texture_cache.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_loader.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"

#include <utility>

namespace eng {

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = [] {
        auto* cache = new TextureCache();
        Director::getInstance()->addPurgeHandler([cache] { cache->removeUnusedTextures(); });
        return cache;
    }();
    return instance;
}

std::string TextureCache::fullPathKey(const std::string& key) {
    return FileUtils::getInstance()->fullPathForFilename(key);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    ENG_ASSERT_MAIN_THREAD();
    if (path.empty()) {
        log("TextureCache: addImage with an empty path");
        return nullptr;
    }
    const std::string key = fullPathKey(path);
    auto found = m_textures.find(key);
    if (found != m_textures.end()) {
        return found->second;
    }
    auto* image = new Image();
    auto* texture = new Texture2D();
    // The upload is tried only after a successful decode. The image is released before the result
    // is checked, so both outcomes drop this reference.
    const bool made = image->initWithImageFile(key) && texture->initWithImage(image);
    image->release();
    if (!made) {
        log("TextureCache: cannot make a texture of %s", path.c_str());
        texture->release();
        return nullptr;
    }
    // The reference from new becomes the map's own, with no extra retain. That is why a count of 1
    // means that only the cache holds the texture.
    m_textures.emplace(key, texture);
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    ENG_ASSERT_MAIN_THREAD();
    // The lookup comes before the null check, so a key already present gives its texture even
    // without an image.
    auto found = m_textures.find(key);
    if (found != m_textures.end()) {
        return found->second;
    }
    if (!image) {
        log("TextureCache: addImage for key %s without an image", key.c_str());
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        log("TextureCache: cannot make a texture for key %s", key.c_str());
        texture->release();
        return nullptr;
    }
    m_textures.emplace(key, texture);
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, Object* target, SEL_CallFuncO selector) {
    if (!target || !selector) {
        log("TextureCache: addImageAsync of %s without a target and selector", path.c_str());
        return;
    }
    // The loader holds the target until the call, so the raw pointer stays valid.
    addImageAsync(path, target,
                  [target, selector](Texture2D* texture) { (target->*selector)(texture); });
}

void TextureCache::addImageAsync(const std::string& path, Object* target,
                                 std::function<void(Texture2D*)> callback) {
    TextureLoader::getInstance()->load(path, target, std::move(callback));
}

void TextureCache::cancelAsync(Object* target) {
    TextureLoader::getInstance()->cancel(target);
}

Texture2D* TextureCache::textureForKey(const std::string& key) const {
    // File textures sit under full paths, those added with an image under the key as given. Trying
    // both finds either kind, and the full path wins if both exist.
    auto found = m_textures.find(fullPathKey(key));
    if (found == m_textures.end()) {
        found = m_textures.find(key);
    }
    return found == m_textures.end() ? nullptr : found->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) {
        return;
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = m_textures.find(fullPathKey(key));
    if (found == m_textures.end()) {
        found = m_textures.find(key);
    }
    if (found != m_textures.end()) {
        found->second->release();
        m_textures.erase(found);
    }
}

void TextureCache::removeAllTextures() {
    ENG_ASSERT_MAIN_THREAD();
    // Textures retained elsewhere live on after this, but the cache no longer knows them: the next
    // addImage() of the same file makes a second texture.
    for (auto& entry : m_textures) {
        entry.second->release();
    }
    m_textures.clear();
}

void TextureCache::removeUnusedTextures() {
    ENG_ASSERT_MAIN_THREAD();
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A texture held by a waiting asynchronous request has a count of at least 2 and therefore
        // stays.
        if (it->second->retainCount() == 1) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace eng
