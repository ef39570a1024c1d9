#pragma once
// The network transport, on libcurl: one easy handle per transfer, run on the client's worker
// thread. Only http and https are spoken, redirects included, and at most kMaxRedirects of
// those are followed. TLS peers are always verified, against the system's CA store or a CA file
// set here. Proxies named by the environment are not used. Error texts never carry the value
// of the request's Authorization header.

#include "engine/net/http_transport.h"

#include <mutex>
#include <string>
#include <vector>

namespace eng {

class CurlTransport : public HttpTransport {
public:
    static constexpr long kMaxRedirects = 5;

    // The first one initialises libcurl for the process; it is cleaned up at exit.
    CurlTransport();

    // Any thread; read when a transfer starts. A PEM file of the certificates TLS peers are
    // verified against in place of the system's store; empty gives the system's store back.
    void setCaFile(const std::string& path);
    std::string getCaFile() const;

    HttpTransportResult perform(const HttpTransportRequest& request, HttpBodySink& sink) override;
    void interrupt() override;

private:
    mutable std::mutex m_mutex;
    std::string m_caFile;
    // The multi handle of the transfer in progress (a CURLM*), woken by interrupt().
    void* m_multi = nullptr;
};

// `text` with the value of every "Authorization" line of `headers`, and its credentials alone,
// replaced by "<hidden>".
std::string redactAuthorization(std::string text, const std::vector<std::string>& headers);

} // namespace eng
