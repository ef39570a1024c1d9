/*
 * Carries out an HTTP transfer on the calling thread with libcurl's multi interface and streams
 * the response body into the caller's sink. perform() checks the upload files, lets configure()
 * fill an easy handle, then alternates between driving the transfer and polling until it ends or
 * the sink reports an abort. While that loop runs, m_multi holds the handle under m_mutex, which
 * lets interrupt() wake it from another thread. Failures pass through one lambda that hides
 * authorization values in the error text before logging and returning it; aborts return without a
 * log line.
 */
#include "engine/net/curl_transport.h"

#include "engine/core/log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace eng {

namespace {

// The longest a waiting transfer sleeps before it looks at its abort flag again; libcurl
// shortens it for its own timers, and interrupt() ends it at once.
constexpr int kPollMs = 1000;

void cleanupAtExit() {
    curl_global_cleanup();
}

// Once per process. The first transport is made by the client before its worker starts, so
// this exit hook is registered before the client's and runs after the worker has been joined.
CURLcode globalStatus() {
    // The initializer runs once even if several threads arrive together. A failure is remembered
    // and not retried, so each later perform() returns kHttpErrorFailedInit.
    static const CURLcode s_status = [] {
        CURLcode status = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (status == CURLE_OK) {
            std::atexit(&cleanupAtExit);
        } else {
            log("CurlTransport: libcurl did not start: %s", curl_easy_strerror(status));
        }
        return status;
    }();
    return s_status;
}

// libcurl treats any count other than the one it offered as a write error, so a sink that returns
// false ends the transfer.
size_t writeBody(char* data, size_t size, size_t count, void* sink) {
    size_t bytes = size * count;
    return static_cast<HttpBodySink*>(sink)->write(data, bytes) ? bytes : 0;
}

// A non-zero return makes libcurl finish with CURLE_ABORTED_BY_CALLBACK, which perform() turns
// into kHttpErrorAborted.
int checkAbort(void* sink, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpBodySink*>(sink)->isAborted() ? 1 : 0;
}

// Everything one transfer allocates, freed in the order libcurl asks for.
struct Handles {
    // Members stay null until they are created, so the destructor works after an early return at
    // any stage of the setup.
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    bool added = false;

    // The easy handle has to leave the multi handle before either is closed. The form and the
    // header list are only borrowed by the easy handle, so they go last; libcurl accepts null for
    // both.
    ~Handles() {
        if (added) {
            curl_multi_remove_handle(multi, easy);
        }
        if (multi) {
            curl_multi_cleanup(multi);
        }
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_mime_free(mime);
        curl_slist_free_all(headers);
    }
};

// Once an option fails, the later calls do nothing and the first error is kept. The value goes
// through a variadic call without conversion, so it must already have the type libcurl reads,
// hence 1L and the casts to long and curl_off_t.
template <typename T> void setOption(CURL* easy, CURLoption option, T value, CURLcode& status) {
    if (status == CURLE_OK) {
        status = curl_easy_setopt(easy, option, value);
    }
}

// For " Bearer abc\r\n", begin is 1 and end is 10, giving the ten characters "Bearer abc".
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Header names ignore case. Comparing the length first keeps the index inside kName and rejects
// longer names that merely start the same way.
bool isAuthorization(const std::string& name) {
    static const char kName[] = "authorization";
    if (name.size() != sizeof kName - 1) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != kName[i]) {
            return false;
        }
    }
    return true;
}

// An empty secret would match at every position, hence the early return. The search resumes after
// the inserted marker, so a secret such as "hid", which the marker itself contains, cannot loop
// forever.
void replaceAll(std::string& text, const std::string& secret) {
    static const std::string kHidden = "<hidden>";
    if (secret.empty()) {
        return;
    }
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kHidden.size())) {
        text.replace(at, secret.size(), kHidden);
    }
}

CURLcode configure(Handles& handles, const HttpTransportRequest& request, HttpBodySink& sink,
                   const std::string& caFile, char* errorBuffer) {
    CURL* easy = handles.easy;
    CURLcode status = CURLE_OK;
    setOption(easy, CURLOPT_URL, request.url.c_str(), status);
    // Signals cannot reach the one thread that asked for them; libcurl must not use them.
    setOption(easy, CURLOPT_NOSIGNAL, 1L, status);
    setOption(easy, CURLOPT_ERRORBUFFER, errorBuffer, status);
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https", status);
    setOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https", status);
    setOption(easy, CURLOPT_FOLLOWLOCATION, 1L, status);
    setOption(easy, CURLOPT_MAXREDIRS, CurlTransport::kMaxRedirects, status);
    // An empty string turns proxies off, including those named in environment variables; leaving
    // the option unset would let them apply.
    setOption(easy, CURLOPT_PROXY, "", status);
    setOption(easy, CURLOPT_SSL_VERIFYPEER, 1L, status);
    setOption(easy, CURLOPT_SSL_VERIFYHOST, 2L, status);
    if (!caFile.empty()) {
        setOption(easy, CURLOPT_CAINFO, caFile.c_str(), status);
        // Clears the default certificate directory, so certificates are checked against the given
        // file and not against both.
        setOption(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr), status);
    }
    // Negative values become 0, which libcurl reads as its default connect limit here and as no
    // limit for CURLOPT_TIMEOUT. The latter bounds the whole transfer, connecting included, not a
    // single read.
    setOption(easy, CURLOPT_CONNECTTIMEOUT,
              static_cast<long>(std::max(0, request.connectTimeoutSeconds)), status);
    setOption(easy, CURLOPT_TIMEOUT, static_cast<long>(std::max(0, request.readTimeoutSeconds)),
              status);
    setOption(easy, CURLOPT_WRITEFUNCTION, &writeBody, status);
    setOption(easy, CURLOPT_WRITEDATA, static_cast<void*>(&sink), status);
    // The abort callback is called only while the progress meter is enabled.
    setOption(easy, CURLOPT_NOPROGRESS, 0L, status);
    setOption(easy, CURLOPT_XFERINFOFUNCTION, &checkAbort, status);
    setOption(easy, CURLOPT_XFERINFODATA, static_cast<void*>(&sink), status);
    if (status != CURLE_OK) {
        return status;
    }

    for (const auto& line : request.headers) {
        // A failed append returns null and leaves the old list intact, so the result is checked
        // before it replaces the pointer that the destructor frees.
        curl_slist* appended = curl_slist_append(handles.headers, line.c_str());
        if (!appended) {
            return CURLE_OUT_OF_MEMORY;
        }
        handles.headers = appended;
    }
    setOption(easy, CURLOPT_HTTPHEADER, handles.headers, status);

    if (request.method != HttpRequest::Type::POST) {
        return status;
    }
    if (request.parts.empty()) {
        setOption(easy, CURLOPT_POST, 1L, status);
        // The explicit size lets the body contain zero bytes. libcurl does not copy the body given
        // below, so the request must stay unchanged until perform() returns.
        setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()),
                  status);
        // Never null: a null body would make libcurl read the upload from stdin.
        setOption(easy, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data(),
                  status);
        return status;
    }
    // Reached only when there are parts, in which case request.body is not sent. Storing the form
    // in handles at once means that the error returns below still free it.
    handles.mime = curl_mime_init(easy);
    if (!handles.mime) {
        return CURLE_OUT_OF_MEMORY;
    }
    for (const auto& part : request.parts) {
        curl_mimepart* field = curl_mime_addpart(handles.mime);
        if (!field) {
            return CURLE_OUT_OF_MEMORY;
        }
        if (status == CURLE_OK) {
            status = curl_mime_name(field, part.name.c_str());
        }
        if (!part.isFile()) {
            if (status == CURLE_OK) {
                // Passing the length keeps zero bytes in the contents, which libcurl copies.
                status = curl_mime_data(field, part.contents.data(), part.contents.size());
            }
            continue;
        }
        // Streamed from the file while the body is sent.
        if (status == CURLE_OK) {
            // This also sets the name sent to the server to the last component of the path, so an
            // override has to come after it.
            status = curl_mime_filedata(field, part.filePath.c_str());
        }
        if (status == CURLE_OK && !part.fileName.empty()) {
            status = curl_mime_filename(field, part.fileName.c_str());
        }
        if (status == CURLE_OK && !part.contentType.empty()) {
            status = curl_mime_type(field, part.contentType.c_str());
        }
    }
    setOption(easy, CURLOPT_MIMEPOST, handles.mime, status);
    return status;
}

const char* methodName(HttpRequest::Type method) {
    return method == HttpRequest::Type::POST ? "POST" : "GET";
}

} // namespace

CurlTransport::CurlTransport() {
    globalStatus();
}

// perform() takes its own copy of the path during setup, so a change applies to the next transfer
// and not to one already running.
void CurlTransport::setCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_caFile = path;
}

std::string CurlTransport::getCaFile() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_caFile;
}

// Only wakes the poll; the loop stops because the sink says so. The abort flag must therefore be
// set before this call, otherwise the loop looks, sees nothing and sleeps again. Holding the lock
// keeps the handle from being closed during the wakeup.
void CurlTransport::interrupt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_multi) {
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    }
}

HttpTransportResult CurlTransport::perform(const HttpTransportRequest& request,
                                           HttpBodySink& sink) {
    auto fail = [&](int code, const std::string& text) {
        HttpTransportResult result{0, code, redactAuthorization(text, request.headers)};
        log("HTTP %s %s failed: %s (code %d)", methodName(request.method), request.url.c_str(),
            result.errorMessage.c_str(), code);
        return result;
    };
    if (globalStatus() != CURLE_OK) {
        return fail(kHttpErrorFailedInit, "libcurl did not start");
    }
    if (request.method == HttpRequest::Type::POST) {
        for (const auto& part : request.parts) {
            if (!part.isFile()) {
                continue;
            }
            // Opening each upload first gives an error that names the file before any connection
            // is made. The file is closed again because libcurl opens it itself when sending. A
            // GET skips this, since it ignores the parts.
            FILE* file = std::fopen(part.filePath.c_str(), "rb");
            if (!file) {
                return fail(CURLE_READ_ERROR, "cannot read " + part.filePath);
            }
            std::fclose(file);
        }
    }

    // Outlives the handles, which may still write to it while they close.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Handles handles;
    handles.easy = curl_easy_init();
    handles.multi = curl_multi_init();
    if (!handles.easy || !handles.multi) {
        return fail(kHttpErrorFailedInit, "cannot create a libcurl handle");
    }
    std::string caFile = getCaFile();
    CURLcode code = configure(handles, request, sink, caFile, errorBuffer);
    if (code != CURLE_OK) {
        return fail(code, std::string("cannot set up the transfer: ") + curl_easy_strerror(code));
    }
    if (curl_multi_add_handle(handles.multi, handles.easy) != CURLM_OK) {
        return fail(kHttpErrorFailedInit, "cannot start the transfer");
    }
    handles.added = true;

    {
        // An interrupt() that came before this point found no handle to wake, but the loop checks
        // the sink before its first poll. One that comes later is remembered by libcurl and ends
        // the next poll at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_multi = handles.multi;
    }
    // The progress callback stops a transfer inside libcurl; interrupt() wakes the poll, so a
    // transfer waiting for a silent server sees the abort at once too.
    bool aborted = false;
    CURLMcode multiStatus = CURLM_OK;
    for (;;) {
        if (sink.isAborted()) {
            aborted = true;
            break;
        }
        int running = 0;
        multiStatus = curl_multi_perform(handles.multi, &running);
        // No running transfer means that this one has finished, well or badly; the outcome is read
        // from the message queue below.
        if (multiStatus != CURLM_OK || running == 0) {
            break;
        }
        multiStatus = curl_multi_poll(handles.multi, nullptr, 0, kPollMs, nullptr);
        if (multiStatus != CURLM_OK) {
            break;
        }
    }
    {
        // Must happen before handles is destroyed on return, or interrupt() could wake a closed
        // handle.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_multi = nullptr;
    }

    if (aborted) {
        return {0, kHttpErrorAborted, "aborted"};
    }
    if (multiStatus != CURLM_OK) {
        return fail(kHttpErrorFailedInit, curl_multi_strerror(multiStatus));
    }
    int left = 0;
    // code still holds the success from configure(); the completion message replaces it with the
    // result of the transfer.
    while (CURLMsg* message = curl_multi_info_read(handles.multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            code = message->data.result;
        }
    }
    long status = 0;
    curl_easy_getinfo(handles.easy, CURLINFO_RESPONSE_CODE, &status);
    // An HTTP error is still a completed transfer: a 404 comes back with status 404 and error code
    // 0.
    if (code == CURLE_OK) {
        return {static_cast<int>(status), 0, ""};
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        return {0, kHttpErrorAborted, "aborted"};
    }
    // libcurl's detailed message is preferred, with the general text for the code when the buffer
    // stayed empty.
    HttpTransportResult result =
        fail(code, errorBuffer[0] ? trimmed(errorBuffer) : curl_easy_strerror(code));
    // Kept on failure too: a 200 whose body broke off reports 200 with an error code, while no
    // response at all leaves 0.
    result.status = static_cast<int>(status);
    return result;
}

// The whole value is replaced before the part after its last blank. With "Authorization: Bearer
// abc", the text "sent Bearer abc, then abc" becomes "sent <hidden>, then <hidden>"; the other
// order would leave the word Bearer behind.
std::string redactAuthorization(std::string text, const std::vector<std::string>& headers) {
    for (const auto& line : headers) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || !isAuthorization(trimmed(line.substr(0, colon)))) {
            continue;
        }
        std::string value = trimmed(line.substr(colon + 1));
        replaceAll(text, value);
        // "Bearer <token>": the credentials alone may show up too.
        size_t space = value.find_last_of(" \t");
        if (space != std::string::npos) {
            replaceAll(text, value.substr(space + 1));
        }
    }
    return text;
}

} // namespace eng
