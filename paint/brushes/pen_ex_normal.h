#pragma once
// PenExNormal: the hard brush (brush id 2). Its tip is a frame "brushn%03d.png" of a sprite
// sheet, frame n a hard disc about n pixels across; the size is that integer n (1..30) and
// the spacing follows it, trunc(n / 10 * r). With s_useTextureNew the newer sheet is drawn
// alpha-only and blended by maximum, so overlapping stamps of one stroke never build up.

#include "paint/brushes/pen_ex.h"

#include <string>

namespace eng {
class SpriteFrame;
} // namespace eng

class PenExNormal : public PenEx {
public:
    static constexpr const char* kSheetNew = "newbrush/hardnew.plist";
    static constexpr const char* kTextureNew = "newbrush/hardnew.png";
    static constexpr const char* kSheetOld = "newbrush/hard.plist";
    static constexpr const char* kTextureOld = "newbrush/hard.png";
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 30;

    // True: the newer sheet, blend (ONE, ONE) with GL_MAX (on GL below 3.0 (ONE,
    // ONE_MINUS_SRC_ALPHA) with GL_FUNC_ADD), shader type 1 with multiplier 1.2 and pencil
    // opacity. False: the older sheet with the tip's default blend and shader. Read when the
    // brush is made and at every size change; written by the colouring scene.
    static bool s_useTextureNew;

    // Null when the sheet or its texture does not load.
    static PenExNormal* create();

    using PenEx::init;
    // Loads the sheet of s_useTextureNew and configures the brush at size 3.
    bool init() override;

    // Equal to the current size: nothing. Otherwise trunc(size) clamped to 1..30 picks the
    // frame at tip scale 1 (with the older sheet, size 1 on a canvas that is not HD shows
    // frame 2 at scale 0.5) and the spacing trunc(n / 10 * r).
    void setPenSize(float size, int index = 0) override;
    float getPenSize(int index = 0) const override;
    // Does nothing: the spacing follows the size only.
    void setDrawStep(int step) override;
    // trunc((size + 4) * r).
    int getPenDrawingSize() const override;

    // The sheet the brush was made from.
    bool isUsingTextureNew() const { return usesTextureNew; }

private:
    // The frame of the brush's own sheet, loading the sheet again when another sheet's frames
    // of the same name took its place in the frame cache; null (logged) when absent.
    eng::SpriteFrame* frameForSize(int n);

    float normalPenSize = 0;
    bool usesTextureNew = true;
};
