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
// its keys over one period (and eight more), and eight blocks of 61 bytes take one 8-byte
// load per residue; an 8 x 8 byte transpose per group of eight residues lays them out in byte
// order, and the (i + key) mod 253 and the XOR run sixteen bytes at a time. Nothing is divided
// per byte.
namespace {

using namespace image_cipher;

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Blocks per step: eight per transpose.
constexpr size_t kTransposes = 4;
constexpr size_t kBlocks = 8 * kTransposes;
constexpr size_t kStep = kBlocks * kWindowPeriod;
constexpr size_t kGroups = (kWindowPeriod + 7) / 8;
constexpr size_t kLongestWindow = kWindowBase + kWindowPeriod - 1;

static_assert(kKeystreamModulus <= 255, "keys and their complements fit a byte");

// t mod kKeystreamModulus, far enough for a step from any start.
constexpr size_t kResidueCount = kKeystreamModulus + kStep + 16;
constexpr std::array<uint8_t, kResidueCount> residueTable() {
    std::array<uint8_t, kResidueCount> table{};
    for (size_t t = 0; t < kResidueCount; ++t) {
        table[t] = static_cast<uint8_t>(t % kKeystreamModulus);
    }
    return table;
}
constexpr std::array<uint8_t, kResidueCount> kResidues = residueTable();

// Rows i of x (byte j = element (i, j)) become rows j (byte i = element (i, j)).
void transpose8(uint64_t* x) {
    for (int i = 0; i < 8; i += 2) {
        const uint64_t t = ((x[i] >> 8) ^ x[i + 1]) & 0x00FF00FF00FF00FFull;
        x[i + 1] ^= t;
        x[i] ^= t << 8;
    }
    for (int i = 0; i < 8; i += 4) {
        for (int k = 0; k < 2; ++k) {
            const uint64_t t = ((x[i + k] >> 16) ^ x[i + k + 2]) & 0x0000FFFF0000FFFFull;
            x[i + k + 2] ^= t;
            x[i + k] ^= t << 16;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const uint64_t t = ((x[k] >> 32) ^ x[k + 4]) & 0x00000000FFFFFFFFull;
        x[k + 4] ^= t;
        x[k] ^= t << 32;
    }
}

Bytes16 load16(const uint8_t* at) {
    Bytes16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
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
        }
    }

    // The keystream of the next step (kStep bytes; the buffer holds kStep + 16).
    void next(uint8_t* stream) {
        uint64_t rows[kTransposes][kGroups * 8] = {};
        for (size_t r = 0; r < kWindowPeriod; ++r) {
            for (size_t part = 0; part < kTransposes; ++part) {
                std::memcpy(&rows[part][r], &keys[r][phase[r] + part * 8], sizeof rows[part][r]);
            }
            phase[r] += kBlocks;
            const size_t window = kWindowBase + r;
            phase[r] -= phase[r] >= window ? window : 0;
        }
        // Group g's last lanes run into the next block's first ones: later groups go first, so
        // group 0 writes those bytes last.
        for (size_t part = 0; part < kTransposes; ++part) {
            for (size_t g = kGroups; g-- > 0;) {
                transpose8(rows[part] + g * 8);
                for (size_t block = 0; block < 8; ++block) {
                    std::memcpy(stream + (part * 8 + block) * kWindowPeriod + g * 8,
                                &rows[part][g * 8 + block], 8);
                }
            }
        }
        // (position + key) mod kKeystreamModulus, both already reduced.
        const uint8_t* positions = kResidues.data() + start;
        for (size_t i = 0; i < kStep; i += 16) {
            const Bytes16 key = load16(stream + i);
            const Bytes16 position = load16(positions + i);
            const Bytes16 complement = static_cast<uint8_t>(kKeystreamModulus) - key;
            const Bytes16 wraps = reinterpret_cast<Bytes16>(position >= complement);
            const Bytes16 sum = (wraps & (position - complement)) | (~wraps & (position + key));
            std::memcpy(stream + i, &sum, sizeof sum);
        }
        start = (start + kStep) % kKeystreamModulus;
    }

private:
    uint8_t keys[kWindowPeriod][kLongestWindow + kBlocks];
    size_t phase[kWindowPeriod] = {};
    size_t start = 0;
};

void xorBytes(unsigned char* bytes, const uint8_t* key, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Bytes16 mixed = load16(bytes + i) ^ load16(key + i);
        std::memcpy(bytes + i, &mixed, sizeof mixed);
    }
    for (; i < count; ++i) {
        bytes[i] ^= key[i];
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
        keystream.next(stream);
        xorBytes(bytes + done, stream, std::min(kStep, count - done));
    }
}
