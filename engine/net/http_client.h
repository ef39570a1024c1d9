#pragma once
// The shared HTTP client. One worker thread runs the requests one at a time, in the order they
// were sent, through a pluggable transport; every response reaches its handler on the main thread
// through the main-thread queue, that is at the start of a frame.

#include "engine/core/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class HttpClient;
class HttpRequest;
class HttpResponse;
class HttpTransport;
struct HttpTransportResult;

using SEL_HttpResponse = void (Object::*)(HttpClient*, HttpResponse*);
#define httpresponse_selector(SELECTOR) static_cast<::eng::SEL_HttpResponse>(&SELECTOR)

class HttpClient : public Object {
public:
    // Main thread. The client holds its own reference and is never released by its users.
    static HttpClient* getInstance();
    // Drops every request without delivery, stops the worker and deletes the client. The next
    // getInstance() starts afresh: time-outs of 30 s and 60 s, the libcurl transport. Main
    // thread.
    static void destroyInstance();

    // Main thread. A new client runs on a CurlTransport; tests put an in-process one in its
    // place. A transfer already running finishes on the transport it started with. With null
    // every request fails with kHttpErrorFailedInit.
    void setTransport(std::shared_ptr<HttpTransport> transport);
    std::shared_ptr<HttpTransport> getTransport() const;

    // Seconds, copied into a request when it is sent: the connect time-out bounds the connection
    // phase, the read time-out the whole transfer.
    void setTimeoutForConnect(int seconds) { m_connectTimeout = seconds; }
    int getTimeoutForConnect() const { return m_connectTimeout; }
    void setTimeoutForRead(int seconds) { m_readTimeout = seconds; }
    int getTimeoutForRead() const { return m_readTimeout; }

    // Main thread. The client keeps a reference to the request until its handler has run or the
    // request is dropped by cancelAll.
    void send(HttpRequest* request);

    // Main thread. Queued requests are dropped without delivery and the transfer in progress is
    // aborted. Responses already finished but not yet delivered count as in progress. With
    // deliverInProgress false those are dropped too, and no handler runs for any request sent
    // before this call; with true each gets one failed response, "cancelled" with
    // kHttpErrorAborted, delivered through the main-thread queue.
    void cancelAll(bool deliverInProgress);

private:
    struct State;

    HttpClient();
    ~HttpClient() override;

    void workerLoop();
    void stopWorker();
    void deliver(uint64_t id, const HttpTransportResult* result, std::vector<char>* body);
    static void stopAtExit();

    int m_connectTimeout = 30;
    int m_readTimeout = 60;
    std::unique_ptr<State> m_state;

    static HttpClient* s_instance;
    // Ids never repeat across instances, so a delivery posted by a destroyed client finds nothing.
    static uint64_t s_nextId;
};

} // namespace eng
