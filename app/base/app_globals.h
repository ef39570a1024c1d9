#pragma once
// Process-wide values the launch sets once and every layout, canvas and scene reads. Written on
// the main thread before the first scene runs; never locked.

#include "engine/core/color.h"

#include <cstdint>

// Visible size over the 768 x 1024 design size.
extern float TO_SCALE_WIDTH;
extern float TO_SCALE_HEIGHT;
// Visible width / 576 on frames narrower than 9:16, else 1.
extern float TO_SCALE_WIDTH_IF_LT_I5;
// The number in the GL version string; 1.0 until read.
extern float OPENGL_VER;
extern int OPENGL_TEXTURE_UNITS_COUNT;
extern int OPENGL_TEXTURE_MAX_SIZE;
extern bool s_isChina;
extern bool s_isJap;
extern bool s_isRetinaDevice;
extern bool s_isRetinaDeviceDefault;
extern int64_t s_appStartTime;
extern bool s_showMiniGames;
extern const bool UI_BG_WHITE;
extern const eng::Color3B UI_COLOR;

// The brush scale of the open canvas (2 for an HD canvas) and whether that canvas is HD; the
// colouring scene sets both before it makes its brushes.
extern float s_retinaScale;
extern bool s_isRetinaCanvas;

// Puts every value above back to its value at load.
void resetAppGlobalsForTests();
