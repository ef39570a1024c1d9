#pragma once
// MyFPSLabel: a frames-per-second read-out drawn from the director's statistics texture
// (12 x 32 cells from '.'). It shows "00.0" until the first refresh, then the frames over the
// time gathered, with one decimal, each time more than 0.5 s have gathered. It counts while it
// is in a running scene. Main thread only.

#include "engine/text/label_atlas.h"

class MyFPSLabel : public eng::LabelAtlas {
public:
    // Seconds that must be exceeded before the figure is refreshed.
    static constexpr float kRefreshInterval = 0.5f;

    // An autoreleased label, or null (logged) while the director has no statistics texture.
    static MyFPSLabel* create();

    bool init() override;
    void update(float dt) override;

    // The last figure, 0 before the first refresh.
    float getFps() const { return m_fps; }
    // Frames and seconds gathered since the last refresh.
    unsigned getFrames() const { return m_frames; }
    float getElapsed() const { return m_elapsed; }

private:
    float m_elapsed = 0;
    unsigned m_frames = 0;
    float m_fps = 0;
    char m_fpsText[16] = {};
};
