#include "app/codecs/tz_decrypt_image.h"

#include "engine/image/image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

TZDecryptImage* TZDecryptImage::getInstance() {
    static TZDecryptImage* const instance = new TZDecryptImage();
    return instance;
}

TZDecryptImage::~TZDecryptImage() = default;

void TZDecryptImage::setDecryptEnabled(bool on, const char* key) {
    if (!on) {
        eng::Image::setDecryptHook(nullptr, nullptr);
        return;
    }
    makeKeys(key, keySchedule);
    eng::Image::setDecryptHook(this,
                               static_cast<eng::SEL_DecryptHook>(&TZDecryptImage::decryptData));
}

void TZDecryptImage::decryptData(unsigned char* bytes, unsigned long count) {
    using image_cipher::kTrailerSize;
    if (!bytes || count < kTrailerSize ||
        std::memcmp(bytes + count - kTrailerSize, image_cipher::kTrailer, kTrailerSize) != 0) {
        return;
    }
    applyKeystream(keySchedule, bytes, count - kTrailerSize);
}

void TZDecryptImage::makeKeys(const char* key, unsigned char* schedule) {
    std::memset(schedule, 0, image_cipher::kScheduleSize);
    const size_t length = key ? std::strlen(key) : 0;
    if (length == 0) {
        return;
    }
    unsigned sum = image_cipher::kScheduleStart;
    for (size_t i = 0; i < image_cipher::kScheduleSize; ++i) {
        sum += static_cast<unsigned char>(key[i % length]);
        schedule[i] = static_cast<unsigned char>(sum % image_cipher::kScheduleModulus);
    }
}

// Byte i = 61q + r (r = i mod kWindowPeriod) takes its schedule byte from residue r's window
// at (r + 61q) mod w(r), which repeats in q with period w(r). So each residue gets a table of
// its keys over one period (and a step more), and a step of sixteen blocks of 61 bytes takes
// one 16-byte load per residue: residue r's keys for the sixteen blocks. A 16 x 16 byte
// transpose per group of sixteen residues lays them out in byte order, and the
// (i + key) mod 253 and the XOR run sixteen bytes at a time. Nothing is divided per byte.
namespace {

using namespace image_cipher;

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words8 __attribute__((vector_size(16)));

constexpr size_t kBlocks = 16;
constexpr size_t kStep = kBlocks * kWindowPeriod;
// Residues rounded up to whole groups; the rows past the last residue only pad the last group.
constexpr size_t kRows = (kWindowPeriod + 15) / 16 * 16;
constexpr size_t kGroups = kRows / 16;
constexpr size_t kLongestWindow = kWindowBase + kWindowPeriod - 1;

static_assert(kKeystreamModulus <= 255, "keys and their complements fit a byte");
static_assert(kStep % 16 == 0 && kRows % 8 == 0, "a step and the rows are whole vectors");

// t mod kKeystreamModulus, far enough for a step from any start.
constexpr size_t kResidueCount = kKeystreamModulus + kStep;
constexpr std::array<uint8_t, kResidueCount> residueTable() {
    std::array<uint8_t, kResidueCount> table{};
    for (size_t t = 0; t < kResidueCount; ++t) {
        table[t] = static_cast<uint8_t>(t % kKeystreamModulus);
    }
    return table;
}
constexpr std::array<uint8_t, kResidueCount> kResidues = residueTable();

Bytes16 load16(const uint8_t* at) {
    Bytes16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void store16(uint8_t* at, Bytes16 v) {
    std::memcpy(at, &v, sizeof v);
}

// The bytes of the low (high) halves of a and b, alternately: one unpack instruction.
Bytes16 interleaveLow(Bytes16 a, Bytes16 b) {
#if defined(__clang__)
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
#else
    return __builtin_shuffle(a, b, Bytes16{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23});
#endif
}

Bytes16 interleaveHigh(Bytes16 a, Bytes16 b) {
#if defined(__clang__)
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                   31);
#else
    return __builtin_shuffle(a, b,
                             Bytes16{8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31});
#endif
}

// Row i, byte j becomes row j, byte i. Each round sends rows i and i + 8 interleaved to rows 2i
// and 2i + 1, which rotates the eight bits of (row, byte) by one; four rounds swap the halves.
// The loops are unrolled so that the rows stay in registers.
void transpose16(Bytes16* rows) {
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        Bytes16 next[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            next[2 * i] = interleaveLow(rows[i], rows[i + 8]);
            next[2 * i + 1] = interleaveHigh(rows[i], rows[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            rows[i] = next[i];
        }
    }
}

class Keystream {
public:
    explicit Keystream(const unsigned char* schedule) {
        for (size_t r = 0; r < kWindowPeriod; ++r) {
            const size_t window = kWindowBase + r;
            size_t index = r;
            for (size_t t = 0; t < window + kBlocks; ++t) {
                keys[r][t] = static_cast<uint8_t>(schedule[index] % kKeystreamModulus);
                index += kWindowPeriod;
                index -= index >= window ? window : 0;
            }
            windows[r] = static_cast<uint16_t>(window);
        }
        // A padding row's phase stays 0.
        for (size_t r = kWindowPeriod; r < kRows; ++r) {
            windows[r] = kBlocks;
        }
    }

    // The schedule keys of the next step (kStep bytes; the buffer holds kStep + 16), and its
    // first position modulo kKeystreamModulus.
    size_t next(uint8_t* stream) {
        // The last group's padding rows run into the next block's first bytes: later groups go
        // first, so group 0 writes those bytes last.
        for (size_t g = kGroups; g-- > 0;) {
            Bytes16 rows[16];
#pragma GCC unroll 16
            for (size_t k = 0; k < 16; ++k) {
                rows[k] = load16(&keys[g * 16 + k][phase[g * 16 + k]]);
            }
            transpose16(rows);
#pragma GCC unroll 16
            for (size_t block = 0; block < 16; ++block) {
                store16(stream + block * kWindowPeriod + g * 16, rows[block]);
            }
        }
        for (size_t r = 0; r < kRows; r += 8) {
            Words8 advanced;
            Words8 window;
            std::memcpy(&advanced, phase + r, sizeof advanced);
            std::memcpy(&window, windows + r, sizeof window);
            advanced += static_cast<uint16_t>(kBlocks);
            advanced -= reinterpret_cast<Words8>(advanced >= window) & window;
            std::memcpy(phase + r, &advanced, sizeof advanced);
        }
        const size_t first = start;
        start = (start + kStep) % kKeystreamModulus;
        return first;
    }

private:
    uint8_t keys[kRows][kLongestWindow + kBlocks] = {};
    uint16_t phase[kRows] = {};
    uint16_t windows[kRows] = {};
    size_t start = 0;
};

// XORs bytes with (position + key) mod kKeystreamModulus, both already reduced.
void mix(unsigned char* bytes, const uint8_t* keys, const uint8_t* positions, size_t count) {
    constexpr uint8_t kModulus = static_cast<uint8_t>(kKeystreamModulus);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Bytes16 key = load16(keys + i);
        const Bytes16 position = load16(positions + i);
        const Bytes16 wraps = reinterpret_cast<Bytes16>(position >= kModulus - key);
        store16(bytes + i, load16(bytes + i) ^ (position + key - (wraps & kModulus)));
    }
    for (; i < count; ++i) {
        const unsigned sum = positions[i] + keys[i];
        bytes[i] ^= static_cast<uint8_t>(sum >= kModulus ? sum - kModulus : sum);
    }
}

} // namespace

void TZDecryptImage::applyKeystream(const unsigned char* schedule, unsigned char* bytes,
                                    size_t count) {
    if (count == 0) {
        return;
    }
    Keystream keystream(schedule);
    uint8_t stream[kStep + 16];
    for (size_t done = 0; done < count; done += kStep) {
        const size_t first = keystream.next(stream);
        mix(bytes + done, stream, kResidues.data() + first, std::min(kStep, count - done));
    }
}
