// ImagePublishNode against the loopback Python server standing in for the gallery: each upload
// route with its requests, query keys, headers and multipart parts in order, the answers that
// succeed, fail and retry, the abort, and a picture path outside the application's folders.

#include "toolkit/dialogs/image_publish_node.h"

#include "app/base/app_config.h"
#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/tests/key_value_host.h"
#include "app/utils/tz_utils.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/io/user_default.h"
#include "engine/net/http_client.h"
#include "engine/net/tests/loopback_server.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using apptest::RequestKind;

// 128 hex digits, so 64 bytes, which matches the i % 64 in the check script. The same constant
// goes into the fixture's config.plist and to the script, so both sides sign with one key.
constexpr const char* kXorKey = "95ba6c8dff705e7e4b685d6a86e42a73ebc6502a8af0554f6444e2e33060e50a"
                                "abbbec0994c504250d36075166c38dca02eec5b6e89f3a825555bf161edb9e79";
// Holds each index from 0 to 15 once. The script expects signature byte 2j + 1 to equal digest
// byte perm[j]: for j = 0, byte 1 must be digest byte 11.
constexpr const char* kPermutation = "11,5,7,14,1,4,8,10,2,0,6,13,9,3,12,15";
constexpr const char* kFolder = "/GlimmerVelmaraTessolune/";
// The default answer of the publish page. The text between the two commas is the separator; the
// fields then give the user, the comment, replay on, "10" for gallery yes and library no with an
// empty category, and the key prefix "0". There are no other parameters.
constexpr const char* kPage = "publishPostPic,|,user|comment|1|10|0";

// The object key's signature, checked by the five steps written from their description.
constexpr const char* kSignCheck = R"PY(
import base64, hashlib, os, sys, urllib.parse
path, key_hex, perm_text = sys.argv[1:]
query = urllib.parse.parse_qs(urllib.parse.urlsplit(path).query)
object_key = base64.b64decode(query['key'][0])
signature = base64.b64decode(query['sign'][0], validate=True)
key = bytes.fromhex(key_hex)
perm = [int(p) for p in perm_text.split(',')]
digest = hashlib.md5(base64.b64encode(bytes(b ^ key[i % 64] for i, b in enumerate(object_key)))).digest()
assert len(signature) == 32
assert [signature[2 * j + 1] for j in range(16)] == [digest[perm[j]] for j in range(16)]
print(object_key.decode())
)PY";

// Names are compared exactly, case included, and the first match wins. A missing header gives the
// same "" as an empty one.
std::string headerOf(const nettest::ServedRequest& request, const std::string& name) {
    for (const auto& header : request.headers) {
        if (header.first == name) {
            return header.second;
        }
    }
    return "";
}

// The query keys of a path, in order.
std::vector<std::string> queryKeys(const std::string& path) {
    std::vector<std::string> keys;
    const size_t start = path.find('?');
    if (start == std::string::npos) {
        return keys;
    }
    size_t from = start + 1;
    // The <= lets from equal the size, where substr still gives "". A path ending in '?' or '&'
    // therefore yields a last empty key instead of hiding it from the comparison. "/p?a=1&b" gives
    // "a" and "b".
    while (from <= path.size()) {
        const size_t end = path.find('&', from);
        // Without a further '&' the length is npos, which takes the rest of the path.
        const std::string pair = path.substr(from, end == std::string::npos ? end : end - from);
        keys.push_back(pair.substr(0, pair.find('=')));
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return keys;
}

// Keeps the order of the parts, since the tests compare the whole list and so check order and
// completeness at once.
std::vector<std::string> partNames(const nettest::ServedRequest& request) {
    std::vector<std::string> names;
    for (const nettest::ServedPart& part : request.parts) {
        names.push_back(part.name);
    }
    return names;
}

// Returns the first part of that name, or null if there is none. The pointer leads into the
// request, so it is valid only as long as that request.
const nettest::ServedPart* partOf(const nettest::ServedRequest& request, const std::string& name) {
    for (const nettest::ServedPart& part : request.parts) {
        if (part.name == name) {
            return &part;
        }
    }
    return nullptr;
}

// A key-value Java side that also keeps what is written ("$key=value" or "key=value").
class StoringHost : public apptest::KeyValueHost {
public:
    std::string callGetString(int action, const std::string& parameter) override {
        if (action == TZUtils::kActionSetPlatformKeyValue) {
            const size_t equals = parameter.find('=');
            // A leading '$' is not part of the stored key. Only the first '=' separates: "$a=b=c"
            // stores "b=c" under "a", and a parameter without '=' stores nothing.
            const size_t from = !parameter.empty() && parameter[0] == '$' ? 1 : 0;
            if (equals != std::string::npos) {
                values[parameter.substr(from, equals - from)] = parameter.substr(equals + 1);
            }
        }
        // The base class is still called, so a write is handled there like other actions after its
        // value is kept.
        return KeyValueHost::callGetString(action, parameter);
    }
};

// Runs a whole publication against a local server, with m_host playing the Java side. The
// constructor prepares folders, config, default answers and the three input files. A test then
// registers server answers, calls publish(), steps frames until the end callback has come, and
// inspects the requests recorded by m_server and m_host.
class PublishNodeTest : public tktest::ToolkitGLTest {
protected:
    // m_dir comes from the base class, which is built first, so the server's log can be placed in
    // it here.
    PublishNodeTest() : m_server(m_dir.file("server.jsonl")) {
        EXPECT_TRUE(m_server.started());
        eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
        std::filesystem::create_directories(m_dir.file("writable"));
        std::filesystem::create_directories(m_dir.file("tmp"));
        eng::FileUtils::getInstance()->setWritablePath(m_dir.file("writable") + "/");
        // Reloaded only after the writable path is set, because UserDefault.plist lies in that
        // folder. A reload before it would not read from this test's own folder.
        eng::UserDefault::getInstance()->reload();
        eng::UserDefault::getInstance()->setBoolForKey("agreeuts", true);
        // The bridge, the platform, Common and the dialog list are process-wide, so what an
        // earlier test left there is cleared before this test's answers are set up.
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        Common::resetForTests();
        RQModalDialog::clearModalDialogArray();
        hltest::writeFile(
            m_dir.file("config.plist"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>galleryAppId</key><string>4127</string>"
            "<key>signXorKey</key><string>" +
                std::string(kXorKey) + "</string><key>signPermutation</key><string>" +
                kPermutation + "</string></dict></plist>\n");
        AppConfig::setFile(m_dir.file("config.plist"));
        m_host.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.file("tmp") + "/");
        m_host.setAnswer(TZUtils::kActionDeviceId, "dev-1");
        m_host.setAnswer(TZUtils::kActionAppVersionName, "2.5");
        // The port is known only once the server runs, so the host name is put together here.
        // WithoutAHostNothingIsSent removes this entry again.
        m_host.values["CrtServer"] = "127.0.0.1:" + std::to_string(m_server.port());
        m_host.setReplyAnswer(ImagePublishNode::kTagPublishPage, kPage);
        m_host.setReplyAnswer(TZUtils::kActionMessage, "Y");
        // The size of 6 x 4 comes back as picW=6 and picH=4 in the page's address and in the final
        // post.
        writeImage("tmp/publish.png", {10, 20, 30, 255}, 6, 4);
        // The end record of a zip archive without entries: 4 signature bytes and 18 zero bytes, 22
        // in all. The explicit lengths are needed because a C string would stop at the first zero
        // byte.
        hltest::writeFile(tmp("publish_replay.zip"),
                          std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        hltest::writeFile(tmp("publish_lines.jpg"), "line bytes");
    }
    ~PublishNodeTest() override {
        // Undoes the addChild and the retain of publish(). A test that already let go of its node
        // sets m_node to null, so it is not released twice.
        if (m_node != nullptr) {
            m_node->removeFromParent();
            m_node->release();
        }
        // These frames run after the node is gone but while the HTTP client still exists, so
        // responses still waiting are delivered before the client is destroyed. m_server is a
        // member and outlives this whole body.
        stepFrames(2);
        eng::HttpClient::destroyInstance();
        RQModalDialog::clearModalDialogArray();
        TZUtils::resetBridgeForTests();
        TZUtils::resetPlatformForTests();
        Common::resetForTests();
        AppConfig::setFile("");
        resetAppGlobalsForTests();
    }

    std::string tmp(const std::string& name) const { return m_dir.file("tmp") + "/" + name; }

    void serve(const std::string& page, int status, const std::string& body, bool once = false) {
        nettest::ServerAnswer answer = nettest::ServerAnswer::of(status, body);
        // Page queries carry values that change between runs, such as rnd, so the answer is
        // matched by path alone and the tests check the query afterwards.
        answer.anyQuery = true;
        // An answer served once makes way for the next one registered for the same page, so the
        // failing answer has to be registered before the good one.
        answer.once = once;
        m_server.respond(std::string(kFolder) + page, answer);
    }
    void serveToken() {
        // purl sends the following upload back to this server's /oss, and aurl is the prefix that
        // the final post puts before the object key.
        serve("get_alimmdn_token.jsp", 200,
              "{\"result\":1,\"aid\":\"AID\",\"policy\":\"POL\",\"sign\":\"SIG\",\"purl\":\"" +
                  m_server.url("/oss") + "\",\"aurl\":\"http://cdn.test/\"}");
    }
    void serveOss(int status) {
        nettest::ServerAnswer answer = nettest::ServerAnswer::of(status, "");
        // Registered without anyQuery, since the upload goes to exactly "/oss" with its fields in
        // the body.
        m_server.respond("/oss", answer);
    }

    // A node in the scene publishing the package with its own-painting facts; imgFrom 3 with
    // paintMakeCopy2 sends the line image when the page gives other parameters.
    void publish(int imgType = 3, int imgFrom = 3, const std::string& picture = "") {
        m_node = ImagePublishNode::create();
        // A reference of the fixture's own, so that m_node can still be read after the scene lets
        // go of the node. It has to be matched by one release().
        m_node->retain();
        scene()->addChild(m_node, 1001);
        // The path arrives by reference: a test that fills m_beginPath swaps the picture at this
        // point, after startPublish has been given the usual one. The callbacks are set before
        // startPublish so that an early end is recorded too.
        m_node->setOnPublishBegin([this](bool flag, std::string& path) {
            m_beginFlags.push_back(flag);
            if (!m_beginPath.empty()) {
                path = m_beginPath;
            }
        });
        m_node->setOnPublishEnded([this](bool success) { m_ended.push_back(success); });
        // The argument 12 returns in the key serverImageId12, which DirectRoute reads from the
        // stored settings.
        m_node->startPublish(picture.empty() ? tmp("publish.png") : picture,
                             tmp("publish_lines.jpg"), tmp("publish_replay.zip"), imgType, imgFrom,
                             5, 12, false, false, false, true, false, false, true, 3, 4, 1, 60, "",
                             false);
    }

    // Responses arrive at the start of a frame: up to 5000 frames with 2 ms between them.
    bool stepWhile(const std::function<bool()>& done) { return stepUntil(done, 5000); }
    // Stops at the first end callback and does not clear m_ended, so a test that publishes again
    // must clear it first or this returns at once.
    bool stepUntilEnded() {
        return stepWhile([this] { return !m_ended.empty(); });
    }
    // Counts the requests for a reply under one tag. Despite its name it also serves for the
    // success and abort boxes.
    size_t retryBoxes(int tag) const {
        size_t count = 0;
        for (const apptest::PlatformRequest& request : m_host.requests()) {
            if (request.kind == RequestKind::Reply && request.tag == tag) {
                ++count;
            }
        }
        return count;
    }
    // Later matches overwrite earlier ones, so the newest request of that tag is returned, or null
    // when there was none.
    const apptest::PlatformRequest* lastReply(int tag) const {
        const apptest::PlatformRequest* found = nullptr;
        for (const apptest::PlatformRequest& request : m_host.requests()) {
            if (request.kind == RequestKind::Reply && request.tag == tag) {
                found = &request;
            }
        }
        return found;
    }

    // Checks the post that closes both token routes. The tail holds the part names expected after
    // the four common ones. The values assume the default arguments of publish() and a page answer
    // with user, comment, "10" and no other parameters.
    void checkFinalPost(const nettest::ServedRequest& post, const std::vector<std::string>& tail) {
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.path.substr(0, post.path.find('?')),
                  std::string(kFolder) + "gallery_publish_upload.jsp");
        // Compared as a full list, so a missing, added or moved key fails, not just a wrong one.
        EXPECT_EQ(queryKeys(post.path),
                  (std::vector<std::string>{
                      "appId",        "platform",      "appVersion",     "userUuid",
                      "toTessolune",  "toLibrary",     "isHd",           "imgType",
                      "imgFrom",      "lineNo",        "localLineNo",    "importFromPaint",
                      "paintMandala", "paintMakeCopy", "paintMakeCopy2", "paintAvatarFrame",
                      "fillTimes",    "paintTimes",    "topperCount",    "spendSeconds",
                      "lang",         "deviceType",    "device",         "osVer",
                      "glVer",        "inches",        "store",          "cusBg",
                      "picW",         "picH"}));
        // The two flags are the digits of the page's "10" field.
        EXPECT_NE(post.path.find("&toTessolune=1&toLibrary=0&"), std::string::npos);
        EXPECT_NE(post.path.find("&picW=6&picH=4"), std::string::npos) << post.path;
        EXPECT_EQ(headerOf(post, "Referer"),
                  "http://127.0.0.1:" + std::to_string(m_server.port()) + "/");
        std::vector<std::string> names = {"userName", "comment", "toCategory", "otherParams"};
        names.insert(names.end(), tail.begin(), tail.end());
        EXPECT_EQ(partNames(post), names);
        EXPECT_EQ(partOf(post, "userName")->contents, "user");
        EXPECT_EQ(partOf(post, "comment")->contents, "comment");
        EXPECT_EQ(partOf(post, "toCategory")->contents, "");
        EXPECT_EQ(partOf(post, "otherParams")->contents, "");
    }

    StoringHost m_host;
    // Declared after m_host, so it is destroyed before it.
    nettest::LoopbackServer m_server;
    ImagePublishNode* m_node = nullptr;
    // One entry for each end callback. Comparing the whole vector checks the result and also that
    // the callback came only once.
    std::vector<bool> m_ended;
    std::vector<bool> m_beginFlags;
    // Replaces the picture path in the begin callback; while it is empty the path stays as it was.
    std::string m_beginPath;
};

TEST(PublishPageAnswer, FieldsAndDefaults) {
    // At least three fields are needed: "u|c" is refused, while "u|c|" passes with replay off. In
    // "u|c|1|01cat|k7|a|b" the fourth field splits into gallery 0, library 1 and category "cat",
    // k7 is the key prefix, and the rest stays whole as "a|b". Leaving out the fourth field means
    // gallery yes, but an empty one means no. The word before the first comma is not checked, and
    // an empty separator is refused.
    const struct {
        const char* answer;
        bool parsed;
        const char* userName;
        const char* comment;
        bool replay, gallery, library;
        const char* category;
        const char* keyPrefix;
        const char* other;
    } cases[] = {
        {"publishPostPic,|,u|c|1", true, "u", "c", true, true, false, "", "0", ""},
        {"publishPostPic,|,u|c|", true, "u", "c", false, true, false, "", "0", ""},
        {"publishPostPic,|,u|c|1|01cat|k7|a|b", true, "u", "c", true, false, true, "cat", "k7",
         "a|b"},
        {"publishPostPic,##,u##c##0##1##p", true, "u", "c", false, true, false, "", "p", ""},
        {"x,|,u|c|1|", true, "u", "c", true, false, false, "", "0", ""},
        {"publishPostPic,|,u|c", false, "", "", false, true, false, "", "0", ""},
        {"publishPostPic,|,u", false, "", "", false, true, false, "", "0", ""},
        {"publishPostPic,|", false, "", "", false, true, false, "", "0", ""},
        {"publishPostPic", false, "", "", false, true, false, "", "0", ""},
        {"publishPostPic,,u|c|1", false, "", "", false, true, false, "", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh object for each row, so the defaults seen are the type's own and not left over
        // from the row before.
        ImagePublishNode::PageAnswer page;
        ASSERT_EQ(ImagePublishNode::parsePageAnswer(c.answer, page), c.parsed);
        // For a refused answer only the return value counts; the other columns of such rows are
        // not compared.
        if (!c.parsed) {
            continue;
        }
        EXPECT_EQ(page.userName, c.userName);
        EXPECT_EQ(page.comment, c.comment);
        EXPECT_EQ(page.replayFlag, c.replay);
        EXPECT_EQ(page.toTessolune, c.gallery);
        EXPECT_EQ(page.toLibrary, c.library);
        EXPECT_EQ(page.toCategory, c.category);
        EXPECT_EQ(page.keyPrefix, c.keyPrefix);
        EXPECT_EQ(page.otherParams, c.other);
    }
}

TEST(PublishObjectKey, UtcDateWithoutLeadingZeros) {
    // 2026-03-04 05:06:07 UTC.
    EXPECT_EQ(ImagePublishNode::makeObjectKey(1772600767, "0", 42, "jpg"),
              "img/pic/2026-3/4/0-56742.jpg");
    // The last second of 2026: 23, 59, 59 and 99998 give 23595999998, which is too large for a
    // 32-bit integer, so the parts have to be joined as text.
    EXPECT_EQ(ImagePublishNode::makeObjectKey(1798761599, "k", 99998, "zip"),
              "img/pic/2026-12/31/k-23595999998.zip");
}

// The longest route: for each file a signed token request and an upload to storage, then one post
// with the resulting addresses. The user agreement flag is turned off first, so the three-button
// message has a prepared answer as well.
TEST_F(PublishNodeTest, ObjectStorageRoute) {
    serveToken();
    serveOss(200);
    serve("gallery_publish_upload.jsp", 200, "success.");
    m_host.setReplyAnswer(TZUtils::kActionMessage3Buttons, "1");
    eng::UserDefault::getInstance()->setBoolForKey("agreeuts", false);
    publish();
    ASSERT_TRUE(stepUntilEnded());
    EXPECT_EQ(m_ended, (std::vector<bool>{true}));
    // The page's parameter URL and the local page.
    const apptest::PlatformRequest* page = lastReply(ImagePublishNode::kTagPublishPage);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->parameter.find(std::string(kFolder) + "gallery_publish.jsp?appId=4127&"),
              std::string::npos);
    EXPECT_NE(page->parameter.find("&picW=6&picH=4&comment="), std::string::npos)
        << page->parameter;
    EXPECT_EQ(hltest::readFile(tmp("publish.html")),
              hltest::readFile(std::string(HUELINE_BUILD_DIR) + "/res/web/publish.html"));
    const std::vector<nettest::ServedRequest> requests = m_server.requests();
    // Replay then picture: each a token and an upload, then the final post.
    ASSERT_EQ(requests.size(), 5u);
    // Requests 0 and 2 ask for a token and 1 and 3 are their uploads. The first pair belongs to
    // the replay archive, the second to the picture.
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(queryKeys(requests[i].path),
                  (std::vector<std::string>{"appId", "platform", "appVersion", "userUuid", "rnd",
                                            "key", "sign"}));
        EXPECT_EQ(headerOf(requests[i], "Referer"),
                  "http://127.0.0.1:" + std::to_string(m_server.port()) + "/");
        // The script recomputes the signature apart from the C++ code and prints the decoded
        // object key. It exits with an error if an assertion fails, which the exit code check
        // reports.
        const hltest::CommandResult key =
            hltest::runPython(kSignCheck, {requests[i].path, kXorKey, kPermutation});
        ASSERT_EQ(key.exitCode, 0) << key.output;
        EXPECT_EQ(key.output.rfind("img/pic/", 0), 0u) << key.output;
        // print adds a newline, so the last five characters are the four of the extension and
        // "\n".
        EXPECT_EQ(key.output.substr(key.output.size() - 5), i == 0 ? ".zip\n" : ".png\n");
        const nettest::ServedRequest& upload = requests[i + 1];
        EXPECT_EQ(upload.path, "/oss");
        // The order matters because the storage service expects the file as the last form field.
        EXPECT_EQ(partNames(upload),
                  (std::vector<std::string>{
                      "key", "OSSAccessKeyId", "policy", "Signature", "Content-Disposition",
                      "Cache-Control", "x-oss-forbid-overwrite", "success_action_status", "file"}));
        // The uploaded key must be the one that was signed in the token request just before.
        EXPECT_EQ(partOf(upload, "key")->contents + "\n", key.output);
        EXPECT_EQ(partOf(upload, "OSSAccessKeyId")->contents, "AID");
        EXPECT_EQ(partOf(upload, "policy")->contents, "POL");
        EXPECT_EQ(partOf(upload, "Signature")->contents, "SIG");
        EXPECT_EQ(partOf(upload, "Content-Disposition")->contents, "inline");
        // 1296000 seconds are 15 days.
        EXPECT_EQ(partOf(upload, "Cache-Control")->contents, "max-age=1296000");
        // With overwriting forbidden, an upload repeated under the same key is answered with a
        // conflict, which is the case of the next test.
        EXPECT_EQ(partOf(upload, "x-oss-forbid-overwrite")->contents, "true");
        EXPECT_EQ(partOf(upload, "success_action_status")->contents, "200");
        const nettest::ServedPart* file = partOf(upload, "file");
        EXPECT_TRUE(file->isFile);
        EXPECT_EQ(file->fileName, i == 0 ? "publish_replay.zip" : "publish.png");
        EXPECT_EQ(file->contentType, i == 0 ? "application/octet-stream" : "image/png");
        EXPECT_EQ(file->contents,
                  hltest::readFile(tmp(i == 0 ? "publish_replay.zip" : "publish.png")));
    }
    checkFinalPost(requests[4], {"aliMmdnUrl", "aliMmdnUrlReplay"});
    // Request 3 carried the picture and request 1 the replay, so swapped addresses would be
    // noticed.
    EXPECT_EQ(partOf(requests[4], "aliMmdnUrl")->contents,
              "http://cdn.test/" + partOf(requests[3], "key")->contents);
    EXPECT_EQ(partOf(requests[4], "aliMmdnUrlReplay")->contents,
              "http://cdn.test/" + partOf(requests[1], "key")->contents);
    // Success box, its answer ended the publication; the node deletes its files.
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagSuccess), 1u);
    // The flag is false with the default page answer, which has no other parameters; DirectRoute
    // gets true by adding some.
    EXPECT_EQ(m_beginFlags, (std::vector<bool>{false}));
    // With the scene's and the fixture's references gone the node is destroyed, and the three
    // input files go with it. m_node is cleared so that the fixture's destructor leaves it alone.
    m_node->removeFromParent();
    m_node->release();
    m_node = nullptr;
    EXPECT_FALSE(std::filesystem::exists(tmp("publish.png")));
    EXPECT_FALSE(std::filesystem::exists(tmp("publish_replay.zip")));
    EXPECT_FALSE(std::filesystem::exists(tmp("publish_lines.jpg")));
}

// A 409 on upload is taken like a 200: the publication goes on to the final post and no retry box
// appears.
TEST_F(PublishNodeTest, ObjectStorageConflictCountsAsDone) {
    serveToken();
    serveOss(409);
    serve("gallery_publish_upload.jsp", 200, "success.");
    publish();
    ASSERT_TRUE(stepUntilEnded());
    EXPECT_EQ(m_ended, (std::vector<bool>{true}));
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagRetryUpload), 0u);
}

TEST_F(PublishNodeTest, DirectRoute) {
    // With both switches off there is no token and no separate upload; the files travel inside the
    // final post itself.
    m_host.values["UseAliOSS"] = "false";
    m_host.values["UseAliMmdn"] = "false";
    // The sixth field, "extra", becomes otherParams. It also turns the begin flag to true and
    // brings the line image along as coloringfile2.
    m_host.setReplyAnswer(ImagePublishNode::kTagPublishPage,
                          "publishPostPic,|,user|comment|1|10|0|extra");
    // The number after the comma is the gallery's id for the picture, which is looked up in the
    // stored settings below.
    serve("gallery_publish_upload.jsp", 200, "success.,12345");
    publish();
    ASSERT_TRUE(stepUntilEnded());
    EXPECT_EQ(m_ended, (std::vector<bool>{true}));
    EXPECT_EQ(m_beginFlags, (std::vector<bool>{true}));
    const std::vector<nettest::ServedRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const nettest::ServedRequest& post = requests[0];
    EXPECT_EQ(partNames(post),
              (std::vector<std::string>{"userName", "comment", "toCategory", "otherParams",
                                        "coloringfile", "coloringfile2", "replaydatafile"}));
    EXPECT_EQ(partOf(post, "otherParams")->contents, "extra");
    EXPECT_EQ(partOf(post, "coloringfile")->contents, hltest::readFile(tmp("publish.png")));
    EXPECT_EQ(partOf(post, "coloringfile")->contentType, "image/png");
    EXPECT_EQ(partOf(post, "coloringfile2")->contents, "line bytes");
    EXPECT_EQ(partOf(post, "coloringfile2")->contentType, "image/jpeg");
    EXPECT_EQ(partOf(post, "replaydatafile")->fileName, "publish_replay.zip");
    // An own painting with other parameters keeps its gallery id, read back by plistlib.
    const hltest::CommandResult stored = hltest::runPython(
        "import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))['serverImageId12'])",
        {m_dir.file("writable/UserDefault.plist")});
    EXPECT_EQ(stored.output, "12345\n");
}

TEST_F(PublishNodeTest, MediaRouteAndItsRetry) {
    // Only the object storage switch is off, which leads to the media upload with a token in the
    // Authorization header.
    m_host.values["UseAliOSS"] = "false";
    serve("get_alimmdn_token.jsp", 200, "TOKEN-1");
    // The status is 200 but the body has no "code", so it has to be treated as failed. It is
    // served once and registered first; the second upload then gets the good answer.
    nettest::ServerAnswer upload = nettest::ServerAnswer::of(200, "{\"url\":\"http://m/1\"}");
    upload.anyQuery = true;
    upload.once = true;
    m_server.respond(std::string(kFolder) + "alimmdn_upload.jsp", upload);
    serve("alimmdn_upload.jsp", 200, "{\"code\":\"OK\",\"url\":\"http://m/pic.png\"}");
    serve("gallery_publish_upload.jsp", 200, "success.");
    m_host.setReplyAnswer(TZUtils::kActionMessageYesNo, "Y");
    // The replay field is 0, so only the picture is uploaded and the final post has no replay
    // address.
    m_host.setReplyAnswer(ImagePublishNode::kTagPublishPage,
                          "publishPostPic,|,user|comment|0|10|0");
    publish();
    ASSERT_TRUE(stepUntilEnded());
    EXPECT_EQ(m_ended, (std::vector<bool>{true}));
    // The answer without "code" gave the retry box of the upload, with its error text.
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagRetryUpload), 1u);
    const apptest::PlatformRequest* box = lastReply(ImagePublishNode::kTagRetryUpload);
    EXPECT_NE(box->parameter.find("Upload failed, try again?\nphase=ali2, hcode=200, ecode=0, "),
              std::string::npos)
        << box->parameter;
    EXPECT_NE(box->parameter.find(", fext=png, fsize="), std::string::npos);
    // The box shows details of the failure to the user, but the token must not be among them.
    EXPECT_EQ(box->parameter.find("TOKEN-1"), std::string::npos);
    EXPECT_EQ(m_host.values["AliMmdnToken"], "TOKEN-1");
    const std::vector<nettest::ServedRequest> requests = m_server.requests();
    // One token request, two uploads and the final post: the retry repeats the upload with the
    // token it already has.
    ASSERT_EQ(requests.size(), 4u);
    // No key or sign here, unlike the object storage route, where the token request carries the
    // signed object key.
    EXPECT_EQ(queryKeys(requests[0].path),
              (std::vector<std::string>{"appId", "platform", "appVersion", "userUuid", "rnd"}));
    for (int i : {1, 2}) {
        EXPECT_EQ(headerOf(requests[i], "Authorization"), "TOKEN-1");
        EXPECT_EQ(partNames(requests[i]), (std::vector<std::string>{"content"}));
        EXPECT_EQ(partOf(requests[i], "content")->fileName, "publish.png");
    }
    checkFinalPost(requests[3], {"aliMmdnUrl"});
    EXPECT_EQ(partOf(requests[3], "aliMmdnUrl")->contents, "http://m/pic.png");
}

TEST_F(PublishNodeTest, FailedFinalPostRetriesOnYes) {
    m_host.values["UseAliOSS"] = "false";
    m_host.values["UseAliMmdn"] = "false";
    // The 500 is served once, so the repeated post reaches the answer registered after it.
    serve("gallery_publish_upload.jsp", 500, "oops", true);
    serve("gallery_publish_upload.jsp", 200, "success.");
    m_host.setReplyAnswer(TZUtils::kActionMessageYesNo, "Y");
    publish();
    ASSERT_TRUE(stepUntilEnded());
    EXPECT_EQ(m_ended, (std::vector<bool>{true}));
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagRetryPost), 1u);
    EXPECT_NE(lastReply(ImagePublishNode::kTagRetryPost)->parameter.find("phase=our0, hcode=500"),
              std::string::npos);
    // Just the two posts: the retry starts at the step that failed.
    EXPECT_EQ(m_server.requests().size(), 2u);
}

TEST_F(PublishNodeTest, RefusedRetryEndsAsFailedOnce) {
    // The status is fine but the body cannot be read as a token answer, so the token step fails
    // and quotes the body in its box.
    serve("get_alimmdn_token.jsp", 200, "not json");
    m_host.setReplyAnswer(TZUtils::kActionMessageYesNo, "N");
    publish();
    ASSERT_TRUE(stepUntilEnded());
    // Extra frames after the end, so a second end callback or a second box would have time to
    // appear.
    stepFrames(3);
    EXPECT_EQ(m_ended, (std::vector<bool>{false}));
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagRetryToken), 1u);
    EXPECT_NE(lastReply(ImagePublishNode::kTagRetryToken)->parameter.find("emsg=not json"),
              std::string::npos);
    EXPECT_EQ(m_node->getDialog(), nullptr);
}

TEST_F(PublishNodeTest, CancelButtonAfterFiveSecondsAndAbort) {
    serveToken();
    nettest::ServerAnswer held = nettest::ServerAnswer::of(200, "");
    // A held answer keeps the upload open until release(), so the cancel happens while a request
    // is under way.
    held.held = true;
    m_server.respond("/oss", held);
    m_host.setReplyAnswer(TZUtils::kActionMessage3Buttons, "1");
    publish();
    ASSERT_TRUE(stepWhile([this] { return m_node->getDialog() != nullptr; }));
    TZButton* button = m_node->getCancelButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->getOpacity(), 0);
    // 4.9 seconds are just short of the limit of five and the next 0.2 go past it, to 5.1. Until
    // then the button is disabled and also invisible.
    stepSeconds(4.9);
    EXPECT_FALSE(button->isEnabled());
    stepSeconds(0.2);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->getOpacity(), 255);
    // The second request is the upload after the token, so the cancel does not come before the
    // server holds it.
    ASSERT_TRUE(stepWhile([this] { return m_server.requests().size() >= 2; }));
    m_node->onPublishCancelClick(button, nullptr);
    ASSERT_TRUE(stepUntilEnded());
    // The answer is let go only after the publication has ended. It must then add neither a second
    // end callback nor a retry box.
    m_server.release("/oss");
    stepFrames(3);
    EXPECT_EQ(m_ended, (std::vector<bool>{false}));
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagRetryUpload), 0u);
    EXPECT_EQ(retryBoxes(ImagePublishNode::kTagAbort), 1u);
}

TEST_F(PublishNodeTest, PictureOutsideTheAppFoldersUploadsNothing) {
    serveToken();
    serveOss(200);
    serve("gallery_publish_upload.jsp", 200, "success.");
    const std::string outside = m_dir.file("outside.png");
    // A real picture is copied there, so a refusal comes from where the file lies and not from its
    // absence.
    std::filesystem::copy_file(tmp("publish.png"), outside);
    // The second path starts inside the tmp folder but leads through ".." to the same outside
    // file, so comparing only the start of the path would not be enough. The third is not
    // absolute.
    for (const std::string& path : {outside, tmp("../outside.png"), std::string("relative.png")}) {
        SCOPED_TRACE(path);
        // Without this the result of the round before would make stepUntilEnded() return at once.
        m_ended.clear();
        m_beginPath = path;
        // publish() overwrites m_node, so the node of the previous round is let go first.
        if (m_node != nullptr) {
            m_node->removeFromParent();
            m_node->release();
        }
        publish();
        ASSERT_TRUE(stepUntilEnded());
        EXPECT_EQ(m_ended, (std::vector<bool>{false}));
    }
    m_node->removeFromParent();
    m_node->release();
    m_node = nullptr;
    // Every page has a good answer ready, so an empty list shows that the path was refused before
    // even a token was asked for.
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_TRUE(std::filesystem::exists(outside)) << "a file outside is never deleted";
}

TEST_F(PublishNodeTest, WithoutAHostNothingIsSent) {
    m_host.values.erase("CrtServer");
    publish();
    // A few frames are enough, as the end is expected without waiting for a server.
    stepFrames(5);
    EXPECT_EQ(m_ended, (std::vector<bool>{false}));
    // The publish page is not opened either, so the user is not asked for input that could not be
    // sent.
    EXPECT_TRUE(m_host.fires(TZUtils::kActionInnerWebView).empty());
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
