// Common's reading of the gallery web view's replies: close, or start a download of a gallery
// item in the download scene. Here with the shell because it switches scenes.

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/app_hooks.h"
#include "app/shell/loading.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Both codes lie outside the download types 0 to 4, which the parser returns through the same int.
constexpr int kResultClosed = 98;
constexpr int kResultIgnored = 99;
constexpr int kDownloadScene = 9;

// The leading decimal value after optional blanks and a sign, 0 without digits, held within
// the int range.
int leadingInt(const std::string& text) {
    size_t i = 0;
    // The cast matters because std::isspace and std::isdigit are undefined for negative char
    // values, such as UTF-8 bytes where char is signed.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at 2147483648 after each digit keeps the next multiplication far
        // inside long long. The one step above INT_MAX lets "-2147483648" come out exactly, while
        // "99999999999" ends as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The position in the table is the type number that goes to the download hook and back to the
// caller, so the order must not change. The match is exact, including case.
int downloadType(const std::string& command) {
    static const char* const kCommands[] = {"startColoring", "replay", "downloadGif", "downloadPic",
                                            "startJigsaw"};
    for (int type = 0; type < static_cast<int>(sizeof kCommands / sizeof kCommands[0]); ++type) {
        if (command == kCommands[type]) {
            return type;
        }
    }
    return -1;
}

} // namespace

// For "replay,123,hd" the type is 1, the id 123 and the argument "hd": the HD flag is set, the
// download is requested, scene 9 follows and 1 is returned. "replay" without a comma is ignored,
// but "replay," goes ahead with id 0.
int Common::parseGalleryOrLibraryWebViwCallback(int actionCode, const char* message) {
    if (actionCode != kTagGalleryWebView || message == nullptr) {
        return kResultIgnored;
    }
    const std::string text(message);
    if (text == "webClosed") {
        return kResultClosed;
    }
    const size_t first = text.find(',');
    if (first == std::string::npos) {
        return kResultIgnored;
    }
    const int type = downloadType(text.substr(0, first));
    if (type < 0) {
        return kResultIgnored;
    }
    const size_t second = text.find(',', first + 1);
    // Without a second comma the id runs to the end of the text. With one, the argument is all
    // that follows it, later commas included.
    const std::string id = text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                              : second - first - 1);
    const std::string argument = second == std::string::npos ? "" : text.substr(second + 1);
    if (type == 1) {
        // Any other argument, or none, leaves the HD flag as it is.
        if (argument == "hd") {
            s_isRetinaDevice = true;
        } else if (argument == "sd") {
            s_isRetinaDevice = false;
        }
    }
    AppHooks::requestGalleryDownload(leadingInt(id), type);
    Loading::gotoScene(kDownloadScene);
    return type;
}
