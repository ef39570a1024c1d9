#include "coloring/coloring_scene.h"

#include "toolkit/nodes/tz_layer.h"

#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>

namespace {

bool shown(const eng::Node* node) {
    return node && node->isVisible();
}

// The amount that brings a box lying out to one side of the area back: the smaller of the two
// edge distances, so a small box ends inside the area and a large one keeps covering it.
// Zero when the box overlaps the area on both sides, or lies within it.
float pullBack(float boxMin, float boxMax, float areaMin, float areaMax) {
    if (boxMax < areaMax && boxMin < areaMin) {
        return std::min(areaMax - boxMax, areaMin - boxMin);
    }
    if (boxMin > areaMin && boxMax > areaMax) {
        return -std::min(boxMin - areaMin, boxMax - areaMax);
    }
    return 0;
}

} // namespace

void ColoringScene::doUpdateFixUI(float) {
    eng::Node* reference = subToolbar          ? subToolbar
                           : closingSubToolbar ? closingSubToolbar
                                               : bottomToolbar;
    if (reference) {
        const eng::Rect box = reference->boundingBox();
        eng::Node* parent = reference->getParent();
        const eng::Point top{0, box.getMaxY()};
        const float worldTop = parent ? parent->convertToWorldSpace(top).y : top.y;
        const float base = std::trunc(worldTop + kFixUIBaseGap);
        float row = base;
        if (shown(penSizeSlider)) {
            penSizeSlider->setPositionY(base);
            row = base + kFixUIRowGap;
        }
        float labelRow = row;
        if (shown(mandalaSlider)) {
            mandalaSlider->setPositionY(row);
            labelRow = row + kFixUIRowGap;
        } else if (shown(paintCopyOpacitySlider)) {
            paintCopyOpacitySlider->setPositionY(row);
            labelRow = row + kFixUIRowGap;
        }
        if (layerNameLabel) {
            layerNameLabel->setPositionY(labelRow);
        }
        if (shown(penOpacitySlider)) {
            penOpacitySlider->setPositionY(base);
        } else if (shown(fillOpacitySlider)) {
            fillOpacitySlider->setPositionY(base);
        }
    }
    if (canvasGestureActive && coloringLayer) {
        fixCanvasIntoCentralArea();
    }
}

void ColoringScene::fixCanvasIntoCentralArea() {
    const eng::Rect box = coloringLayer->boundingBox();
    const float dx =
        pullBack(box.getMinX(), box.getMaxX(), centralRect.getMinX(), centralRect.getMaxX());
    const float dy =
        pullBack(box.getMinY(), box.getMaxY(), centralRect.getMinY(), centralRect.getMaxY());
    if (dx != 0 || dy != 0) {
        const eng::Point position = coloringLayer->getPosition();
        coloringLayer->setPosition({position.x + dx, position.y + dy});
    }
}
