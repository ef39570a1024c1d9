// The click debounce of TZUtilsGeometry: one recorded time per key for the whole run.

#include "app/utils/tz_utils_geometry.h"
#include "app/utils/tz_utils_time.h"

#include <cstdint>
#include <map>
#include <string>

namespace {

std::map<std::string, int64_t>& lastClicks() {
    static std::map<std::string, int64_t> clicks;
    return clicks;
}

} // namespace

// A refused click does not move the recorded time, so the wait runs from the last accepted one.
// With 500, clicks at 1000, 1500 and 1501 are accepted, refused (exactly 500 still counts as too
// soon) and accepted.
bool TZUtilsGeometry::canClick(const char* key, long milliseconds) {
    const int64_t now = TZUtilsTime::millisecond();
    auto& clicks = lastClicks();
    // Null and "" share one entry.
    const std::string name = key ? key : "";
    auto found = clicks.find(name);
    if (found != clicks.end() && now - found->second <= milliseconds) {
        return false;
    }
    clicks[name] = now;
    return true;
}

bool TZUtilsGeometry::canClick(long milliseconds) {
    return canClick("_default_", milliseconds);
}

void TZUtilsGeometry::resetCanClick(const char* key) {
    auto& clicks = lastClicks();
    auto found = clicks.find(key ? key : "");
    if (found != clicks.end()) {
        found->second = 0;
    }
}
