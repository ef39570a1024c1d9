#pragma once
// Base64 (RFC 4648, standard alphabet, '=' padding) on raw bytes.
//
// Decoding is lenient: bytes outside the alphabet (line ends, spaces, zero bytes) are skipped,
// the walk ends at the first '=', and an unpadded tail of 1 to 3 characters is dropped without
// an error. The one error is a lone character before '='.

#include <cstddef>

namespace zvt {

// The 64 characters in order, then a terminating zero byte.
extern const char alphabet[65];

// Writes the text and a terminating zero into `output`, which holds at least
// (count + 2) / 3 * 4 + 1 bytes. Returns the number of characters written.
size_t _base64Encode(const unsigned char* input, size_t count, char* output);

// Writes the decoded bytes into `output` (at least count * 3 / 4 + 1 bytes) and their number
// into `outputLength`. Returns the number of errors, 0 or 1.
int _base64Decode(const unsigned char* input, size_t count, unsigned char* output,
                  size_t* outputLength);

} // namespace zvt

// Allocates count * 4 / 3 + (4 when count is not a multiple of 3, else 0) + 1 bytes with malloc,
// encodes into them and returns count * 4 / 3 + (4 or 0): an upper bound of the text length, not
// the length itself. `output` receives the buffer, or null when it could not be allocated (the
// result is then 0); the caller frees it.
int myBase64Encode(const unsigned char* input, unsigned int count, char** output);

// Decodes into a new[] buffer (not zero-terminated) and returns the decoded length; the caller
// delete[]s it. On the decoding error, or when the buffer cannot be allocated, `output` is null
// and the result 0.
int myBase64Decode(const unsigned char* input, unsigned int count, unsigned char** output);
