#pragma once
// PenExBlurTool: the blur brush (brush id 18). It paints nothing on the GPU: each stamp blurs a
// disc of a CPU copy of the layer (blurImage, given by the colouring scene) in place with the
// 3 x 3 kernel 1 2 1 / 2 4 2 / 1 2 1, and the scene uploads the changed rectangle into the
// layer's texture with updateImgaeToTexture. A stamp stages its rectangle through a block
// preallocated for the largest disc, so no stamp allocates. Main (GL) thread only.

#include "paint/brushes/pen_ex.h"

#include "engine/core/geometry.h"

#include <cstddef>
#include <memory>

namespace eng {
class Image;
} // namespace eng

class TZCanvas;

class PenExBlurTool : public PenEx {
public:
    // Null when "nil.png" does not load.
    static PenExBlurTool* create();

    PenExBlurTool();
    ~PenExBlurTool() override;

    using PenEx::init;
    // On "nil.png": tip scale 1 recorded as the 100 % size, then size 0.2.
    bool init() override;

    // The tip scale becomes the size; the disc is trunc(d * r) across, d running from 10 at
    // 0.2 to 128 at 5 (clamped), and the spacing is half of it.
    void setPenSize(float size, int index = 0) override;
    // Does nothing: the spacing follows the size only.
    void setDrawStep(int step) override;
    // 2 * (blurDiameter / 2) + 3: the disc across its centre pixel and the kernel's reach of
    // one pixel on each side.
    int getPenDrawingSize() const override;
    // Blurs the disc around c in blurImage and grows blurDirtyRect; nothing without an image
    // or for a point outside it.
    void _visitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                      bool repeat) override;

    // The image is retained (the old one released) and blurDirtyRect emptied. Its rows are
    // taken bottom row first, the order of every GL read-back (getCanvasImageNew(false, ...)),
    // so image pixel (x, y) is canvas pixel (x, y) and the rectangle uploads to the same rows.
    void setBlurImage(eng::Image* image);
    eng::Image* getBlurImage() const { return blurImage; }
    // Uploads the changed part of blurImage into the canvas texture (the rectangle, or the
    // whole image when the rectangle does not fit the scratch block) through texture unit 1,
    // without swapping, and empties the rectangle. False, and nothing uploaded, without a
    // canvas, without an image or with nothing changed; else the upload's result. The flag is
    // handed on to the canvas and changes nothing.
    bool updateImgaeToTexture(TZCanvas* canvas, bool flag);

    int getBlurDiameter() const { return blurDiameter; }
    size_t getScratchSize() const { return scratchSize; }
    // In blurImage's pixels and rows; width 0 when empty.
    const eng::Rect& getBlurDirtyRect() const { return blurDirtyRect; }

private:
    int blurDiameter = 0;
    size_t scratchSize = 0;
    std::unique_ptr<unsigned char[]> scratchBuffer;
    eng::Image* blurImage = nullptr;
    eng::Rect blurDirtyRect;
};
