#pragma once
// TZSprite: the toolkit's image node, an engine sprite made touchable by TZBase.
//
// Lazy textures: a sprite can stand with the transparent "nil.png" placeholder while
// spriteFileName names its real image, and load that image later, at once or on the texture
// loader thread. A load that yields no texture leaves the sprite exactly as it was before the
// call (image, file name, loaded flag) and logs a line naming the file. An asynchronous
// completion applies only while spriteFileName still names the file it was asked for and no
// later load or unload has happened since; the pending request retains the sprite, so a
// completion never reaches a destroyed one. Texture completions keep the anchor, both flips,
// opacity, colour and the cascade flags; a sprite made from a rectangle of a file keeps that
// rectangle through reloads and look swaps. The placeholder keeps both flips too, so a
// mirrored sprite that is unloaded and loaded again stays mirrored.
//
// Looks by file name: the selected and disabled looks swap the image with
// loadSpriteTextureAddSuffix / RemoveSuffix (separator + suffix inserted before the extension,
// or with "|" a whole other file). Disabled looks always load synchronously.
//
// The pressed look goes on and off in pairs: switching it on while it is on, or off while it is
// off, changes nothing.

#include "toolkit/base/tz_touchable_node.h"

#include "engine/render/sprite.h"

#include <cstdint>
#include <functional>
#include <string>

namespace eng {
class SpriteFrame;
class Texture2D;
} // namespace eng

extern template class TZTouchableNode<eng::Sprite>;

class TZSprite : public TZTouchableNode<eng::Sprite> {
public:
    using TextureLoadedCallback = std::function<void(TZSprite*)>;

    // Each returns an autoreleased sprite, or null when the engine's initialisation fails.
    static TZSprite* create();
    static TZSprite* create(const std::string& file);
    static TZSprite* spriteWithFile(const std::string& file);
    // Only that rectangle of the image (texture pixels, origin top left), kept through reloads.
    static TZSprite* create(const std::string& file, const eng::Rect& rect);
    // No file name is remembered.
    static TZSprite* createWithTexture(eng::Texture2D* texture);
    // Null for a null frame.
    static TZSprite* createWithSpriteFrame(eng::SpriteFrame* frame);
    // An empty sprite whose later loads name sprite frames.
    static TZSprite* createWithSpriteFrame();
    // Null when the sprite-frame cache has no such frame.
    static TZSprite* createWithSpriteFrameName(const std::string& name);
    // The placeholder, with `file` (when not null) remembered for a later load.
    static TZSprite* spriteWithoutLoad(const char* file);

    TZSprite();
    ~TZSprite() override;

    // The file name is remembered (and the sprite counts as loaded) before the engine's init.
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const eng::Rect& rect);
    bool initWithSpriteFrame(eng::SpriteFrame* frame);
    // Remembers the name, then initWithSpriteFrame with the cache's frame of that name.
    bool initWithSpriteFrameName(const std::string& name);

    // The placeholder when loaded; always turns child toolkit sprites into placeholders.
    virtual void loadLazySpriteTexture();

    // When not loaded: the frame named spriteFileName, or the file at once or asynchronously;
    // then, always, the same for every toolkit child.
    void loadSpriteTexture(bool async) override;
    // A forced (re)load of another image.
    virtual void loadSpriteTexture(const std::string& name, bool async);
    void loadSpriteTextureAddSuffix(const std::string& separator, const std::string& suffixOrFile,
                                    bool async) override;
    void loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) override;
    // The placeholder, keeping the anchor; nothing when not loaded.
    void unloadSpriteTexture() override;
    // Also swaps the disabled look (synchronously), and when recursive reaches toolkit children.
    void setEnabled(bool enabled, bool recursive) override;
    // A new sprite by this one's state (empty, frame, file, placeholder); children are not
    // cloned; clonePlainSprites is not used by a sprite.
    TZBase* clone(bool withEvents, bool clonePlainSprites) override;
    int tzInstanceType() const override { return kTZInstanceSprite; }

    const std::string& getSpriteFileName() const { return m_spriteFileName; }
    // Replaces the name without loading.
    void setSpriteFileName(const std::string& name) { m_spriteFileName = name; }
    bool isSpriteLoaded() const { return m_spriteLoaded; }
    bool isFromSpriteFrame() const { return m_fromSpriteFrame; }
    // Called after a file texture has been applied, by synchronous and asynchronous loads.
    void setOnAsyncTextureLoadedCallback(const TextureLoadedCallback& callback) {
        m_onAsyncTextureLoaded = callback;
    }

protected:
    // Fade-ins and fade-outs wait for the texture to be loaded.
    bool readyToFade() const override { return m_spriteLoaded; }
    // Applies a loaded texture in place of the current one, keeping the look's state.
    virtual void asyncLoadCallback(eng::Texture2D* texture);

private:
    // What a failed load gives back.
    struct LoadOrigin {
        std::string fileName;
        bool loaded = false;
    };

    void loadOwnTexture(bool async);
    void asyncLoadCompleted(eng::Texture2D* texture, uint64_t serial, const std::string& file,
                            const LoadOrigin& origin);
    void restore(const LoadOrigin& origin);

    std::string m_spriteFileName;
    bool m_spriteLoaded = true;
    bool m_fromSpriteFrame = false;
    TextureLoadedCallback m_onAsyncTextureLoaded;
    // The file rectangle of create(file, rect), used again by every reload.
    bool m_keepsTextureRect = false;
    eng::Rect m_textureRect;
    // Set by loadSpriteTexture(name, async) for the load it starts.
    bool m_hasLoadOrigin = false;
    LoadOrigin m_loadOrigin;
    // Bumped by every load and unload, so an older asynchronous completion is dropped.
    uint64_t m_loadSerial = 0;
};
