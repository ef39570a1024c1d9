#pragma once
// MD5 (RFC 1321) of a byte stream: feed bytes with init, read the 16 raw digest bytes once
// everything is in.

#include <cstddef>
#include <cstdint>
#include <string>

class MD5 {
public:
    MD5();
    // Feeds every byte of the string, zero bytes included.
    explicit MD5(const std::string& text);

    // The update step: buffers the bytes and transforms every full 64-byte block.
    void init(const unsigned char* input, size_t length);
    // Finalises on the first call; later calls return the same 16 bytes, owned by the object.
    const unsigned char* getDigest();
    // The digest as 32 lower-case hexadecimal digits.
    std::string toStr();

    static const unsigned char PADDING[64];
    static const char HEX_NUMBERS[16];

private:
    void reset();
    void transform(const unsigned char block[64]);
    // 32-bit words to bytes and back, little-endian; length counts bytes.
    static void encode(const uint32_t* input, unsigned char* output, size_t length);
    static void decode(const unsigned char* input, uint32_t* output, size_t length);

    bool m_finished = false;
    uint32_t m_state[4];
    // Bits fed so far, low word then high word.
    uint32_t m_count[2];
    unsigned char m_buffer[64];
    unsigned char m_digest[16];
};
