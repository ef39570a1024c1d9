/*
 * Keeps one plain pointer to the registered host; whoever registers it owns it.
 */
#include "app/base/platform_host.h"

namespace {

PlatformHost* s_current = nullptr;

} // namespace

void PlatformHost::setCurrent(PlatformHost* host) {
    s_current = host;
}

PlatformHost* PlatformHost::current() {
    return s_current;
}
