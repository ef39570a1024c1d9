// Base64 on arbitrary bytes: decoding never writes past its buffer, and encoding then decoding
// gives the bytes back.

#include "app/codecs/base64.h"
#include "app/utils/tz_utils_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* decoded = nullptr;
    // The pointer starts null, so the delete[] below is harmless even if decoding sets nothing.
    myBase64Decode(data, static_cast<unsigned>(size), &decoded);
    delete[] decoded;
    TZUtilsCodec::base64Decode(reinterpret_cast<const char*>(data), size);

    char* text = nullptr;
    const int bound = myBase64Encode(data, static_cast<unsigned>(size), &text);
    // The returned int is an upper bound on the text length, so a larger value passes.
    if (!text || static_cast<size_t>(bound) < std::string(text).size()) {
        __builtin_trap();
    }
    std::free(text);
    const std::string encoded = TZUtilsCodec::base64Encode(data, size);
    // Both strings carry their length, so zero bytes inside the input are compared too.
    if (TZUtilsCodec::base64Decode(encoded.data(), encoded.size()) !=
        std::string(reinterpret_cast<const char*>(data), size)) {
        __builtin_trap();
    }
    return 0;
}
