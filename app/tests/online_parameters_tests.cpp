// The online-parameter fetch: the Referer rule, the line parser, the retries and the time-outs
// against a loopback Python server through libcurl, the refresh on return to the foreground
// and the configured addresses of Common::updateOnlineParameters.

#include "app/base/app_config.h"
#include "app/services/common.h"
#include "app/tests/app_shell_fixture.h"

#include "engine/core/main_thread.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/net/scripted_transport.h"
#include "engine/net/tests/loopback_server.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using apptest::RequestKind;

// The parameters of every store write (112), in the order sent.
std::vector<std::string> storeWrites(const apptest::ScriptedPlatformHost& host) {
    std::vector<std::string> writes;
    for (const apptest::PlatformRequest& request : host.requests()) {
        if (request.kind == RequestKind::Query &&
            request.code == TZUtils::kActionSetPlatformKeyValue) {
            writes.push_back(request.parameter);
        }
    }
    return writes;
}

std::vector<std::string> removals(const apptest::ScriptedPlatformHost& host) {
    std::vector<std::string> keys;
    for (const apptest::PlatformRequest& request : host.requests()) {
        if (request.kind == RequestKind::Query &&
            request.code == TZUtils::kActionRemovePlatformKeyValue) {
            keys.push_back(request.parameter);
        }
    }
    return keys;
}

// The name must match exactly, case included, and the first match wins. A missing header gives the
// same empty text as a header without a value.
std::string headerOf(const nettest::ServedRequest& request, const std::string& name) {
    for (const auto& header : request.headers) {
        if (header.first == name) {
            return header.second;
        }
    }
    return "";
}

// With siteRoot set, the Referer is cut after the slash that ends the host, so the path is left
// out. The row with the host ab is expected whole even so, while a.b, one character longer, is
// cut.
TEST(OnlineParametersReferer, SiteRootOrWholeUrl) {
    const struct {
        const char* url;
        bool siteRoot;
        const char* referrer;
    } cases[] = {
        {"http://a.b/c/d", true, "http://a.b/"},
        {"http://example.com/x/y", true, "http://example.com/"},
        {"http://ab/x", true, "http://ab/x"},
        {"https://example.com/x/y", true, "https://example.com/"},
        {"http://a.b/c/d", false, "http://a.b/c/d"},
        {"http://example.com/x/y", false, "http://example.com/x/y"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto* request = new eng::HttpRequest();
        // Two headers are set beforehand because the Referer has to be appended to the list;
        // replacing the list would lose them.
        request->setHeaders({"Accept: */*", "X-One: 1"});
        TZUtils::setCURLHttpRequestReferer(request, c.url, c.siteRoot);
        EXPECT_EQ(request->getHeaders(),
                  (std::vector<std::string>{"Accept: */*", "X-One: 1",
                                            std::string("Referer: ") + c.referrer}));
        request->release();
    }
}

// The real HTTP client talks to a local server while the test steps frames. A test starts a fetch,
// steps until it ended, calls settle when it must show that no further request came, and then
// compares the server's log and the host's store writes. m_dir belongs to the base class, so it
// exists before the server is built on a file in it.
class OnlineParametersFetch : public hltest::SceneTest {
protected:
    OnlineParametersFetch() : m_server(m_dir.file("server.jsonl")) {
        apptest::resetAppState();
        // EXPECT rather than ASSERT, because a failing ASSERT returns from the function in a way
        // that a constructor does not allow.
        EXPECT_TRUE(m_server.started());
    }
    ~OnlineParametersFetch() override { apptest::resetAppState(); }

    // Steps frames (the responses arrive at the start of one) until `done`, for at most 20 s.
    bool stepUntil(const std::function<bool()>& done) {
        // Real time, not the test clock m_clock: the server answers in real time, whatever the
        // stepped frames do.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Testing the condition first means that no frame is stepped when it already holds, and
        // that stepping stops on the very frame that made it true.
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Until the fetch ended: its target is gone once the client's time-outs are back.
    bool stepUntilFetchEnded() {
        // A running fetch is known by its connect time-out of 5 s. Call this after a fetch has
        // started; before that the time-out is not 5 and the wait ends at once.
        return stepUntil(
            [] { return eng::HttpClient::getInstance()->getTimeoutForConnect() != 5; });
    }
    // Waits until any request that should not come has reached the server: the client runs its
    // requests one at a time in the order sent, so every request the fetch sent is in the
    // server's log before a marker sent after the fetch ended.
    bool settle() {
        // The marker needs no callback and no prepared answer, since the check below reads the
        // server's log and not the response.
        auto* marker = new eng::HttpRequest();
        marker->setUrl(m_server.url(kMarkerPath));
        marker->setRequestType(eng::HttpRequest::Type::GET);
        eng::HttpClient::getInstance()->send(marker);
        marker->release();
        return stepUntil([this] {
            for (const nettest::ServedRequest& request : m_server.requests()) {
                if (request.path == kMarkerPath) {
                    return true;
                }
            }
            return false;
        });
    }
    // What the server got, the marker left out.
    std::vector<nettest::ServedRequest> served() {
        std::vector<nettest::ServedRequest> requests = m_server.requests();
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                                      [](const nettest::ServedRequest& request) {
                                          return request.path == kMarkerPath;
                                      }),
                       requests.end());
        return requests;
    }
    std::vector<std::string> servedPaths() {
        std::vector<std::string> paths;
        for (const nettest::ServedRequest& request : served()) {
            paths.push_back(request.method + " " + request.path);
        }
        return paths;
    }

    static constexpr const char* kMarkerPath = "/settled";

    apptest::ScriptedPlatformHost host;
    nettest::LoopbackServer m_server;
};

TEST_F(OnlineParametersFetch, TheFiveLineBodyStoresTwoKeys) {
    // Traced by line: "a=1" is stored; "#b=2" is skipped for its leading #; " $c = 3 " loses the
    // spaces at its ends and around the equals sign and becomes "$c=3"; "d" has no equals sign and
    // "=5" has no key, so both are dropped.
    m_server.respond("/main", nettest::ServerAnswer::of(200, "a=1\r\n#b=2\r\n $c = 3 \r\nd\r\n=5"));
    TZUtils::updateOnlineParameters(m_server.url("/main"), m_server.url("/alt"));
    ASSERT_TRUE(stepUntilFetchEnded());
    EXPECT_EQ(storeWrites(host), (std::vector<std::string>{"a=1", "$c=3"}));
    EXPECT_EQ(servedPaths(), std::vector<std::string>{"GET /main"});
    EXPECT_TRUE(TZUtils::isUpdateOnlineParametersSuccess());
    // Holds because stepping stopped on the frame that ended the fetch, so the clock still shows
    // the time of the success.
    EXPECT_EQ(TZUtils::getUpdateOnlineParametersSuccessTime(), TZUtils::millisecond());
}

// A lone line feed stays inside the value. The first equals sign splits key from value and later
// ones belong to the value. A repeated key is written twice, in order. Trimming touches just the
// ends of key and value: "  $ k = v v " becomes "$ k=v v", with its inner spaces kept.
TEST_F(OnlineParametersFetch, LinesEndOnlyAtCarriageReturnLineFeed) {
    const struct {
        const char* path;
        const char* body;
        std::vector<std::string> writes;
    } cases[] = {
        {"/lf", "a=1\nb=2", {"a=1\nb=2"}},
        {"/equals", "url=http://x/?a=b&c=d", {"url=http://x/?a=b&c=d"}},
        {"/twice", "k=first\r\nk=last\r\n", {"k=first", "k=last"}},
        {"/spaces", "  $ k = v v \r\n#=x\r\n \r\nnoequals", {"$ k=v v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The host's log runs on across the cases, so it is emptied to compare the writes of one
        // body.
        host.clearRequests();
        m_server.respond(c.path, nettest::ServerAnswer::of(200, c.body));
        TZUtils::updateOnlineParameters(m_server.url(c.path), m_server.url(c.path));
        ASSERT_TRUE(stepUntilFetchEnded());
        EXPECT_EQ(storeWrites(host), c.writes);
    }
}

TEST_F(OnlineParametersFetch, FailuresGoMainMainAlternateAlternateWithTheSiteRootReferer) {
    // The 500 answers carry a well-formed body, so that the empty list of store writes proves the
    // body of a failed answer is not parsed.
    m_server.respond("/main", nettest::ServerAnswer::of(500, "a=1"));
    m_server.respond("/alt", nettest::ServerAnswer::of(500, "a=1"));
    TZUtils::updateOnlineParameters(m_server.url("/main"), m_server.url("/alt"));
    // The shorter time-outs are in force as soon as the call returns, before a frame is stepped;
    // stepUntilFetchEnded relies on that.
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 5);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForRead(), 10);
    ASSERT_TRUE(stepUntilFetchEnded());
    ASSERT_TRUE(settle());
    EXPECT_EQ(servedPaths(),
              (std::vector<std::string>{"GET /main", "GET /main", "GET /alt", "GET /alt"}));
    for (const nettest::ServedRequest& request : served()) {
        EXPECT_EQ(headerOf(request, "Referer"), m_server.url("/")) << request.path;
    }
    EXPECT_TRUE(storeWrites(host).empty());
    EXPECT_FALSE(TZUtils::isUpdateOnlineParametersSuccess());
    EXPECT_EQ(TZUtils::getUpdateOnlineParametersSuccessTime(), 0);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 30);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForRead(), 60);
}

TEST_F(OnlineParametersFetch, TwoFailuresThenSuccessMakeThreeRequests) {
    m_server.respond("/main", nettest::ServerAnswer::of(500, ""));
    // An address gets up to two tries. The alternate's first try succeeds, so its second is not
    // used: 2 + 1 = 3 requests.
    m_server.respond("/alt", nettest::ServerAnswer::of(200, "x=9"));
    TZUtils::updateOnlineParameters(m_server.url("/main"), m_server.url("/alt"));
    ASSERT_TRUE(stepUntilFetchEnded());
    ASSERT_TRUE(settle());
    EXPECT_EQ(servedPaths(), (std::vector<std::string>{"GET /main", "GET /main", "GET /alt"}));
    EXPECT_EQ(storeWrites(host), std::vector<std::string>{"x=9"});
    EXPECT_TRUE(TZUtils::isUpdateOnlineParametersSuccess());
}

TEST_F(OnlineParametersFetch, ARefusedConnectionIsAFailure) {
    // The refused attempts go to another port and do not reach m_server, so its log shows just the
    // alternate.
    nettest::RefusingPort refusing;
    m_server.respond("/alt", nettest::ServerAnswer::of(200, "y=1"));
    TZUtils::updateOnlineParameters("http://127.0.0.1:" + std::to_string(refusing.port()) + "/p",
                                    m_server.url("/alt"));
    ASSERT_TRUE(stepUntilFetchEnded());
    ASSERT_TRUE(settle());
    EXPECT_EQ(servedPaths(), std::vector<std::string>{"GET /alt"});
    EXPECT_EQ(storeWrites(host), std::vector<std::string>{"y=1"});
}

TEST_F(OnlineParametersFetch, OneFetchAtATimeAndEachStartResetsTheSuccess) {
    m_server.respond("/first", nettest::ServerAnswer::of(200, "a=1"));
    TZUtils::updateOnlineParameters(m_server.url("/first"), m_server.url("/first"));
    ASSERT_TRUE(stepUntilFetchEnded());
    ASSERT_TRUE(TZUtils::isUpdateOnlineParametersSuccess());
    // Moves the clock so that the second success time differs from the first, and a value left
    // from the first fetch could not pass the check at the end.
    m_clock.advanceMs(1000);

    nettest::ServerAnswer held = nettest::ServerAnswer::of(500, "");
    // The held answer keeps the second fetch running for as long as the test needs to try a third
    // start.
    held.held = true;
    m_server.respond("/main", held);
    m_server.respond("/alt", nettest::ServerAnswer::of(200, "b=2"));
    TZUtils::updateOnlineParameters(m_server.url("/main"), m_server.url("/alt"));
    EXPECT_FALSE(TZUtils::isUpdateOnlineParametersSuccess());
    EXPECT_EQ(TZUtils::getUpdateOnlineParametersSuccessTime(), 0);
    // Request 1 was /first and request 2 is the held /main, so a fetch is certainly under way when
    // the next start is tried.
    ASSERT_TRUE(m_server.waitForRequests(2));
    TZUtils::updateOnlineParameters(m_server.url("/other"), m_server.url("/other-alt"));
    stepFrames(3);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 5);
    m_server.release("/main");
    ASSERT_TRUE(stepUntilFetchEnded());
    EXPECT_TRUE(TZUtils::isUpdateOnlineParametersSuccess());
    EXPECT_EQ(TZUtils::getUpdateOnlineParametersSuccessTime(), TZUtils::millisecond());
    ASSERT_TRUE(settle());
    // Neither /other nor /other-alt appears: the start made during the held fetch was dropped, not
    // queued.
    EXPECT_EQ(servedPaths(),
              (std::vector<std::string>{"GET /first", "GET /main", "GET /main", "GET /alt"}));
}

// The launch and the foreground on the scripted transport, with the configured addresses.
class OnlineParametersShell : public apptest::AppShellFixture<hltest::SceneTest> {
protected:
    static constexpr const char* kUrl = "http://params.example.test/p.txt";
    static constexpr const char* kAltUrl = "http://alt.example.test/p.txt";

    OnlineParametersShell() {
        m_transport = std::make_shared<eng::ScriptedTransport>();
        eng::HttpClient::getInstance()->setTransport(m_transport);
        configure(kUrl, kAltUrl);
    }
    ~OnlineParametersShell() override { AppConfig::setFile(""); }

    // The addresses go into the XML unescaped, so they must hold no & or <. A test may call this
    // again to replace them; the file is written before setFile names it.
    void configure(const std::string& url, const std::string& altUrl) {
        hltest::writeFile(m_dir.file("config.plist"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                      "<plist version=\"1.0\"><dict>"
                                                      "<key>onlineParamsUrl</key><string>" +
                                                          url +
                                                          "</string>"
                                                          "<key>onlineParamsAltUrl</key><string>" +
                                                          altUrl + "</string></dict></plist>\n");
        AppConfig::setFile(m_dir.file("config.plist"));
    }

    // Steps frames until the scripted transport has seen `count` requests and the fetch
    // ended (its time-outs are back), for at most 20 s.
    void stepUntilRequests(size_t count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Both conditions are needed. The request count is reached before the last answer has been
        // handled, and the time-out alone says nothing before the fetch has begun.
        while (m_transport->requests().size() < count ||
               eng::HttpClient::getInstance()->getTimeoutForConnect() == 5) {
            // A failing ASSERT leaves just this helper; the calling test goes on to its own
            // checks.
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "waiting for " << count;
            stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Takes the app to the background, moves the clock to wallMs, a time ahead of now, and brings
    // the app back. The log is cleared just before the return, so it then holds what the
    // foreground caused.
    void awayUntil(int64_t wallMs) {
        m_shell->simulateBackground();
        m_clock.advanceMs(wallMs - TZUtils::millisecond());
        host.clearRequests();
        m_shell->simulateForeground();
    }

    std::shared_ptr<eng::ScriptedTransport> m_transport;
};

TEST_F(OnlineParametersShell, ForegroundFetchesAgainOnlyAfterTheRefreshTime) {
    host.setAnswer(TZUtils::kActionStoreName, "Google");
    m_transport->respond(kUrl, eng::ScriptedResponse{200, "a=1", 0, 0, "", false});
    launch();
    stepUntilRequests(1);
    ASSERT_TRUE(TZUtils::isUpdateOnlineParametersSuccess());
    const int64_t t0 = TZUtils::getUpdateOnlineParametersSuccessTime();
    EXPECT_EQ(m_transport->requests()[0].connectTimeoutSeconds, 5);
    EXPECT_EQ(m_transport->requests()[0].readTimeoutSeconds, 10);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 30);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForRead(), 60);

    // The limit is strict: exactly 3600 s after the success nothing happens, and one millisecond
    // more starts a fetch.
    awayUntil(t0 + 3600 * 1000);
    stepFrames(5);
    EXPECT_TRUE(removals(host).empty());
    EXPECT_EQ(m_transport->requests().size(), 1u);

    awayUntil(t0 + 3600 * 1000 + 1);
    // The removals are there before a frame is stepped, so the old values go before the new answer
    // can arrive.
    EXPECT_EQ(removals(host),
              (std::vector<std::string>{"RateEnabled", "RateChinaOnly", "CrtServer"}));
    stepUntilRequests(2);
    EXPECT_EQ(m_transport->requests()[1].url, kUrl);
}

TEST_F(OnlineParametersShell, WithoutASuccessEveryForegroundFetches) {
    host.setAnswer(TZUtils::kActionStoreName, "Google");
    m_transport->respond(kUrl, eng::ScriptedResponse{500, "", 0, 0, "", false});
    m_transport->respond(kAltUrl, eng::ScriptedResponse{500, "", 0, 0, "", false});
    launch();
    stepUntilRequests(4);
    EXPECT_EQ(TZUtils::getUpdateOnlineParametersSuccessTime(), 0);
    // The launch was the first fetch. At four requests per fetch the totals to wait for are 8 and
    // 12.
    for (size_t fetches = 2; fetches <= 3; ++fetches) {
        awayUntil(TZUtils::millisecond() + 1000);
        // One second away is enough here, since the success time stays 0 and there is no recent
        // success to count the refresh time from.
        EXPECT_EQ(removals(host).size(), 3u);
        stepUntilRequests(4 * fetches);
    }
    std::vector<std::string> urls;
    for (const eng::HttpTransportRequest& request : m_transport->requests()) {
        urls.push_back(request.url);
    }
    EXPECT_EQ(urls.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(urls.begin() + 8, urls.end()),
              (std::vector<std::string>{kUrl, kUrl, kAltUrl, kAltUrl}));
}

TEST_F(OnlineParametersShell, NothingIsFetchedWhileConsentIsPendingOrWithoutAnAddress) {
    host.setAnswer(TZUtils::kActionStoreName, "Huawei");
    Common::updateOnlineParameters();
    // A start would have set the time-out to 5 at once, so 30 shows that none was made.
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 30) << "no fetch started";

    // The store name is kept for the run once answered.
    TZUtils::resetPlatformForTests();
    host.setAnswer(TZUtils::kActionStoreName, "Google");
    configure("", "");
    hltest::LogCapture log;
    Common::updateOnlineParameters();
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 30) << "no fetch started";
    EXPECT_TRUE(log.containsFragment("no \"onlineParamsUrl\" configured"));
    stepFrames(3);
    EXPECT_TRUE(m_transport->requests().empty());
}

TEST_F(OnlineParametersShell, TheRefreshTimeIsAParameter) {
    EXPECT_EQ(Common::getRefreshOnlineParameterTime(), 3600);
    // The default of 3600 s applies while the host gives no value. The second call sees 600, so
    // the value is read afresh and not kept.
    host.setAnswer(TZUtils::kActionGetPlatformKeyValue, "600");
    EXPECT_EQ(Common::getRefreshOnlineParameterTime(), 600);
}

} // namespace
