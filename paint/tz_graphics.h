#pragma once
// TZGraphics: the painting engine's static raster toolbox, never instantiated. Each theme is a
// base of its own in its own header, so callers write TZGraphics::floodFillBorderColor(...).

#include "paint/gpu/tz_graphics_gpu.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_mask_fill.h"
#include "paint/raster/tz_graphics_pixels.h"

class TZGraphics : public TZGraphicsPixels,
                   public TZGraphicsFloodFill,
                   public TZGraphicsMaskFill,
                   public TZGraphicsGPU {
public:
    TZGraphics() = delete;
};
