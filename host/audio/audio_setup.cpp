/*
 * Decides whether a run wants a sound device and creates the matching backend, with silence as the
 * fallback.
 */
#include "host/audio/audio_setup.h"

#include "engine/audio/null_audio.h"
#include "engine/core/log.h"
#include "host/audio/sdl_audio.h"

namespace host {

bool wantsAudioDevice(AudioOption option, bool windowed) {
    switch (option) {
    case AudioOption::Sdl:
        return true;
    case AudioOption::Null:
        return false;
    case AudioOption::Default:
        // Default leaves the switch, so the window decides.
        break;
    }
    return windowed;
}

std::unique_ptr<eng::AudioBackend> createAudioBackend(bool device) {
    if (device) {
        std::string error;
        // A failed open fills `error` and falls through to NullAudio, so callers never get null.
        if (std::unique_ptr<SdlAudio> audio = SdlAudio::open(error)) {
            return audio;
        }
        eng::log("audio: no audio device (%s), running without sound", error.c_str());
    }
    return std::make_unique<eng::NullAudio>();
}

} // namespace host
