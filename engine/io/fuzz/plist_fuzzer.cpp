// The property-list reader on arbitrary bytes: it must fail cleanly, never crash or overflow
// the stack, and whatever it accepts must serialise.

#include "engine/core/autorelease_pool.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/io/plist.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    eng::PoolManager::getInstance()->push();
    if (eng::Object* root = eng::parsePlist(data, size, "fuzz input")) {
        std::string xml;
        eng::plistToXml(root, xml);
    }
    eng::PoolManager::getInstance()->pop();
    return 0;
}
