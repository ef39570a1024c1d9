#pragma once
// Standard UTF-8 to UTF-16 and back, for Java strings (NewString, GetStringRegion) instead of
// JNI's modified UTF-8, so characters outside the BMP (an emoji in a typed name) survive the
// trip both ways. Invalid input never stops a conversion: each bad UTF-8 sequence, and each
// unpaired surrogate, becomes U+FFFD.

#include <string>
#include <string_view>

namespace host {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace host
