#pragma once
// One HTTP request: what to send, and which handler gets the response. A request retains its
// target until it is destroyed, which the client does after the handler has run, so the target
// outlives every request that names it.

#include "engine/core/object.h"
#include "engine/net/http_client.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// One part of a multipart form body: a text field, or a file sent with its name and type.
struct HttpFormPart {
    std::string name;
    std::string contents;
    std::string filePath;
    std::string fileName;
    std::string contentType;

    static HttpFormPart text(std::string name, std::string contents);
    static HttpFormPart file(std::string name, std::string filePath, std::string fileName,
                             std::string contentType);
    bool isFile() const { return !filePath.empty(); }
};

using HttpResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

class HttpRequest : public Object {
public:
    enum class Type { GET, POST };

    HttpRequest() = default;
    ~HttpRequest() override;
    bool init() { return true; }

    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }
    void setRequestType(Type type) { m_type = type; }
    Type getRequestType() const { return m_type; }

    // Whole "Name: value" lines, sent in this order.
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    const std::vector<std::string>& getHeaders() const { return m_headers; }

    // The body of a POST; a GET sends none.
    void setRequestData(const char* data, size_t size) { m_data.assign(data, data + size); }
    const std::vector<char>& getRequestData() const { return m_data; }

    // The body is streamed into "<path>.part", renamed to path when the transfer finishes with
    // status 200 and deleted otherwise; the response then carries no data.
    void setSaveToFile(const std::string& path) { m_saveToFile = path; }
    const std::string& getSaveToFile() const { return m_saveToFile; }

    // A multipart form body for a POST, in place of the request data; the parts are copied and
    // sent in the order given.
    void setMultipartForm(const std::vector<HttpFormPart>& parts) { m_parts = parts; }
    const std::vector<HttpFormPart>& getMultipartForm() const { return m_parts; }

    // Either form replaces the other. The target is retained until this request is destroyed.
    void setResponseCallback(Object* target, SEL_HttpResponse selector);
    void setResponseCallback(HttpResponseCallback callback);
    Object* getTarget() const { return m_target; }
    SEL_HttpResponse getSelector() const { return m_selector; }

    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }

    // Runs whichever handler is set; the client calls it on the main thread.
    void invokeCallback(HttpClient* client, HttpResponse* response);

private:
    std::string m_url;
    Type m_type = Type::GET;
    std::vector<std::string> m_headers;
    std::vector<char> m_data;
    std::string m_saveToFile;
    std::vector<HttpFormPart> m_parts;
    Object* m_target = nullptr;
    SEL_HttpResponse m_selector = nullptr;
    HttpResponseCallback m_callback;
    void* m_userData = nullptr;
    std::string m_tag;
};

} // namespace eng
