#pragma once
// The one object of a running fetch of the online parameters (TZUtils::updateOnlineParameters):
// the response handler of its up to four requests (main, main, alternate, alternate), each of
// which retains it. It exists from the start of a fetch until the last of those requests is
// gone, and gives the HTTP client back the time-outs it found when it was made.

#include "engine/core/object.h"

#include <string>

namespace eng {
class HttpClient;
class HttpResponse;
} // namespace eng

class OnlineParametersResponseTarget : public eng::Object {
public:
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kReadTimeoutSeconds = 10;

    // Saves the client's time-outs and sets the fetch's.
    bool init();
    ~OnlineParametersResponseTarget() override;

    // Success (succeeded and 200): every "key=value" line of the body is stored. Otherwise the
    // next request of the fetch goes out at once, or after the fourth failure the fetch ends.
    void onOnlineParametersHttpResponse(eng::HttpClient* client, eng::HttpResponse* response);

    // Sends a GET of `url` with the site-root Referer, handled by this target.
    void send(const std::string& url);

    // The body's lines, split at CR LF: the first '=' separates key and value, both trimmed;
    // lines without '=', empty keys and "#" keys are skipped; a "$" key is stored marked.
    static void storeParameters(const std::string& body);

    // Fields in this order: the retries made, whether a fetch runs, the alternate URL and the
    // time-outs to give back.
    int m_retryCount = 0;
    bool m_busy = false;
    std::string m_alternateUrl;
    int m_savedConnectTimeout = 0;
    int m_savedReadTimeout = 0;
};
