/*
 * Reads single facts about the machine from sysfs, uname, a meminfo-style file and the interface
 * list; the functions share no state and turn an unreadable source into a fallback value.
 */
#include "host/desktop/desktop_facts.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace host {

std::string desktopModelName() {
    std::ifstream in("/sys/class/dmi/id/product_name");
    std::string name;
    std::getline(in, name);
    const size_t first = name.find_first_not_of(" \t\r\n");
    // Covers a missing file, which leaves the name empty, as well as one of blanks only.
    if (first == std::string::npos) {
        return "Linux";
    }
    return name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
}

std::string kernelRelease() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.release) : std::string();
}

std::optional<long long> memInfoMegabytes(const std::string& key, const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // The colon keeps a key from matching a longer one that begins with it.
    const std::string prefix = key + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::istringstream fields(line.substr(prefix.size()));
        long long kilobytes = 0;
        std::string unit;
        if (fields >> kilobytes >> unit && unit == "kB" && kilobytes >= 0) {
            // Rounds down: 2047 kB gives 1.
            return kilobytes / 1024;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool networkInterfaceUp() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool up = false;
    for (ifaddrs* entry = interfaces; entry && !up; entry = entry->ifa_next) {
        up = (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
    }
    // Frees the whole list, so it takes the head and not the entry where the loop stopped.
    freeifaddrs(interfaces);
    return up;
}

} // namespace host
