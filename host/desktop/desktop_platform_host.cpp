/*
 * Answers the app's numbered requests on a Linux desktop. callVoid acts without an answer,
 * callVoidCallback sends its result later under the caller's tag by way of the main thread, and
 * callGetString returns text at once from the first of three helpers that knows the action. All
 * three write to one request log, which also starts the interstitial clock. The key-value store is
 * read on first use, kept in memory and written out after a change. The log, the store and the
 * device id live in the "host" folder under the root from the options.
 */
#include "host/desktop/desktop_platform_host.h"

#include "app/utils/tz_utils.h"
#include "engine/core/array.h"
#include "engine/core/atomic_file.h"
#include "engine/core/clock.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/string_object.h"
#include "engine/io/file_utils.h"
#include "engine/io/plain_file.h"
#include "engine/io/plist.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "host/desktop/desktop_facts.h"
#include "host/desktop/request_fields.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

// POSIX leaves this declaration to the program. openURL passes it on, so xdg-open runs with the
// same environment, display settings included.
extern char** environ;

namespace fs = std::filesystem;

namespace host {

const char* const DesktopPlatformHost::kVersionName = HUELINE_VERSION_NAME;

namespace {

// A density-independent pixel is 1/160 inch.
constexpr float kBaseDpi = 160;

// Quoted, with backslashes, quotes and control bytes escaped, so a request stays on one line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // The type must be unsigned: as signed chars the bytes of UTF-8 text would be negative, pass
    // the `< 0x20` test and be escaped. As it stands they go out unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Two hex digits for the remaining control bytes: 0x1B becomes \x1b.
                out += eng::formatString("\\x%02x", c);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// "%g": "0", "1", "6.5", "2.625".
std::string decimal(double value) {
    return eng::formatString("%g", value);
}

bool isWebURL(const std::string& url) {
    auto startsWithNoCase = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() < p.size()) {
            return false;
        }
        for (size_t i = 0; i < p.size(); ++i) {
            // The cast is needed because tolower is undefined for negative values other than EOF.
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

// Four 32-bit draws, each padded to 8 hex digits, so the id has 32 characters whatever the values.
std::string newInstallId() {
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        id += eng::formatString("%08x", static_cast<unsigned>(device()));
    }
    return id;
}

// Needs a director that already has its view; the pointer is used without a test.
eng::Size frameSize() {
    return eng::Director::getInstance()->getOpenGLView()->getFrameSize();
}

} // namespace

DesktopPlatformHost::DesktopPlatformHost(const HostOptions& options) : m_options(options) {}

// Blocks until the xdg-open processes started here have ended, so none is left behind as a zombie.
DesktopPlatformHost::~DesktopPlatformHost() {
    waitForOpeners();
}

// Without a script in the options this succeeds and leaves `error` untouched.
bool DesktopPlatformHost::loadAnswerScript(std::string& error) {
    return m_options.answers.empty() || m_scripted.loadScript(m_options.answers, error);
}

// Null goes back to the scripted presenter. Only the pointer is kept, so a presenter must be
// replaced here before it is destroyed.
void DesktopPlatformHost::setPresenter(DialogPresenter* presenter) {
    m_presenter = presenter ? presenter : &m_scripted;
}

std::string DesktopPlatformHost::keyValueStorePath() const {
    return (fs::path(m_options.root) / "host" / "key-values.plist").string();
}

std::string DesktopPlatformHost::requestLogPath() const {
    return (fs::path(m_options.root) / "host" / "requests.log").string();
}

std::string DesktopPlatformHost::deviceIdPath() const {
    return (fs::path(m_options.root) / "host" / "device-id").string();
}

void DesktopPlatformHost::logRequest(Kind kind, int action, int tag, const std::string& parameter,
                                     const std::string* answer) {
    startInterstitialClock();
    // Opened at the first request and truncated, so the log holds one run only. If opening fails,
    // the writes below do nothing and the next request tries again.
    if (!m_log.is_open()) {
        std::error_code ec;
        fs::create_directories(fs::path(requestLogPath()).parent_path(), ec);
        m_log.open(requestLogPath(), std::ios::binary | std::ios::trunc);
        if (!m_log) {
            eng::log("desktop host: cannot write the request log %s", requestLogPath().c_str());
        }
    }
    // Indexed by the value of Kind, so the order here must follow the order of the enum.
    static const char* const kKinds[] = {"fire", "reply", "query"};
    // A line reads like: reply 7 tag 3 "text", or for a query: query 7 "text" -> "answer".
    std::string line = eng::formatString("%s %d", kKinds[static_cast<int>(kind)], action);
    if (kind == Kind::Reply) {
        line += eng::formatString(" tag %d", tag);
    }
    line += ' ' + quoted(parameter);
    if (answer) {
        line += " -> " + quoted(*answer);
    }
    m_log << line << '\n';
    // Flushed after each line, so the log can be read while the app runs and keeps its last
    // request if the app crashes.
    m_log.flush();
}

// The lambda holds copies and no pointer to the host, so a reply that is still queued does not
// depend on the host being alive.
void DesktopPlatformHost::replyLater(int tag, const std::string& value, int action) {
    eng::runOnMainThread(
        [tag, value, action] { TZUtils::nativeResultCallback(tag, value, action); });
}

// Sets the time only when there is none, so calling it on each request does not move a clock that
// is running.
void DesktopPlatformHost::startInterstitialClock() {
    if (!m_lastInterstitialMs) {
        m_lastInterstitialMs = eng::Clock::monoMs();
    }
}

void DesktopPlatformHost::callVoid(int action, const std::string& parameter) {
    // Logged before the action is carried out, so the request is on record whatever comes of it.
    logRequest(Kind::Fire, action, 0, parameter, nullptr);
    switch (action) {
    case TZUtils::kActionOpenURL:
        openURL(parameter);
        break;
    case TZUtils::kActionInnerWebView:
        // Of the three fields only the first is used, as the address to open.
        openURL(splitRequestFields(parameter, 3)[0]);
        break;
    case TZUtils::kActionShowChartboost:
        // Nothing is shown; the clock that kActionChartboostLostTime reads starts over from here.
        m_lastInterstitialMs = eng::Clock::monoMs();
        break;
    default:
        break;
    }
}

void DesktopPlatformHost::callVoidCallback(int action, int tag, const std::string& parameter) {
    logRequest(Kind::Reply, action, tag, parameter, nullptr);
    switch (action) {
    case TZUtils::kActionMessageYesNo:
    case TZUtils::kActionMessage:
    case TZUtils::kActionMessage3Buttons:
    case TZUtils::kActionMessageButtonItems:
        presentDialog(action, tag, parameter);
        break;
    case TZUtils::kActionInputDialog:
        // No text input on this host.
        replyLater(tag, "N", action);
        break;
    case TZUtils::kActionCamera:
    case TZUtils::kActionSelectFile:
        // A reply is sent even when there is no file: its value is then empty.
        replyLater(tag, pickedFileCopy(), action);
        break;
    default:
        // Everything else (voice, screen recording, web pages) is unavailable: no reply comes.
        break;
    }
}

std::string DesktopPlatformHost::callGetString(int action, const std::string& parameter) {
    std::string text;
    // Each helper returns false for actions that are not its own. True with an empty text is a
    // final answer, such as a key without a value, and must not fall through to answer().
    if (!folderAnswer(action, parameter, text) && !keyValueAnswer(action, parameter, text)) {
        text = answer(action);
    }
    // Logged last, unlike the other two kinds of request, because the line includes the answer.
    logRequest(Kind::Query, action, 0, parameter, &text);
    return text;
}

void DesktopPlatformHost::presentDialog(int action, int tag, const std::string& parameter) {
    DialogRequest request;
    parseDialogRequest(action, parameter, request);
    // The presenter may answer whenever it likes: tag and action travel inside the callback, which
    // does not refer to the host.
    m_presenter->present(
        request, [tag, action](const std::string& value) { replyLater(tag, value, action); });
}

// The app is given a copy in the "tmp" folder, so what it does to the file does not touch the
// picked one. Empty when nothing is set to be picked or the copy fails.
std::string DesktopPlatformHost::pickedFileCopy() {
    if (m_options.pick.empty()) {
        return std::string();
    }
    std::error_code ec;
    const fs::path folder = fs::absolute(fs::path(m_options.root) / "tmp", ec);
    fs::create_directories(folder, ec);
    const fs::path copy = folder / fs::path(m_options.pick).filename();
    // Picking the same file again would fail without overwrite_existing. A folder that could not
    // be made above shows up here too, as a failed copy.
    fs::copy_file(m_options.pick, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        eng::log("desktop host: cannot copy the picked file %s to %s: %s", m_options.pick.c_str(),
                 copy.c_str(), ec.message().c_str());
        return std::string();
    }
    return copy.lexically_normal().string();
}

void DesktopPlatformHost::openURL(const std::string& url) {
    // Done before the checks, so openers that have finished are collected even when this URL is
    // not opened.
    reapOpeners(false);
    if (!m_windowed || !isWebURL(url)) {
        return;
    }
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // No shell is involved, so the URL arrives as one argument with characters such as '&' intact.
    // posix_spawnp returns the error number itself, which is why strerror takes `error` and not
    // errno.
    const int error =
        posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (error != 0) {
        eng::log("desktop host: cannot start xdg-open for %s: %s", url.c_str(),
                 std::strerror(error));
        return;
    }
    m_openers.push_back(pid);
}

// With `wait` each process is waited for in turn; without it WNOHANG makes waitpid return 0 at
// once for one that is still running, and only those stay in the list.
void DesktopPlatformHost::reapOpeners(bool wait) {
    std::vector<pid_t> running;
    for (pid_t pid : m_openers) {
        int status = 0;
        pid_t done = 0;
        do {
            // A signal can interrupt the wait, which is then repeated. After another error the pid
            // is dropped, as there is no child left to wait for.
            done = waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) {
            running.push_back(pid);
        }
    }
    m_openers = std::move(running);
}

void DesktopPlatformHost::waitForOpeners() {
    reapOpeners(true);
}

std::string DesktopPlatformHost::answer(int action) {
    switch (action) {
    case TZUtils::kActionAppVersionName:
        return kVersionName;
    case TZUtils::kActionDeviceModel:
        return desktopModelName();
    case TZUtils::kActionDeviceType:
        return "Linux";
    case TZUtils::kActionDeviceOSVersion:
        return kernelRelease();
    case TZUtils::kActionStoreName:
        return m_options.store;
    case TZUtils::kActionDeviceId:
        return deviceId();
    case TZUtils::kActionScreenInches:
        return screenInches();
    case TZUtils::kActionDensity:
        return density();
    case TZUtils::kActionAvailableMemory: {
        std::optional<long long> available = memInfoMegabytes("MemAvailable");
        return available ? std::to_string(*available) : std::string();
    }
    case TZUtils::kActionTotalMemory: {
        // A value in the options takes the place of the measured one; if neither is there the
        // answer is empty.
        if (m_options.memoryTotal) {
            return std::to_string(*m_options.memoryTotal);
        }
        std::optional<long long> total = memInfoMegabytes("MemTotal");
        return total ? std::to_string(*total) : std::string();
    }
    case TZUtils::kActionScreenFullSize: {
        const eng::Size frame = frameSize();
        return eng::formatString("{%d,%d}", static_cast<int>(frame.width),
                                 static_cast<int>(frame.height));
    }
    case TZUtils::kActionNetworkAvailable:
    case TZUtils::kActionWifiAvailable:
        // The condition covers both tests: "Y" needs an interface that is up and no offline
        // option. Wi-Fi and network get the same answer, so a cable also counts as Wi-Fi.
        return !m_options.offline && networkInterfaceUp() ? "Y" : "N";
    case TZUtils::kActionChartboostLostTime:
        // callGetString logs after answering, so if this is the first request the clock has not
        // started yet and the dereference below would have no value to read.
        startInterstitialClock();
        // Whole seconds, rounded down: 2999 ms gives 2.
        return std::to_string((eng::Clock::monoMs() - *m_lastInterstitialMs) / 1000);
    default:
        // No banner, no ad size, no iOS scale, no back-key state, no SD card: empty.
        return std::string();
    }
}

bool DesktopPlatformHost::folderAnswer(int action, const std::string& parameter,
                                       std::string& text) {
    std::error_code ec;
    switch (action) {
    case TZUtils::kActionListPackagedFolder: {
        // "folder|suffix": the folder's plain files under the resource root whose names end with
        // the suffix, byte-wise sorted, each followed by '|'.
        const size_t bar = parameter.rfind('|');
        // Without a '|' the whole parameter is the folder and the empty suffix fits each name.
        // With "sfx|.mp3" a folder holding b.mp3, a.mp3 and c.txt gives "a.mp3|b.mp3|".
        const std::string folder = parameter.substr(0, bar);
        const std::string suffix = bar == std::string::npos ? "" : parameter.substr(bar + 1);
        std::vector<std::string> names;
        const fs::path dir = fs::path(eng::FileUtils::getInstance()->getResourceRoot()) / folder;
        // The error code overloads keep a missing or unreadable folder from throwing: the loop
        // does not start and the list is empty.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Hidden files are left out. The length test must precede compare, because the
            // subtraction would wrap around for a name shorter than the suffix.
            if (name[0] != '.' && it->is_regular_file(ec) && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                names.push_back(name);
            }
        }
        // The file system returns entries in no fixed order.
        std::sort(names.begin(), names.end());
        text.clear();
        for (const std::string& name : names) {
            text += name + "|";
        }
        return true;
    }
    case TZUtils::kActionTemporaryFolder: {
        // Ends in '/': callers append file names directly.
        const fs::path folder = fs::absolute(fs::path(m_options.root) / "tmp", ec);
        fs::create_directories(folder, ec);
        text = folder.lexically_normal().string() + "/";
        return true;
    }
    case TZUtils::kActionAlbumFolder:
        text = albumFolder(parameter);
        return true;
    case TZUtils::kActionCachesFolder: {
        // No trailing '/': callers append "/" + file name.
        const fs::path folder = fs::absolute(fs::path(m_options.root) / "caches" / parameter, ec);
        fs::create_directories(folder, ec);
        text = folder.lexically_normal().string();
        // An empty parameter makes the path end in '/', which is taken off here; the size test
        // spares the root folder "/".
        while (text.size() > 1 && text.back() == '/') {
            text.pop_back();
        }
        return true;
    }
    default:
        return false;
    }
}

// An id from the options wins and is not stored. Otherwise the first line of the file is used, and
// a missing file or an empty line leads to a new id.
std::string DesktopPlatformHost::deviceId() {
    if (m_options.deviceId) {
        return *m_options.deviceId;
    }
    const std::string path = deviceIdPath();
    std::ifstream in(path, std::ios::binary);
    std::string id;
    if (std::getline(in, id) && !id.empty()) {
        return id;
    }
    id = newInstallId();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Nothing is kept in memory, so this file is what makes the id the same on the next call and
    // in the next run.
    if (!eng::writeFileAtomically(path, id + "\n")) {
        eng::log("desktop host: cannot keep the install id in %s", path.c_str());
    }
    return id;
}

std::string DesktopPlatformHost::screenInches() const {
    if (m_windowed && m_displayDpi > 0) {
        const eng::Size frame = frameSize();
        // The window's diagonal in pixels over its dots per inch: 1280x960 at 160 dpi has a
        // diagonal of 1600 pixels and gives "10".
        return decimal(std::hypot(frame.width, frame.height) / m_displayDpi);
    }
    return decimal(m_options.inches);
}

std::string DesktopPlatformHost::density() const {
    // A display that reports no usable dpi is treated like having no window: the value comes from
    // the options. 320 dpi would give "2".
    if (m_windowed && m_displayDpi > 0) {
        return decimal(m_displayDpi / kBaseDpi);
    }
    return decimal(m_options.density);
}

std::string DesktopPlatformHost::albumFolder(const std::string& name) const {
    std::error_code ec;
    fs::path base = fs::path(m_options.root) / "album";
    // Only a windowed run uses the user's own pictures folder; otherwise albums stay under the
    // root.
    if (m_windowed) {
        const char* pictures = std::getenv("XDG_PICTURES_DIR");
        const char* home = std::getenv("HOME");
        // Variables that are set but empty count as not set, and XDG_PICTURES_DIR goes before
        // HOME.
        if (pictures && *pictures) {
            base = pictures;
        } else if (home && *home) {
            base = fs::path(home) / "Pictures";
        }
    }
    const fs::path folder = fs::absolute(name.empty() ? base : base / name, ec);
    fs::create_directories(folder, ec);
    // A failure is only logged; the path is returned all the same, and writing to it is what will
    // fail.
    if (ec) {
        eng::log("desktop host: cannot make the album folder %s: %s", folder.c_str(),
                 ec.message().c_str());
    }
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool DesktopPlatformHost::keyValueAnswer(int action, const std::string& parameter,
                                         std::string& text) {
    // Cleared first, so a key without a value and all the writing actions answer with an empty
    // text.
    text.clear();
    switch (action) {
    case TZUtils::kActionGetPlatformKeyValue: {
        loadKeyValues();
        auto found = m_keyValues->find(parameter);
        if (found != m_keyValues->end()) {
            text = found->second.value;
        }
        return true;
    }
    case TZUtils::kActionSetPlatformKeyValue: {
        // "[$]key=value": the first '=' ends the key.
        const size_t equals = parameter.find('=');
        if (equals == std::string::npos) {
            // Still returns true below: the action belongs here, and false would send it on to
            // answer().
            eng::log("desktop host: a key-value write without '=' is ignored: %s",
                     parameter.c_str());
            return true;
        }
        // The '$' is a flag and not part of the key: "$coins=5=6" stores "5=6" under "coins",
        // marked. The entry is replaced whole, so a later write without '$' removes the mark.
        const bool marked = !parameter.empty() && parameter[0] == '$';
        const std::string key = parameter.substr(marked ? 1 : 0, equals - (marked ? 1 : 0));
        loadKeyValues();
        (*m_keyValues)[key] = KeyValue{parameter.substr(equals + 1), marked};
        saveKeyValues();
        return true;
    }
    case TZUtils::kActionClearPlatformKeyValue:
        loadKeyValues();
        m_keyValues->clear();
        saveKeyValues();
        return true;
    case TZUtils::kActionRemovePlatformKeyValue:
        loadKeyValues();
        // The file is rewritten only when there was something to remove.
        if (m_keyValues->erase(parameter) > 0) {
            saveKeyValues();
        }
        return true;
    default:
        return false;
    }
}

void DesktopPlatformHost::loadKeyValues() {
    if (m_keyValues) {
        return;
    }
    // Made before reading, so a missing or damaged file leaves an empty store that counts as
    // loaded and is not read again.
    m_keyValues.emplace();
    const std::string path = keyValueStorePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return;
    }
    // The casts turn a file of another shape into null as well, so it is handled as unreadable.
    auto* root = dynamic_cast<eng::Dictionary*>(eng::readPlistFile(path));
    auto* values = root ? dynamic_cast<eng::Dictionary*>(root->objectForKey("values")) : nullptr;
    if (!values) {
        // Set aside, not overwritten by the next write: its keys may still be recovered.
        std::string error;
        const std::string aside = eng::setAsideDamagedFile(path, error);
        if (aside.empty()) {
            eng::log("desktop host: the key-value store %s is unreadable and cannot be set "
                     "aside (%s), starting empty",
                     path.c_str(), error.c_str());
        } else {
            eng::log("desktop host: the key-value store %s is unreadable, set aside as %s; "
                     "starting empty",
                     path.c_str(), aside.c_str());
        }
        return;
    }
    for (const std::string& key : values->keys()) {
        if (eng::String* value = values->valueForKey(key)) {
            (*m_keyValues)[key].value = value->getCString();
        }
    }
    // Read after the values because a mark can only be put on a key that is already loaded; names
    // without a value are passed over.
    if (auto* marked = dynamic_cast<eng::Array*>(root->objectForKey("marked"))) {
        for (unsigned i = 0; i < marked->count(); ++i) {
            auto* key = dynamic_cast<eng::String*>(marked->objectAtIndex(i));
            auto found = key ? m_keyValues->find(key->getCString()) : m_keyValues->end();
            if (found != m_keyValues->end()) {
                found->second.marked = true;
            }
        }
    }
}

// Writes the entire store each time. m_keyValues must have been loaded, which each caller sees to
// first; otherwise there would be nothing to iterate over.
void DesktopPlatformHost::saveKeyValues() {
    // {"values": {key: value}, "marked": [the keys written with "$"]}
    eng::Dictionary* root = eng::Dictionary::create();
    eng::Dictionary* values = eng::Dictionary::create();
    eng::Array* marked = eng::Array::create();
    for (const auto& entry : *m_keyValues) {
        values->setObject(eng::String::create(entry.second.value), entry.first);
        if (entry.second.marked) {
            marked->addObject(eng::String::create(entry.first));
        }
    }
    root->setObject(values, "values");
    root->setObject(marked, "marked");
    const std::string path = keyValueStorePath();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // If this fails, the change still holds in memory for this run, and the next successful save
    // includes it.
    if (!eng::writePlistToFile(root, path)) {
        eng::log("desktop host: cannot write the key-value store %s", path.c_str());
    }
}

} // namespace host
