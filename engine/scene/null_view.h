#pragma once
// A view with no GL behind it: the headless host and the tests draw nothing and present
// nothing, but keep the frame geometry and the touch entry points of every view.

#include "engine/scene/gl_view.h"

namespace eng {

class NullView : public GLView {
public:
    static constexpr float kDefaultWidth = 768;
    static constexpr float kDefaultHeight = 1024;

    static NullView* create(float width = kDefaultWidth, float height = kDefaultHeight);
    bool init(float width, float height) { return initWithFrameSize(width, height); }

    void swapBuffers() override { ++m_presentCount; }
    // Frames presented so far.
    unsigned long getPresentCount() const { return m_presentCount; }

private:
    unsigned long m_presentCount = 0;
};

} // namespace eng
