#pragma once
// The desktop stand-in for the Java side: answers the action codes with real desktop facts
// where there are some and "unavailable" where there are none. Every request is logged as one
// line in <root>/host/requests.log (written afresh each run); the per-install identifier lives
// in <root>/host/device-id, and the pickers hand out copies in <root>/tmp/. The platform
// key-value store (106, 112 to 114) is the property list <root>/host/key-values.plist, kept
// across runs; the photo album (5) is <root>/album/<name>, or a folder of that name in the
// user's pictures folder in a window. 17 and 34 are only logged.
//
// Replies always come on a later tick, through the main-thread queue and
// TZUtils::nativeResultCallback, never inside the request. Dialogs (3, 7, 27, 124) go through
// the presenter: the scripted one of the answer script unless a window installs its own.
//
// A window sets the windowed flag and hands over the display's DPI; headless runs leave
// both unset. Windowed, http and https URLs (1, 107) go to xdg-open, and 115 and 127 come from
// the DPI. Main thread only.

#include "app/base/platform_host.h"
#include "host/desktop/scripted_presenter.h"
#include "host/host_options.h"

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

class DesktopPlatformHost : public PlatformHost {
public:
    // The build's version name (answer 18): a number above 220 as
    // TZUtils::getAppVersionNameAsNumber reads it.
    static const char* const kVersionName;

    explicit DesktopPlatformHost(const HostOptions& options);
    // Waits for the URL openers still running.
    ~DesktopPlatformHost() override;
    DesktopPlatformHost(const DesktopPlatformHost&) = delete;
    DesktopPlatformHost& operator=(const DesktopPlatformHost&) = delete;

    // Reads the answer script of the options, when one is named. False with `error` set when it
    // cannot be read.
    bool loadAnswerScript(std::string& error);

    void callVoid(int action, const std::string& parameter) override;
    void callVoidCallback(int action, int tag, const std::string& parameter) override;
    std::string callGetString(int action, const std::string& parameter) override;

    void setWindowed(bool windowed) { m_windowed = windowed; }
    bool isWindowed() const { return m_windowed; }
    // The display's dots per inch; 0 for none.
    void setDisplayDpi(float dpi) { m_displayDpi = dpi; }
    float getDisplayDpi() const { return m_displayDpi; }
    // Not owned; null goes back to the scripted presenter.
    void setPresenter(DialogPresenter* presenter);
    DialogPresenter* getPresenter() const { return m_presenter; }
    ScriptedPresenter& scriptedPresenter() { return m_scripted; }

    std::string requestLogPath() const;
    std::string deviceIdPath() const;
    std::string keyValueStorePath() const;
    // Blocks until every URL opener started so far has exited.
    void waitForOpeners();

private:
    enum class Kind { Fire, Reply, Query };

    void logRequest(Kind kind, int action, int tag, const std::string& parameter,
                    const std::string* answer);
    // Delivers on the next frame, through the bridge's native result callback.
    static void replyLater(int tag, const std::string& value, int action);
    void presentDialog(int action, int tag, const std::string& parameter);
    // The absolute path of a fresh copy of the picked file in tmp/, or "" for none.
    std::string pickedFileCopy();
    void openURL(const std::string& url);
    void reapOpeners(bool wait);
    std::string answer(int action);
    // The folder answers (28, 40, 44), which depend on the parameter; false for other codes.
    bool folderAnswer(int action, const std::string& parameter, std::string& text);
    std::string deviceId();
    // The key-value store's answers (106, 112, 113, 114); false for other codes.
    bool keyValueAnswer(int action, const std::string& parameter, std::string& text);
    void loadKeyValues();
    void saveKeyValues();
    // The album folder of a name, made when missing, without a trailing '/'.
    std::string albumFolder(const std::string& name) const;
    std::string screenInches() const;
    std::string density() const;
    // 109 counts from the first request until a 31 arrives.
    void startInterstitialClock();

    HostOptions m_options;
    ScriptedPresenter m_scripted;
    DialogPresenter* m_presenter = &m_scripted;
    bool m_windowed = false;
    float m_displayDpi = 0;
    std::ofstream m_log;
    // eng::Clock's monotonic milliseconds at the last 31 (or the first request).
    std::optional<int64_t> m_lastInterstitialMs;
    std::vector<pid_t> m_openers;
    struct KeyValue {
        std::string value;
        bool marked = false;
    };
    // Read from the store file at the first store request.
    std::optional<std::map<std::string, KeyValue>> m_keyValues;
};

} // namespace host
