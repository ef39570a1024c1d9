#pragma once
// The view of headless runs and GL tests: an EGL pbuffer of the frame size. The pbuffer keeps
// its content after a swap, so code that reads the default framebuffer during an update sees
// the last frame drawn.

#include "engine/scene/gl_view.h"

namespace host {

class EGLPbufferContext;

class HeadlessGLView : public eng::GLView {
public:
    // Draws into `context` (not owned), at its current size.
    static HeadlessGLView* create(EGLPbufferContext* context);

    bool init(EGLPbufferContext* context);
    // Replaces the pbuffer with one of the new size.
    void setFrameSize(float width, float height) override;
    void swapBuffers() override;
    EGLPbufferContext* context() const { return m_context; }

private:
    EGLPbufferContext* m_context = nullptr;
};

} // namespace host
