#pragma once
// The constants of the image and archive cipher, chosen once: the runtime decryptor, the
// resource encipher tool and the picture archive cipher must agree on every one of them, or
// nothing they exchange deciphers.
//
// Key schedule: a running sum over the key bytes starts at kScheduleStart, and each schedule
// byte is the sum modulo kScheduleModulus. Keystream: byte i is XORed with
// (i + schedule[i mod w(i)]) mod kKeystreamModulus, w(i) = kWindowBase + i mod kWindowPeriod.

#include <cstddef>

namespace image_cipher {

inline constexpr size_t kScheduleSize = 256;
inline constexpr unsigned kScheduleStart = 0x5A;
inline constexpr unsigned kScheduleModulus = 251;
inline constexpr size_t kWindowBase = 193;
inline constexpr size_t kWindowPeriod = 61;
inline constexpr unsigned kKeystreamModulus = 253;

// The trailer that marks an enciphered file; it stays after deciphering.
inline constexpr unsigned char kTrailer[3] = {0xBB, 0x2D, 0x2D};
inline constexpr size_t kTrailerSize = sizeof kTrailer;

static_assert(kScheduleModulus < 256 && kKeystreamModulus < 256, "moduli fit a byte");
static_assert(kWindowBase + kWindowPeriod - 1 <= kScheduleSize, "windows stay in the schedule");

} // namespace image_cipher
