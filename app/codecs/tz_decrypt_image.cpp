#include "app/codecs/tz_decrypt_image.h"

#include "engine/image/image.h"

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

void TZDecryptImage::applyKeystream(const unsigned char* schedule, unsigned char* bytes,
                                    size_t count) {
    using namespace image_cipher;
    for (size_t i = 0; i < count; ++i) {
        const size_t window = kWindowBase + i % kWindowPeriod;
        const unsigned k = schedule[i % window];
        bytes[i] ^= static_cast<unsigned char>((i + k) % kKeystreamModulus);
    }
}
