#pragma once
// The multi-byte fields of replay records: little-endian and unaligned, so they are read and
// written byte by byte, never through a cast pointer.

#include <cstdint>
#include <cstring>

// The float whose IEEE single representation is the four little-endian bytes at `bytes`.
float getBytesFloatValue(const unsigned char* bytes);
void setBytesFloatValue(unsigned char* bytes, float value);

inline int16_t getBytesInt16Value(const unsigned char* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

inline int32_t getBytesInt32Value(const unsigned char* bytes) {
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 |
                           static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

inline void setBytesInt16Value(unsigned char* bytes, int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    bytes[0] = static_cast<unsigned char>(bits & 0xff);
    bytes[1] = static_cast<unsigned char>(bits >> 8);
}

inline void setBytesInt32Value(unsigned char* bytes, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xff);
    }
}
