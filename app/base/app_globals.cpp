/*
 * Defines the shared values with the defaults that hold until other code assigns them, and a
 * function that restores those defaults. There is no logic behind the variables: a write is seen
 * by the next reader, and nothing is recomputed from it.
 */
#include "app/base/app_globals.h"

float TO_SCALE_WIDTH = 1.0f;
float TO_SCALE_HEIGHT = 1.0f;
float TO_SCALE_WIDTH_IF_LT_I5 = 1.0f;
float OPENGL_VER = 1.0f;
int OPENGL_TEXTURE_UNITS_COUNT = 16;
int OPENGL_TEXTURE_MAX_SIZE = 2048;
bool s_isChina = false;
bool s_isJap = false;
bool s_isRetinaDevice = false;
bool s_isRetinaDeviceDefault = false;
int64_t s_appStartTime = 0;
bool s_showMiniGames = true;
const bool UI_BG_WHITE = true;
// Follows UI_BG_WHITE: with a white background, as here, the colour is black.
const eng::Color3B UI_COLOR = UI_BG_WHITE ? eng::kBlack3B : eng::kWhite3B;

float s_retinaScale = 1.0f;
bool s_isRetinaCanvas = false;

int s_firstSceneInitTag = 0;
std::string s_importPhotoFileName;
int s_importPhotoImportType = 2;
int s_importPhotoServerImageType = -1;
int s_importPhotoServerImageId = -1;
int s_importPhotoBackSceneNo = 1;

// Repeats the initialisers above by hand, so a changed default must be changed in both places.
void resetAppGlobalsForTests() {
    TO_SCALE_WIDTH = 1.0f;
    TO_SCALE_HEIGHT = 1.0f;
    TO_SCALE_WIDTH_IF_LT_I5 = 1.0f;
    OPENGL_VER = 1.0f;
    OPENGL_TEXTURE_UNITS_COUNT = 16;
    OPENGL_TEXTURE_MAX_SIZE = 2048;
    s_isChina = false;
    s_isJap = false;
    s_isRetinaDevice = false;
    s_isRetinaDeviceDefault = false;
    s_appStartTime = 0;
    s_showMiniGames = true;
    s_retinaScale = 1.0f;
    s_isRetinaCanvas = false;
    s_firstSceneInitTag = 0;
    s_importPhotoFileName.clear();
    s_importPhotoImportType = 2;
    s_importPhotoServerImageType = -1;
    s_importPhotoServerImageId = -1;
    s_importPhotoBackSceneNo = 1;
}
