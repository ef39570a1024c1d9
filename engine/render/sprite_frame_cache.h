#pragma once
// Sprite frames by name, loaded from sprite sheets.
//
// A sheet is an XML property list of our own format:
//   frames   -> { name -> { frame: "{{x,y},{w,h}}" (texture pixels, origin top left),
//                           rotated: bool, offset: "{x,y}", sourceSize: "{w,h}" } }
//   metadata -> { format: 1, textureFileName, size: "{W,H}" }
// "offset" (default {0,0}) and "sourceSize" (default the frame's size) may be left out. A
// rotated frame is stored turned 90 degrees clockwise (see sprite_frame.h). A frame that does
// not lie inside the texture is refused with a log line; the sheet's other frames load.
//
// The cache holds one reference to each frame; removeUnusedSpriteFrames() drops the frames
// nothing else holds, and runs with the director's purgeCachedData(). Main thread only.

#include <map>
#include <string>

namespace eng {

class Dictionary;
class SpriteFrame;
class Texture2D;

class SpriteFrameCache {
public:
    // The first call registers the purge of unused frames (and then of the textures only they
    // held) with the director.
    static SpriteFrameCache* getInstance();

    // The texture is the sheet's file with its extension changed to ".png", next to it.
    // Frames replace frames of the same name. False and a log line when the sheet or its
    // texture cannot be read, or the sheet is not of format 1.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The texture is `textureFile`, through the texture cache.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    // Retained; replaces a frame of the same name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when absent.
    SpriteFrame* spriteFrameByName(const std::string& name) const;

    // The frames the sheet names.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrameByName(const std::string& name);
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    unsigned getSpriteFrameCount() const { return static_cast<unsigned>(m_frames.size()); }

private:
    SpriteFrameCache() = default;
    // The sheet's "frames" dictionary, or null with a log line.
    static Dictionary* readFrames(const std::string& plist);
    void addSpriteFrames(Dictionary* frames, Texture2D* texture, const std::string& plist);

    std::map<std::string, SpriteFrame*> m_frames;
};

} // namespace eng
