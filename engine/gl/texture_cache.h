#pragma once
// Textures by key: the full path of an image file (found through the search paths) or a key of
// the caller's. The cache holds one reference to each texture; a texture it alone holds is
// "unused" and goes with removeUnusedTextures(), which the director's purgeCachedData() runs.
//
// Main thread only. Loading is synchronous.

#include <map>
#include <string>

namespace eng {

class Image;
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
