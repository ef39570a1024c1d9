// The app executable: the command line, then the headless host, with the desktop stand-in
// for the Java side answering the bridge.

#include "engine/audio/audio_engine.h"
#include "engine/core/main_thread.h"
#include "host/audio/audio_setup.h"
#include "host/desktop/desktop_platform_host.h"
#include "host/headless_host.h"
#include "host/host_options.h"

#include <iostream>

int main(int argc, char** argv) {
    eng::setMainThread();
    host::HostOptionsResult parsed =
        host::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.status) {
    case host::HostOptionsResult::Status::Help:
        std::cout << host::usageLine() << std::endl;
        return 0;
    case host::HostOptionsResult::Status::Error:
        std::cerr << "app: " << parsed.error << '\n' << host::usageLine() << std::endl;
        return 2;
    case host::HostOptionsResult::Status::Run:
        break;
    }
    host::DesktopPlatformHost platform(parsed.options);
    std::string error;
    if (!platform.loadAnswerScript(error)) {
        std::cerr << "app: " << error << std::endl;
        return 2;
    }
    PlatformHost::setCurrent(&platform);
    // The run is headless: sound reaches the device only when --audio sdl asks for it.
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->setBackend(
        host::createAudioBackend(host::wantsAudioDevice(parsed.options.audio, false)));
    host::HeadlessHost headless(parsed.options, std::cout, std::cerr);
    const int code = headless.run();
    // Closes the audio device before the process ends.
    audio->setBackend(nullptr);
    PlatformHost::setCurrent(nullptr);
    return code;
}
