// The keystream against the byte-at-a-time form it replaced, kept here as the reference: every
// length from 0 to 2000 and a few large buffers, for several keys, enciphering and deciphering.

#include "app/codecs/image_cipher.h"
#include "app/codecs/tz_decrypt_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The previous keystream: one division per byte for i mod w(i).
void previousKeystream(const unsigned char* schedule, unsigned char* bytes, size_t count) {
    using namespace image_cipher;
    for (size_t i = 0; i < count; ++i) {
        const size_t window = kWindowBase + i % kWindowPeriod;
        const unsigned k = schedule[i % window];
        bytes[i] ^= static_cast<unsigned char>((i + k) % kKeystreamModulus);
    }
}

std::vector<unsigned char> randomBytes(size_t count, std::mt19937& random) {
    std::vector<unsigned char> bytes(count);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    return bytes;
}

void expectSameKeystream(const unsigned char* schedule, size_t count, std::mt19937& random) {
    const std::vector<unsigned char> plain = randomBytes(count, random);
    std::vector<unsigned char> ours = plain;
    std::vector<unsigned char> previous = plain;
    TZDecryptImage::applyKeystream(schedule, ours.data(), ours.size());
    previousKeystream(schedule, previous.data(), previous.size());
    ASSERT_EQ(ours, previous) << "length " << count;
    TZDecryptImage::applyKeystream(schedule, ours.data(), ours.size());
    ASSERT_EQ(ours, plain) << "length " << count;
}

TEST(CodecKeystream, MatchesThePreviousFormForEveryLengthAndKey) {
    const char* const keys[] = {"0123456789abcdefghijklmnopqrstuv", "k", "", "\xff\xfe\x80 key"};
    std::mt19937 random(7);
    for (const char* key : keys) {
        unsigned char schedule[image_cipher::kScheduleSize];
        TZDecryptImage::makeKeys(key, schedule);
        // Every length through the first two steps of the wide form (16 blocks of 61 bytes
        // each), where a step's last bytes and the short tail are handled apart.
        for (size_t count = 0; count <= 2000; ++count) {
            expectSameKeystream(schedule, count, random);
        }
        // Past the period of every window and of the modulus many times over.
        for (size_t count : {4096u, 65537u, 1000003u}) {
            expectSameKeystream(schedule, count, random);
        }
    }
}

TEST(CodecKeystream, MatchesThePreviousFormOnARandomSchedule) {
    // Schedule bytes up to 255, beyond what makeKeys gives, reach the widest keystream sums.
    std::mt19937 random(11);
    std::vector<unsigned char> schedule = randomBytes(image_cipher::kScheduleSize, random);
    for (size_t count : {0u, 1u, 60u, 61u, 62u, 253u, 15433u, 262147u}) {
        expectSameKeystream(schedule.data(), count, random);
    }
}

TEST(CodecKeystream, DecryptDataDeciphersWhatThePreviousFormEnciphered) {
    TZDecryptImage* decryptor = TZDecryptImage::getInstance();
    decryptor->setDecryptEnabled(true, "packaged pictures");
    std::mt19937 random(3);
    for (size_t count : {0u, 5u, 122u, 300u, 123457u}) {
        const std::vector<unsigned char> plain = randomBytes(count, random);
        std::vector<unsigned char> file = plain;
        previousKeystream(decryptor->getKeySchedule(), file.data(), file.size());
        file.insert(file.end(), image_cipher::kTrailer,
                    image_cipher::kTrailer + image_cipher::kTrailerSize);
        decryptor->decryptData(file.data(), file.size());
        file.resize(count);
        EXPECT_EQ(file, plain) << "length " << count;
    }
    decryptor->setDecryptEnabled(false, nullptr);
}

} // namespace
