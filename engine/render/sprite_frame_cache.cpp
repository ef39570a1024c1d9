/*
 * Keeps sprite frames in a map by name and owns one reference to each. Loading runs in one
 * direction: readFrames() opens and checks the sheet, the texture cache supplies the texture,
 * addSpriteFrames() turns the entries into frames and addSpriteFrame() stores them. Removal drops
 * the map's reference, so a frame that a sprite still holds lives on without being findable here.
 * The purge handler set up in getInstance() first drops the frames held by nothing but the map,
 * then the textures this frees.
 */
#include "engine/render/sprite_frame_cache.h"

#include "engine/core/dictionary.h"
#include "engine/core/locale.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/string_object.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/render/sprite_frame.h"
#include "engine/scene/director.h"

#include <vector>

namespace eng {

namespace {

// Exactly `count` numbers in braces, separated by commas, nested braces allowed:
// "{{1,2},{3,4}}" gives four.
bool parseNumbers(const std::string& text, float* out, size_t count) {
    // The outer braces must be the first and last characters, so "{1,2} " with a trailing space is
    // refused.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') {
        return false;
    }
    std::vector<std::string> pieces(1);
    for (char c : text) {
        // Commas alone divide the numbers; braces and blanks are dropped wherever they stand.
        if (c == ',') {
            pieces.emplace_back();
        } else if (c != '{' && c != '}' && c != ' ' && c != '\t') {
            pieces.back() += c;
        }
    }
    // The list starts with one piece, so there is one piece more than there are commas: "{1,2,}"
    // gives three and fails a request for two.
    if (pieces.size() != count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const char* begin = pieces[i].c_str();
        const char* end = nullptr;
        out[i] = parseFloat(begin, &end);
        // An empty piece has size 0, so an end pointer still at the start would look like a
        // complete read; the first test refuses it. The second refuses text after the number, as
        // in "12px".
        if (pieces[i].empty() || end != begin + pieces[i].size()) {
            return false;
        }
    }
    return true;
}

// A dot before the last slash belongs to a directory and is no extension: "a.b/sheet" becomes
// "a.b/sheet.png", while "ui/sheet.plist" becomes "ui/sheet.png".
std::string withPngExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + ".png";
    }
    return path.substr(0, dot) + ".png";
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // The initialiser of a static local runs once, so the handler is added once. The cache is not
    // deleted, which keeps the pointer captured by the handler valid.
    static SpriteFrameCache* instance = [] {
        auto* cache = new SpriteFrameCache();
        // Frames hold their textures: the textures the dropped frames alone held go in the
        // same purge. The texture cache registers its own handler first, so a purge never
        // adds a handler while the director runs them.
        TextureCache* textures = TextureCache::getInstance();
        Director::getInstance()->addPurgeHandler([cache, textures] {
            cache->removeUnusedSpriteFrames();
            textures->removeUnusedTextures();
        });
        return cache;
    }();
    return instance;
}

Dictionary* SpriteFrameCache::readFrames(const std::string& plist) {
    Dictionary* root = Dictionary::createWithContentsOfFile(plist);
    if (!root) {
        log("SpriteFrameCache: cannot read the sheet %s", plist.c_str());
        return nullptr;
    }
    // The cast gives null for a value of another type, so a "metadata" that is not a dictionary
    // ends in the same refusal.
    auto* metadata = dynamic_cast<Dictionary*>(root->objectForKey("metadata"));
    if (!metadata || metadata->valueForKey("format")->str() != "1") {
        log("SpriteFrameCache: %s is not a sheet of format 1", plist.c_str());
        return nullptr;
    }
    auto* frames = dynamic_cast<Dictionary*>(root->objectForKey("frames"));
    if (!frames) {
        log("SpriteFrameCache: %s has no frames dictionary", plist.c_str());
    }
    return frames;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(
        plist, withPngExtension(FileUtils::getInstance()->fullPathForFilename(plist)));
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFile) {
    ENG_ASSERT_MAIN_THREAD();
    // The sheet is checked before the texture is requested, so a bad sheet loads no texture.
    Dictionary* frames = readFrames(plist);
    if (!frames) {
        return false;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) {
        log("SpriteFrameCache: no texture %s for the sheet %s", textureFile.c_str(), plist.c_str());
        return false;
    }
    // Entries refused inside do not change the result: true means that the sheet and its texture
    // were read.
    addSpriteFrames(frames, texture, plist);
    return true;
}

void SpriteFrameCache::addSpriteFrames(Dictionary* frames, Texture2D* texture,
                                       const std::string& plist) {
    const float textureWidth = static_cast<float>(texture->getPixelsWide());
    const float textureHeight = static_cast<float>(texture->getPixelsHigh());
    for (const std::string& name : frames->keys()) {
        auto* entry = dynamic_cast<Dictionary*>(frames->objectForKey(name));
        float rect[4] = {};
        if (!entry || !parseNumbers(entry->valueForKey("frame")->str(), rect, 4)) {
            log("SpriteFrameCache: frame %s of %s has no readable \"frame\"", name.c_str(),
                plist.c_str());
            continue;
        }
        const bool rotated = entry->valueForKey("rotated")->boolValue();
        float offset[2] = {0, 0};
        // The width and height in "frame" are those of the upright picture even when it is stored
        // rotated, so they serve as the default without a swap.
        float sourceSize[2] = {rect[2], rect[3]};
        // An absent key keeps the default, while a key that is present but unreadable costs the
        // sheet this frame.
        if ((entry->hasKey("offset") &&
             !parseNumbers(entry->valueForKey("offset")->str(), offset, 2)) ||
            (entry->hasKey("sourceSize") &&
             !parseNumbers(entry->valueForKey("sourceSize")->str(), sourceSize, 2))) {
            log("SpriteFrameCache: frame %s of %s has an unreadable offset or source size",
                name.c_str(), plist.c_str());
            continue;
        }
        // A rotated frame covers its height across and its width down the texture.
        const float areaWidth = rotated ? rect[3] : rect[2];
        const float areaHeight = rotated ? rect[2] : rect[3];
        // The far edges may touch the texture's border: a rotated frame at x 14 with height 50
        // ends at 64 and fits a texture 64 wide.
        const bool inside = rect[0] >= 0 && rect[1] >= 0 && areaWidth >= 0 && areaHeight >= 0 &&
                            rect[0] + areaWidth <= textureWidth &&
                            rect[1] + areaHeight <= textureHeight;
        if (!inside) {
            log("SpriteFrameCache: frame %s of %s lies outside its %d x %d texture", name.c_str(),
                plist.c_str(), texture->getPixelsWide(), texture->getPixelsHigh());
            continue;
        }
        // Not autoreleased: the cache's reference is the only one, so the frame counts as
        // unused at once.
        auto* frame = new SpriteFrame();
        frame->initWithTexture(texture, Rect(rect[0], rect[1], rect[2], rect[3]), rotated,
                               Point(offset[0], offset[1]), Size(sourceSize[0], sourceSize[1]));
        addSpriteFrame(frame, name);
        frame->release();
    }
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) {
        return;
    }
    // Retained before the old frame is released: when the same frame is stored again under its
    // name, releasing first could destroy it.
    frame->retain();
    auto found = m_frames.find(name);
    if (found != m_frames.end()) {
        found->second->release();
        found->second = frame;
    } else {
        m_frames.emplace(name, frame);
    }
}

// The pointer is borrowed. A caller that keeps it must retain it, or the next purge may drop the
// frame.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    auto found = m_frames.find(name);
    return found == m_frames.end() ? nullptr : found->second;
}

// Reads the sheet again to learn the names and leaves the map alone if that fails. Removal goes by
// name, so a frame that has since replaced the sheet's own under that name goes too.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    Dictionary* frames = readFrames(plist);
    if (!frames) {
        return;
    }
    for (const std::string& name : frames->keys()) {
        removeSpriteFrameByName(name);
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto found = m_frames.find(name);
    if (found != m_frames.end()) {
        // Released before the erase, which makes the iterator invalid.
        found->second->release();
        m_frames.erase(found);
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    ENG_ASSERT_MAIN_THREAD();
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        // A count of 1 is the map's own reference, so releasing it destroys the frame and lets go
        // of its texture.
        if (it->second->retainCount() == 1) {
            it->second->release();
            // erase() returns the following entry, which is why the loop header does not advance.
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops the frames in use as well; their other holders keep them alive.
void SpriteFrameCache::removeSpriteFrames() {
    for (auto& entry : m_frames) {
        entry.second->release();
    }
    m_frames.clear();
}

} // namespace eng
