/*
 * Decodes one sequence at a time: the lead byte sets the length and smallest allowed value, then
 * continuation bytes add six bits each. On failure the offset is that of the sequence's lead byte,
 * and `out` keeps what was decoded before it.
 */
#include "engine/text/utf8.h"

namespace eng {

size_t decodeUtf8(const std::string& text, std::u32string& out) {
    out.clear();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t extra;
        char32_t cp;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            return i;
        }
        // i + extra is the index of the sequence's last byte.
        if (i + extra >= n) {
            return i;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return i;
            }
            // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return i;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return n;
}

} // namespace eng
