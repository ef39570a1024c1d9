// The app executable: the command line, then the window (or the headless host where no window
// can be opened, or with --headless), with the desktop stand-in for the Java side answering
// the bridge.

#include "engine/audio/audio_engine.h"
#include "engine/core/main_thread.h"
#include "host/audio/audio_setup.h"
#include "host/desktop/desktop_platform_host.h"
#include "host/headless_host.h"
#include "host/host_options.h"
#include "host/window/window_host.h"

#include <iostream>

namespace {

// The run's exit code. Sound reaches the device in a window, and headless only when
// --audio sdl asks for it.
int run(const host::HostOptions& options, host::DesktopPlatformHost& platform) {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    if (!options.headless) {
        host::WindowHost window(options, &platform, std::cout, std::cerr);
        // Bad options end the run before a window shows.
        if (const int code = window.prepare(); code != 0) {
            return code;
        }
        std::string why;
        if (window.open(why)) {
            audio->setBackend(
                host::createAudioBackend(host::wantsAudioDevice(options.audio, true)));
            const int code = window.run();
            // Closes the audio device before the process ends.
            audio->setBackend(nullptr);
            return code;
        }
        if (options.window) {
            std::cerr << "app: cannot open the window: " << why << std::endl;
            return 1;
        }
        std::cout << "app: no window (" << why << "); running headless" << std::endl;
    }
    audio->setBackend(host::createAudioBackend(host::wantsAudioDevice(options.audio, false)));
    host::HeadlessHost headless(options, std::cout, std::cerr);
    const int code = headless.run();
    audio->setBackend(nullptr);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    eng::setMainThread();
    host::HostOptionsResult parsed =
        host::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.status) {
    case host::HostOptionsResult::Status::Help:
        std::cout << host::helpText();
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
    const int code = run(parsed.options, platform);
    PlatformHost::setCurrent(nullptr);
    return code;
}
