// Common's gallery addresses and web-view commands: the host choice, golden URLs of every
// builder with fixed device facts and seed, the signature checked by an independent Python
// implementation, and the reply table of the web view.

#include "app/shell/app_hooks.h"
#include "app/shell/loading.h"
#include "app/tests/common_test_fixture.h"
#include "app/utils/tz_utils_random.h"

#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The key is 128 hex digits, which decode to 64 bytes. The Python check indexes it with i % 64, so
// a key of another length would need that number changed as well.
constexpr const char* kXorKey = "95ba6c8dff705e7e4b685d6a86e42a73ebc6502a8af0554f6444e2e33060e50a"
                                "abbbec0994c504250d36075166c38dca02eec5b6e89f3a825555bf161edb9e79";
// The list holds each number from 0 to 15 once. Entry j names the digest byte that lands at odd
// position 2j + 1 of the decoded signature: the first entry is 11, so raw[1] must equal
// digest[11], and the second is 5, so raw[3] must equal digest[5].
constexpr const char* kPermutation = "11,5,7,14,1,4,8,10,2,0,6,13,9,3,12,15";

// The five steps of the signature, written from their description, and the check that a
// signature's odd bytes are the permuted digest.
constexpr const char* kSignCheck = R"PY(
import base64, hashlib, os, sys
text, key_hex, perm_text, *signatures = sys.argv[1:]
key = bytes.fromhex(key_hex)
perm = [int(p) for p in perm_text.split(',')]
data = os.fsencode(text)
xored = bytes(b ^ key[i % 64] for i, b in enumerate(data))
digest = hashlib.md5(base64.b64encode(xored)).digest()
for s in signatures:
    raw = base64.b64decode(s, validate=True)
    assert len(s) == 44 and len(raw) == 32, s
    assert [raw[2 * j + 1] for j in range(16)] == [digest[perm[j]] for j in range(16)], s
    assert all(raw[2 * j] <= 254 for j in range(16)), s
print('ok', len(signatures))
)PY";

// Pins what the address builders read: configuration, device answers and GL globals. A whole URL
// can then be compared as text, apart from its random parts, which are cut out or predicted from a
// seed.
class CommonGallery : public apptest::CommonTest {
protected:
    // Hooks and the next scene number are reset here and again in the destructor, so that a hook
    // installed by one test cannot be called in the next.
    CommonGallery() {
        AppHooks::resetForTests();
        Loading::s_nextSceneNo = 0;
        configure({{"serverHost", "gallery.test"},
                   {"serverHostChina", "gallery-cn.test"},
                   {"galleryAppId", "4127"},
                   {"signXorKey", kXorKey},
                   {"signPermutation", kPermutation}});
        // The answers contain characters that need encoding: the space in "Android Phone" has to
        // come out as a plus sign and the slash in "Pixel 7/a" as %2F. The screen size "6.5" is
        // printed with six decimals, as 6.500000.
        host.setAnswer(TZUtils::kActionDeviceType, "Android Phone");
        host.setAnswer(TZUtils::kActionDeviceModel, "Pixel 7/a");
        host.setAnswer(TZUtils::kActionDeviceOSVersion, "14");
        host.setAnswer(TZUtils::kActionStoreName, "Google");
        host.setAnswer(TZUtils::kActionAppVersionName, "2.5");
        host.setAnswer(TZUtils::kActionDeviceId, "dev-1");
        host.setAnswer(TZUtils::kActionScreenInches, "6.5");
        // Both globals are set after the base constructor has reset the app's globals. Set any
        // earlier, they would be lost and the expected glVer=3.2 and isHd=1 would not hold.
        OPENGL_VER = 3.2f;
        s_isRetinaDevice = true;
    }
    ~CommonGallery() override {
        AppHooks::resetForTests();
        Loading::s_nextSceneNo = 0;
    }

    // The URL with the value of `key` cut out into `value`.
    static std::string cut(const std::string& url, const std::string& key, std::string* value) {
        // Searching for the ampersand, the key and the equals sign together keeps a key from
        // matching the tail of a longer name. A key that is absent, or that comes first after the
        // question mark, is not found; the URL then comes back whole and value stays untouched.
        const size_t start = url.find("&" + key + "=");
        if (start == std::string::npos) {
            return url;
        }
        // The 2 covers the ampersand and the equals sign: for "sign" the value begins 6 characters
        // after start.
        const size_t from = start + key.size() + 2;
        // The search gives npos when the parameter is the last one; the value then runs to the end
        // of the URL and nothing is appended after the star.
        const size_t end = url.find('&', from);
        *value = url.substr(from, end == std::string::npos ? std::string::npos : end - from);
        return url.substr(0, from) + "*" + (end == std::string::npos ? "" : url.substr(end));
    }
    // The next value of rand() after seeding with `seed`, seeded again with it.
    static int nextRand(uint32_t seed) {
        // Seeding, drawing once and seeding again puts the generator back where it was, so the
        // next builder draws the very number returned here. Another draw in between would break
        // the match.
        eng::Random::instance().seed(seed);
        const int value = TZUtils::rand();
        eng::Random::instance().seed(seed);
        return value;
    }
    // Undoes percent escapes and nothing else. A plus sign stays a plus sign, which matters
    // because it belongs to the base64 alphabet.
    static std::string percentDecoded(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // An escape needs two characters after the percent sign. In "a%2B" the sign is at 1
            // and 1 + 2 < 4, so it is decoded; in "a%2" it is copied as it stands.
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    // Hands the text and its signatures to the Python script. A failed assertion there ends the
    // script with a nonzero exit code, and its output is shown with the failure here.
    void checkSignatures(const std::string& text, const std::vector<std::string>& signatures) {
        // The order must match the unpacking of sys.argv in the script: text, key, permutation,
        // then the signatures as the rest.
        std::vector<std::string> args = {text, kXorKey, kPermutation};
        args.insert(args.end(), signatures.begin(), signatures.end());
        const hltest::CommandResult result = hltest::runPython(kSignCheck, args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // The printed count shows that every signature passed in was looked at, which the exit
        // code alone would not tell.
        EXPECT_EQ(result.output, "ok " + std::to_string(signatures.size()) + "\n");
    }
};

// Walks up the order of precedence. The configured host depends on s_isChina, a stored DefServer
// beats both configured hosts, and a stored CrtServer beats DefServer.
TEST_F(CommonGallery, HostChoice) {
    EXPECT_EQ(Common::getServerHost(), "gallery.test");
    s_isChina = true;
    EXPECT_EQ(Common::getServerHost(), "gallery-cn.test");
    host.values["DefServer"] = "def.test:81";
    EXPECT_EQ(Common::getServerHost(), "def.test:81");
    s_isChina = false;
    // With DefServer stored, the China flag no longer changes the result.
    EXPECT_EQ(Common::getServerHost(), "def.test:81");
    host.values["CrtServer"] = "127.0.0.1:9";
    EXPECT_EQ(Common::getServerHost(), "127.0.0.1:9");
    // The default host passes over CrtServer, so it still answers with DefServer while
    // getServerHost has moved on.
    EXPECT_EQ(Common::getDefaultServerHost(), "def.test:81");
}

TEST_F(CommonGallery, ConvertUrlToServer) {
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {"", ""},
             {"http://x/y.png", "http://x/y.png"},
             {"https://x/y.png", "https://x/y.png"},
             {"img/a.png", "http://gallery.test/GlimmerVelmaraTessolune/img/a.png"}}) {
        std::string url = c.first;
        Common::convertUrlToServer(url);
        EXPECT_EQ(url, c.second);
    }
}

TEST_F(CommonGallery, GoldenUrls) {
    const std::string head = "http://gallery.test/GlimmerVelmaraTessolune/";
    // The encoded device facts appear as one unbroken run in several URLs, so they are written
    // once.
    const std::string device = "&deviceType=Android+Phone&device=Pixel+7%2Fa&osVer=14";
    std::string sign;
    // The signature contains random bytes, so it is cut out before the comparison and checked
    // separately. A line number of -1 leaves lineNo out altogether.
    EXPECT_EQ(cut(Common::getGalleryUrl(-1), "sign", &sign),
              head +
                  "gallery.jsp?appId=4127&platform=android&appVersion=2.5&userUuid=dev-1&sign=*" +
                  device + "&glVer=3.2&isHd=1&inches=6.500000&store=Google");
    // The signed text is the user's uuid, "dev-1". The signature is percent-encoded in the URL and
    // must be decoded before it is valid base64.
    checkSignatures("dev-1", {percentDecoded(sign)});
    // Zero is a real line number: unlike -1, it is written as lineNo=0, directly after the
    // signature.
    EXPECT_EQ(cut(Common::getGalleryUrl(0), "sign", &sign),
              head +
                  "gallery.jsp?appId=4127&platform=android&appVersion=2.5&userUuid=dev-1&sign=*"
                  "&lineNo=0" +
                  device + "&glVer=3.2&isHd=1&inches=6.500000&store=Google");
    EXPECT_EQ(cut(Common::getGalleryLibraryUrl(), "sign", &sign),
              head +
                  "gallery.jsp?appId=4127&platform=android&appVersion=2.5&userUuid=dev-1&sign=*" +
                  device + "&glVer=3.2&isHd=1&inches=6.500000&store=Google&isLibrary=1");
    // Here a lineNo of -1 is written out, not dropped as in the gallery URL. The five paint flags
    // alternate and the counts 7, 8, 9 and 10 differ, so exchanging two neighbours among them
    // would change the URL.
    EXPECT_EQ(Common::getPublishUrl(true, 3, 3, -1, 12, false, true, false, true, false, 7, 8, 9,
                                    10, true, 768, 1024),
              head +
                  "gallery_publish.jsp?appId=4127&platform=android&imgType=3&imgFrom=3&lineNo=-1"
                  "&localLineNo=12&importFromPaint=0&paintMandala=1&paintMakeCopy=0"
                  "&paintMakeCopy2=1&paintAvatarFrame=0&appVersion=2.5&userUuid=dev-1" +
                  device +
                  "&glVer=3.2&isHd=1&inches=6.500000&store=Google&cusBg=1&fillTimes=7"
                  "&paintTimes=8&topperCount=9&spendSeconds=10&picW=768&picH=1024");
    // The upload address carries isHd=0 although the fixture sets s_isRetinaDevice, so the value
    // follows the arguments and not the global.
    EXPECT_EQ(Common::getPublishPostUrl(true, false, false, 1, 2, 5, 12, true, false, true, false,
                                        true, 1, 2, 3, 4, false, 10, 20),
              head +
                  "gallery_publish_upload.jsp?appId=4127&platform=android&appVersion=2.5"
                  "&userUuid=dev-1&toTessolune=1&toLibrary=0&isHd=0&imgType=1&imgFrom=2"
                  "&lineNo=5&localLineNo=12&importFromPaint=1&paintMandala=0&paintMakeCopy=1"
                  "&paintMakeCopy2=0&paintAvatarFrame=1&fillTimes=1&paintTimes=2"
                  "&topperCount=3&spendSeconds=4&lang=English" +
                  device + "&glVer=3.2&inches=6.500000&store=Google&cusBg=0&picW=10&picH=20");
    // The expected number is drawn right before the builder runs, because the builder must be the
    // next to use the generator.
    const int rnd = nextRand(77);
    EXPECT_EQ(Common::getAliMmdnTokenUrl(),
              head +
                  "get_alimmdn_token.jsp?appId=4127&platform=android&appVersion=2.5"
                  "&userUuid=dev-1&rnd=" +
                  std::to_string(rnd));
    EXPECT_EQ(Common::getAlimmdnUploadUrl(),
              head +
                  "alimmdn_upload.jsp?appId=4127&platform=android&appVersion=2.5&userUuid=dev-1");
    // A stored AliMmdnUpUrl replaces the host, folder and page; the query parameters stay the
    // same.
    host.values["AliMmdnUpUrl"] = "http://up.test/u";
    EXPECT_EQ(Common::getAlimmdnUploadUrl(),
              "http://up.test/u?appId=4127&platform=android&appVersion=2.5&userUuid=dev-1");
    // The help page gets fewer device facts than the gallery: no deviceType, isHd or inches.
    EXPECT_EQ(Common::getColoringHelpUrl(),
              head + "coloring_help.jsp?appId=4127&platform=android&appVersion=2.5&userUuid=dev-1"
                     "&device=Pixel+7%2Fa&osVer=14&glVer=3.2&store=Google");
    // The terms page lies directly under the host, outside the application folder, and its query
    // names neither the app nor the user.
    const int termsRnd = nextRand(78);
    EXPECT_EQ(Common::getTermsOfServiceUrl(),
              "http://gallery.test/vts_termsofservice.html?platform=android&store=Google&rnd=" +
                  std::to_string(termsRnd));
}

// Empty answers from the device must not leave gaps: the uuid falls back to TZUtils::getMyUUID()
// and the screen size is written as 0.000000.
TEST_F(CommonGallery, UnknownScreenSizeAndStoredUuid) {
    host.setAnswer(TZUtils::kActionScreenInches, "");
    host.setAnswer(TZUtils::kActionDeviceId, "");
    const std::string url = Common::getColoringHelpUrl();
    // The ampersand at the end of the search text makes sure that the whole uuid is matched and
    // not just its beginning.
    EXPECT_NE(url.find("&userUuid=" + TZUtils::getMyUUID() + "&"), std::string::npos) << url;
    EXPECT_EQ(Common::getUserUuid(), TZUtils::getMyUUID());
    std::string sign;
    EXPECT_NE(cut(Common::getGalleryUrl(-1), "sign", &sign).find("&inches=0.000000&"),
              std::string::npos);
}

TEST_F(CommonGallery, EmptyHostGivesEmptyUrls) {
    // configure() writes a whole new file, so leaving serverHost out removes the value set by the
    // constructor. The signing settings stay valid, which leaves the missing host as the reason
    // for the empty results.
    configure(
        {{"galleryAppId", "4127"}, {"signXorKey", kXorKey}, {"signPermutation", kPermutation}});
    EXPECT_EQ(Common::getGalleryUrl(-1), "");
    EXPECT_EQ(Common::getGalleryLibraryUrl(), "");
    EXPECT_EQ(Common::getPublishUrl(false, 1, 1, 1, 1, false, false, false, false, false, 0, 0, 0,
                                    0, false, 0, 0),
              "");
    EXPECT_EQ(Common::getPublishPostUrl(true, false, false, 1, 1, 1, 1, false, false, false, false,
                                        false, 0, 0, 0, 0, false, 0, 0),
              "");
    EXPECT_EQ(Common::getAliMmdnTokenUrl(), "");
    EXPECT_EQ(Common::getAlimmdnUploadUrl(), "");
    EXPECT_EQ(Common::getColoringHelpUrl(), "");
    EXPECT_EQ(Common::getTermsOfServiceUrl(), "");
    // Without a host a relative path is left alone, not turned into an address with an empty host
    // part.
    std::string url = "img/a.png";
    Common::convertUrlToServer(url);
    EXPECT_EQ(url, "img/a.png");
}

// A signature decodes to 32 bytes. The odd positions hold the 16 permuted digest bytes and are the
// same for equal text; the even ones vary from call to call.
TEST_F(CommonGallery, SignaturesDifferAndAgreeAtOddBytes) {
    const std::string text = "img/pic/2026-12/28/0-3241812345.jpg";
    const std::string first = Common::signStrMD5B64(text);
    const std::string second = Common::signStrMD5B64(text);
    EXPECT_NE(first, second);
    const std::string a = TZUtils::base64Decode(first.c_str(), first.size());
    const std::string b = TZUtils::base64Decode(second.c_str(), second.size());
    // The sizes are asserted because the loop below reads up to index 31.
    ASSERT_EQ(a.size(), 32u);
    ASSERT_EQ(b.size(), 32u);
    for (size_t i = 1; i < 32; i += 2) {
        EXPECT_EQ(a[i], b[i]) << i;
    }
    // A text longer than the key and one with bytes above 127 and zero bytes.
    checkSignatures(text, {first, second});
    // The text has 153 bytes, so the key starts over at 64 and at 128: byte 150, the first one
    // above 127, is combined with key byte 150 - 128 = 22.
    checkSignatures(std::string(150, 'x') + "\xe4\xb8\xad",
                    {Common::signStrMD5B64(std::string(150, 'x') + "\xe4\xb8\xad")});
    // Empty text still gets a full signature, built on the digest of nothing. An empty result is
    // kept for unusable settings.
    checkSignatures("", {Common::signStrMD5B64("")});
}

TEST_F(CommonGallery, MalformedSigningSettingsGiveNoSignature) {
    // In order: a key of one byte, three entries, 14 twice with 15 missing, 16 out of range,
    // seventeen entries, and a semicolon in place of a comma. Each row has one bad setting and one
    // good one.
    const struct {
        const char* key;
        const char* permutation;
    } cases[] = {
        {"00", kPermutation},
        {kXorKey, "0,1,2"},
        {kXorKey, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,14"},
        {kXorKey, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,16"},
        {kXorKey, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1"},
        {kXorKey, "0;1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
    };
    for (const auto& c : cases) {
        configure({{"serverHost", "gallery.test"},
                   {"signXorKey", c.key},
                   {"signPermutation", c.permutation}});
        // The capture starts anew for each row, so a message logged for an earlier row cannot
        // satisfy this one.
        hltest::LogCapture log;
        EXPECT_EQ(Common::signStrMD5B64("abc"), "") << c.key << " " << c.permutation;
        EXPECT_TRUE(log.containsFragment("no signature"));
    }
    // The length stays at 128, so here the digit that is not hexadecimal is what has to be
    // refused.
    std::string key(kXorKey);
    key[5] = 'g';
    configure({{"signXorKey", key}, {"signPermutation", kPermutation}});
    EXPECT_EQ(Common::signStrMD5B64("abc"), "");
}

TEST_F(CommonGallery, WebViewReplies) {
    // The hook keeps a reference to this vector, so it must not be called once the body has ended;
    // the fixture's destructor removes it.
    std::vector<std::pair<int, int>> handed;
    AppHooks::requestGalleryDownload.install(
        [&handed](int id, int type) { handed.emplace_back(id, type); });
    // Code 1002 carries a message; the rows with 1001 and 1003 give 99 whatever it says. Names are
    // case-sensitive, and a command without an id gives 99 too. Ids are read leniently: leading
    // spaces are skipped, "abc" becomes 0, and 99999999999999 is held at 2147483647.
    const struct {
        int code;
        const char* message;
        int result;
        int id;      // -1: nothing handed on, no scene switch
        bool retina; // s_isRetinaDevice afterwards, starting from false
    } cases[] = {
        {1002, "webClosed", 98, -1, false},
        {1001, "webClosed", 99, -1, false},
        {1003, "replay,123,hd", 99, -1, false},
        {1002, "replay,123,hd", 1, 123, true},
        {1002, "replay,123,sd", 1, 123, false},
        {1002, "replay,123", 1, 123, false},
        {1002, "startColoring,77,xyz", 0, 77, false},
        {1002, "downloadGif,5", 2, 5, false},
        {1002, "downloadPic,  -8,a,b", 3, -8, false},
        {1002, "startJigsaw,abc", 4, 0, false},
        {1002, "startJigsaw,99999999999999", 4, 2147483647, false},
        {1002, "downloadPic", 99, -1, false},
        {1002, "share,5", 99, -1, false},
        {1002, "StartColoring,5", 99, -1, false},
        {1002, "", 99, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A handled command leaves an entry, a scene number and perhaps the flag behind, so all
        // three are put back before each row.
        handed.clear();
        Loading::s_nextSceneNo = 0;
        s_isRetinaDevice = false;
        EXPECT_EQ(Common::parseGalleryOrLibraryWebViwCallback(c.code, c.message), c.result);
        EXPECT_EQ(s_isRetinaDevice, c.retina);
        // The value -1 is a marker in the table and not a range check: the id -8 is a real one and
        // is expected to be handed on.
        if (c.id == -1) {
            EXPECT_TRUE(handed.empty());
            EXPECT_EQ(Loading::s_nextSceneNo, 0);
        } else {
            // The type given to the hook is the same number as the result: "downloadGif,5" returns
            // 2 and hands on the pair 5 and 2.
            EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{c.id, c.result}}));
            EXPECT_EQ(Loading::s_nextSceneNo, 9);
        }
    }
    // "replay,123" leaves a flag that was set.
    s_isRetinaDevice = true;
    Common::parseGalleryOrLibraryWebViwCallback(1002, "replay,123");
    EXPECT_TRUE(s_isRetinaDevice);
    // A null message counts as an unknown command, like the empty one in the table.
    EXPECT_EQ(Common::parseGalleryOrLibraryWebViwCallback(1002, nullptr), 99);
}

} // namespace
