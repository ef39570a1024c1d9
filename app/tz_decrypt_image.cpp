#include "app/tz_decrypt_image.h"

#include "engine/image/image.h"

#include <algorithm>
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

// Byte i = 61q + r (r = i mod kWindowPeriod) takes its schedule byte from the window of
// residue r at (r + 61q) mod w(r). Every residue keeps that index in a lane of its own, and a
// block of kWindowPeriod bytes moves every lane on by kWindowPeriod at once, so nothing is
// divided per byte; the lanes are 16-bit vector words, whatever SIMD the target has.
namespace {

using namespace image_cipher;

typedef uint16_t Lanes __attribute__((vector_size(16)));
constexpr size_t kLaneWidth = sizeof(Lanes) / sizeof(uint16_t);
constexpr size_t kLaneWords = (kWindowPeriod + kLaneWidth - 1) / kLaneWidth;
constexpr size_t kLanes = kLaneWords * kLaneWidth;

static_assert(kWindowBase > kWindowPeriod, "one block moves an index past its window once");
static_assert(kKeystreamModulus + kWindowPeriod + 255 < 3 * kKeystreamModulus,
              "two subtractions reduce a keystream sum");

struct KeystreamLanes {
    Lanes index[kLaneWords];  // where each residue's window reads the schedule next
    Lanes window[kLaneWords]; // w(r); lanes past the period stay at index 0
    Lanes residue[kLaneWords];

    KeystreamLanes() {
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const bool used = lane < kWindowPeriod;
            // Position `lane` is the first of its residue, and lies inside its window.
            index[lane / kLaneWidth][lane % kLaneWidth] = used ? static_cast<uint16_t>(lane) : 0;
            window[lane / kLaneWidth][lane % kLaneWidth] =
                static_cast<uint16_t>(used ? kWindowBase + lane : kWindowPeriod);
            residue[lane / kLaneWidth][lane % kLaneWidth] = static_cast<uint16_t>(lane);
        }
    }

    // The keystream of the block whose first position is `base` (mod kKeystreamModulus):
    // kWindowPeriod bytes into `out`, then every lane moves on one block.
    void block(const unsigned char* schedule, unsigned base, unsigned char* out) {
        uint16_t indices[kLanes];
        std::memcpy(indices, index, sizeof indices);
        uint16_t keys[kLanes];
        for (size_t lane = 0; lane < kLanes; ++lane) {
            keys[lane] = schedule[indices[lane]];
        }
        const uint16_t modulus = kKeystreamModulus;
        for (size_t word = 0; word < kLaneWords; ++word) {
            Lanes key;
            std::memcpy(&key, keys + word * kLaneWidth, sizeof key);
            Lanes sum = key + residue[word] + static_cast<uint16_t>(base);
            sum -= static_cast<Lanes>(sum >= modulus) & modulus;
            sum -= static_cast<Lanes>(sum >= modulus) & modulus;
            for (size_t lane = 0; lane < kLaneWidth; ++lane) {
                out[word * kLaneWidth + lane] = static_cast<unsigned char>(sum[lane]);
            }
            Lanes next = index[word] + static_cast<uint16_t>(kWindowPeriod);
            next -= static_cast<Lanes>(next >= window[word]) & window[word];
            index[word] = next;
        }
    }
};

void xorBytes(unsigned char* bytes, const unsigned char* key, size_t count) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
        uint64_t word;
        uint64_t keyWord;
        std::memcpy(&word, bytes + i, sizeof word);
        std::memcpy(&keyWord, key + i, sizeof keyWord);
        word ^= keyWord;
        std::memcpy(bytes + i, &word, sizeof word);
    }
    for (; i < count; ++i) {
        bytes[i] ^= key[i];
    }
}

} // namespace

void TZDecryptImage::applyKeystream(const unsigned char* schedule, unsigned char* bytes,
                                    size_t count) {
    KeystreamLanes lanes;
    unsigned base = 0;
    unsigned char key[kLanes];
    for (size_t done = 0; done < count; done += kWindowPeriod) {
        lanes.block(schedule, base, key);
        xorBytes(bytes + done, key, std::min(kWindowPeriod, count - done));
        base = (base + kWindowPeriod) % kKeystreamModulus;
    }
}
