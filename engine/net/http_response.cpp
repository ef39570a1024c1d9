/*
 * Retains the answered request until the response is destroyed or re-initialised.
 */
#include "engine/net/http_response.h"

namespace eng {

HttpResponse::~HttpResponse() {
    safeRelease(m_request);
}

bool HttpResponse::init(HttpRequest* request) {
    assignRetained(m_request, request);
    return true;
}

} // namespace eng
