#pragma once
// GL tests on a real OpenGL ES context: Mesa's llvmpipe through an EGL pbuffer, one context per
// test process (ES 3, or a real ES 2.0 one under ENGINE_GLES=2). Each test gets what SceneTest
// gives (a reset director, a blank running scene, the ManualClock) with a headless GL view of
// the frame size in front of it and the GL renderer drawing every stepped frame.
//
// Read-backs are eng::Image objects with the top row first. Comparisons that fail can leave
// the images behind as PNG files under <build>/test-artefacts/ to look at.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "tests/scene_harness/scene_harness.h"

#include <string>

namespace eng {
class Image;
} // namespace eng

namespace host {
class HeadlessGLView;
} // namespace host

namespace hltest {

class GLTest : public SceneTest {
protected:
    // Each test starts from the default GL state and no pending GL error.
    GLTest();

    // A frame of that size in pixels with the 768 x 1024 design resolution fitted into it.
    void useFrame(float width, float height);
    host::HeadlessGLView* glView() const;
    // 2 or 3.
    int glesVersion() const;

    // The whole default framebuffer, or a rectangle of it (framebuffer pixels, origin bottom
    // left), as it is now: after stepFrame() it holds the frame just drawn.
    eng::Image* readFrame() const;
    eng::Image* readRect(int x, int y, int width, int height) const;
    // The framebuffer pixel under a design point (origin bottom left).
    eng::Color4B pixelAt(const eng::Point& designPoint) const;
    // Writes the image to <build>/test-artefacts/<suite>.<test>-<name>.png; returns the path.
    std::string saveArtefact(eng::Image* image, const std::string& name) const;
    // True when no GL error is pending (and clears the error flags).
    static bool noGLError();
};

// The pixel at (x, y) of an image, rows top first.
eng::Color4B pixelOf(const eng::Image* image, int x, int y);

} // namespace hltest
