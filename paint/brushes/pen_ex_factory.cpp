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

namespace {

PenEx* createById(int id) {
    switch (id) {
    case 1:
        return PenExBlur::create();
    case 2:
        return PenExNormal::create();
    case 3:
        return PenEx::createPenCrayon();
    case 4:
        return PenEx::createPenChalk();
    case 5:
        return PenEx::createPenBigWater();
    case 6:
        return PenEx::createPenMediumWater();
    case 7:
        return PenEx::createPenBristiles();
    case 9:
        return PenEx::createPenMediumWater2();
    case 10:
        return PenEx::createPenBristiles2();
    case 11:
        return PenEx::createPenMarkBrush();
    case 12:
        return PenExWaterColorBasic::create();
    case 13:
        return PenExWaterColorBig::create();
    case 14:
        return PenEx::createPenOilBrush();
    case 15:
        return PenEx::createPenSkinSoftBrush();
    case 19:
        return PenExBlank::create();
    case 1001:
        return PenEx::createPenCloudBrush();
    case 1002:
        return PenExFlowerBrush::create();
    case 1003:
        return PenEx::createPenLeafBrush();
    case 1004:
        return PenEx::createPenGrassBrush();
    case 8:
        return PenExGlow::create();
    case 16:
        if (PenEx::s_replacePen16AsNormalX) {
            return PenExNormalX::create();
        }
        return PenExCCDraw::create();
    case 254:
        return PenExFilledRect::create();
    case 17:
        return PenExSalixLeaf::create();
    case 18:
        return PenExBlurTool::create();
    case 20:
        return PenExHollow::create();
    default:
        return nullptr;
    }
}

} // namespace

PenEx* PenEx::createPen(int id) {
    PenEx* pen = createById(id);
    if (pen) {
        pen->brushId = id;
    }
    return pen;
}
