#pragma once
// The contract between the HTTP client and any transport, as a suite parameterised over a
// backend: a transport and a server that the test scripts and watches. The scripted transport
// instantiates it in this folder; a network transport instantiates it against a loopback
// server with INSTANTIATE_TEST_SUITE_P(Name, HttpContract, ...).

#include "engine/core/object.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/net/http_response.h"
#include "engine/net/http_transport.h"
#include "engine/net/scripted_transport.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace nettest {

class HttpContractBackend {
public:
    virtual ~HttpContractBackend() = default;
    virtual std::shared_ptr<eng::HttpTransport> transport() = 0;
    // The absolute URL of path ("/a") on the test server.
    virtual std::string url(const std::string& path) = 0;
    // How the server answers path. Only status, body, delay and held are used by the contract.
    virtual void respond(const std::string& path, const eng::ScriptedResponse& response) = 0;
    virtual void release(const std::string& path) = 0;
    // Blocks until `count` requests have arrived; false after a generous limit.
    virtual bool waitForRequests(size_t count) = 0;
    // What arrived, in order, with the time-outs the transport was given. A server may record
    // more headers than the client set; a file part need not carry its local path.
    virtual std::vector<eng::HttpTransportRequest> requests() = 0;
    virtual int maxConcurrentTransfers() = 0;
};

struct HttpContractParam {
    std::string name;
    std::function<std::unique_ptr<HttpContractBackend>()> makeBackend;
};
void PrintTo(const HttpContractParam& param, std::ostream* out);
std::string contractName(const ::testing::TestParamInfo<HttpContractParam>& info);

// What a handler saw, copied while it ran.
struct Delivery {
    std::string tag;
    bool succeed = false;
    int code = 0;
    int errorCode = 0;
    std::string errorBuffer;
    std::string body;
    void* userData = nullptr;
    bool onMainThread = false;
    eng::HttpClient* client = nullptr;
};
Delivery describe(eng::HttpClient* client, eng::HttpResponse* response);

class Recorder : public eng::Object {
public:
    void onResponse(eng::HttpClient* client, eng::HttpResponse* response) {
        deliveries.push_back(describe(client, response));
    }
    std::vector<Delivery> deliveries;
};

// A target that counts its calls in a counter it does not own, so the count can be read after
// the target is gone.
class CountingTarget : public eng::Object {
public:
    explicit CountingTarget(int* calls) : m_calls(calls) {}
    void onResponse(eng::HttpClient*, eng::HttpResponse*) { ++*m_calls; }

private:
    int* m_calls;
};

class HttpClientTestBase : public ::testing::Test {
protected:
    void startClient(std::unique_ptr<HttpContractBackend> backend);
    void TearDown() override;

    HttpContractBackend& backend() { return *m_backend; }
    std::string url(const std::string& path) { return m_backend->url(path); }

    // Sends a request for path, tagged and answered to the recorder; `configure` may change it
    // before it is sent.
    void send(const std::string& path, const std::string& tag,
              const std::function<void(eng::HttpRequest*)>& configure = {});
    // Runs the main-thread queue, as frames do, until `done` holds; false after a long limit.
    bool pumpUntil(const std::function<bool()>& done);
    bool pumpUntilDelivered(size_t count);
    // Waits until the main-thread queue holds `count` functions, without running them.
    bool waitForQueued(size_t count);

    std::vector<std::string> deliveredTags() const;
    std::vector<std::string> requestedUrls();

    eng::HttpClient* m_client = nullptr;
    Recorder* m_recorder = nullptr;
    hltest::TempDir m_dir;

private:
    std::unique_ptr<HttpContractBackend> m_backend;
};

class HttpContract : public HttpClientTestBase,
                     public ::testing::WithParamInterface<HttpContractParam> {
protected:
    void SetUp() override { startClient(GetParam().makeBackend()); }
};

eng::ScriptedResponse answer(int status, const std::string& body);
eng::ScriptedResponse heldAnswer(int status, const std::string& body);

} // namespace nettest
