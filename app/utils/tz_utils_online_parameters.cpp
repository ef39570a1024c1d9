/*
 * Fetches "key=value" lines over HTTP and stores them through setPlatformKeyValue.
 * updateOnlineParameters creates the target and sends the first request; the response callback
 * then stores the body or sends a retry until the tries run out. s_target holds the target while a
 * fetch runs, and s_success and s_successTime keep the outcome for the two getters. The target
 * changes the timeouts of the shared HTTP client for as long as it lives.
 */
#include "app/utils/online_parameters_response_target.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/net/http_response.h"

#include <vector>

namespace {

// The process-wide reference to the target of the running fetch; null between fetches.
OnlineParametersResponseTarget* s_target = nullptr;
bool s_success = false;
int64_t s_successTime = 0;

// Index 10 lies past "http://" or "https://" and the first characters of the host.
constexpr size_t kSiteRootSearchStart = 10;
constexpr int kLastRetry = 3;

// The reference is cleared before the release, so nothing run by the release can find the old
// target in it.
void dropTarget() {
    if (s_target) {
        OnlineParametersResponseTarget* target = s_target;
        s_target = nullptr;
        target->release();
    }
}

} // namespace

// Must run once, before the first send: a second call would save the fetch's own timeouts as the
// ones to restore.
bool OnlineParametersResponseTarget::init() {
    eng::HttpClient* client = eng::HttpClient::getInstance();
    m_savedConnectTimeout = client->getTimeoutForConnect();
    m_savedReadTimeout = client->getTimeoutForRead();
    client->setTimeoutForConnect(kConnectTimeoutSeconds);
    client->setTimeoutForRead(kReadTimeoutSeconds);
    return true;
}

OnlineParametersResponseTarget::~OnlineParametersResponseTarget() {
    eng::HttpClient* client = eng::HttpClient::getInstance();
    client->setTimeoutForConnect(m_savedConnectTimeout);
    client->setTimeoutForRead(m_savedReadTimeout);
}

void OnlineParametersResponseTarget::send(const std::string& url) {
    auto* request = new eng::HttpRequest();
    request->setUrl(url);
    request->setRequestType(eng::HttpRequest::Type::GET);
    TZUtils::setCURLHttpRequestReferer(request, url, true);
    request->setResponseCallback(
        this,
        httpresponse_selector(OnlineParametersResponseTarget::onOnlineParametersHttpResponse));
    eng::HttpClient::getInstance()->send(request);
    request->release();
}

void OnlineParametersResponseTarget::onOnlineParametersHttpResponse(eng::HttpClient*,
                                                                    eng::HttpResponse* response) {
    // Only status 200 counts; another status, even one such as 204, takes the retry path.
    if (response && response->isSucceed() && response->getResponseCode() == 200) {
        m_busy = false;
        s_success = true;
        s_successTime = TZUtils::millisecond();
        storeParameters(response->getResponseDataString());
        // Comes last because the release may delete this object, so no member may be used after
        // it. The comparison keeps a target that is no longer the current one from dropping its
        // successor.
        if (s_target == this) {
            dropTarget();
        }
        return;
    }
    if (response) {
        eng::log("online parameters: request %d failed (status %d): %s", m_retryCount + 1,
                 response->getResponseCode(), response->getErrorBuffer().c_str());
    }
    // The count starts at 0, so failures at 0, 1 and 2 send again and the one at 3 ends the fetch
    // after four requests.
    if (m_retryCount >= kLastRetry) {
        m_busy = false;
        if (s_target == this) {
            dropTarget();
        }
        return;
    }
    // When each failure brings a response with its request, the order is main, main, alternate,
    // alternate. Without them the first retry already goes to the alternate url.
    std::string url = m_alternateUrl;
    if (m_retryCount == 0 && response && response->getHttpRequest()) {
        url = response->getHttpRequest()->getUrl();
    }
    ++m_retryCount;
    send(url);
}

void OnlineParametersResponseTarget::storeParameters(const std::string& body) {
    size_t start = 0;
    // The last line needs no line break: its end is the body size, and adding 2 moves start past
    // it, which stops the loop.
    while (start <= body.size()) {
        size_t end = body.find("\r\n", start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string line = body.substr(start, end - start);
        start = end + 2;
        // Only the first "=" splits, so "a=b=c" stores "b=c" under "a".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        TZUtils::trim(key);
        TZUtils::trim(value);
        // Tested after trimming, so an indented "#" line is skipped as well.
        if (key.empty() || key[0] == '#') {
            continue;
        }
        // "$k=5" becomes key "k" with the mark set; setPlatformKeyValue puts the "$" back when it
        // sends.
        const bool mark = key[0] == '$';
        if (mark) {
            key.erase(0, 1);
        }
        TZUtils::setPlatformKeyValue(key.c_str(), value.c_str(), mark);
    }
}

void TZUtilsServices::setCURLHttpRequestReferer(eng::HttpRequest* request, const std::string& url,
                                                bool siteRoot) {
    if (!request) {
        return;
    }
    std::string referrer = url;
    if (siteRoot && url.size() > kSiteRootSearchStart) {
        // Cuts after the slash that ends the host, dropping the path; a url without such a slash
        // is used whole.
        const size_t slash = url.find('/', kSiteRootSearchStart);
        if (slash != std::string::npos) {
            referrer = url.substr(0, slash + 1);
        }
    }
    // The list is extended and set again, so headers already on the request stay.
    std::vector<std::string> headers = request->getHeaders();
    headers.push_back("Referer: " + referrer);
    request->setHeaders(headers);
}

void TZUtilsServices::updateOnlineParameters(const std::string& mainUrl,
                                             const std::string& alternateUrl) {
    if (!s_target) {
        s_target = new OnlineParametersResponseTarget();
        s_target->init();
    }
    // A call during a running fetch is ignored, its urls included.
    if (s_target->m_busy) {
        return;
    }
    // The state is set before sending because the response callback reads it.
    s_target->m_retryCount = 0;
    s_target->m_busy = true;
    s_target->m_alternateUrl = alternateUrl;
    s_success = false;
    s_successTime = 0;
    s_target->send(mainUrl);
}

bool TZUtilsServices::isUpdateOnlineParametersSuccess() {
    return s_success;
}

int64_t TZUtilsServices::getUpdateOnlineParametersSuccessTime() {
    return s_successTime;
}

void TZUtilsServices::resetServicesForTests() {
    dropTarget();
    s_success = false;
    s_successTime = 0;
    releaseLastScreenShot();
}
