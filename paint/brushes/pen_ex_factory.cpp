// PenEx::createPen: brush id to configured brush.

#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blank.h"
#include "paint/brushes/pen_ex_blur.h"
#include "paint/brushes/pen_ex_blur_tool.h"
#include "paint/brushes/pen_ex_cc_draw.h"
#include "paint/brushes/pen_ex_filled_rect.h"
#include "paint/brushes/pen_ex_flower_brush.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_normal_x.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/brushes/pen_ex_water_color.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// Maps a brush id to a function that makes the configured brush. createPen and hasPreset both
// search one table, kPenMakers, through findMaker, so an id counts as a preset exactly when the
// table has an entry for it. The template gives create functions with different return types the
// one signature the table needs.
template <class T> PenEx* make() {
    return T::create();
}

// Id 16 follows the picture's data version.
PenEx* makeLinePen() {
    // The flag is read each time a pen is made, so changing it leaves existing pens as they are.
    if (PenEx::s_replacePen16AsNormalX) {
        return PenExNormalX::create();
    }
    return PenExCCDraw::create();
}

struct PenMaker {
    int id;
    PenEx* (*make)();
};

// Sorted by id.
constexpr PenMaker kPenMakers[] = {
    {1, &make<PenExBlur>},
    {2, &make<PenExNormal>},
    {3, &PenEx::createPenCrayon},
    {4, &PenEx::createPenChalk},
    {5, &PenEx::createPenBigWater},
    {6, &PenEx::createPenMediumWater},
    {7, &PenEx::createPenBristiles},
    {8, &make<PenExGlow>},
    {9, &PenEx::createPenMediumWater2},
    {10, &PenEx::createPenBristiles2},
    {11, &PenEx::createPenMarkBrush},
    {12, &make<PenExWaterColorBasic>},
    {13, &make<PenExWaterColorBig>},
    {14, &PenEx::createPenOilBrush},
    {15, &PenEx::createPenSkinSoftBrush},
    {16, &makeLinePen},
    {17, &make<PenExSalixLeaf>},
    {18, &make<PenExBlurTool>},
    {19, &make<PenExBlank>},
    {20, &make<PenExHollow>},
    {254, &make<PenExFilledRect>},
    {1001, &PenEx::createPenCloudBrush},
    {1002, &make<PenExFlowerBrush>},
    {1003, &PenEx::createPenLeafBrush},
    {1004, &PenEx::createPenGrassBrush},
};

// Evaluated by the compiler: an entry out of order, or an id entered twice, stops the build.
// Without that order the binary search in findMaker could miss ids that are in the table.
constexpr bool sortedById() {
    for (size_t i = 1; i < std::size(kPenMakers); ++i) {
        if (kPenMakers[i - 1].id >= kPenMakers[i].id) {
            return false;
        }
    }
    return true;
}
static_assert(sortedById(), "kPenMakers must be sorted by id, each id once");

const PenMaker* findMaker(int id) {
    const PenMaker* end = std::end(kPenMakers);
    const PenMaker* found =
        std::lower_bound(std::begin(kPenMakers), end, id,
                         [](const PenMaker& maker, int key) { return maker.id < key; });
    // lower_bound gives the first entry whose id is not below the key, which need not be a match:
    // 21 lands on the entry for 254 and yields null. An id above 1004 gives `end`, which must be
    // ruled out before it is dereferenced.
    return found != end && found->id == id ? found : nullptr;
}

PenEx* createById(int id) {
    const PenMaker* maker = findMaker(id);
    return maker ? maker->make() : nullptr;
}

} // namespace

bool PenEx::hasPreset(int id) {
    return findMaker(id) != nullptr;
}

PenEx* PenEx::createPen(int id) {
    PenEx* pen = createById(id);
    if (pen) {
        // The id is set only after the maker has returned, so code run by a brush's create or init
        // can't rely on brushId yet.
        pen->brushId = id;
    }
    return pen;
}
