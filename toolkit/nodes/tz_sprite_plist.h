#pragma once
// TZSpritePList: a toolkit sprite with its own image (the layout's "filename", always a file)
// and named child sprites read from a layout description (tz_node_plist.h).

#include "toolkit/nodes/tz_node_plist.h"
#include "toolkit/nodes/tz_sprite.h"

#include <string>

class TZSpritePList : public TZSprite, public TZNodePList {
public:
    // Autoreleased, or null (with a log line) when the layout cannot be loaded.
    static TZSpritePList* create(const std::string& file, bool lazy = false,
                                 const char* sheet = nullptr);

    eng::Node* getNodeInstance() override { return this; }
    // Replaces the whole tree; on failure the sprite is left without children.
    virtual bool initFromPListFile(const std::string& file, bool lazy, const char* sheet);
    // Its own texture first, which also loads every toolkit child placed directly under it
    // (hidden ones too), then the visible sub-sprites.
    void loadVisibleSpriteTexture(bool async) override;
};
