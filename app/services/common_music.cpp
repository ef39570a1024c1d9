// Common's music, effects and small forwards.

#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

namespace {

constexpr float kThumbWidth = 192;
constexpr float kThumbHeight = 256;
constexpr char kBannerType = '5';

} // namespace

// Music is remembered either by number or by name, and starting one kind resets the other marker.
// Asking for the current number returns early, so the track plays on without restarting.
void Common::playBgMusic(int number) {
    if (s_bgMusicIndex == number) {
        return;
    }
    s_bgMusicIndex = number;
    s_playingBgMusic.clear();
    TZUtils::playBackgroundMusic(TZUtils::stringFormat("effect/sound%d.mp3", number));
}

void Common::playBgMusic(const std::string& name) {
    std::string file = name;
    // A picture name may be passed in: "a.png" plays "a.mp3". The comparison comes after the
    // replacement, so both names count as the same track.
    TZUtils::replace(file, ".png", ".mp3");
    if (s_playingBgMusic == file) {
        return;
    }
    s_playingBgMusic = file;
    s_bgMusicIndex = -1;
    TZUtils::playBackgroundMusic(file);
}

void Common::stopBgMusic() {
    // Both markers are reset, otherwise asking for the same track again would be ignored.
    s_bgMusicIndex = -1;
    s_playingBgMusic.clear();
    TZUtils::stopBackgroundMusic(true);
}

void Common::playEffectByKey(int key) {
    // The previous effect is stopped first, so quick key presses don't overlap. Key 7 plays "007".
    TZUtils::stopEffect(s_lastEffectId);
    s_lastEffectId = TZUtils::playEffect(TZUtils::stringFormat("%03d", key), false);
}

std::string Common::getAppVersionName() {
    return TZUtils::getAppVersionName();
}

int Common::getAppVersionNameAsNumber() {
    return TZUtils::getAppVersionNameAsNumber();
}

eng::Size Common::getPictureThumbSize() {
    const float scale = eng::Director::getInstance()->getOpenGLView()->getScaleX();
    // Both sides use the horizontal scale, which keeps the 3:4 shape.
    return eng::Size(kThumbWidth * scale, kThumbHeight * scale);
}

eng::Size Common::getAdsSize() {
    return TZUtils::getAdsSize(kBannerType);
}
