#pragma once
// ColoringCanvasLayerEditing: the canvas on which one layer's selected area is edited, laid
// over the layer canvases at the picture's size. Stage 1 is a plain canvas the scene paints
// the selection on; in stage 2 it holds a copy of the selected area, which the user moves,
// scales, rotates and flips as a node (free transform), maps onto a quad by its corners
// (perspective) or bends with a mesh (grid warp), with handles in a sprite batch. With preview
// mode on the content goes into `previewRender`, which the compositor shows as the target
// layer's attachment. The scene sets the stage, the cut flag and the layers, and writes the
// result back; the import wizard subclasses the editor.
//
// Images here have rows top first; the canvas texture's rows go up, so area reads and uploads
// flip rows at the area's place. Main (GL) thread only; the transforms block it until done.

#include "paint/canvas/tz_canvas.h"

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace eng {
class Image;
class RenderTexture;
class SpriteBatchNode;
} // namespace eng
namespace jhlabs {
class WarpGrid;
} // namespace jhlabs
class GridLineLayer;
class TZSprite;
class TZVisitTextureTransform;

class ColoringCanvasLayerEditing : public TZCanvas {
public:
    static constexpr int kTagGridLineLayer = 10247;
    static constexpr int kTagUIBatchNode = 10248;
    static constexpr int kModeNormal = 0;
    static constexpr int kModePerspective = 1;
    static constexpr int kModeGridWarp = 2;
    // Perspective handle tags: corners, then the edge middles.
    static constexpr int kCornerTopLeft = 0;
    static constexpr int kCornerTopRight = 1;
    static constexpr int kCornerBottomLeft = 2;
    static constexpr int kCornerBottomRight = 3;
    static constexpr int kEdgeTop = 101;
    static constexpr int kEdgeRight = 102;
    static constexpr int kEdgeBottom = 103;
    static constexpr int kEdgeLeft = 104;
    // A step that took longer shows the wait indicator during the next one.
    static constexpr int64_t kSlowStepMilliseconds = 500;

    static ColoringCanvasLayerEditing* create();
    // The wait indicator's text in the app's language.
    static const char* processingText();
    ~ColoringCanvasLayerEditing() override;

    // The canvas's init; pinches and twists act around the fingers.
    bool init() override;
    void visit() override;
    // Ends the render visit and notes that something was rendered.
    void endRenderVisit(bool flag) override;
    // The toolkit's step, then the handles keep their screen size.
    void doEventZoomRotation(eng::Node* node, const eng::Point& first,
                             const eng::Point& second) override;

    // Undoes every transform: the saved position, anchor (0.5, 0.5), no rotation, scale 1, the
    // canvas sprite in its normal flips; outside free transform also the copied pixels, the
    // handles and the overlay's mesh.
    virtual void reset();
    virtual bool getMaybeHaveSelectArea() const { return maybeHaveSelectArea; }
    virtual bool getPreviewMode() const { return previewMode; }
    // On for the first time: makes `previewRender` of the canvas size.
    virtual void setPreviewMode(bool on);
    virtual int32_t getGridWarpRows() const { return gridWarpRows; }
    virtual int32_t getGridWarpCols() const { return gridWarpCols; }

    // Canvas pixels, origin bottom-left.
    void initSelectedAreaRect(const eng::Rect& rect) { selectedAreaRect = rect; }
    const eng::Rect& getSelectedAreaRect() const { return selectedAreaRect; }
    int32_t getTransformMode() const { return transformMode; }
    eng::RenderTexture* getPreviewRender() const { return previewRender; }
    eng::Image* getSelectedAreaImage() const { return selectedAreaImage; }
    bool getContentChanged() const { return contentChanged; }
    bool getSlowProcessing() const { return slowProcessing; }
    void setSlowProcessing(bool slow) { slowProcessing = slow; }
    jhlabs::WarpGrid* getWarpSourceGrid() const { return warpSourceGrid; }
    jhlabs::WarpGrid* getWarpDestGrid() const { return warpDestGrid; }
    eng::Image* getWarpSourceImage() const { return warpSourceImage; }
    eng::Image* getWarpOutputImage() const { return warpOutputImage; }

    // Modes. Entering one first leaves all (the untransformed content comes back).
    void enterNormalMode();
    void enterPerspectiveMode();
    // False when the warp images cannot be allocated: the editor stays in its previous mode.
    bool enterGridWarpMode(int rows, int cols);
    void exitAllMode();

    // Perspective: corners in the area image's pixels (origin top-left, y down), clockwise
    // from top-left. A quad the filter refuses leaves the content as it was (logged).
    void doPerspectiveTransform(float x0, float y0, float x1, float y1, float x2, float y2,
                                float x3, float y3);
    void doPerspectiveTransformFromUI();
    void getPerspective4Points(eng::Point& topLeft, eng::Point& topRight, eng::Point& bottomRight,
                               eng::Point& bottomLeft);
    // Grid warp: the padded images and the (rows + 3) x (cols + 3) meshes; false when an
    // allocation fails (nothing kept).
    bool prepareGridWarp(int rows, int cols);
    bool doGridWarp();
    void releaseGridWarp();

    // Both negate a scale about the selected area's centre.
    void toggleFlipX();
    void toggleFlipY();
    // Whether ending the edit must write anything back.
    bool checkNeedSave();
    void lazyReadSelectedAreaImage();
    // Runs the step, with the wait indicator when the last one was slow; answers whether this
    // one took over kSlowStepMilliseconds.
    bool callProcessingFunc(const std::function<void()>& step);

    GridLineLayer* getGridLineLayer();
    void removeGridLineLayer();
    eng::SpriteBatchNode* getUIBatchNode();
    // A handle in the batch at `position` (editor node space), keeping its screen size.
    TZSprite* createUIButton(const eng::Point& position, const std::string& frameName,
                             float rotation);
    void setBtnsScaleAsNormal();
    void setBtnsPositionToDefault();
    // Every child but the canvas render texture.
    void showOrHideOtherControls(bool show);
    // The handle with the tag, or null.
    TZSprite* getUIButton(int tag);

    // Set by the scene.
    bool cut = false;
    eng::Color3B savedPenColor;
    int32_t savedPenId = 0;
    int32_t sourceLayerIndex = 0;
    int32_t targetLayerIndex = -1;
    int16_t stage = 1;

protected:
    // The content: a pure move through the whole-pixel drawer, anything else through the
    // node's transform.
    void doVisitRender();
    bool isPureMove() const;
    void anchorToAreaCentre();
    // The image (rows top first) at (x, yTop) of the canvas, cut to the canvas. Consumes the
    // image's layout (clipImageToVisibleRect packs it).
    void uploadTopDown(eng::Image* image, int x, int yTop);
    void uploadSelectedAreaImage();
    void setTouchRectToArea(const eng::Rect& rect);
    eng::Rect paddedRect() const;
    void addFreeTransformHandles();
    void addPerspectiveHandles();
    void onCornerMoved(TZSprite* handle);
    void onEdgeMoved(TZSprite* handle, const eng::Point& delta);
    void onWarpHandleMoved(TZSprite* handle);
    void setOverlayMesh(jhlabs::WarpGrid* mesh);
    eng::Point fingerInParent(eng::Touch* touch) const;
    eng::Point handleScale() const;

    eng::RenderTexture* previewRender = nullptr;
    TZVisitTextureTransform* transformDrawer = nullptr;
    eng::Rect selectedAreaRect;
    int32_t transformMode = kModeNormal;
    eng::Image* selectedAreaImage = nullptr;
    eng::Image* warpSourceImage = nullptr;
    eng::Image* warpOutputImage = nullptr;
    jhlabs::WarpGrid* warpSourceGrid = nullptr;
    jhlabs::WarpGrid* warpDestGrid = nullptr;
    bool slowProcessing = false;
    bool contentChanged = false;
    bool maybeHaveSelectArea = false;
    bool previewMode = false;
    int32_t gridWarpRows = 3;
    int32_t gridWarpCols = 3;

private:
    // The rotation handle's start: the editor's rotation and the finger's angle, degrees.
    float m_rotateStart = 0;
    float m_angleStart = 0;
    // The edge handle's previous finger point in the batch's space.
    eng::Point m_lastEdgePoint;
    // The content is being drawn upside down into the preview.
    bool m_drawingPreview = false;
};
