// The PNG decoder on arbitrary bytes: it must fail cleanly or return a complete image, never
// crash, leak across libpng's error jump or allocate past the pixel cap.

#include "engine/image/image_codecs.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small enough that a forged header cannot make the fuzzer run out of memory.
    constexpr uint64_t kMaxPixels = 1 << 20;
    eng::codec::Pixels pixels;
    std::string error;
    if (eng::codec::decodePng(data, size, kMaxPixels, pixels, error) &&
        pixels.length != size_t(pixels.width) * size_t(pixels.height) * size_t(pixels.channels)) {
        __builtin_trap();
    }
    return 0;
}
