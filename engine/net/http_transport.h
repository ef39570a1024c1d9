#pragma once
// The seam between the HTTP client and whatever moves the bytes. The client's worker thread hands
// a transport a copy of each request, taken when it was sent, and a sink for the body; the
// transport runs one transfer at a time and reports how it ended.

#include "engine/net/http_request.h"

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// Result codes carry libcurl's values, so an "ecode" reads the same whichever transport ran.
constexpr int kHttpErrorFailedInit = 2;
constexpr int kHttpErrorWrite = 23;
constexpr int kHttpErrorAborted = 42;

struct HttpTransportRequest {
    HttpRequest::Type method = HttpRequest::Type::GET;
    std::string url;
    std::vector<std::string> headers;
    std::vector<char> body;
    std::vector<HttpFormPart> parts;
    int connectTimeoutSeconds = 0;
    int readTimeoutSeconds = 0;
};

struct HttpTransportResult {
    // The server's status, 0 when none arrived.
    int status = 0;
    // 0 when the transfer finished, whatever its status.
    int errorCode = 0;
    std::string errorMessage;
};

class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    // False means stop now: the transfer was aborted or the bytes could not be stored.
    virtual bool write(const char* data, size_t size) = 0;
    virtual bool isAborted() const = 0;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Worker thread, one call at a time. Returns when the transfer ends, fails, or soon after
    // the sink reads aborted.
    virtual HttpTransportResult perform(const HttpTransportRequest& request,
                                        HttpBodySink& sink) = 0;
    // Any thread, called after the sink started reading aborted: a perform() that sleeps or
    // waits should wake and look.
    virtual void interrupt() {}
};

} // namespace eng
