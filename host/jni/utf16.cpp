/*
 * Converts text between UTF-8 and UTF-16 and never reports failure: whatever is malformed becomes
 * U+FFFD and reading goes on. Towards UTF-16, decode yields one code point at a time, split into a
 * surrogate pair when it needs one; towards UTF-8, pairs are joined and passed to append.
 */
#include "host/jni/utf16.h"

namespace host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point starting at utf8[i], advancing i past it; a bad sequence gives U+FFFD and
// skips its first byte only, so the bytes after it are read again.
char32_t decode(std::string_view utf8, size_t& i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    ++i;
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacement;
    }
    // i is already past the lead byte, so length - 1 more bytes must exist. For E2 82, 1 + 2
    // exceeds 2.
    if (i + length - 1 > utf8.size()) {
        return kReplacement;
    }
    for (int k = 0; k < length - 1; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if (!isContinuation(next)) {
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kReplacement;
    }
    // Moved only once every check has passed; the earlier returns leave i just after the lead
    // byte.
    i += length - 1;
    return code;
}

// Expects a code point up to U+10FFFF that is no surrogate, which utf16ToUtf8 ensures before
// calling.
void append(std::string& utf8, char32_t code) {
    if (code < 0x80) {
        utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
        utf8 += static_cast<char>(0xC0 | (code >> 6));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (code >> 12));
        utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (code >> 18));
        utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string utf16;
    // Enough for any input, since no sequence gives more units than it has bytes.
    utf16.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t code = decode(utf8, i);
        if (code < 0x10000) {
            utf16 += static_cast<char16_t>(code);
        } else {
            // U+10FFFF less 0x10000 is 0xFFFFF, which gives 0xDBFF and 0xDFFF, the last pair there
            // is.
            utf16 += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return utf16;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string utf8;
    utf8.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        char32_t code = unit;
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Skips the low half, which would otherwise be read again as an unpaired surrogate.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            code = kReplacement;
        }
        append(utf8, code);
    }
    return utf8;
}

} // namespace host
