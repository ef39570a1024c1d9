/*
 * Computes MD5 digests incrementally. Bytes passed to init collect in a 64-byte buffer, and
 * transform folds every full block into the four-word state. getDigest pads the tail, appends the
 * bit length and stores the serialised state, which toStr turns into text. The bit count doubles
 * as the fill position of the buffer, so state, count and buffer have to change together. Feed all
 * the input before reading the first digest, because the stored result is not computed again.
 */
#include "app/codecs/md5.h"

#include <cstring>

// The one initialiser sets the first byte and the language zeroes the other 63. The full 64 bytes
// are needed when exactly 56 bytes are buffered at the end.
const unsigned char MD5::PADDING[64] = {0x80};
// Sixteen characters without a terminating zero: index it with a 4-bit value, never pass it on as
// a C string.
const char MD5::HEX_NUMBERS[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

namespace {

// n has to stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; the steps below
// use 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// A bitwise choice: takes y where x has a 1 bit and z where it has a 0.
inline uint32_t f(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (~x & z);
}
// The same kind of choice with z as the selector: x where z is 1, y where it is 0.
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z) {
    return (x & z) | (y & ~z);
}
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

// Overwrites only a and reads the other three. The mixing function is a template argument, so each
// instantiation can inline it. The additions rely on unsigned wrap-around modulo 2^32.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t)>
inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
    a = rotateLeft(a + F(b, c, d) + x + ac, s) + b;
}

} // namespace

MD5::MD5() {
    reset();
}

MD5::MD5(const std::string& text) {
    reset();
    init(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void MD5::reset() {
    m_finished = false;
    m_count[0] = m_count[1] = 0;
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_digest, 0, sizeof m_digest);
}

void MD5::init(const unsigned char* input, size_t length) {
    // The count is in bits, so the shift gives bytes and the mask gives the fill of the buffer:
    // after 70 bytes the count is 560, 560 >> 3 is 70, and 70 & 63 is 6.
    size_t index = (m_count[0] >> 3) & 0x3f;
    // Adding in 64 bits carries from the low word into the high one; past 2^64 bits the count
    // wraps.
    const uint64_t bits = (uint64_t{m_count[1]} << 32 | m_count[0]) + uint64_t{length} * 8;
    m_count[0] = static_cast<uint32_t>(bits);
    m_count[1] = static_cast<uint32_t>(bits >> 32);
    const size_t partLength = 64 - index;
    size_t i = 0;
    // partLength is at least 1, so an empty input skips both copies. With 10 bytes buffered and
    // 130 arriving, 54 complete the buffer, one block is read at offset 54, and the last 12 bytes,
    // from offset 118, are buffered.
    if (length >= partLength) {
        std::memcpy(&m_buffer[index], input, partLength);
        transform(m_buffer);
        // Further full blocks are read straight from the input without passing through the buffer.
        for (i = partLength; i + 63 < length; i += 64) {
            transform(&input[i]);
        }
        index = 0;
    }
    if (length > i) {
        std::memcpy(&m_buffer[index], &input[i], length - i);
    }
}

const unsigned char* MD5::getDigest() {
    // Only reset clears this flag, and only the constructors call reset, so the first digest
    // stands for the life of the object.
    if (!m_finished) {
        m_finished = true;
        // Finalise on copies, so the state and count stay as they were before the padding.
        uint32_t oldState[4];
        uint32_t oldCount[2];
        std::memcpy(oldState, m_state, sizeof oldState);
        std::memcpy(oldCount, m_count, sizeof oldCount);

        unsigned char bits[8];
        // The length has to be taken before the padding goes in, because init counts padding bytes
        // as well. Low word first gives a 64-bit little-endian number.
        encode(m_count, bits, 8);
        const size_t index = (m_count[0] >> 3) & 0x3f;
        // Leaves exactly 8 bytes free in the last block for the length. With 3 bytes buffered, 53
        // are added: 3 + 53 + 8 = 64. With 60 buffered the length no longer fits, so 60 are added
        // and a second block is used: 60 + 60 + 8 = 128.
        const size_t padLength = index < 56 ? 56 - index : 120 - index;
        init(PADDING, padLength);
        init(bits, 8);
        encode(m_state, m_digest, 16);

        std::memcpy(m_state, oldState, sizeof oldState);
        std::memcpy(m_count, oldCount, sizeof oldCount);
    }
    return m_digest;
}

std::string MD5::toStr() {
    const unsigned char* digest = getDigest();
    std::string text;
    text.reserve(32);
    for (int k = 0; k < 16; ++k) {
        // The high half comes first, so byte 0x0a is written as "0a" and the text always has 32
        // digits.
        text += HEX_NUMBERS[digest[k] >> 4];
        text += HEX_NUMBERS[digest[k] & 0x0f];
    }
    return text;
}

// Writes four bytes per round, so length must be a multiple of 4. The word 0x67452301 becomes 01
// 23 45 67 on any host byte order.
void MD5::encode(const uint32_t* input, unsigned char* output, size_t length) {
    for (size_t k = 0, j = 0; j < length; ++k, j += 4) {
        output[j] = static_cast<unsigned char>(input[k] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[k] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[k] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[k] >> 24) & 0xff);
    }
}

void MD5::decode(const unsigned char* input, uint32_t* output, size_t length) {
    for (size_t k = 0, j = 0; j < length; ++k, j += 4) {
        // Each byte is widened to unsigned before the shift; a promoted int would overflow for a
        // top byte of 0x80 or more.
        output[k] = uint32_t{input[j]} | (uint32_t{input[j + 1]} << 8) |
                    (uint32_t{input[j + 2]} << 16) | (uint32_t{input[j + 3]} << 24);
    }
}

void MD5::transform(const unsigned char block[64]) {
    // Works on copies, because the old state is needed again at the end.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    uint32_t x[16];
    decode(block, x, 64);

    // The arguments rotate by one place per step, so each variable is rewritten once in four
    // steps, and each step depends on the one before. The order of these lines cannot change.
    step<f>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<f>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<f>(c, d, a, b, x[2], 17, 0x242070db);
    step<f>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<f>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<f>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<f>(c, d, a, b, x[6], 17, 0xa8304613);
    step<f>(b, c, d, a, x[7], 22, 0xfd469501);
    step<f>(a, b, c, d, x[8], 7, 0x698098d8);
    step<f>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<f>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<f>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<f>(a, b, c, d, x[12], 7, 0x6b901122);
    step<f>(d, a, b, c, x[13], 12, 0xfd987193);
    step<f>(c, d, a, b, x[14], 17, 0xa679438e);
    step<f>(b, c, d, a, x[15], 22, 0x49b40821);

    // From here on the words are taken in another order per round: index (1 + 5k) mod 16 here, (5
    // + 3k) mod 16 in the third round and 7k mod 16 in the fourth, for k from 0 to 15.
    step<g>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<g>(d, a, b, c, x[6], 9, 0xc040b340);
    step<g>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<g>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<g>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<g>(d, a, b, c, x[10], 9, 0x02441453);
    step<g>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<g>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<g>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<g>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<g>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<g>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<g>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<g>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<g>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<g>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    step<h>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<h>(d, a, b, c, x[8], 11, 0x8771f681);
    step<h>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<h>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<h>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<h>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<h>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<h>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<h>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<h>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<h>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<h>(b, c, d, a, x[6], 23, 0x04881d05);
    step<h>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<h>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<h>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<h>(b, c, d, a, x[2], 23, 0xc4ac5665);

    step<i>(a, b, c, d, x[0], 6, 0xf4292244);
    step<i>(d, a, b, c, x[7], 10, 0x432aff97);
    step<i>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<i>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<i>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<i>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<i>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<i>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<i>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<i>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<i>(c, d, a, b, x[6], 15, 0xa3014314);
    step<i>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<i>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<i>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<i>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<i>(b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding to the previous state, instead of replacing it, chains each block to the ones before.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}
