#pragma once
// Calls the start-up, the lifecycle and the scene switch make into layers above app/ (the
// worker pool, the raster speed tests, the image decryptor, the dialog stack). Each hook has a
// default that stands for "that layer is not wired": the host installs the real calls. Every
// call through a hook, and every call of the Common and TZUtils services that are still
// placeholders, is noted by name in one ordered log, so the order of the launch can be checked.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Image;
}

class AppCallLog {
public:
    static void note(const std::string& name);
    static const std::vector<std::string>& calls();
    static void clear();
};

template <class Signature> class AppHook;

template <class Result, class... Args> class AppHook<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    AppHook(const char* name, Function fallback) : m_name(name), m_fallback(std::move(fallback)) {}

    Result operator()(Args... args) const {
        AppCallLog::note(m_name);
        return m_installed ? m_installed(args...) : m_fallback(args...);
    }
    // An empty function puts the default back.
    void install(Function function) { m_installed = std::move(function); }
    bool isInstalled() const { return static_cast<bool>(m_installed); }
    const char* name() const { return m_name; }

private:
    const char* m_name;
    Function m_fallback;
    Function m_installed;
};

struct AppHooks {
    // One worker thread per CPU core before any scene runs. Default: no workers are made.
    static AppHook<void(int cores)> ensureWorkers;
    // The gradient fill over a 1536 x 2048 white image used as mask, canvas and output at once,
    // with a time limit: true when it finished in time. Default: nullopt, "not measured".
    static AppHook<std::optional<bool>(eng::Image* image, int limitMs)> fillSpeedTest;
    // Reads the bound frame buffer (origin 0, 0, width x height) into `pixels`; false when no
    // read-back is wired. Default: false, "not measured".
    static AppHook<bool(uint8_t* pixels, int width, int height)> readFrameBuffer;
    // Switches the decryption of enciphered image resources on or off with the image key.
    // Default: images are read as they are.
    static AppHook<void(bool enabled, const std::string& key)> setDecryptEnabled;
    // Forgets the open modal dialogs of the scene being left. Default: there are none to forget.
    static AppHook<void()> clearModalDialogs;
    // The home screen's and the library's operations the colouring scene calls
    // (FirstScene::useImportImageAsHomeBg, SelectImage::clonePicture). Defaults: a log line;
    // -1, "this picture cannot be cloned".
    static AppHook<void(int number)> useImportImageAsHomeBg;
    static AppHook<int(int number)> clonePicture;
    // The gallery download's picture id and download type (0 colour, 1 replay, 2 animation,
    // 3 picture, 4 jigsaw), handed to the download scene before the switch to it. Default:
    // noted in the call log and nothing else.
    static AppHook<void(int imageId, int type)> requestGalleryDownload;

    // Every hook back to its default, and the call log cleared.
    static void resetForTests();
};
