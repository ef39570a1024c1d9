#pragma once
// Base64, device identity and the stored-string cipher of TZUtils.
//
// The cipher (getEStr / getDStr) is a repeating-key XOR bound to the device: its key stream is
// the device identifier (query 110, or the configured "fallbackDeviceId" when that answers
// empty) XORed with a key per use. It is obfuscation for values stored as text settings, with
// no integrity check: it never holds secrets, and its keys are configuration values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TZUtilsCodec {
public:
    // The Base64 text of the bytes.
    static std::string base64Encode(const void* bytes, size_t count);
    // Exactly the decoded bytes, zero bytes included; "" when decoding fails.
    static std::string base64Decode(const char* text, size_t count);

    // XOR with the key stream, Base64, then the characters of every pair swapped.
    static std::string getEStr(const std::string& plain, const std::string& usekey);
    // Undoes getEStr and cuts at the first zero byte; an empty text comes back unchanged, and
    // the last character of an odd-length text stays in place.
    static std::string getDStr(const std::string& text, const std::string& usekey);

    // The installation's identifier, "%Y%m%d%H%M%S" local time, "-" and a random number below
    // 1,000,000,000. Made and stored enciphered (user default "myuuid", configured
    // "identifierKey") on first use, deciphered on every call, so every call asks the device
    // identifier. A stored value that does not decipher to that form (copied from another
    // device) is replaced by a new identifier, with a log line.
    static std::string getMyUUID();
    static constexpr const char* kUUIDDefaultsKey = "myuuid";

    // Where the identifier's number comes from: 32 uniformly random bits a call. The OS entropy
    // source (getrandom) unless replaced; an empty function restores it.
    using EntropySource = std::function<uint32_t()>;
    static void setEntropySource(EntropySource source);

    // True for "14 digits-1 to 9 digits", the form getMyUUID makes.
    static bool isUserIdentifier(const std::string& text);
};
