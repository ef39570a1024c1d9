#pragma once
// The fixture of the brush preset tests: the packaged resources of the build as resource root
// (the real brush tips and sheets), OPENGL_VER from the test's context, the retina scale and
// the version switches put back after every test.

#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/tests/gl/paint_gl_fixture.h"

#include "app/base/app_globals.h"
#include "engine/gl/gl_caps.h"
#include "engine/io/file_utils.h"
#include "engine/render/sprite_frame_cache.h"

#include <string>

namespace presettest {

// The ids of the preset table proper; the shape tools (8, 16, 254) and the closed-shape, blur
// and hollow brushes (17, 18, 20) have tests of their own.
inline constexpr int kBuiltIds[] = {1,  2,  3,  4,  5,  6,    7,    9,    10,  11,
                                    12, 13, 14, 15, 19, 1001, 1002, 1003, 1004};

class PenExTest : public painttest::PaintGLTest {
protected:
    PenExTest() {
        eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        const eng::GLCaps& caps = eng::GLCaps::get();
        OPENGL_VER =
            static_cast<float>(caps.majorVersion) + static_cast<float>(caps.minorVersion) / 10;
    }
    ~PenExTest() override {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        resetAppGlobalsForTests();
        PenEx::s_replacePen16AsNormalX = true;
        PenExNormal::s_useTextureNew = true;
    }

    static void useScale(float r) {
        s_retinaScale = r;
        s_isRetinaCanvas = r > 1;
    }
};

} // namespace presettest
