// The text parsers of TZUtils on arbitrary bytes: none may crash, read out of bounds or hang,
// and URL decoding must undo URL encoding.

#include "app/utils/tz_utils_text.h"

#include "engine/core/log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        eng::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);

    float x = 0, y = 0;
    TZUtilsText::parsePositionCString(text.c_str(), &x, &y);
    TZUtilsText::parseColorString(text);

    std::vector<std::string> pieces;
    TZUtilsText::split(text, ",", pieces);
    // The first byte doubles as a separator set of its own, so sets with odd members are tried.
    TZUtilsText::split(text, text.substr(0, 1).c_str(), pieces);
    TZUtilsText::splitNumRange(text);

    std::vector<int> numbers;
    TZUtilsText::parseIntString(text, numbers);

    TZUtilsText::urlDataDecode(text);
    if (TZUtilsText::urlDataDecode(TZUtilsText::urlDataEncode(text)) != text) {
        __builtin_trap();
    }
    return 0;
}
