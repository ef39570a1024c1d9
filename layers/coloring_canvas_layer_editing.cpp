// The layer transform editor: its fields, free transform with its handles, the guide overlay
// and the drawing of the content.

#include "layers/coloring_canvas_layer_editing.h"

#include "layers/grid_line_layer.h"
#include "layers/jhlabs/warp_grid.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/matrix_stack.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/raster/tz_graphics_pixels.h"
#include "toolkit/nodes/tz_sprite.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* kButtonsTexture = "imgs/common/transformBtns.png";
constexpr const char* kButtonsSheet = "imgs/common/transformBtns.plist";
constexpr unsigned kButtonsCapacity = 4;
// Handle scales keep this magnitude: a finger at the centre must not give scale 0.
constexpr float kMinHandleScale = 0.01f;

// The size comes from the finger and the sign from the current scale, so mirrored content stays
// mirrored while it is resized: 1.5 with a scale of -1 gives -1.5, and 0.004 gives -0.01.
float keepSign(float magnitude, float signOf) {
    return std::copysign(std::max(magnitude, kMinHandleScale), signOf);
}

} // namespace

const char* ColoringCanvasLayerEditing::processingText() {
    return s_isChina ? "处理中..." : s_isJap ? "処理中..." : "Processing...";
}

ColoringCanvasLayerEditing* ColoringCanvasLayerEditing::create() {
    return eng::create<ColoringCanvasLayerEditing>();
}

// The three objects are made on demand, so each may still be null here.
ColoringCanvasLayerEditing::~ColoringCanvasLayerEditing() {
    releaseGridWarp();
    for (eng::Object* object :
         std::initializer_list<eng::Object*>{previewRender, selectedAreaImage, transformDrawer}) {
        if (object) {
            object->release();
        }
    }
}

bool ColoringCanvasLayerEditing::init() {
    if (!TZCanvas::init()) {
        return false;
    }
    // The node's position is its anchor's, so reset and the handles can work from it.
    ignoreAnchorPointForPosition(false);
    anchorBetweenFingers = true;
    return true;
}

void ColoringCanvasLayerEditing::endRenderVisit(bool flag) {
    TZCanvas::endRenderVisit(flag);
    maybeHaveSelectArea = true;
}

// The handles are children of this node and inherit its scale, so their counter-scale is worked
// out again after the pinch.
void ColoringCanvasLayerEditing::doEventZoomRotation(eng::Node* node, const eng::Point& first,
                                                     const eng::Point& second) {
    TZCanvas::doEventZoomRotation(node, first, second);
    setBtnsScaleAsNormal();
}

// The render texture is made the first time preview is switched on and kept when it is switched
// off. If it cannot be made, the mode stays on and visit draws the content directly.
void ColoringCanvasLayerEditing::setPreviewMode(bool on) {
    previewMode = on;
    if (on && !previewRender) {
        previewRender = _createRender();
        if (previewRender) {
            previewRender->retain();
        }
    }
}

// Flips, scaling and rotation turn about the anchor, so they call this first. The anchor is a
// fraction of the content size: an area centred on (250, 600) in a 1000 x 800 canvas gives (0.25,
// 0.75). An empty canvas is left alone to avoid dividing by zero.
void ColoringCanvasLayerEditing::anchorToAreaCentre() {
    const eng::Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    TZUtils::setNodeAnchorPoint2(this, eng::Point(selectedAreaRect.getMidX() / size.width,
                                                  selectedAreaRect.getMidY() / size.height));
}

// The mirror lives in the sign of the node's scale, not in the sprite's flip flag. Later scaling
// must therefore keep the sign, as keepSign does.
void ColoringCanvasLayerEditing::toggleFlipX() {
    anchorToAreaCentre();
    setScaleX(-getScaleX());
}

void ColoringCanvasLayerEditing::toggleFlipY() {
    anchorToAreaCentre();
    setScaleY(-getScaleY());
}

void ColoringCanvasLayerEditing::setTouchRectToArea(const eng::Rect& rect) {
    setCustomizeTouchRect(rect, true);
}

// Puts back the placement that checkNeedSave takes as untouched: centre anchor, saved position, no
// rotation, scale 1 and the sprite's upright flip. The handles are rescaled after the scale is set
// because their size is derived from it.
void ColoringCanvasLayerEditing::reset() {
    setAnchorPoint(eng::Point(0.5f, 0.5f));
    setPosition(getSavedPosition());
    setRotation(0);
    setScale(1);
    if (eng::Sprite* sprite = getCanvasSprite()) {
        sprite->setFlipX(false);
        sprite->setFlipY(true);
    }
    setBtnsScaleAsNormal();
    contentChanged = false;
    setTouchRectToArea(selectedAreaRect);
    // Free transform changes only the node, so its reset ends here. For the other modes the canvas
    // is cleared and the area's saved pixels are uploaded again.
    if (transformMode == kModeNormal) {
        return;
    }
    if (selectedAreaImage) {
        clearByDraw(0, 0, 0, 0);
        uploadSelectedAreaImage();
    }
    setBtnsPositionToDefault();
    if (transformMode == kModePerspective) {
        setOverlayMesh(
            jhlabs::WarpGrid::create(2, 2, static_cast<int>(selectedAreaRect.size.width) + 1,
                                     static_cast<int>(selectedAreaRect.size.height) + 1));
    } else if (transformMode == kModeGridWarp && warpSourceGrid) {
        // The source grid stays as it is and a fresh copy becomes the destination. The old
        // destination is released only once the copy exists, and the overlay is then pointed at
        // the new one, or it would go on showing the old mesh.
        jhlabs::WarpGrid* copy = warpSourceGrid->clone();
        if (copy) {
            copy->retain();
            if (warpDestGrid) {
                warpDestGrid->release();
            }
            warpDestGrid = copy;
            setOverlayMesh(warpDestGrid);
        }
    }
}

// The order matters: reset runs while transformMode still names the mode being left, so it
// restores what that mode changed, and it clones the source grid, so the warp grids are released
// only afterwards.
void ColoringCanvasLayerEditing::exitAllMode() {
    if (eng::Node* batch = getChildByTag(kTagUIBatchNode)) {
        batch->removeAllChildrenWithCleanup(true);
    }
    reset();
    if (transformMode == kModeGridWarp) {
        releaseGridWarp();
    }
}

// Saving can be skipped only for a cut that returns to its own layer, with its placement untouched
// and its pixels unchanged. A copy or another target layer always needs it. The comparisons are
// exact, so a scale of 1.001 counts as a change, and so does a missing sprite.
bool ColoringCanvasLayerEditing::checkNeedSave() {
    const eng::Sprite* sprite = getCanvasSprite();
    const bool untouched = getPosition().equals(getSavedPosition()) &&
                           getAnchorPoint().equals(eng::Point(0.5f, 0.5f)) && getRotation() == 0 &&
                           getScaleX() == 1 && getScaleY() == 1 && sprite && !sprite->isFlipX() &&
                           sprite->isFlipY();
    if (cut && targetLayerIndex == sourceLayerIndex && untouched) {
        return contentChanged;
    }
    return true;
}

// The area is read once and kept, so later calls return at once and reset can restore these first
// pixels. The canvas gives its rows bottom first and the image holds them top first, hence the
// flipped copy.
void ColoringCanvasLayerEditing::lazyReadSelectedAreaImage() {
    if (selectedAreaImage) {
        return;
    }
    const int x = static_cast<int>(selectedAreaRect.origin.x);
    const int y = static_cast<int>(selectedAreaRect.origin.y);
    const int w = static_cast<int>(selectedAreaRect.size.width);
    const int h = static_cast<int>(selectedAreaRect.size.height);
    eng::Image* image = TZGraphicsPixels::createNewImage(w, h, 0);
    if (!image) {
        eng::log("ColoringCanvasLayerEditing: no image for a %dx%d area", w, h);
        return;
    }
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    if (readCanvasImage(rows.data(), false, false, x, y, w, h)) {
        TZGraphicsPixels::copyImageFlipY(image->getData(), rows.data(), w, h);
    }
    selectedAreaImage = image;
}

// After clipping, the image is read with the visible width as its row length, so the clip changes
// the image itself. A caller that needs its image again must pass a copy.
void ColoringCanvasLayerEditing::uploadTopDown(eng::Image* image, int x, int yTop) {
    int visibleWidth = 0;
    int visibleHeight = 0;
    if (!TZGraphicsPixels::clipImageToVisibleRect(image, canvasWidth, canvasHeight, x, yTop,
                                                  visibleWidth, visibleHeight)) {
        return;
    }
    std::vector<unsigned char> rows(static_cast<size_t>(visibleWidth) * visibleHeight * 4);
    TZGraphicsPixels::copyImageFlipY(rows.data(), image->getData(), visibleWidth, visibleHeight);
    // The offset from the top becomes one from the bottom: on a canvas 1000 high, 300 visible rows
    // starting 100 below the top go to y = 600.
    updateWithImageData(rows.data(), x, canvasHeight - yTop - visibleHeight, visibleWidth,
                        visibleHeight, 0, false, 0, false, false);
}

// A clone is uploaded so that clipping cannot cut the saved area, which later resets use again.
void ColoringCanvasLayerEditing::uploadSelectedAreaImage() {
    eng::Image* copy = TZGraphicsPixels::cloneImage(selectedAreaImage);
    if (!copy) {
        return;
    }
    eng::Rect area = selectedAreaRect;
    TZUtils::rectInvertY(area, static_cast<float>(canvasHeight));
    uploadTopDown(copy, static_cast<int>(area.origin.x), static_cast<int>(area.origin.y));
    copy->release();
}

// How long a step takes is known only afterwards, so the wait notice follows the previous step's
// time: a slow step makes the next one show it, and a quick one turns it off again. The flag is
// copied first so that showing and hiding stay paired.
bool ColoringCanvasLayerEditing::callProcessingFunc(const std::function<void()>& step) {
    const bool shown = slowProcessing;
    if (shown) {
        TZUtils::showWaitting(nullptr, processingText(), 0);
    }
    const int64_t start = TZUtils::millisecond();
    step();
    const int64_t took = TZUtils::millisecond() - start;
    if (shown) {
        TZUtils::hideWaitting();
    }
    slowProcessing = took > kSlowStepMilliseconds;
    return slowProcessing;
}

GridLineLayer* ColoringCanvasLayerEditing::getGridLineLayer() {
    auto* overlay = static_cast<GridLineLayer*>(getChildByTag(kTagGridLineLayer));
    if (!overlay) {
        overlay = GridLineLayer::create();
        overlay->setLineWidthScale(s_retinaScale);
        overlay->setLineColor(eng::Color4F{0.5f, 0.5f, 0.5f, 1.0f});
        addChild(overlay, 1, kTagGridLineLayer);
    }
    return overlay;
}

void ColoringCanvasLayerEditing::removeGridLineLayer() {
    removeChildByTag(kTagGridLineLayer, true);
}

void ColoringCanvasLayerEditing::setOverlayMesh(jhlabs::WarpGrid* mesh) {
    getGridLineLayer()->setDrawGridPoints(mesh);
}

// The frames are loaded before the batch is returned because createUIButton looks them up by name.
// If the batch cannot be made the result is null, and the editor goes on without handles.
eng::SpriteBatchNode* ColoringCanvasLayerEditing::getUIBatchNode() {
    auto* batch = static_cast<eng::SpriteBatchNode*>(getChildByTag(kTagUIBatchNode));
    if (!batch) {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kButtonsSheet);
        batch = eng::SpriteBatchNode::create(kButtonsTexture, kButtonsCapacity);
        if (!batch) {
            eng::log("ColoringCanvasLayerEditing: no handle sheet %s", kButtonsTexture);
            return nullptr;
        }
        addChild(batch, 2, kTagUIBatchNode);
    }
    return batch;
}

// Cancels the scale the handles inherit, so they keep their size on screen: a parent at 2 and an
// editor at 0.25 give 1 / 2 / 0.25 = 2. A mirror's sign is dropped, and a zero scale gives 1
// instead of a division by zero.
eng::Point ColoringCanvasLayerEditing::handleScale() const {
    const float parentScale = getParent() ? getParent()->getScale() : 1.0f;
    const float sx = getScaleX() != 0 && parentScale != 0 ? 1 / parentScale / getScaleX() : 1;
    const float sy = getScaleY() != 0 && parentScale != 0 ? 1 / parentScale / getScaleY() : 1;
    return eng::Point(std::fabs(sx), std::fabs(sy));
}

TZSprite* ColoringCanvasLayerEditing::createUIButton(const eng::Point& position,
                                                     const std::string& frameName, float rotation) {
    eng::SpriteBatchNode* batch = getUIBatchNode();
    if (!batch) {
        return nullptr;
    }
    TZSprite* handle = TZSprite::createWithSpriteFrameName(frameName);
    if (!handle) {
        eng::log("ColoringCanvasLayerEditing: no handle frame %s", frameName.c_str());
        return nullptr;
    }
    handle->setPosition(position);
    handle->saveCurrentPosition();
    const eng::Point scale = handleScale();
    handle->setScaleX(scale.x);
    handle->setScaleY(scale.y);
    handle->setRotation(rotation);
    handle->setTouchPriorityInfo(-3, true, true, true, false, false);
    handle->setInvisibleTouchAble(true);
    batch->addChild(handle);
    return handle;
}

void ColoringCanvasLayerEditing::setBtnsScaleAsNormal() {
    auto* batch = getChildByTag(kTagUIBatchNode);
    if (!batch) {
        return;
    }
    const eng::Point scale = handleScale();
    for (eng::Object* object : batch->getChildren()->snapshot()) {
        auto* child = static_cast<eng::Node*>(object);
        // A handle turned by 90 degrees has its own x axis along the editor's y axis, so the two
        // factors change places: (0.5, 1) is applied as (1, 0.5).
        const bool across = std::fabs(std::fabs(child->getRotation()) - 90) < 0.001f;
        child->setScaleX(across ? scale.y : scale.x);
        child->setScaleY(across ? scale.x : scale.y);
    }
}

void ColoringCanvasLayerEditing::setBtnsPositionToDefault() {
    auto* batch = getChildByTag(kTagUIBatchNode);
    if (!batch) {
        return;
    }
    for (eng::Object* object : batch->getChildren()->snapshot()) {
        if (TZBase* handle = TZBase::convertToTZBase(static_cast<eng::Node*>(object))) {
            handle->restoreSavedPosition(0);
        }
    }
}

TZSprite* ColoringCanvasLayerEditing::getUIButton(int tag) {
    auto* batch = getChildByTag(kTagUIBatchNode);
    return batch ? static_cast<TZSprite*>(batch->getChildByTag(tag)) : nullptr;
}

void ColoringCanvasLayerEditing::showOrHideOtherControls(bool show) {
    for (eng::Object* object : getChildren()->snapshot()) {
        auto* child = static_cast<eng::Node*>(object);
        if (child != render) {
            child->setVisible(show);
        }
    }
}

// The parent's space is also that of getPosition, so the editor's own changing scale and rotation
// do not feed back into a drag.
eng::Point ColoringCanvasLayerEditing::fingerInParent(eng::Touch* touch) const {
    const eng::Point world = touch->getLocation();
    return getParent() ? getParent()->convertToNodeSpace(world) : world;
}

// The mode being left is undone before transformMode changes. The overlay is then turned from a
// mesh into one dashed cell around the area.
void ColoringCanvasLayerEditing::enterNormalMode() {
    exitAllMode();
    transformMode = kModeNormal;
    GridLineLayer* overlay = getGridLineLayer();
    overlay->setDrawGridPoints(nullptr);
    overlay->setRows(1);
    overlay->setCols(1);
    overlay->setDrawDottedLine(true, 8 * s_retinaScale);
    // The frame stands 2 pixels outside the area on each side: an area at (100, 100) of 200 x 150
    // gets a frame at (98, 98) of 204 x 154.
    overlay->setContentSize(
        eng::Size(selectedAreaRect.size.width + 4, selectedAreaRect.size.height + 4));
    overlay->setPosition(selectedAreaRect.origin - eng::Point(2, 2));
    addFreeTransformHandles();
}

// Touching a handle moves the anchor to the area centre, so getPosition is the point that drags
// are measured from. Scale is set from the whole distance, not added up step by step: with the
// right handle starting 100 from the centre, a finger 150 away gives a horizontal scale of 1.5.
void ColoringCanvasLayerEditing::addFreeTransformHandles() {
    const eng::Rect& a = selectedAreaRect;
    const eng::Point centre(a.getMidX(), a.getMidY());
    // distance(finger, editor position) / distance(handle start, area centre); 0 when the
    // handle starts at the centre.
    auto ratio = [this, centre](eng::Touch* touch, const eng::Point& start) {
        const float base = start.distance(centre);
        return base > 0 ? fingerInParent(touch).distance(getPosition()) / base : 0.0f;
    };
    auto anchorOnTouch = [this](eng::Node*, eng::Touch*) { anchorToAreaCentre(); };

    const eng::Point right(a.getMaxX(), a.getMidY());
    if (TZSprite* handle = createUIButton(right, "transformScale.png", 0)) {
        handle->setOnTouchAble(anchorOnTouch);
        handle->setOnWillMoveTo([this, ratio, right](eng::Node*, TZMoveEvent* event) {
            if (const float k = ratio(event->touch, right); k > 0) {
                setScaleX(keepSign(k, getScaleX()));
                setBtnsScaleAsNormal();
            }
            return false;
        });
    }
    const eng::Point bottom(a.getMidX(), a.getMinY());
    if (TZSprite* handle = createUIButton(bottom, "transformScale.png", 90)) {
        handle->setOnTouchAble(anchorOnTouch);
        handle->setOnWillMoveTo([this, ratio, bottom](eng::Node*, TZMoveEvent* event) {
            if (const float k = ratio(event->touch, bottom); k > 0) {
                setScaleY(keepSign(k, getScaleY()));
                setBtnsScaleAsNormal();
            }
            return false;
        });
    }
    const eng::Point corner(a.getMaxX(), a.getMinY());
    if (TZSprite* handle = createUIButton(corner, "transformScale45.png", 0)) {
        handle->setOnTouchAble(anchorOnTouch);
        handle->setOnWillMoveTo([this, ratio, corner](eng::Node*, TZMoveEvent* event) {
            // One ratio goes to both axes, so an earlier uneven stretch is evened out while each
            // axis keeps its mirror.
            if (const float k = ratio(event->touch, corner); k > 0) {
                setScaleX(keepSign(k, getScaleX()));
                setScaleY(keepSign(k, getScaleY()));
                setBtnsScaleAsNormal();
            }
            return false;
        });
        // Scale 1 on both axes also removes a mirror, since that is held in the sign.
        handle->setOnDblClick([this](eng::Node*, eng::Touch*) {
            setScale(1);
            setBtnsScaleAsNormal();
        });
    }
    const eng::Point top(a.getMaxX(), a.getMaxY());
    if (TZSprite* handle = createUIButton(top, "transformRotation.png", 0)) {
        // The anchor is moved before the angle is taken because the angle is measured around the
        // position. Each move then works from these start values: rotation 10, start angle 30 and
        // a finger now at 50 give 10 + (30 - 50) = -10.
        handle->setOnTouchAble([this](eng::Node*, eng::Touch* touch) {
            anchorToAreaCentre();
            m_rotateStart = getRotation();
            m_angleStart = TZUtils::radianToDegree(
                TZUtils::twoPointRadianNormal(fingerInParent(touch), getPosition()));
        });
        handle->setOnWillMoveTo([this](eng::Node*, TZMoveEvent* event) {
            const float angle = TZUtils::radianToDegree(
                TZUtils::twoPointRadianNormal(fingerInParent(event->touch), getPosition()));
            setRotation(m_rotateStart + (m_angleStart - angle));
            return false;
        });
        handle->setOnDblClick([this](eng::Node*, eng::Touch*) { setRotation(0); });
    }
}

// True when the content is only moved or mirrored, so the texture can be drawn with flips and an
// offset alone. The anchor must be central, because a mirror about another point shifts the
// content by more than the change in position.
bool ColoringCanvasLayerEditing::isPureMove() const {
    const auto unit = [](float s) { return s == 1 || s == -1; };
    return unit(getScaleX()) && unit(getScaleY()) && getRotation() == 0 &&
           getAnchorPoint().equals(eng::Point(0.5f, 0.5f));
}

// Outside stage 2 the node is drawn as usual. In stage 2 only the content is drawn, unless a
// preview is on: then it goes into the preview texture, and the normal visit draws the controls
// without it.
void ColoringCanvasLayerEditing::visit() {
    if (stage != 2) {
        TZCanvas::visit();
        return;
    }
    if (!previewMode || !previewRender) {
        doVisitRender();
        return;
    }
    // The compositor samples an attachment as an uploaded image, rows top first: the preview
    // is drawn upside down.
    previewRender->beginWithClear(0, 0, 0, 0);
    eng::MatrixStack& modelView = eng::matrixStack(eng::MatrixMode::ModelView);
    modelView.push();
    // Together with the scale below this maps y to canvasHeight - y, so row 0 lands at the top
    // edge. The push and pop stay between begin and end so the change does not reach later
    // drawing.
    modelView.translate(0, static_cast<float>(canvasHeight), 0);
    modelView.scale(1, -1, 1);
    // Tells the pure move path to add the vertical mirror to its own flip flag.
    m_drawingPreview = true;
    doVisitRender();
    m_drawingPreview = false;
    modelView.pop();
    previewRender->end();
    // The content is already in the preview texture, so its node is hidden for this visit and
    // shown again afterwards.
    if (render) {
        render->setVisible(false);
    }
    TZCanvas::visit();
    if (render) {
        render->setVisible(true);
    }
}

void ColoringCanvasLayerEditing::doVisitRender() {
    eng::Sprite* sprite = getCanvasSprite();
    if (!isVisible() || !sprite) {
        return;
    }
    if (isPureMove()) {
        // The drawer is made at the first pure move and kept; its flags, colour, opacity and blend
        // are set again for each draw.
        if (!transformDrawer) {
            transformDrawer = TZVisitTextureTransform::create();
            if (!transformDrawer) {
                return;
            }
            transformDrawer->retain();
        }
        // The drawer's flags, whose flipY shows a render texture upright: each axis is the
        // canvas sprite's flip, reversed by a scale of -1 (and the preview's vertical one),
        // and a flipped axis runs its offset the other way.
        const bool flipX = sprite->isFlipX() != (getScaleX() == -1);
        const bool flipY = (sprite->isFlipY() != (getScaleY() == -1)) != m_drawingPreview;
        // Moved by (30, 20) with a horizontal scale of -1, a sprite flipped only vertically and no
        // preview, both flags are true and the offset becomes (-30, -20).
        eng::Point offset = getPosition() - getSavedPosition();
        if (flipX) {
            offset.x = -offset.x;
        }
        if (flipY) {
            offset.y = -offset.y;
        }
        transformDrawer->reset(flipX, flipY, sprite->getColor(), sprite->getOpacity(),
                               sprite->getBlendFunc());
        transformDrawer->visit(render->getTexture(), offset);
        return;
    }
    // Scaled or rotated content goes through the normal node visit, so the frame and handles are
    // hidden meanwhile to keep them out of the target.
    showOrHideOtherControls(false);
    TZCanvas::visit();
    showOrHideOtherControls(true);
}
