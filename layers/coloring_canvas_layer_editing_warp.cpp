// The layer transform editor's perspective and grid-warp modes: their handles, and the
// transforms that replace the copied pixels when a handle is released.

#include "layers/coloring_canvas_layer_editing.h"

#include "layers/grid_line_layer.h"
#include "layers/jhlabs/perspective_filter.h"
#include "layers/jhlabs/warp_filter.h"
#include "layers/jhlabs/warp_grid.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/image/image.h"
#include "engine/render/sprite_batch_node.h"
#include "paint/raster/tz_graphics_pixels.h"
#include "toolkit/nodes/tz_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kPointHandle = "transformMove.png";
// Longer side in pixels above which the first transform of a mode is assumed slow, before any step
// has been timed.
constexpr int kSlowPerspectiveSide = 1024;
constexpr int kSlowWarpSide = 2048;

struct EdgeCorners {
    int edge;
    int first;
    int second;
};
// Each edge handle with the two corners it lies between.
constexpr EdgeCorners kEdges[] = {
    {ColoringCanvasLayerEditing::kEdgeTop, ColoringCanvasLayerEditing::kCornerTopLeft,
     ColoringCanvasLayerEditing::kCornerTopRight},
    {ColoringCanvasLayerEditing::kEdgeRight, ColoringCanvasLayerEditing::kCornerTopRight,
     ColoringCanvasLayerEditing::kCornerBottomRight},
    {ColoringCanvasLayerEditing::kEdgeBottom, ColoringCanvasLayerEditing::kCornerBottomLeft,
     ColoringCanvasLayerEditing::kCornerBottomRight},
    {ColoringCanvasLayerEditing::kEdgeLeft, ColoringCanvasLayerEditing::kCornerTopLeft,
     ColoringCanvasLayerEditing::kCornerBottomLeft},
};

// Takes the pointer by reference so that the member itself becomes null: a second call does
// nothing, and the null tests on these members keep telling whether a warp is prepared.
template <class T> void releaseAndClear(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

} // namespace

void ColoringCanvasLayerEditing::enterPerspectiveMode() {
    exitAllMode();
    transformMode = kModePerspective;
    lazyReadSelectedAreaImage();
    const eng::Rect& a = selectedAreaRect;
    GridLineLayer* overlay = getGridLineLayer();
    overlay->setDrawDottedLine(false, 0);
    overlay->setContentSize(a.size);
    overlay->setPosition(a.origin);
    // A 2 x 2 mesh has one point per corner, so its indexes 0 to 3 equal the corner tags. The
    // extra pixel matches onCornerMoved, which puts a bottom corner at y = height, not height - 1.
    setOverlayMesh(jhlabs::WarpGrid::create(2, 2, static_cast<int>(a.size.width) + 1,
                                            static_cast<int>(a.size.height) + 1));
    // callProcessingFunc goes by the last step's time, and there is none yet, so the size decides
    // whether the first release shows the wait indicator.
    slowProcessing = selectedAreaImage &&
                     std::max(selectedAreaImage->getWidth(), selectedAreaImage->getHeight()) >
                         kSlowPerspectiveSide;
    addPerspectiveHandles();
}

// Node space has y up, so the top handles take getMaxY. Dragging only moves handles and overlay;
// the filter runs on release because it blocks the main thread.
void ColoringCanvasLayerEditing::addPerspectiveHandles() {
    const eng::Rect& a = selectedAreaRect;
    const struct {
        int tag;
        eng::Point position;
    } handles[] = {
        {kCornerTopLeft, {a.getMinX(), a.getMaxY()}},
        {kCornerTopRight, {a.getMaxX(), a.getMaxY()}},
        {kCornerBottomLeft, {a.getMinX(), a.getMinY()}},
        {kCornerBottomRight, {a.getMaxX(), a.getMinY()}},
        {kEdgeTop, {a.getMidX(), a.getMaxY()}},
        {kEdgeRight, {a.getMaxX(), a.getMidY()}},
        {kEdgeBottom, {a.getMidX(), a.getMinY()}},
        {kEdgeLeft, {a.getMinX(), a.getMidY()}},
    };
    for (const auto& place : handles) {
        TZSprite* handle = createUIButton(place.position, kPointHandle, 0);
        if (!handle) {
            continue;
        }
        handle->setTag(place.tag);
        const auto release = [this](eng::Node*, TZMoveEvent*) {
            callProcessingFunc([this] { doPerspectiveTransformFromUI(); });
        };
        if (place.tag < kEdgeTop) {
            handle->setOnMoving([this](eng::Node* node, TZMoveEvent*) {
                onCornerMoved(static_cast<TZSprite*>(node));
            });
            handle->setOnTouchEnded([this, release](eng::Node* node, TZMoveEvent* event) {
                onCornerMoved(static_cast<TZSprite*>(node));
                release(node, event);
            });
        } else {
            // Records where the finger starts, so the first move has a point to measure from.
            // Batch space takes the editor's own scale and rotation out of the movement, as the
            // corner positions need.
            handle->setOnTouchAble([this](eng::Node*, eng::Touch* touch) {
                m_lastEdgePoint = getUIBatchNode()->convertToNodeSpace(touch->getLocation());
            });
            handle->setOnMoving([this](eng::Node* node, TZMoveEvent* event) {
                const eng::Point now =
                    getUIBatchNode()->convertToNodeSpace(event->touch->getLocation());
                onEdgeMoved(static_cast<TZSprite*>(node), now - m_lastEdgePoint);
                m_lastEdgePoint = now;
            });
            handle->setOnTouchEnded([this, release](eng::Node* node, TZMoveEvent* event) {
                // The moves have already been applied, so a zero step leaves the corners where
                // they are and only sets the mesh and the edge middles from them once more.
                onEdgeMoved(static_cast<TZSprite*>(node), eng::Point());
                release(node, event);
            });
        }
    }
}

// Writes the handle's place into the overlay mesh, then recentres the two edge handles next to
// this corner. onEdgeMoved calls it for the corners it shifts, so mesh and middles follow either
// kind of drag.
void ColoringCanvasLayerEditing::onCornerMoved(TZSprite* handle) {
    const eng::Rect& a = selectedAreaRect;
    const int tag = handle->getTag();
    if (jhlabs::WarpGrid* mesh = getGridLineLayer()->getDrawGridPoints();
        mesh && tag >= 0 && tag < mesh->getRows() * mesh->getCols()) {
        mesh->getXGrid()[tag] = handle->getPositionX() - a.origin.x;
        // The mesh counts y down from the area's top, handles count it up. With origin y 200 and
        // height 150, a handle at y 350 gives 0 and one at 200 gives 150.
        mesh->getYGrid()[tag] = a.size.height - (handle->getPositionY() - a.origin.y);
    }
    for (const EdgeCorners& edge : kEdges) {
        if (edge.first != tag && edge.second != tag) {
            continue;
        }
        TZSprite* middle = getUIButton(edge.edge);
        TZSprite* first = getUIButton(edge.first);
        TZSprite* second = getUIButton(edge.second);
        if (middle && first && second) {
            middle->setPosition((first->getPosition() + second->getPosition()) / 2);
        }
    }
}

// Shifts both ends of the edge; onCornerMoved then puts the dragged handle back halfway between
// them, so it cannot drift off the edge. Raising the top edge by 10 lifts the left and right
// middles by 5.
void ColoringCanvasLayerEditing::onEdgeMoved(TZSprite* handle, const eng::Point& delta) {
    for (const EdgeCorners& edge : kEdges) {
        if (edge.edge != handle->getTag()) {
            continue;
        }
        for (int tag : {edge.first, edge.second}) {
            if (TZSprite* corner = getUIButton(tag)) {
                corner->setPosition(corner->getPosition() + delta);
                onCornerMoved(corner);
            }
        }
    }
}

// Turns the corner handles' places into the area image's pixels. For an area at (100, 200) sized
// 300 x 150, handles at its own corners give (0, 0), (300, 0), (300, 150) and (0, 150).
void ColoringCanvasLayerEditing::getPerspective4Points(eng::Point& topLeft, eng::Point& topRight,
                                                       eng::Point& bottomRight,
                                                       eng::Point& bottomLeft) {
    const eng::Rect& a = selectedAreaRect;
    const float height = static_cast<float>(static_cast<int>(a.size.height));
    const auto point = [&](int tag) {
        TZSprite* handle = getUIButton(tag);
        const eng::Point p = (handle ? handle->getPosition() : eng::Point()) - a.origin;
        return eng::Point(p.x, height - p.y);
    };
    topLeft = point(kCornerTopLeft);
    topRight = point(kCornerTopRight);
    bottomRight = point(kCornerBottomRight);
    bottomLeft = point(kCornerBottomLeft);
}

void ColoringCanvasLayerEditing::doPerspectiveTransformFromUI() {
    eng::Point p0, p1, p2, p3;
    getPerspective4Points(p0, p1, p2, p3);
    // The order goes clockwise from the top left, so bottom right comes before bottom left, unlike
    // in the tags.
    doPerspectiveTransform(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    eng::Rect box;
    bool first = true;
    for (int tag : {kCornerTopLeft, kCornerTopRight, kCornerBottomLeft, kCornerBottomRight}) {
        if (TZSprite* handle = getUIButton(tag)) {
            if (first) {
                box = eng::Rect(handle->getPosition().x, handle->getPosition().y, 0, 0);
                first = false;
            } else {
                TZUtils::rectAdd(box, handle->getPosition());
            }
        }
    }
    setTouchRectToArea(box);
}

// Filters the copied pixels in selectedAreaImage, not the canvas, so repeated drags do not
// resample an earlier result. Both early returns come before the clear and leave the canvas as it
// is.
void ColoringCanvasLayerEditing::doPerspectiveTransform(float x0, float y0, float x1, float y1,
                                                        float x2, float y2, float x3, float y3) {
    transformMode = kModePerspective;
    lazyReadSelectedAreaImage();
    if (!selectedAreaImage) {
        return;
    }
    jhlabs::PerspectiveFilter filter;
    if (!filter.setCorners(x0, y0, x1, y1, x2, y2, x3, y3)) {
        eng::log("ColoringCanvasLayerEditing: a perspective quad that cannot be used; the "
                 "content stays as it was");
        return;
    }
    // Only the part of the corners' box that lies on the canvas is filtered: the box of far
    // corners would cost memory for pixels nobody sees.
    eng::Rect area = selectedAreaRect;
    // Canvas rects start at the bottom, image rows at the top. On a canvas 800 high, an area at y
    // 200 with height 150 gets top = 800 - 200 - 150 = 450.
    TZUtils::rectInvertY(area, static_cast<float>(canvasHeight));
    const int left = static_cast<int>(area.origin.x);
    const int top = static_cast<int>(area.origin.y);
    // The whole canvas as seen from the area image. With left 100 and top 450, the window starts
    // at (-100, -450); a result there lands at canvas (0, 0) once left and top are added back.
    const jhlabs::Rectangle window{-left, -top, canvasWidth, canvasHeight};
    jhlabs::Rectangle region;
    eng::Image* image = filter.filterWindow(selectedAreaImage, window, region);
    clearByDraw(0, 0, 0, 0);
    if (image) {
        uploadTopDown(image, left + region.x, top + region.y);
        image->release();
    }
    contentChanged = true;
}

// Builds the warp from the copied area, with one grid cell of padding on each side as room for
// points dragged beyond it. For 300 x 150 and 3 x 3, cells are 100 x 50, the images 500 x 250 and
// the mesh 6 x 6.
bool ColoringCanvasLayerEditing::prepareGridWarp(int rows, int cols) {
    releaseGridWarp();
    gridWarpRows = rows;
    gridWarpCols = cols;
    transformMode = kModeGridWarp;
    lazyReadSelectedAreaImage();
    if (!selectedAreaImage || rows < 1 || cols < 1) {
        return false;
    }
    const int w = selectedAreaImage->getWidth();
    const int h = selectedAreaImage->getHeight();
    const int cw = w / cols;
    const int ch = h / rows;
    const int paddedWidth = w + 2 * cw;
    const int paddedHeight = h + 2 * ch;
    // Two padded images besides the area's: no more pixels each than an image may have.
    if (static_cast<uint64_t>(paddedWidth) * static_cast<uint64_t>(paddedHeight) <=
        eng::Image::getMaxPixelCount()) {
        warpSourceImage = TZGraphicsPixels::createNewImage(paddedWidth, paddedHeight, 0);
        warpOutputImage = TZGraphicsPixels::createNewImage(paddedWidth, paddedHeight, 0);
    }
    // n cells need n + 1 lines, and the padding adds one more on each side: hence + 3.
    jhlabs::WarpGrid* source =
        jhlabs::WarpGrid::create(rows + 3, cols + 3, paddedWidth, paddedHeight, cw, ch);
    jhlabs::WarpGrid* dest = source ? source->clone() : nullptr;
    if (source && dest) {
        warpSourceGrid = source;
        warpDestGrid = dest;
        warpSourceGrid->retain();
        warpDestGrid->retain();
    }
    if (!warpSourceImage || !warpOutputImage || !warpDestGrid) {
        eng::log("ColoringCanvasLayerEditing: no memory for a %dx%d grid warp", paddedWidth,
                 paddedHeight);
        releaseGridWarp();
        return false;
    }
    TZGraphicsPixels::copyImage(warpSourceImage, selectedAreaImage, cw, ch, 0, 0);
    return true;
}

// The padding is equal on opposite sides, so the margins can be taken off the bottom-left origin
// although the mesh counts from the top.
eng::Rect ColoringCanvasLayerEditing::paddedRect() const {
    if (!warpSourceGrid || !warpSourceImage) {
        return selectedAreaRect;
    }
    return eng::Rect(selectedAreaRect.origin.x - warpSourceGrid->getMarginX(),
                     selectedAreaRect.origin.y - warpSourceGrid->getMarginY(),
                     static_cast<float>(warpSourceImage->getWidth()),
                     static_cast<float>(warpSourceImage->getHeight()));
}

bool ColoringCanvasLayerEditing::enterGridWarpMode(int rows, int cols) {
    const int previousMode = transformMode;
    exitAllMode();
    transformMode = kModeGridWarp;
    // A warp prepared earlier with the same counts is reused; the handles then start from the
    // points warpDestGrid holds.
    const bool keep = warpSourceImage && rows == gridWarpRows && cols == gridWarpCols;
    if (!keep) {
        releaseGridWarp();
        slowProcessing = std::max(static_cast<int>(selectedAreaRect.size.width),
                                  static_cast<int>(selectedAreaRect.size.height)) > kSlowWarpSide;
        if (slowProcessing) {
            TZUtils::showWaitting(nullptr, processingText(), 0);
        }
        gridWarpRows = rows;
        gridWarpCols = cols;
        const bool prepared = prepareGridWarp(rows, cols);
        if (slowProcessing) {
            TZUtils::hideWaitting();
        }
        if (!prepared) {
            // Back to the mode the user was in; a warp of another size cannot be kept, so
            // that one falls back to free transform.
            if (previousMode == kModePerspective) {
                enterPerspectiveMode();
            } else {
                enterNormalMode();
            }
            return false;
        }
    }
    const eng::Rect padded = paddedRect();
    GridLineLayer* overlay = getGridLineLayer();
    overlay->setDrawDottedLine(false, 0);
    overlay->setContentSize(padded.size);
    overlay->setPosition(padded.origin);
    setOverlayMesh(warpDestGrid);
    const int meshRows = warpDestGrid->getRows();
    const int meshCols = warpDestGrid->getCols();
    const float* xs = warpDestGrid->getXGrid();
    const float* ys = warpDestGrid->getYGrid();
    // The outermost ring gets no handles, so the padded border stays fixed. A 6 x 6 mesh gives 16
    // handles, the first with tag 1 * 6 + 1 = 7.
    for (int r = 1; r < meshRows - 1; ++r) {
        for (int c = 1; c < meshCols - 1; ++c) {
            const int index = r * meshCols + c;
            // Mesh y runs down from 0 at the top: with 250 rows, y = 50 sits 199 above the padded
            // origin. onWarpHandleMoved reverses the same formula.
            const eng::Point at(padded.origin.x + xs[index],
                                padded.origin.y + (padded.size.height - 1 - ys[index]));
            TZSprite* handle = createUIButton(at, kPointHandle, 0);
            if (!handle) {
                continue;
            }
            handle->setTag(index);
            handle->setOnMoving([this](eng::Node* node, TZMoveEvent*) {
                onWarpHandleMoved(static_cast<TZSprite*>(node));
            });
            handle->setOnTouchEnded([this](eng::Node* node, TZMoveEvent*) {
                onWarpHandleMoved(static_cast<TZSprite*>(node));
                callProcessingFunc([this] { doGridWarp(); });
            });
        }
    }
    slowProcessing = std::max(padded.size.width, padded.size.height) > kSlowPerspectiveSide;
    return true;
}

// Moves the point in the destination mesh only; the source mesh keeps the regular grid the warp
// starts from. A tag outside the mesh would write past the arrays.
void ColoringCanvasLayerEditing::onWarpHandleMoved(TZSprite* handle) {
    if (!warpDestGrid) {
        return;
    }
    const int tag = handle->getTag();
    if (tag < 0 || tag >= warpDestGrid->getRows() * warpDestGrid->getCols()) {
        return;
    }
    const eng::Rect padded = paddedRect();
    const eng::Point d = handle->getPosition() - padded.origin;
    warpDestGrid->getXGrid()[tag] = d.x;
    warpDestGrid->getYGrid()[tag] = padded.size.height - 1 - d.y;
}

// Warps the padded copy from the source mesh to the destination mesh, so a release starts from the
// original pixels, not from the last result. False means that no warp is prepared.
bool ColoringCanvasLayerEditing::doGridWarp() {
    if (!warpSourceGrid || !warpDestGrid || !warpSourceImage || !warpOutputImage) {
        return false;
    }
    jhlabs::WarpFilter filter(warpSourceGrid, warpDestGrid);
    // The output image is reused; pixels the new warp does not reach would otherwise keep the last
    // one's.
    std::memset(warpOutputImage->getData(), 0, warpOutputImage->getDataLen());
    filter.filter(warpSourceImage, warpOutputImage);
    eng::Rect padded = paddedRect();
    TZUtils::rectInvertY(padded, static_cast<float>(canvasHeight));
    // The upload packs the image it is given: the output stays whole for the next warp.
    eng::Image* copy = TZGraphicsPixels::cloneImage(warpOutputImage);
    if (copy) {
        uploadTopDown(copy, static_cast<int>(padded.origin.x), static_cast<int>(padded.origin.y));
        copy->release();
    }
    contentChanged = true;
    return true;
}

// Also clears a partly built set, as prepareGridWarp needs after a failed allocation.
void ColoringCanvasLayerEditing::releaseGridWarp() {
    releaseAndClear(warpSourceImage);
    releaseAndClear(warpOutputImage);
    releaseAndClear(warpSourceGrid);
    releaseAndClear(warpDestGrid);
}
