#pragma once
// A 9-slice sprite: an image cut by a centre rectangle into a 3 x 3 grid and stretched to the
// content size. The four corners keep their size in the image, the top and bottom edges
// stretch horizontally only, the left and right edges vertically only and the centre both
// ways. The node can be resized any number of times.
//
// The centre rectangle is (x, y, w, h) in image pixels from the image's top left. A rectangle
// reaching outside the image is clamped into it, and a content size smaller than the two
// corners together (on either axis) is raised to it, each with a log line.
//
// It has the colour and opacity protocol of every node; the blend and opacity-modifies-RGB
// follow the texture's premultiplication as for sprites. The nine parts draw in one call with
// the node's program, by default "ShaderPositionTextureColor".

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/scene/node.h"

#include <string>

namespace eng {

class Texture2D;

class Scale9Sprite : public Node {
public:
    // Through the texture cache; the content size is the image's unless given. Null and a log
    // line when the image cannot be loaded.
    static Scale9Sprite* create(const std::string& file, const Rect& centreRect);
    static Scale9Sprite* create(const std::string& file, const Rect& centreRect,
                                const Size& preferredSize);
    ~Scale9Sprite() override;

    bool initWithFile(const std::string& file, const Rect& centreRect, const Size& preferredSize);
    // A zero preferred size means the image's size. The anchor becomes (0.5, 0.5).
    bool initWithTexture(Texture2D* texture, const Rect& centreRect, const Size& preferredSize);

    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }
    // Raised to the corners' size where smaller.
    void setContentSize(const Size& size) override;

    // The centre rectangle after clamping.
    const Rect& getCapInsets() const { return m_centre; }
    // The image's size.
    const Size& getOriginalSize() const { return m_originalSize; }
    Texture2D* getTexture() const { return m_texture; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void draw() override;

private:
    // The corners' size: the widths left and right of the centre, the heights above and below.
    Size cornersSize() const;

    Texture2D* m_texture = nullptr;
    Rect m_centre;
    Size m_originalSize;
    BlendFunc m_blendFunc = kBlendAlphaNonPremultiplied;
    bool m_programReported = false;
};

} // namespace eng
