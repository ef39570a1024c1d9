/*
 * Builds form parts and holds the response handler in one of two forms, a retained target with a
 * member selector or a plain callable. Each setter clears the other form, so invokeCallback finds
 * at most one.
 */
#include "engine/net/http_request.h"

#include <utility>

namespace eng {

HttpFormPart HttpFormPart::text(std::string name, std::string contents) {
    HttpFormPart part;
    part.name = std::move(name);
    part.contents = std::move(contents);
    return part;
}

// The part counts as a file only if filePath is not empty.
HttpFormPart HttpFormPart::file(std::string name, std::string filePath, std::string fileName,
                                std::string contentType) {
    HttpFormPart part;
    part.name = std::move(name);
    part.filePath = std::move(filePath);
    part.fileName = std::move(fileName);
    part.contentType = std::move(contentType);
    return part;
}

HttpRequest::~HttpRequest() {
    safeRelease(m_target);
}

void HttpRequest::setResponseCallback(Object* target, SEL_HttpResponse selector) {
    assignRetained(m_target, target);
    m_selector = selector;
    m_callback = nullptr;
}

void HttpRequest::setResponseCallback(HttpResponseCallback callback) {
    safeRelease(m_target);
    m_selector = nullptr;
    m_callback = std::move(callback);
}

// A target without a selector falls through, and with no handler the response is ignored.
void HttpRequest::invokeCallback(HttpClient* client, HttpResponse* response) {
    if (m_target && m_selector) {
        (m_target->*m_selector)(client, response);
    } else if (m_callback) {
        m_callback(client, response);
    }
}

} // namespace eng
