/*
 * Converts between raw bytes and Base64 text in two layers. The functions in zvt work on buffers
 * their caller has sized; myBase64Encode and myBase64Decode work out a size, allocate, call the
 * inner function and hand the buffer over. The decoding table is built from the encoding alphabet,
 * so both directions share one list of characters.
 */
#include "app/codecs/base64.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace zvt {

const char alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// Cannot clash with a decoded value, since those run from 0 to 63.
constexpr unsigned char kSkip = 0xFF;

struct DecodeTable {
    unsigned char values[256];
    DecodeTable() {
        for (unsigned char& value : values) {
            value = kSkip;
        }
        for (unsigned char i = 0; i < 64; ++i) {
            values[static_cast<unsigned char>(alphabet[i])] = i;
        }
    }
};

const DecodeTable& decodeTable() {
    static const DecodeTable table;
    return table;
}

} // namespace

size_t _base64Encode(const unsigned char* input, size_t count, char* output) {
    size_t written = 0;
    size_t i = 0;
    // Three bytes make a 24-bit number that is cut into four 6-bit indexes: "Man" is 0x4D616E,
    // which gives 19, 22, 5, 46 and so "TWFu".
    for (; i + 3 <= count; i += 3) {
        const uint32_t group =
            (uint32_t{input[i]} << 16) | (uint32_t{input[i + 1]} << 8) | input[i + 2];
        output[written++] = alphabet[(group >> 18) & 63];
        output[written++] = alphabet[(group >> 12) & 63];
        output[written++] = alphabet[(group >> 6) & 63];
        output[written++] = alphabet[group & 63];
    }
    const size_t rest = count - i;
    if (rest > 0) {
        // The missing bytes count as zero bits and '=' fills the group to four characters: "M"
        // becomes "TQ==" and "Ma" becomes "TWE=".
        uint32_t group = uint32_t{input[i]} << 16;
        if (rest == 2) {
            group |= uint32_t{input[i + 1]} << 8;
        }
        output[written++] = alphabet[(group >> 18) & 63];
        output[written++] = alphabet[(group >> 12) & 63];
        output[written++] = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        output[written++] = '=';
    }
    output[written] = '\0';
    return written;
}

int _base64Decode(const unsigned char* input, size_t count, unsigned char* output,
                  size_t* outputLength) {
    const unsigned char* table = decodeTable().values;
    size_t produced = 0;
    unsigned group[4] = {0, 0, 0, 0};
    int filled = 0;
    bool padded = false;
    for (size_t i = 0; i < count; ++i) {
        if (input[i] == '=') {
            padded = true;
            break;
        }
        const unsigned char value = table[input[i]];
        if (value == kSkip) {
            continue;
        }
        group[filled++] = value;
        // Four 6-bit values give three bytes; the casts drop the bits that were shifted out above
        // the eighth.
        if (filled == 4) {
            output[produced++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
            output[produced++] = static_cast<unsigned char>((group[1] << 4) | (group[2] >> 2));
            output[produced++] = static_cast<unsigned char>((group[2] << 6) | group[3]);
            filled = 0;
        }
    }
    int errors = 0;
    if (padded) {
        if (filled == 1) {
            errors = 1;
        } else if (filled >= 2) {
            // Two characters before the padding carry one byte and three carry two; the bits left
            // over are ignored.
            output[produced++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
            if (filled == 3) {
                output[produced++] = static_cast<unsigned char>((group[1] << 4) | (group[2] >> 2));
            }
        }
    }
    *outputLength = produced;
    return errors;
}

} // namespace zvt

int myBase64Encode(const unsigned char* input, unsigned int count, char** output) {
    // Goes past the real length when count is not a multiple of 3: for 4 bytes it is 16 / 3 + 4 =
    // 9, while the text has 8 characters. The terminating zero marks the true end.
    const uint64_t bound = uint64_t{count} * 4 / 3 + (count % 3 ? 4 : 0);
    *output = nullptr;
    if (bound > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        return 0;
    }
    char* buffer = static_cast<char*>(std::malloc(bound + 1));
    if (!buffer) {
        return 0;
    }
    zvt::_base64Encode(input, count, buffer);
    *output = buffer;
    return static_cast<int>(bound);
}

int myBase64Decode(const unsigned char* input, unsigned int count, unsigned char** output) {
    // Sized in 64-bit integers: a float count rounds below the need past 2^24 characters.
    const uint64_t capacity = uint64_t{count} * 3 / 4 + 1;
    *output = nullptr;
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer) {
        return 0;
    }
    size_t length = 0;
    if (zvt::_base64Decode(input, count, buffer, &length) != 0 ||
        length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        // The buffer has not been handed over yet, so it is released here and the caller has
        // nothing to free.
        delete[] buffer;
        return 0;
    }
    *output = buffer;
    return static_cast<int>(length);
}
