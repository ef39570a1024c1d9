/*
 * A sent request is split in two halves joined by an id: an entry that only the main thread
 * touches, holding the retained request object, and a job of plain copies queued for the worker.
 * The worker runs a job through the current transport, then posts the outcome to the main thread,
 * where the entry is looked up, the handler runs and the reference is released. A mutex guards the
 * queue, the running id and the finished list, while cancellation reaches a running transfer
 * through an atomic flag that its body sink reads.
 */
#include "engine/net/http_client.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/net/curl_transport.h"
#include "engine/net/http_request.h"
#include "engine/net/http_response.h"
#include "engine/net/http_transport.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace eng {

namespace {

// With the transport removed every request fails plainly.
class NoTransport : public HttpTransport {
public:
    HttpTransportResult perform(const HttpTransportRequest&, HttpBodySink&) override {
        return {0, kHttpErrorFailedInit, "no HTTP transport installed"};
    }
};

// Collects one transfer's body, in memory or in a file that the worker opens and closes. A failed
// write is remembered separately from an abort, because the transport sees the same false for
// both.
class BodySink : public HttpBodySink {
public:
    BodySink(const std::atomic<bool>& aborted, FILE* file) : m_aborted(aborted), m_file(file) {}

    bool write(const char* data, size_t size) override {
        if (isAborted()) {
            return false;
        }
        if (m_file) {
            if (std::fwrite(data, 1, size, m_file) != size) {
                m_writeFailed = true;
                return false;
            }
            return true;
        }
        m_body.insert(m_body.end(), data, data + size);
        return true;
    }
    bool isAborted() const override { return m_aborted.load(); }

    bool writeFailed() const { return m_writeFailed; }
    std::vector<char>& body() { return m_body; }

private:
    const std::atomic<bool>& m_aborted;
    FILE* m_file;
    bool m_writeFailed = false;
    std::vector<char> m_body;
};

// Gives "a/b.zip.part" for "a/b.zip". Sharing the directory of the final path lets deliver finish
// the download with a plain rename.
std::string partPath(const std::string& path) {
    return path + ".part";
}

} // namespace

struct HttpClient::State {
    // The main thread's half of a request, owning one reference to it. Once cancelled is set, the
    // entry stays only until its queued delivery arrives, which then reports an abort whatever the
    // transfer's result was.
    struct Entry {
        HttpRequest* request = nullptr;
        std::string saveToFile;
        bool cancelled = false;
    };
    // The worker's half: copies only, so the worker never reads an HttpRequest that the main
    // thread may be changing.
    struct Job {
        uint64_t id = 0;
        HttpTransportRequest request;
        std::string saveToFile;
    };

    // Main thread only: every request sent and not yet delivered or dropped.
    std::map<uint64_t, Entry> entries;

    // Shared with the worker, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::shared_ptr<HttpTransport> transport;
    std::shared_ptr<HttpTransport> fallback = std::make_shared<NoTransport>();
    // 0 means that no transfer is running; real ids start at 1 because send increments the counter
    // before using it.
    uint64_t currentId = 0;
    std::shared_ptr<HttpTransport> currentTransport;
    // Finished and posted to the main thread but not delivered yet: id and save path.
    std::map<uint64_t, std::string> finished;
    bool stopping = false;
    std::thread thread;

    // Read by the transport through the sink while the mutex is not held.
    std::atomic<bool> abortCurrent{false};
};

HttpClient* HttpClient::s_instance = nullptr;
uint64_t HttpClient::s_nextId = 0;

HttpClient::HttpClient() : m_state(std::make_unique<State>()) {
    // Made before the worker can start: libcurl's exit hook must come before the client's.
    m_state->transport = std::make_shared<CurlTransport>();
}

// The worker is joined first because it uses m_state until it returns. Entries can still exist
// here if a request was sent while destroyInstance was dropping the others.
HttpClient::~HttpClient() {
    stopWorker();
    for (auto& entry : m_state->entries) {
        entry.second.request->release();
    }
}

HttpClient* HttpClient::getInstance() {
    ENG_ASSERT_MAIN_THREAD();
    if (!s_instance) {
        s_instance = new HttpClient();
    }
    return s_instance;
}

void HttpClient::destroyInstance() {
    ENG_ASSERT_MAIN_THREAD();
    if (!s_instance) {
        return;
    }
    // Dropped requests may release targets whose destructors still talk to the client.
    s_instance->cancelAll(false);
    // Cancelling leaves the worker waiting for more work; this ends the thread and clears jobs
    // queued since then.
    s_instance->stopWorker();
    HttpClient* client = s_instance;
    s_instance = nullptr;
    client->release();
}

// The worker reads the transport when it takes a job, so requests already queued run on the new
// one too.
void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    ENG_ASSERT_MAIN_THREAD();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->transport = std::move(transport);
}

std::shared_ptr<HttpTransport> HttpClient::getTransport() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->transport;
}

void HttpClient::send(HttpRequest* request) {
    ENG_ASSERT_MAIN_THREAD();
    if (!request) {
        log("HttpClient::send: null request");
        return;
    }
    // This reference belongs to the entry and is given back once, by deliver, cancelAll or the
    // destructor.
    request->retain();
    uint64_t id = ++s_nextId;
    m_state->entries[id] = State::Entry{request, request->getSaveToFile(), false};

    State::Job job;
    job.id = id;
    job.saveToFile = request->getSaveToFile();
    job.request.method = request->getRequestType();
    job.request.url = request->getUrl();
    job.request.headers = request->getHeaders();
    job.request.body = request->getRequestData();
    job.request.parts = request->getMultipartForm();
    job.request.connectTimeoutSeconds = m_connectTimeout;
    job.request.readTimeoutSeconds = m_readTimeout;

    std::lock_guard<std::mutex> lock(m_state->mutex);
    // True for the first request, and again after stopWorker has joined the thread. The stopping
    // flag must be cleared before the new thread starts, or its loop would return at once.
    if (!m_state->thread.joinable()) {
        static bool s_exitHookInstalled = false;
        if (!s_exitHookInstalled) {
            s_exitHookInstalled = true;
            std::atexit(&HttpClient::stopAtExit);
        }
        m_state->stopping = false;
        m_state->thread = std::thread(&HttpClient::workerLoop, this);
    }
    m_state->queue.push_back(std::move(job));
    m_state->wake.notify_one();
}

// Each pass takes one job under the lock, transfers without it, and takes it again to publish the
// outcome. The main thread can therefore send and cancel during a long transfer.
void HttpClient::workerLoop() {
    State& state = *m_state;
    for (;;) {
        State::Job job;
        std::shared_ptr<HttpTransport> transport;
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            // The predicate covers spurious wake-ups and jobs queued before the wait began.
            // Stopping is tested first afterwards, so a stopping worker starts no further job.
            state.wake.wait(lock, [&] { return state.stopping || !state.queue.empty(); });
            if (state.stopping) {
                return;
            }
            job = std::move(state.queue.front());
            state.queue.pop_front();
            transport = state.transport ? state.transport : state.fallback;
            // The id is published and the abort flag cleared in the same locked step that empties
            // the queue slot. A cancel thus finds the job either still queued or already running,
            // and its abort cannot be wiped by this reset.
            state.currentId = job.id;
            state.currentTransport = transport;
            state.abortCurrent.store(false);
        }

        HttpTransportResult result;
        FILE* file = nullptr;
        bool fileReady = true;
        if (!job.saveToFile.empty()) {
            file = std::fopen(partPath(job.saveToFile).c_str(), "wb");
            fileReady = file != nullptr;
        }
        BodySink sink(state.abortCurrent, file);
        // When the part file cannot be opened the transport is never called, so nothing is sent to
        // the server.
        if (fileReady) {
            result = transport->perform(job.request, sink);
        } else {
            log("HttpClient: cannot create %s", partPath(job.saveToFile).c_str());
            result = {0, kHttpErrorWrite, "cannot create " + partPath(job.saveToFile)};
        }
        // Closing flushes buffered bytes, so a full disk may show up only here. An error the
        // transport already reported is kept, and the file is closed before anything removes or
        // renames it.
        if (file && std::fclose(file) != 0 && result.errorCode == 0) {
            result = {result.status, kHttpErrorWrite, "cannot write " + partPath(job.saveToFile)};
        }
        // Replaces the transport's own error, since it knows only that the sink refused the data.
        if (sink.writeFailed() && !sink.isAborted()) {
            log("HttpClient: cannot write %s", partPath(job.saveToFile).c_str());
            result = {result.status, kHttpErrorWrite, "cannot write " + partPath(job.saveToFile)};
        }

        std::lock_guard<std::mutex> lock(state.mutex);
        state.currentId = 0;
        // Released under the lock; a replaced transport then dies here, on the worker.
        state.currentTransport.reset();
        if (state.abortCurrent.load()) {
            // cancelAll has answered or dropped this request already.
            if (!job.saveToFile.empty()) {
                std::remove(partPath(job.saveToFile).c_str());
            }
            continue;
        }
        // From here until deliver erases it, this record lets cancelAll find and delete the part
        // file. The posted task carries the id and looks the client up again when it runs, as the
        // client may be gone by then.
        state.finished[job.id] = job.saveToFile;
        // Posted under the lock so cancelAll sees every response as either running or posted.
        runOnMainThread(
            [id = job.id, result = std::move(result), body = std::move(sink.body())]() mutable {
                if (s_instance) {
                    s_instance->deliver(id, &result, &body);
                }
            });
    }
}

// Ends one request on the main thread. An unknown id means that cancelAll dropped the request
// after this call was queued, so it is ignored. A null result stands for a transfer aborted while
// running.
void HttpClient::deliver(uint64_t id, const HttpTransportResult* result, std::vector<char>* body) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->finished.erase(id);
    }
    auto found = m_state->entries.find(id);
    if (found == m_state->entries.end()) {
        return;
    }
    // The entry leaves the map before the handler runs, so a handler that calls cancelAll cannot
    // release this request a second time. No lock is held by then either, so it may also call
    // send.
    State::Entry entry = found->second;
    m_state->entries.erase(found);

    auto* response = new HttpResponse();
    response->init(entry.request);
    if (entry.cancelled || !result) {
        response->setErrorCode(kHttpErrorAborted);
        response->setErrorBuffer("cancelled");
    } else {
        HttpTransportResult outcome = *result;
        if (!entry.saveToFile.empty()) {
            std::string part = partPath(entry.saveToFile);
            // Only status 200 keeps the file, which is narrower than the success range below: a
            // 204 counts as succeeded, yet its part file is deleted. If the rename fails, the
            // response keeps status 200 but carries a write error and is not a success.
            if (outcome.errorCode == 0 && outcome.status == 200) {
                if (std::rename(part.c_str(), entry.saveToFile.c_str()) != 0) {
                    log("HttpClient: cannot rename %s", part.c_str());
                    outcome.errorCode = kHttpErrorWrite;
                    outcome.errorMessage = "cannot rename " + part;
                    std::remove(part.c_str());
                }
            } else {
                std::remove(part.c_str());
            }
        }
        bool succeed = outcome.errorCode == 0 && outcome.status >= 200 && outcome.status <= 299;
        response->setSucceed(succeed);
        response->setResponseCode(outcome.status);
        response->setErrorCode(outcome.errorCode);
        if (outcome.errorCode != 0) {
            // A transport error without text still gets a message, for example "transfer failed,
            // code 7".
            response->setErrorBuffer(
                outcome.errorMessage.empty()
                    ? formatString("transfer failed, code %d", outcome.errorCode)
                    : outcome.errorMessage);
        } else if (!succeed) {
            response->setErrorBuffer(formatString("HTTP status %d", outcome.status));
        }
        if (body) {
            response->setResponseData(std::move(*body));
        }
    }
    entry.request->invokeCallback(this, response);
    response->release();
    entry.request->release();
}

// The queue, the running id and the finished list are read under one lock, so a request cannot
// slip from one to another unseen. With id 4 finished, 5 running and 6 queued, passing true flags
// 4 and 5 as cancelled and drops 6, while passing false drops all three.
void HttpClient::cancelAll(bool deliverInProgress) {
    ENG_ASSERT_MAIN_THREAD();
    State& state = *m_state;
    uint64_t currentId = 0;
    std::shared_ptr<HttpTransport> running;
    std::map<uint64_t, std::string> finished;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.queue.clear();
        currentId = state.currentId;
        if (currentId != 0) {
            state.abortCurrent.store(true);
            running = state.currentTransport;
        }
        finished.swap(state.finished);
    }
    // The abort flag was set first, so a transport woken here already sees it. The shared pointer
    // keeps the transport alive even if the worker has let go of it meanwhile.
    if (running) {
        running->interrupt();
    }
    for (const auto& done : finished) {
        if (!done.second.empty()) {
            std::remove(partPath(done.second).c_str());
        }
    }

    // Swapped out first: a released target's destructor may send a new request.
    std::map<uint64_t, State::Entry> dropped;
    if (deliverInProgress) {
        for (auto it = state.entries.begin(); it != state.entries.end();) {
            // Entries flagged by an earlier call are kept as well, because their deliveries are
            // still on the way.
            bool inProgress =
                it->first == currentId || finished.count(it->first) || it->second.cancelled;
            if (inProgress) {
                it->second.cancelled = true;
                ++it;
            } else {
                dropped.insert(*it);
                it = state.entries.erase(it);
            }
        }
        // The finished ones already have a delivery queued; the aborted one gets its own.
        if (currentId != 0 && state.entries.count(currentId)) {
            runOnMainThread([currentId] {
                if (s_instance) {
                    s_instance->deliver(currentId, nullptr, nullptr);
                }
            });
        }
    } else {
        dropped.swap(state.entries);
    }
    for (auto& entry : dropped) {
        entry.second.request->release();
    }
}

// Can be called repeatedly: with no thread to join it only sets the flag and clears the queue. A
// running transfer is aborted and its result discarded.
void HttpClient::stopWorker() {
    std::shared_ptr<HttpTransport> running;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        m_state->queue.clear();
        if (m_state->currentId != 0) {
            m_state->abortCurrent.store(true);
            running = m_state->currentTransport;
        }
        m_state->wake.notify_all();
    }
    if (running) {
        running->interrupt();
    }
    // Joined without the mutex, which the worker needs to finish its pass; holding it here would
    // deadlock.
    if (m_state->thread.joinable()) {
        m_state->thread.join();
    }
}

// Only the worker is stopped at exit; the client and its entries are left in place and no handler
// is run.
void HttpClient::stopAtExit() {
    if (s_instance) {
        s_instance->stopWorker();
    }
}

} // namespace eng
