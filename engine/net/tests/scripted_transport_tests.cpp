/*
 * Runs the shared HttpContract suite on a scripted transport, then tests the HTTP client where
 * scripted answers help: transport failures, no transport, aborts, destruction mid-transfer and
 * process exit. The fixture hands a ScriptedBackend to startClient; a test scripts answers by
 * path, sends requests and pumps until the recorder holds the deliveries it expects. Held or
 * long-delayed answers keep a transfer in progress, and waitForRequests on the transport confirms
 * that it has begun before a test interferes.
 */
#include "engine/net/tests/http_contract.h"

#include "engine/core/main_thread.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace nettest {

namespace {

class ScriptedBackend : public HttpContractBackend {
public:
    std::shared_ptr<eng::HttpTransport> transport() override { return m_transport; }
    std::string url(const std::string& path) override { return "http://scripted.test" + path; }
    void respond(const std::string& path, const eng::ScriptedResponse& response) override {
        m_transport->respond(url(path), response);
    }
    void release(const std::string& path) override { m_transport->release(url(path)); }
    bool waitForRequests(size_t count) override {
        // The bound makes a request that never arrives fail the test instead of hanging it.
        return m_transport->waitForRequests(count, std::chrono::seconds(20));
    }
    std::vector<eng::HttpTransportRequest> requests() override { return m_transport->requests(); }
    int maxConcurrentTransfers() override { return m_transport->maxConcurrentTransfers(); }

    eng::ScriptedTransport& scripted() { return *m_transport; }

private:
    // Shared, because the client and the fixture hold the transport as well and may outlive this
    // backend.
    std::shared_ptr<eng::ScriptedTransport> m_transport =
        std::make_shared<eng::ScriptedTransport>();
};

// The parameter carries a factory, not a backend, so each call builds a new transport with no
// answers or requests left from another test.
INSTANTIATE_TEST_SUITE_P(Scripted, HttpContract,
                         ::testing::Values(HttpContractParam{
                             "Scripted", [] { return std::make_unique<ScriptedBackend>(); }}),
                         contractName);

class ScriptedClient : public HttpClientTestBase {
protected:
    void SetUp() override {
        auto backend = std::make_unique<ScriptedBackend>();
        // Both members are taken before the move below, which leaves `backend` empty.
        m_scripted = &backend->scripted();
        m_transport = backend->transport();
        startClient(std::move(backend));
    }

    // Not owning: it points to the same object as m_transport, which keeps it alive.
    eng::ScriptedTransport* m_scripted = nullptr;
    std::shared_ptr<eng::HttpTransport> m_transport;
};

// A transfer error fails the request even when a status came with it (200 with error 18), while a
// bare 404 fails with error code 0 and a text made from the status.
TEST_F(ScriptedClient, TransportFailuresCarryTheirCodeMessageAndStatus) {
    struct Case {
        const char* name;
        eng::ScriptedResponse response;
        int code;
        int errorCode;
        const char* errorText;
    };
    const Case cases[] = {
        {"timeout", {0, "", 0, 28, "Operation timed out", false}, 0, 28, "Operation timed out"},
        {"cut-short",
         {200, "part", 0, 18, "transfer closed early", false},
         200,
         18,
         "transfer closed early"},
        {"unscripted", {}, 404, 0, "HTTP status 404"},
    };
    for (const Case& c : cases) {
        std::string path = std::string("/") + c.name;
        // Left without an answer on purpose, so the transport's own reply to an unknown URL is
        // what gets tested.
        if (std::string(c.name) != "unscripted") {
            backend().respond(path, c.response);
        }
        send(path, c.name,
             [&](eng::HttpRequest* request) { request->setSaveToFile(m_dir.file(c.name)); });
    }
    ASSERT_TRUE(pumpUntilDelivered(std::size(cases)));
    // Deliveries are matched to cases by index, so this also requires them to arrive in the order
    // sent.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Delivery& seen = m_recorder->deliveries[i];
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(seen.succeed);
        EXPECT_EQ(seen.code, c.code);
        EXPECT_EQ(seen.errorCode, c.errorCode);
        EXPECT_EQ(seen.errorBuffer, c.errorText);
        // Neither the target nor its ".part" file may remain, even for "cut-short", whose answer
        // has a body.
        EXPECT_FALSE(std::filesystem::exists(m_dir.file(c.name)));
        EXPECT_FALSE(std::filesystem::exists(m_dir.file(c.name) + ".part"));
    }
}

TEST_F(ScriptedClient, WithoutATransportEveryRequestFails) {
    m_client->setTransport(nullptr);
    send("/any", "any");
    ASSERT_TRUE(pumpUntilDelivered(1));
    const Delivery& seen = m_recorder->deliveries[0];
    EXPECT_FALSE(seen.succeed);
    EXPECT_EQ(seen.errorCode, eng::kHttpErrorFailedInit);
    EXPECT_EQ(seen.errorBuffer, "no HTTP transport installed");
}

TEST_F(ScriptedClient, AnAbortCutsAScriptedDelayShort) {
    eng::ScriptedResponse slow = answer(200, "late");
    // Ten minutes, so "after" can only arrive in time if the abort really interrupts the delay.
    slow.delayMs = 600000;
    backend().respond("/slow", slow);
    send("/slow", "slow");
    // Without this wait the cancel could hit a request still in the queue, and no running delay
    // would be tested.
    ASSERT_TRUE(m_scripted->waitForRequests(1));
    m_client->cancelAll(false);
    // Reaches the transport only once the delayed transfer has given up.
    send("/after", "after");
    ASSERT_TRUE(pumpUntilDelivered(1));
    EXPECT_EQ(deliveredTags(), std::vector<std::string>{"after"});
}

TEST_F(ScriptedClient, DestroyingTheClientStopsItsWorkerMidTransfer) {
    backend().respond("/held", heldAnswer(200, "never"));
    send("/held", "held");
    ASSERT_TRUE(m_scripted->waitForRequests(1));
    eng::HttpClient::destroyInstance();
    // Runs whatever the worker had already queued for the main thread, so a late delivery would
    // show up in the check below.
    eng::MainThreadQueue::getInstance()->runPending();
    EXPECT_TRUE(m_recorder->deliveries.empty());

    // The old pointer is dead after destroyInstance(), and the new client needs its transport set
    // again.
    m_client = eng::HttpClient::getInstance();
    m_client->setTransport(m_transport);
    send("/again", "again");
    ASSERT_TRUE(pumpUntilDelivered(1));
    EXPECT_EQ(deliveredTags(), std::vector<std::string>{"again"});
}

// The child run leaves a transfer in progress and simply returns; the worker must then stop
// at process end without a hang or a sanitizer report.
TEST(HttpClientExit, TheWorkerStopsCleanlyAtProcessEnd) {
    // The parent sets this variable for the run it starts, so the child takes this branch and does
    // not start a further one.
    if (std::getenv("HUELINE_HTTP_EXIT_CHILD")) {
        auto transport = std::make_shared<eng::ScriptedTransport>();
        transport->respond("http://scripted.test/held", heldAnswer(200, "never"));
        auto* client = eng::HttpClient::getInstance();
        client->setTransport(transport);
        auto* request = new eng::HttpRequest();
        request->setUrl("http://scripted.test/held");
        client->send(request);
        request->release();
        ASSERT_TRUE(transport->waitForRequests(1));
        return;
    }
    char self[PATH_MAX] = {};
    // readlink() writes no terminator; the zeroed buffer and the byte held back supply it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    auto result =
        hltest::runCommand("HUELINE_HTTP_EXIT_CHILD=1 " + hltest::shellQuote(self) +
                           " --gtest_filter=HttpClientExit.TheWorkerStopsCleanlyAtProcessEnd");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("Sanitizer"), std::string::npos) << result.output;
    // An exit code of 0 is not enough: a filter that matched no test would give it too. This line
    // proves that the child ran the test.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

} // namespace

} // namespace nettest
