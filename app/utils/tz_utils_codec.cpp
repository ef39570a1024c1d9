/*
 * Converts bytes to and from Base64, enciphers stored texts with a stream bound to the device, and
 * keeps the installation's identifier on top of both. getMyUUID reads the stored text, deciphers
 * it and checks its form; when it is absent or fails the check, a new identifier is drawn,
 * enciphered and saved. Both cipher directions build their stream with the same helper, so reading
 * a text back needs the device identifier and use key it was written with. The replaceable entropy
 * source is the state kept here between calls.
 */
#include "app/utils/tz_utils_codec.h"

#include "app/base/app_config.h"
#include "app/codecs/base64.h"
#include "app/utils/tz_utils_platform.h"
#include "app/utils/tz_utils_random.h"
#include "app/utils/tz_utils_time.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"

#include <sys/random.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

// Keeps the number to at most nine digits, the longest that isUserIdentifier accepts. Change the
// two together.
constexpr uint32_t kIdentifierNumberLimit = 1000000000;

TZUtilsCodec::EntropySource& entropySource() {
    static TZUtilsCodec::EntropySource source;
    return source;
}

// An interrupted or short read is discarded and drawn again. Any other failure falls back to the
// ordinary random generator.
uint32_t systemEntropy() {
    uint32_t value = 0;
    for (;;) {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) {
            return value;
        }
        // The sign is tested first because errno says something only after a failed call.
        if (got < 0 && errno != EINTR) {
            // getrandom exists on every kernel the program runs on; this keeps a number coming.
            eng::log("getMyUUID: getrandom failed (%d)", errno);
            return static_cast<uint32_t>(TZUtilsRandom::nextRandomIntRaw());
        }
    }
}

uint32_t drawEntropy() {
    const TZUtilsCodec::EntropySource& source = entropySource();
    return source ? source() : systemEntropy();
}

// Uniform below kIdentifierNumberLimit: draws at or past the largest multiple are redrawn.
uint32_t identifierNumber() {
    // 4,000,000,000 still fits in 32 bits. Taking the remainder of every draw would favour numbers
    // below 294,967,296, which would come up from five draws instead of four. A replacement source
    // must sooner or later return a value below this bound, or the loop does not end.
    constexpr uint32_t kAccepted = 4 * kIdentifierNumberLimit;
    for (;;) {
        const uint32_t draw = drawEntropy();
        if (draw < kAccepted) {
            return draw % kIdentifierNumberLimit;
        }
    }
}

// The device identifier, or the fallback when it is empty, XORed with the repeating use key.
std::string keyStream(const std::string& usekey) {
    std::string stream = TZUtilsPlatform::getIDFV();
    if (stream.empty()) {
        stream = AppConfig::getString("fallbackDeviceId");
    }
    if (!usekey.empty()) {
        // The stream keeps the identifier's length, so key characters past that length have no
        // effect. A key of 3 with an identifier of 5 is used in the order 0, 1, 2, 0, 1.
        for (size_t i = 0; i < stream.size(); ++i) {
            stream[i] = static_cast<char>(stream[i] ^ usekey[i % usekey.size()]);
        }
    }
    return stream;
}

// An empty key stream leaves the bytes as they are.
void applyKeyStream(std::string& bytes, const std::string& stream) {
    // Also keeps the modulo below from dividing by zero. XOR undoes itself, so the same function
    // serves both directions.
    if (stream.empty()) {
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ stream[i % stream.size()]);
    }
}

// Its own inverse: "abcde" becomes "badce" and a second pass restores it.
void swapPairs(std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        std::swap(text[i], text[i + 1]);
    }
}

// The caller must make sure that from + count lies within the text; there is no bounds check here.
bool isDigits(const std::string& text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Overwrites whatever was stored. The enciphered form goes to the settings, the plain one to the
// caller.
std::string makeUserIdentifier() {
    const std::string identifier =
        TZUtilsTime::getSystemYMDHMS() + "-" + std::to_string(identifierNumber());
    const std::string key = AppConfig::getString("identifierKey");
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    defaults->setStringForKey(TZUtilsCodec::kUUIDDefaultsKey,
                              TZUtilsCodec::getEStr(identifier, key));
    defaults->flush();
    return identifier;
}

} // namespace

std::string TZUtilsCodec::base64Encode(const void* bytes, size_t count) {
    // Four characters for every started group of three bytes, plus one spare: 4 bytes reserve 6 /
    // 3 * 4 + 1 = 9. The resize then trims to the length the encoder returns.
    std::string text((count + 2) / 3 * 4 + 1, '\0');
    text.resize(zvt::_base64Encode(static_cast<const unsigned char*>(bytes), count, &text[0]));
    return text;
}

std::string TZUtilsCodec::base64Decode(const char* text, size_t count) {
    if (!text || count == 0) {
        return std::string();
    }
    // An upper bound that covers an incomplete last group: 6 characters reserve 3 + 3 = 6 bytes.
    // The decoder reports the real length.
    std::string bytes(count / 4 * 3 + 3, '\0');
    size_t length = 0;
    if (zvt::_base64Decode(reinterpret_cast<const unsigned char*>(text), count,
                           reinterpret_cast<unsigned char*>(&bytes[0]), &length) != 0) {
        return std::string();
    }
    bytes.resize(length);
    return bytes;
}

// Base64 has to follow the XOR, whose result can hold any byte, including zero, while the settings
// store text.
std::string TZUtilsCodec::getEStr(const std::string& plain, const std::string& usekey) {
    std::string bytes = plain;
    applyKeyStream(bytes, keyStream(usekey));
    std::string text = base64Encode(bytes.data(), bytes.size());
    swapPairs(text);
    return text;
}

std::string TZUtilsCodec::getDStr(const std::string& text, const std::string& usekey) {
    if (text.empty()) {
        return text;
    }
    const std::string stream = keyStream(usekey);
    std::string swapped = text;
    swapPairs(swapped);
    std::string bytes = base64Decode(swapped.data(), swapped.size());
    applyKeyStream(bytes, stream);
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) {
        bytes.resize(zero);
    }
    return bytes;
}

std::string TZUtilsCodec::getMyUUID() {
    const std::string stored = eng::UserDefault::getInstance()->getStringForKey(kUUIDDefaultsKey);
    if (stored.empty()) {
        return makeUserIdentifier();
    }
    const std::string identifier = getDStr(stored, AppConfig::getString("identifierKey"));
    // Deciphering with the wrong stream reports no error, only different bytes, so the form of the
    // result is the one sign of a mismatch.
    if (isUserIdentifier(identifier)) {
        return identifier;
    }
    eng::log("getMyUUID: the stored identifier does not decipher on this device, made a new one");
    return makeUserIdentifier();
}

void TZUtilsCodec::setEntropySource(EntropySource source) {
    entropySource() = std::move(source);
}

// Accepts 16 to 24 characters, and the size is tested first so that index 14 exists. Only the form
// counts, not the date: "99999999999999-1" passes.
bool TZUtilsCodec::isUserIdentifier(const std::string& text) {
    constexpr size_t kTimeLength = 14;
    if (text.size() < kTimeLength + 2 || text.size() > kTimeLength + 10 ||
        text[kTimeLength] != '-') {
        return false;
    }
    return isDigits(text, 0, kTimeLength) &&
           isDigits(text, kTimeLength + 1, text.size() - kTimeLength - 1);
}
