#pragma once
// Textures by key: the full path of an image file (found through the search paths) or a key of
// the caller's. The cache holds one reference to each texture; a texture it alone holds is
// "unused" and goes with removeUnusedTextures(), which the director's purgeCachedData() runs.
//
// Main thread only. addImage loads at once; addImageAsync decodes on the loader thread and
// completes on a later frame (texture_loader.h has the rules).

#include "engine/core/selectors.h"

#include <functional>
#include <map>
#include <string>

namespace eng {

class Image;
class Object;
class Texture2D;

class TextureCache {
public:
    // The first call registers removeUnusedTextures() with the director's purge.
    static TextureCache* getInstance();

    // The texture of the image file, loaded through FileUtils (and the decryption hook) on
    // first use and shared afterwards. Null and a log line when the file is missing or cannot
    // be decoded, or the image is too large for a texture. The cache owns the result.
    Texture2D* addImage(const std::string& path);
    // Add-with-key: the texture already under `key`, else a new one made from `image` and kept
    // under the literal key. Null and a log line without an image.
    Texture2D* addImage(Image* image, const std::string& key);
    // The texture of the image file, handed to `selector` of `target` (retained until then)
    // on a later frame, or null when it cannot be loaded.
    void addImageAsync(const std::string& path, Object* target, SEL_CallFuncO selector);
    // The same with a function; `target` may be null, and only names the request for
    // cancelAsync.
    void addImageAsync(const std::string& path, Object* target,
                       std::function<void(Texture2D*)> callback);
    // No callback of a request of `target` runs any more, even when its completion is
    // already queued; the target is released.
    void cancelAsync(Object* target);
    // By the full path of `key` first, then by the literal key; null when absent.
    Texture2D* textureForKey(const std::string& key) const;

    // Every key holding the texture lets it go.
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Releases the textures nothing but the cache holds, which deletes their GL names.
    void removeUnusedTextures();
    unsigned getTextureCount() const { return static_cast<unsigned>(m_textures.size()); }

private:
    TextureCache() = default;
    static std::string fullPathKey(const std::string& key);

    std::map<std::string, Texture2D*> m_textures;
};

} // namespace eng
