/*
 * Gathers frames and their time in update(), which init() schedules, and turns them into a mean
 * rate at each refresh before both counts start again from zero.
 */
#include "toolkit/widgets/my_fps_label.h"

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/text/stats_texture.h"

#include <cstdio>

MyFPSLabel* MyFPSLabel::create() {
    return eng::create<MyFPSLabel>();
}

bool MyFPSLabel::init() {
    eng::Texture2D* texture = eng::Director::getInstance()->getStatsTexture();
    if (!texture) {
        eng::log("MyFPSLabel: the director has no statistics texture");
        return false;
    }
    if (!initWithString("00.0", texture, eng::kStatsCellWidth, eng::kStatsCellHeight,
                        static_cast<unsigned char>(eng::kStatsGlyphs[0]))) {
        return false;
    }
    m_elapsed = 0;
    m_frames = 0;
    m_fps = 0;
    scheduleUpdate();
    return true;
}

void MyFPSLabel::update(float dt) {
    ++m_frames;
    m_elapsed += dt;
    if (m_elapsed > kRefreshInterval) {
        // At 0.04 s a frame the 13th frame brings 0.52 s, giving 25.0. The divisor is above
        // kRefreshInterval, so it cannot be zero.
        m_fps = static_cast<float>(m_frames) / m_elapsed;
        m_frames = 0;
        m_elapsed = 0;
        std::snprintf(m_fpsText, sizeof(m_fpsText), "%.1f", m_fps);
        setString(m_fpsText);
    }
}
