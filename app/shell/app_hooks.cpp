/*
 * Holds the hook objects with their fallback lambdas and the one call log they share. A call
 * through a hook notes its name first and then runs the installed function or the fallback, so the
 * log shows the call in both cases.
 */
#include "app/shell/app_hooks.h"

#include "engine/core/log.h"

namespace {

// The function-local static is built on first use, so a note made during another file's static
// initialisation still finds a live vector.
std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

} // namespace

void AppCallLog::note(const std::string& name) {
    callLog().push_back(name);
}

const std::vector<std::string>& AppCallLog::calls() {
    return callLog();
}

void AppCallLog::clear() {
    callLog().clear();
}

AppHook<void(int)> AppHooks::ensureWorkers("ensureWorkers", [](int) {});
// The empty optional is not the same as false: AppShell::canUseHdCanvas stores no verdict for it
// and measures again on its next call.
AppHook<std::optional<bool>(eng::Image*, int)>
    AppHooks::fillSpeedTest("fillSpeedTest",
                            [](eng::Image*, int) { return std::optional<bool>(); });
AppHook<bool(uint8_t*, int, int)>
    AppHooks::readFrameBuffer("readFrameBuffer", [](uint8_t*, int, int) { return false; });
AppHook<void(bool, const std::string&)>
    AppHooks::setDecryptEnabled("setDecryptEnabled", [](bool, const std::string&) {});
AppHook<void()> AppHooks::clearModalDialogs("clearModalDialogs", [] {});
AppHook<void(int)> AppHooks::useImportImageAsHomeBg("useImportImageAsHomeBg", [](int number) {
    eng::log("useImportImageAsHomeBg(%d): the home screen takes no background yet", number);
});
AppHook<int(int)> AppHooks::clonePicture("clonePicture", [](int) { return -1; });
AppHook<void(int, int)> AppHooks::requestGalleryDownload("requestGalleryDownload", [](int, int) {});

// The hooks are listed by hand, so a new one needs its own line here or its installed function
// stays in place for the next test.
void AppHooks::resetForTests() {
    ensureWorkers.install(nullptr);
    fillSpeedTest.install(nullptr);
    readFrameBuffer.install(nullptr);
    setDecryptEnabled.install(nullptr);
    clearModalDialogs.install(nullptr);
    useImportImageAsHomeBg.install(nullptr);
    clonePicture.install(nullptr);
    requestGalleryDownload.install(nullptr);
    AppCallLog::clear();
}
