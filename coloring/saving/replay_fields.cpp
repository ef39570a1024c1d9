/*
 * Moves a float's bit pattern unchanged through the int32 helpers, so nothing is rounded: 1.0f is
 * 0x3f800000, stored as 00 00 80 3f.
 */
#include "coloring/saving/replay_fields.h"

float getBytesFloatValue(const unsigned char* bytes) {
    const uint32_t bits = static_cast<uint32_t>(getBytesInt32Value(bytes));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void setBytesFloatValue(unsigned char* bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    setBytesInt32Value(bytes, static_cast<int32_t>(bits));
}
