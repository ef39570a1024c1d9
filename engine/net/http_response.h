#pragma once
// The answer to one request, handed to its handler on the main thread. It retains its request,
// so the handler can read the request's tag, user data and URL.

#include "engine/core/object.h"
#include "engine/net/http_request.h"

#include <string>
#include <vector>

namespace eng {

class HttpResponse : public Object {
public:
    HttpResponse() = default;
    ~HttpResponse() override;
    bool init(HttpRequest* request);

    HttpRequest* getHttpRequest() const { return m_request; }

    // True when the transfer finished with a status in 200..299.
    bool isSucceed() const { return m_succeed; }
    // The server's status, 0 when none arrived.
    int getResponseCode() const { return m_responseCode; }
    const std::vector<char>& getResponseData() const { return m_data; }
    std::string getResponseDataString() const { return std::string(m_data.begin(), m_data.end()); }
    // Empty on success; the transport's message, or "HTTP status <n>" for a finished transfer
    // with another status.
    const std::string& getErrorBuffer() const { return m_errorBuffer; }
    // The transport's result code (libcurl's values), 0 when the transfer finished.
    int getErrorCode() const { return m_errorCode; }

    // The client fills responses in; tests of handlers build their own.
    void setSucceed(bool succeed) { m_succeed = succeed; }
    void setResponseCode(int code) { m_responseCode = code; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }
    void setErrorBuffer(const std::string& text) { m_errorBuffer = text; }
    void setErrorCode(int code) { m_errorCode = code; }

private:
    HttpRequest* m_request = nullptr;
    bool m_succeed = false;
    int m_responseCode = 0;
    std::vector<char> m_data;
    std::string m_errorBuffer;
    int m_errorCode = 0;
};

} // namespace eng
