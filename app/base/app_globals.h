#pragma once
// Process-wide values the launch sets once and every layout, canvas and scene reads. Written on
// the main thread before the first scene runs; never locked.

#include "engine/core/color.h"

#include <cstdint>
#include <string>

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

// The home screen's and the import wizard's statics, owned here so that the scenes beneath
// home/ can set them before switching: FirstScene::s_initTag (read once when the home screen
// opens; 2354 reopens the last in-app web view) and the ImportPhoto statics (the picture to
// open, its preset import type, 2 a line drawing, its gallery type and id, -1 for a local one,
// and the scene the wizard goes back to).
extern int s_firstSceneInitTag;
extern std::string s_importPhotoFileName;
extern int s_importPhotoImportType;
extern int s_importPhotoServerImageType;
extern int s_importPhotoServerImageId;
extern int s_importPhotoBackSceneNo;
// The user default the home screen's settings store the colour picking mode under (0 live
// sampling, 1 screenshot sampling).
inline constexpr const char* kPicColorModeKey = "picColorMode";

// Puts every value above back to its value at load.
void resetAppGlobalsForTests();
