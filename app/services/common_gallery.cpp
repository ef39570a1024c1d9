// Common's gallery addresses: the host choice, the page URLs with their keys in the server's
// order, relative addresses made absolute, and the request signature. The builders only make
// text; an empty host makes every one of them empty, so nothing is sent anywhere unconfigured.

#include "app/base/app_config.h"
#include "app/base/app_globals.h"
#include "app/codecs/md5.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kProductFolder = "/GlimmerVelmaraTessolune/";
constexpr size_t kXorKeyBytes = 64;
constexpr size_t kDigestBytes = 16;

// The query after "?appId=": keys appended in the order of the calls.
class Query {
public:
    // An empty host leaves the text empty, and add() tests for that, so a whole chain of calls on
    // such a query does nothing and text() returns an empty string.
    Query(const std::string& host, const char* page) {
        if (host.empty()) {
            return;
        }
        m_text = "http://" + host + kProductFolder + page +
                 "?appId=" + AppConfig::getString("galleryAppId") + "&platform=android";
    }
    bool empty() const { return m_text.empty(); }
    // The value is appended as it is given. Text that needs escaping has to be encoded before it
    // gets here, as deviceType() and device() do.
    Query& add(const char* key, const std::string& value) {
        if (!m_text.empty()) {
            m_text += std::string("&") + key + "=" + value;
        }
        return *this;
    }
    Query& add(const char* key, int value) { return add(key, std::to_string(value)); }
    Query& flag(const char* key, bool value) { return add(key, value ? "1" : "0"); }
    Query& glVer() { return add("glVer", format("%.1f", OPENGL_VER)); }
    Query& inches() {
        // A size that is zero, negative or NaN fails the comparison and is sent as 0.000000, so
        // the key is present in each case.
        const float inches = TZUtils::getAndroidDeviceScreenInches();
        return add("inches", format("%f", inches > 0 ? inches : 0.0f));
    }
    Query& deviceType() {
        return add("deviceType", TZUtils::urlDataEncode(TZUtils::getDeviceType()));
    }
    Query& device() { return add("device", TZUtils::urlDataEncode(TZUtils::getDeviceModel())); }
    Query& osVer() { return add("osVer", TZUtils::getDeviceOSVersionStr()); }
    Query& store() { return add("store", TZUtils::getPlatformStoreName()); }
    Query& appVersion() { return add("appVersion", Common::getAppVersionName()); }
    Query& userUuid() { return add("userUuid", Common::getUserUuid()); }
    Query& lang() { return add("lang", TZUtils::getDeviceLangName()); }
    const std::string& text() const { return m_text; }

private:
    static std::string format(const char* form, double value) {
        char buffer[64];
        // snprintf ends the text within the buffer, so a number longer than 63 characters would be
        // cut, not written past the end.
        std::snprintf(buffer, sizeof buffer, form, value);
        return buffer;
    }
    std::string m_text;
};

// The configured XOR key: 128 hexadecimal digits.
bool signXorKey(std::vector<unsigned char>& key) {
    const std::string text = AppConfig::getString("signXorKey");
    // The length is checked first: it keeps text[i + 1] in range in the loop below and guarantees
    // exactly 64 key bytes on success.
    if (text.size() != kXorKeyBytes * 2) {
        return false;
    }
    key.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // can hold.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            return false;
        }
        // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
        key.push_back(static_cast<unsigned char>(TZUtils::fromHex(text[i]) * 16 +
                                                 TZUtils::fromHex(text[i + 1])));
    }
    return true;
}

// The configured permutation: sixteen comma-separated numbers, each of 0..15 once.
bool signPermutation(int permutation[kDigestBytes]) {
    const std::string text = AppConfig::getString("signPermutation");
    bool seen[kDigestBytes] = {};
    size_t count = 0;
    const char* cursor = text.c_str();
    // Each turn reads one number and the comma after it. Sixteen different values in 0..15 can
    // only be a full permutation, so the count at the end completes the check. On false the array
    // may be partly filled and must not be used.
    while (*cursor != '\0') {
        char* end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        // The order of the tests counts: the range is checked before value is used as an index
        // into seen. end == cursor means that no number was found, as with two commas in a row. A
        // repeated value such as the second 1 in "0,1,1" also ends the parse.
        if (end == cursor || value < 0 || value >= static_cast<long>(kDigestBytes) || seen[value] ||
            count == kDigestBytes) {
            return false;
        }
        seen[value] = true;
        permutation[count++] = static_cast<int>(value);
        cursor = end;
        if (*cursor == ',') {
            ++cursor;
        } else if (*cursor != '\0') {
            return false;
        }
    }
    return count == kDigestBytes;
}

} // namespace

// The device's own identifier is preferred, and getMyUUID() serves when that is empty. The same
// value goes into the userUuid key and into the signature of getGalleryUrl(), so both must come
// from here.
std::string Common::getUserUuid() {
    const std::string idfv = TZUtils::getIDFV();
    return idfv.empty() ? TZUtils::getMyUUID() : idfv;
}

// The host from the configuration, chosen by region, is the fallback for the "DefServer" value.
std::string Common::getDefaultServerHost() {
    const std::string builtIn = AppConfig::getString(s_isChina ? "serverHostChina" : "serverHost");
    return TZUtils::getPlatformKeyValue("DefServer", builtIn.c_str());
}

// The host is looked for in three steps: "CrtServer", then "DefServer", then the configured host.
// The result may still be empty, and callers have to handle that.
std::string Common::getServerHost() {
    return TZUtils::getPlatformKeyValue("CrtServer", getDefaultServerHost().c_str());
}

void Common::convertUrlToServer(std::string& url) {
    if (url.empty() || url.compare(0, 4, "http") == 0) {
        return;
    }
    const std::string host = getServerHost();
    if (host.empty()) {
        eng::log("gallery: no server host is configured, \"%s\" stays relative", url.c_str());
        return;
    }
    url = "http://" + host + kProductFolder + url;
}

// A lineNo of -1 leaves that key out. The signature is made over the user id sent beside it and is
// URL-encoded, because base64 can contain characters that have a meaning in a query. It holds
// random bytes, so two calls normally give different addresses, and the result is no good as a key
// for comparing pages. When the signing settings are invalid, sign is sent with an empty value.
std::string Common::getGalleryUrl(int lineNo) {
    Query query(getServerHost(), "gallery.jsp");
    query.appVersion().userUuid().add("sign", TZUtils::urlDataEncode(signStrMD5B64(getUserUuid())));
    if (lineNo != -1) {
        query.add("lineNo", lineNo);
    }
    query.deviceType().device().osVer().glVer().flag("isHd", s_isRetinaDevice).inches().store();
    return query.text();
}

std::string Common::getGalleryLibraryUrl() {
    const std::string url = getGalleryUrl(-1);
    // The ampersand is right because a non-empty address already has its query begun by the Query
    // constructor. The empty case is kept empty so that callers can still recognise it.
    return url.empty() ? url : url + "&isLibrary=1";
}

// Here isHd describes the picture and comes from the caller, whereas getGalleryUrl() sends the
// device's s_isRetinaDevice under the same key.
std::string Common::getPublishUrl(bool isHd, int imgType, int imgFrom, int lineNo, int localLineNo,
                                  bool importFromPaint, bool paintMandala, bool paintMakeCopy,
                                  bool paintMakeCopy2, bool paintAvatarFrame, int fillTimes,
                                  int paintTimes, int topperCount, int spendSeconds, bool cusBg,
                                  int picW, int picH) {
    Query query(getServerHost(), "gallery_publish.jsp");
    query.add("imgType", imgType).add("imgFrom", imgFrom).add("lineNo", lineNo);
    query.add("localLineNo", localLineNo).flag("importFromPaint", importFromPaint);
    query.flag("paintMandala", paintMandala).flag("paintMakeCopy", paintMakeCopy);
    query.flag("paintMakeCopy2", paintMakeCopy2).flag("paintAvatarFrame", paintAvatarFrame);
    query.appVersion().userUuid().deviceType().device().osVer().glVer().flag("isHd", isHd);
    query.inches().store().flag("cusBg", cusBg).add("fillTimes", fillTimes);
    query.add("paintTimes", paintTimes).add("topperCount", topperCount);
    query.add("spendSeconds", spendSeconds).add("picW", picW).add("picH", picH);
    return query.text();
}

// This sends the same picture data as getPublishUrl() plus the two destinations and the language,
// but in a different key order. Keep the two chains separate when adding a key.
std::string Common::getPublishPostUrl(bool toTessolune, bool toLibrary, bool isHd, int imgType,
                                      int imgFrom, int lineNo, int localLineNo,
                                      bool importFromPaint, bool paintMandala, bool paintMakeCopy,
                                      bool paintMakeCopy2, bool paintAvatarFrame, int fillTimes,
                                      int paintTimes, int topperCount, int spendSeconds, bool cusBg,
                                      int picW, int picH) {
    Query query(getServerHost(), "gallery_publish_upload.jsp");
    query.appVersion().userUuid().flag("toTessolune", toTessolune).flag("toLibrary", toLibrary);
    query.flag("isHd", isHd).add("imgType", imgType).add("imgFrom", imgFrom);
    query.add("lineNo", lineNo).add("localLineNo", localLineNo);
    query.flag("importFromPaint", importFromPaint).flag("paintMandala", paintMandala);
    query.flag("paintMakeCopy", paintMakeCopy).flag("paintMakeCopy2", paintMakeCopy2);
    query.flag("paintAvatarFrame", paintAvatarFrame).add("fillTimes", fillTimes);
    query.add("paintTimes", paintTimes).add("topperCount", topperCount);
    query.add("spendSeconds", spendSeconds).lang().deviceType().device().osVer().glVer();
    query.inches().store().flag("cusBg", cusBg).add("picW", picW).add("picH", picH);
    return query.text();
}

std::string Common::getAliMmdnTokenUrl() {
    Query query(getServerHost(), "get_alimmdn_token.jsp");
    // The random number changes the address from call to call, so a cached reply to an earlier
    // request is not taken for a new token.
    query.appVersion().userUuid().add("rnd", TZUtils::rand());
    return query.text();
}

// "AliMmdnUpUrl" may replace the whole page address, so the text is joined by hand instead of
// through Query, which always builds on the server host. With that value set, no server host is
// needed. It must not carry a query of its own, since "?appId=" is appended to it.
std::string Common::getAlimmdnUploadUrl() {
    std::string base = TZUtils::getPlatformKeyValue("AliMmdnUpUrl");
    if (base.empty()) {
        const std::string host = getServerHost();
        if (host.empty()) {
            return std::string();
        }
        base = "http://" + host + kProductFolder + "alimmdn_upload.jsp";
    }
    return base + "?appId=" + AppConfig::getString("galleryAppId") +
           "&platform=android&appVersion=" + getAppVersionName() + "&userUuid=" + getUserUuid();
}

std::string Common::getColoringHelpUrl() {
    Query query(getServerHost(), "coloring_help.jsp");
    query.appVersion().userUuid().device().osVer().glVer().store();
    return query.text();
}

// The text is XORed with the key, base64-encoded and hashed with MD5. The 16 digest bytes are then
// reordered, mixed with 16 random ones and base64-encoded again. Invalid settings give an empty
// string.
std::string Common::signStrMD5B64(const std::string& text) {
    std::vector<unsigned char> key;
    int permutation[kDigestBytes];
    if (!signXorKey(key) || !signPermutation(permutation)) {
        eng::log("gallery: \"signXorKey\" must be 128 hexadecimal digits and \"signPermutation\" "
                 "sixteen numbers 0..15 each once; no signature");
        return std::string();
    }
    std::string mixed(text);
    for (size_t i = 0; i < mixed.size(); ++i) {
        // The key repeats every 64 bytes, so byte 64 of the text meets key[0] again. A text byte
        // equal to its key byte becomes zero, which is why the next step passes a length and not a
        // C string.
        mixed[i] = static_cast<char>(static_cast<unsigned char>(mixed[i]) ^ key[i % kXorKeyBytes]);
    }
    MD5 md5(TZUtils::base64Encode(mixed.data(), mixed.size()));
    const unsigned char* digest = md5.getDigest();
    unsigned char bytes[kDigestBytes * 2];
    for (size_t j = 0; j < kDigestBytes; ++j) {
        // Even positions hold random filler and odd ones the digest in permuted order: if
        // permutation[0] is 5, bytes[1] is digest[5]. The 32 bytes become 44 base64 characters.
        bytes[2 * j] = static_cast<unsigned char>(TZUtils::randomInt(255));
        bytes[2 * j + 1] = digest[permutation[j]];
    }
    return TZUtils::base64Encode(bytes, sizeof bytes);
}
