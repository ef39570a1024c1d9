#pragma once
// Which backend a run of the app plays its sounds through.

#include "engine/audio/audio_backend.h"
#include "host/host_options.h"

#include <memory>

namespace host {

// As --audio says; by default the device in a window and nothing in a headless run.
bool wantsAudioDevice(AudioOption option, bool windowed);

// With `device`, SDL2_mixer on the default audio device, or NullAudio with one log line when no
// device opens, so the run goes on without sound; without, NullAudio.
std::unique_ptr<eng::AudioBackend> createAudioBackend(bool device);

} // namespace host
