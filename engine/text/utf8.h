#pragma once
// Strict UTF-8 decoding for label text.

#include <cstddef>
#include <string>

namespace eng {

// Decodes `text` into code points up to the first invalid byte (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, or a value past U+10FFFF). Returns the offset of
// that byte, or text.size() when the whole text is valid.
size_t decodeUtf8(const std::string& text, std::u32string& out);

} // namespace eng
