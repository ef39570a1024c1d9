#pragma once
// The test's own HTTP server: http_test_server.py on Debian's Python, listening on 127.0.0.1 on
// a port the system picks, scripted over pipes. It lives at most a minute and answers a bounded
// number of requests, and writes every request it gets to a JSONL log.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace nettest {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ServerAnswer {
    int status = 200;
    std::string body;
    // Waited before the status line.
    int delayMs = 0;
    // Waited between 1 KiB pieces of the body.
    int chunkDelayMs = 0;
    // Waits for release(path) before answering.
    bool held = false;
    HeaderList headers;
    // Answers the path whatever query follows it; an answer for the path with its query wins.
    bool anyQuery = false;
    // Used by one request only, before the path's standing answer; several in the order given.
    bool once = false;

    static ServerAnswer of(int status, std::string body) {
        ServerAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        return answer;
    }
};

// One part of a multipart body, as Python's email parser read it.
struct ServedPart {
    std::string name;
    bool isFile = false;
    std::string fileName;
    // Empty when the part carried no Content-Type.
    std::string contentType;
    std::string contents;
};

struct ServedRequest {
    std::string method;
    std::string path;
    HeaderList headers;
    std::string body;
    std::vector<ServedPart> parts;
};

class LoopbackServer {
public:
    struct Options {
        // With both set, the server speaks HTTPS with this certificate.
        std::string certFile;
        std::string keyFile;
        int maxRequests = 200;
    };

    LoopbackServer(const std::string& logPath, const Options& options);
    explicit LoopbackServer(const std::string& logPath) : LoopbackServer(logPath, Options()) {}
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool started() const { return m_port != 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path, or https.
    std::string url(const std::string& path) const;

    // An unscripted path is answered with 404 "not found".
    void respond(const std::string& path, const ServerAnswer& answer);
    // A held anyQuery answer is released by its path followed by "?*".
    void release(const std::string& path);
    bool waitForRequests(size_t count, int timeoutMs = 20000);
    std::vector<ServedRequest> requests();
    // The JSONL log as written so far.
    std::string log() const;

private:
    bool command(const std::string& json);
    bool readLine(std::string* line, int timeoutMs);

    std::string m_logPath;
    bool m_tls = false;
    pid_t m_pid = -1;
    int m_toServer = -1;
    int m_fromServer = -1;
    std::string m_pending;
    int m_port = 0;
};

// The port of a socket bound on 127.0.0.1 that never listens: connecting to it is refused for
// as long as this lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace nettest
