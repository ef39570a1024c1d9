#pragma once
// What the desktop itself knows of the machine, read afresh on every call.

#include <optional>
#include <string>

namespace host {

// /sys/class/dmi/id/product_name without surrounding blanks; "Linux" when there is none.
std::string desktopModelName();
// uname's release ("6.1.0-18-amd64").
std::string kernelRelease();
// A "<key>: N kB" line of /proc/meminfo (key "MemTotal", "MemAvailable") in whole megabytes.
std::optional<long long> memInfoMegabytes(const std::string& key,
                                          const std::string& path = "/proc/meminfo");
// Some interface other than a loopback one is up.
bool networkInterfaceUp();

} // namespace host
