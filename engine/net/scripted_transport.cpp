/*
 * Plays back stored answers through perform(), which records the request, waits out a hold and a
 * delay, then feeds the body to the sink. One mutex guards the scripts, the request list and the
 * counters, and one condition variable wakes transfers and waitForRequests() alike, so each waiter
 * rechecks its own condition.
 */
#include "engine/net/scripted_transport.h"

#include <algorithm>

namespace eng {

namespace {
// Small enough that a body arrives in several writes, as it does from a socket.
constexpr size_t kChunkSize = 4096;
} // namespace

void ScriptedTransport::respond(const std::string& url, const ScriptedResponse& response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responses[url] = response;
}

void ScriptedTransport::release(const std::string& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responses[url].held = false;
    m_changed.notify_all();
}

std::vector<HttpTransportRequest> ScriptedTransport::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool ScriptedTransport::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

int ScriptedTransport::maxConcurrentTransfers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxRunning;
}

// Only wakes the waiters. The abort must already show in sink.isAborted(), or they go back to
// sleep.
void ScriptedTransport::interrupt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

HttpTransportResult ScriptedTransport::perform(const HttpTransportRequest& request,
                                               HttpBodySink& sink) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    m_maxRunning = std::max(m_maxRunning, ++m_running);
    m_changed.notify_all();

    ScriptedResponse response;
    auto found = m_responses.find(request.url);
    if (found != m_responses.end()) {
        response = found->second;
    } else {
        response.status = 404;
    }
    // Looks the script up afresh on each wake-up, because release() clears held in the map and not
    // in the copy taken above.
    m_changed.wait(lock, [&] {
        auto script = m_responses.find(request.url);
        return sink.isAborted() || script == m_responses.end() || !script->second.held;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(response.delayMs);
    m_changed.wait_until(lock, deadline, [&] { return sink.isAborted(); });
    // The sink runs without the lock, so other transfers and the test's own calls can go on during
    // the body.
    lock.unlock();

    HttpTransportResult result{response.status, response.errorCode, response.errorMessage};
    // A body of 10000 bytes goes out as 4096, 4096 and 1808; an empty body makes no write.
    for (size_t offset = 0; offset < response.body.size() && !sink.isAborted();
         offset += kChunkSize) {
        size_t size = std::min(kChunkSize, response.body.size() - offset);
        if (!sink.write(response.body.data() + offset, size)) {
            result = {response.status, kHttpErrorWrite, "write callback refused the body"};
            break;
        }
    }
    if (sink.isAborted()) {
        result = {0, kHttpErrorAborted, "aborted"};
    }

    lock.lock();
    --m_running;
    return result;
}

} // namespace eng
