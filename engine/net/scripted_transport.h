#pragma once
// An in-process transport for tests: answers come from a script keyed by URL, and every request
// it is handed is recorded as the client sent it (method, URL, headers, body, parts, time-outs).
// An answer may wait for a delay or until the test releases it, so a test can hold a transfer
// in progress; both waits end early when the client aborts.

#include "engine/net/http_transport.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

struct ScriptedResponse {
    int status = 200;
    std::string body;
    // Waited before the body is written.
    int delayMs = 0;
    // Non-zero: the transfer fails with this code and message after the body.
    int errorCode = 0;
    std::string errorMessage;
    // Waits for release(url) before answering.
    bool held = false;
};

class ScriptedTransport : public HttpTransport {
public:
    // A URL without a script is answered with status 404 and no body.
    void respond(const std::string& url, const ScriptedResponse& response);
    // Lets the held answers of url go, now and from now on.
    void release(const std::string& url);

    std::vector<HttpTransportRequest> requests() const;
    // Blocks until `count` requests have arrived or `limit` has passed; true when they have.
    bool waitForRequests(size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The most transfers that were ever running at the same time.
    int maxConcurrentTransfers() const;

    HttpTransportResult perform(const HttpTransportRequest& request, HttpBodySink& sink) override;
    void interrupt() override;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::string, ScriptedResponse> m_responses;
    std::vector<HttpTransportRequest> m_requests;
    int m_running = 0;
    int m_maxRunning = 0;
};

} // namespace eng
