#pragma once
// The records of a picture's layer stack: one CanvasLayerInfo per layer (the scene keeps them
// bottom first), the compositor's render-list entries, and the fill animation's state.

#include "engine/core/geometry.h"

#include <cstdint>
#include <string>

namespace eng {
class Node;
class Sprite;
class Texture2D;
} // namespace eng

// Stored as 32-bit values in saved pictures and replay records.
enum CanvasLayerType : int32_t {
    CanvasLayerTypeDefault = 1,
    CanvasLayerTypeLine = 2,
    CanvasLayerTypeDecorations = 3,
    CanvasLayerTypeCustom = 4,
};

enum CanvasLayerBlendMode : int32_t {
    CanvasLayerBlendModeNormal = 0,
    CanvasLayerBlendModeMultiply = 1,
    CanvasLayerBlendModeScreen = 2,
    CanvasLayerBlendModeLinearDodge = 3,
};

struct CanvasLayerInfo {
    CanvasLayerType type = CanvasLayerTypeDefault;
    // Names a custom layer's image file and default name; -1 for the other kinds.
    int32_t number = -1;
    // Empty: the layer shows its default name.
    std::string name;
    bool visible = true;
    // Applied to the canvas sprite's colour by the scene.
    uint8_t opacity = 255;
    bool locked = false;
    // Painting keeps the layer's existing alpha.
    bool lockedOpacity = false;
    // Clipped to the layer below; no effect on the lowest composited layer.
    bool clippingMask = false;
    CanvasLayerBlendMode blend = CanvasLayerBlendModeNormal;
    // At most one layer of a picture is the layer bucket's sample source.
    bool bucketSource = false;
    // Not owned: a TZCanvas in the colouring scene, a plain sprite in the preview.
    eng::Node* canvas = nullptr;
    // True: the compositor draws the canvas's own sprite; false: `canvas` is the sprite to draw.
    bool drawCanvasSprite = true;
    // Not owned: drawn over this layer by the compositor (a transform's live preview).
    eng::Texture2D* attachmentTexture = nullptr;
    bool dirtyForSave = false;
    bool dirtyForTempSave = false;
    // Where the layer's image was cropped to at its last save (its non-transparent box).
    int32_t rx = 0;
    int32_t ry = 0;
    int32_t rw = 0;
    int32_t rh = 0;
};

struct CanvasLayerRenderInfo {
    eng::Sprite* node = nullptr;
    eng::Texture2D* attachmentTexture = nullptr;
    CanvasLayerType type = CanvasLayerTypeDefault;
    // The layer just above is clipped to this one.
    bool clipBase = false;
    bool clipped = false;
    bool visible = true;
    CanvasLayerBlendMode blend = CanvasLayerBlendModeNormal;
    // In the group program; an attachment uses the next unit.
    int32_t textureUnit = 0;
    int32_t colorLocation = -1;
    int32_t layerIndex = 0;
};

// The fill animation the compositor draws over the default layer.
class CanvasFillAniInfo {
public:
    CanvasFillAniInfo() = default;
    CanvasFillAniInfo(const CanvasFillAniInfo&) = delete;
    CanvasFillAniInfo& operator=(const CanvasFillAniInfo&) = delete;
    virtual ~CanvasFillAniInfo();

    // Retains the new texture before releasing the old one.
    void setTexture(eng::Texture2D* value);

    // 1 radial reveal from the filled point, 2 fade-in of the whole fill.
    int32_t kind = 1;
    bool playing = false;
    // While false the compositor treats the animation as off.
    bool started = false;
    // Growth of `value` per second.
    float speed = 0.0f;
    // Retained; the filled area's new pixels, canvas-sized.
    eng::Texture2D* texture = nullptr;
    // Canvas width / canvas height.
    float ratio = 1.0f;
    // Reveal centre as (x, y) / canvas width, in canvas pixels.
    eng::Point center;
    // The radius in canvas widths that covers the fill, or 1 for a fade.
    float endValue = 0.0f;
    // Current radius (kind 1) or alpha 0..1 (kind 2).
    float value = 0.0f;
};

// The name a layer row shows, in the interface language chosen at start-up.
std::string canvasLayerDisplayName(const CanvasLayerInfo& layer);
// The label a layer row shows for its blend mode; empty for Normal and for unknown modes.
std::string canvasLayerBlendModeLabel(int32_t blend);
