/*
 * Runs the HTTP client and its libcurl transport against servers on the loopback interface.
 * CurlBackend plugs the transport into the shared HttpContract suite, and the CurlClient fixture
 * reuses it for cases such as slow bodies, redirects, TLS and cancelling. A test scripts the
 * server first, then sends, pumps until the delivery arrives, and compares it with what was
 * scripted or what the server received. The last tests leave the fixture: they call the redaction
 * function or the transport directly, or start this same program again to watch it exit.
 */
#include "engine/net/curl_transport.h"

#include "engine/core/main_thread.h"
#include "engine/net/tests/http_contract.h"
#include "engine/net/tests/loopback_server.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace nettest {

namespace {

using Clock = std::chrono::steady_clock;

// Looks at the link itself and does not follow it, so a symbolic link counts as existing whatever
// its target; the test with a linked part file relies on this.
bool exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// Gives 0 for a missing file instead of throwing, so a test can poll a part file before the
// transfer has created it.
size_t fileSize(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

// Every byte value, in an order that is not a plain counter.
std::string everyByte(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // As 7 is odd, i * 7 runs through all 256 values in each block of 256 bytes, and i / 256
        // shifts the next block by one: index 1 gives 7, index 37 gives 259 & 0xFF = 3, index 256
        // gives 1.
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

long long millisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The curl transport, seen from the test: what it was handed, and how many transfers overlapped.
class RecordingTransport : public eng::HttpTransport {
public:
    explicit RecordingTransport(std::shared_ptr<eng::CurlTransport> curl)
        : m_curl(std::move(curl)) {}

    eng::HttpTransportResult perform(const eng::HttpTransportRequest& request,
                                     eng::HttpBodySink& sink) override {
        {
            // Held only for the bookkeeping. Keeping the mutex through the curl call would run the
            // transfers one by one, and maxRunning() could never exceed 1.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_given.push_back(request);
            m_maxRunning = std::max(m_maxRunning, ++m_running);
        }
        eng::HttpTransportResult result = m_curl->perform(request, sink);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        return result;
    }
    void interrupt() override { m_curl->interrupt(); }

    std::vector<eng::HttpTransportRequest> given() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_given;
    }
    int maxRunning() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_maxRunning;
    }

private:
    std::shared_ptr<eng::CurlTransport> m_curl;
    mutable std::mutex m_mutex;
    std::vector<eng::HttpTransportRequest> m_given;
    int m_running = 0;
    int m_maxRunning = 0;
};

// The contract's backend on libcurl: what the loopback server got, with the time-outs the
// transport was handed for the same URL.
class CurlBackend : public HttpContractBackend {
public:
    CurlBackend() : m_server(m_dir.file("requests.jsonl")) {}

    std::shared_ptr<eng::HttpTransport> transport() override { return m_transport; }
    std::string url(const std::string& path) override { return m_server.url(path); }
    // Carries over the status, body, delay and hold. The scripted errorCode and errorMessage are
    // not passed on, as a server cannot send a libcurl error.
    void respond(const std::string& path, const eng::ScriptedResponse& response) override {
        ServerAnswer answer;
        answer.status = response.status;
        answer.body = response.body;
        answer.delayMs = response.delayMs;
        answer.held = response.held;
        m_server.respond(path, answer);
    }
    void release(const std::string& path) override { m_server.release(path); }
    bool waitForRequests(size_t count) override { return m_server.waitForRequests(count); }
    int maxConcurrentTransfers() override { return m_transport->maxRunning(); }

    // Rebuilds each request from what the server received, so the contract checks what crossed the
    // connection. Time-outs never travel, so they are filled in from the requests the wrapper was
    // handed.
    std::vector<eng::HttpTransportRequest> requests() override {
        std::vector<eng::HttpTransportRequest> given = m_transport->given();
        size_t next = 0;
        std::vector<eng::HttpTransportRequest> requests;
        for (const ServedRequest& served : m_server.requests()) {
            eng::HttpTransportRequest request;
            request.method = served.method == "POST" ? eng::HttpRequest::Type::POST
                                                     : eng::HttpRequest::Type::GET;
            request.url = m_server.url(served.path);
            for (const auto& header : served.headers) {
                request.headers.push_back(header.first + ": " + header.second);
            }
            request.body.assign(served.body.begin(), served.body.end());
            for (const ServedPart& part : served.parts) {
                // The server knows the sent file name but not the local path, so a file part gets
                // "sent:" plus that name as its path, such as "sent:k.png", and the received bytes
                // go into contents afterwards.
                request.parts.push_back(
                    part.isFile ? eng::HttpFormPart::file(part.name, "sent:" + part.fileName,
                                                          part.fileName, part.contentType)
                                : eng::HttpFormPart::text(part.name, part.contents));
                request.parts.back().contents = part.contents;
            }
            // The search starts behind the last match, so repeated URLs pair up in order: with A,
            // B, A handed over and A, A served, the first takes index 0 and the second index 2. A
            // URL without a match keeps the default time-outs and leaves next where it was.
            for (size_t i = next; i < given.size(); ++i) {
                if (given[i].url == request.url) {
                    request.connectTimeoutSeconds = given[i].connectTimeoutSeconds;
                    request.readTimeoutSeconds = given[i].readTimeoutSeconds;
                    next = i + 1;
                    break;
                }
            }
            requests.push_back(std::move(request));
        }
        return requests;
    }

    LoopbackServer& server() { return m_server; }
    eng::CurlTransport& curl() { return *m_curl; }

private:
    // The order matters: m_server is constructed with a path from m_dir, and m_transport wraps
    // m_curl. Destruction runs the other way, so the server goes before its directory object.
    hltest::TempDir m_dir;
    LoopbackServer m_server;
    std::shared_ptr<eng::CurlTransport> m_curl = std::make_shared<eng::CurlTransport>();
    std::shared_ptr<RecordingTransport> m_transport = std::make_shared<RecordingTransport>(m_curl);
};

INSTANTIATE_TEST_SUITE_P(Curl, HttpContract,
                         ::testing::Values(HttpContractParam{
                             "Curl", [] { return std::make_unique<CurlBackend>(); }}),
                         contractName);

// Runs the client on a CurlBackend and keeps direct access to its server and curl transport, for
// settings the contract's respond() does not carry, such as slow chunks or a CA file.
class CurlClient : public HttpClientTestBase {
protected:
    void SetUp() override {
        // The raw pointers are taken before the move, which leaves the backend at the same
        // address, so they stay good while its new owner keeps it.
        auto backend = std::make_unique<CurlBackend>();
        m_server = &backend->server();
        m_curl = &backend->curl();
        startClient(std::move(backend));
        ASSERT_TRUE(m_server->started());
    }

    void TearDown() override {
        for (const Delivery& seen : m_recorder->deliveries) {
            EXPECT_TRUE(seen.onMainThread) << seen.tag;
        }
        // The log has to be read before the base class tears down, since the server belongs to the
        // backend that was handed over in SetUp().
        if (HasFailure()) {
            std::cout << "The server's log:\n" << m_server->log();
        }
        HttpClientTestBase::TearDown();
    }

    LoopbackServer& server() { return *m_server; }

    // Sends to an absolute address, on any scheme or port. The "/" is only a placeholder that the
    // callback replaces before the test's own configure runs, so configure sees the final URL.
    void sendTo(const std::string& address, const std::string& tag,
                const std::function<void(eng::HttpRequest*)>& configure = {}) {
        send("/", tag, [&](eng::HttpRequest* request) {
            request->setUrl(address);
            if (configure) {
                configure(request);
            }
        });
    }

    // Sends one more request and waits for its answer: every transfer before it has ended.
    void drain() {
        auto drained = [this] {
            auto tags = deliveredTags();
            return std::count(tags.begin(), tags.end(), "drain");
        };
        // Compares against the count of earlier drains, so it can be called again in one test:
        // with one "drain" already delivered, the second call waits for two.
        auto before = drained();
        server().respond("/drain", ServerAnswer::of(200, "drained"));
        send("/drain", "drain");
        ASSERT_TRUE(pumpUntil([&] { return drained() > before; }));
    }

    std::vector<std::string> servedPaths() {
        std::vector<std::string> paths;
        for (const auto& request : server().requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }

    LoopbackServer* m_server = nullptr;
    eng::CurlTransport* m_curl = nullptr;
};

TEST_F(CurlClient, ANewClientRunsOnLibcurl) {
    // The fixture's client was given its transport, so a new instance is needed to see the default
    // one. m_client has to follow, because the old pointer is dead after destroyInstance().
    eng::HttpClient::destroyInstance();
    m_client = eng::HttpClient::getInstance();
    EXPECT_NE(std::dynamic_pointer_cast<eng::CurlTransport>(m_client->getTransport()), nullptr);

    server().respond("/default", ServerAnswer::of(200, "from the default transport"));
    send("/default", "default");
    ASSERT_TRUE(pumpUntilDelivered(1));
    EXPECT_TRUE(m_recorder->deliveries[0].succeed);
    EXPECT_EQ(m_recorder->deliveries[0].body, "from the default transport");
}

TEST_F(CurlClient, ABinaryBodyArrivesByteExact) {
    // Too large for one libcurl write and full of zero bytes, so the body must be put together
    // from several pieces and never treated as a C string.
    const std::string body = everyByte(300000);
    server().respond("/binary", ServerAnswer::of(200, body));
    send("/binary", "binary");
    ASSERT_TRUE(pumpUntilDelivered(1));
    const Delivery& seen = m_recorder->deliveries[0];
    EXPECT_TRUE(seen.succeed);
    EXPECT_EQ(seen.code, 200);
    EXPECT_EQ(seen.errorCode, 0);
    EXPECT_TRUE(seen.errorBuffer.empty());
    ASSERT_EQ(seen.body.size(), body.size());
    EXPECT_TRUE(seen.body == body);
}

TEST_F(CurlClient, FailuresCarryTheirStatusCodeAndText) {
    RefusingPort refusing;
    struct Case {
        std::string tag;
        std::string url;
        int status;
        int errorCode;
    };
    // An HTTP error is not a libcurl error: the 404 has errorCode 0 and a body, the refused
    // connection a curl code and status 0. Both count as failed and carry a text.
    const Case cases[] = {
        {"missing", url("/missing"), 404, 0},
        {"refused", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/", 0,
         CURLE_COULDNT_CONNECT},
    };
    for (const Case& c : cases) {
        sendTo(c.url, c.tag);
    }
    ASSERT_TRUE(pumpUntilDelivered(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Delivery& seen = m_recorder->deliveries[i];
        SCOPED_TRACE(cases[i].tag);
        EXPECT_EQ(seen.tag, cases[i].tag);
        EXPECT_FALSE(seen.succeed);
        EXPECT_EQ(seen.code, cases[i].status);
        EXPECT_EQ(seen.errorCode, cases[i].errorCode);
        EXPECT_FALSE(seen.errorBuffer.empty());
    }
    EXPECT_EQ(m_recorder->deliveries[0].errorBuffer, "HTTP status 404");
    EXPECT_EQ(m_recorder->deliveries[0].body, "not found");
}

TEST_F(CurlClient, AnAnswerLaterThanTheReadTimeoutFailsInTime) {
    m_client->setTimeoutForRead(1);
    ServerAnswer late = ServerAnswer::of(200, "too late");
    // Thirty times the time-out, so the bounds below tell the two apart: about 1000 ms when the
    // time-out works, 30000 ms when the answer ends the wait.
    late.delayMs = 30000;
    server().respond("/late", late);
    auto start = Clock::now();
    send("/late", "late");
    ASSERT_TRUE(pumpUntilDelivered(1));
    long long elapsed = millisSince(start);

    const Delivery& seen = m_recorder->deliveries[0];
    EXPECT_FALSE(seen.succeed);
    EXPECT_EQ(seen.errorCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(seen.errorBuffer.empty());
    // Not before the time-out, and long before the answer: a loaded machine is late, never early.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 15000) << "the read time-out bounds the whole transfer";
}

TEST_F(CurlClient, HeadersArriveInTheOrderGiven) {
    const std::vector<std::pair<std::string, std::string>> given{
        {"Referer", "http://127.0.0.1/crt"},
        {"Authorization", "tk-10106"},
        {"X-Client", "hueline"},
    };
    std::vector<std::string> lines;
    for (const auto& header : given) {
        lines.push_back(header.first + ": " + header.second);
    }
    send("/headers", "headers", [&](eng::HttpRequest* request) { request->setHeaders(lines); });
    ASSERT_TRUE(pumpUntilDelivered(1));

    auto served = server().requests();
    ASSERT_EQ(served.size(), 1u);
    std::vector<std::pair<std::string, std::string>> ours;
    // libcurl adds headers of its own, such as Host, so only the given names are kept, in order of
    // arrival. The comparison also catches a header sent twice.
    for (const auto& header : served[0].headers) {
        bool isGiven = std::any_of(given.begin(), given.end(),
                                   [&](const auto& g) { return g.first == header.first; });
        if (isGiven) {
            ours.push_back(header);
        }
    }
    EXPECT_EQ(ours, given);
}

TEST_F(CurlClient, SaveToFileKeepsOnlyACompleteDownload) {
    const std::string payload = everyByte(200000);
    const std::string expected = m_dir.file("expected.bin");
    hltest::writeFile(expected, payload);
    server().respond("/font.ttf", ServerAnswer::of(200, payload));
    server().respond("/gone.ttf", ServerAnswer::of(404, "missing"));
    struct Case {
        const char* name;
        const char* path;
        const char* existing;
    };
    // existing is what lies at the target path beforehand, nullptr for no file. A 200 must create
    // or replace the file; a 404 must neither create one nor touch the old one.
    const Case cases[] = {
        {"fresh", "/font.ttf", nullptr},
        {"replaced", "/font.ttf", "an older font"},
        {"not-found", "/gone.ttf", nullptr},
        {"kept", "/gone.ttf", "the font from before"},
    };
    for (const Case& c : cases) {
        if (c.existing) {
            hltest::writeFile(m_dir.file(c.name), c.existing);
        }
        send(c.path, c.name,
             [&](eng::HttpRequest* request) { request->setSaveToFile(m_dir.file(c.name)); });
    }
    ASSERT_TRUE(pumpUntilDelivered(std::size(cases)));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Delivery& seen = m_recorder->deliveries[i];
        std::string path = m_dir.file(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(exists(path + ".part"));
        if (std::string(c.path) == "/font.ttf") {
            EXPECT_TRUE(seen.succeed);
            EXPECT_TRUE(seen.body.empty()) << "the body went to the file";
            auto cmp = hltest::runCommand("cmp " + hltest::shellQuote(expected) + " " +
                                          hltest::shellQuote(path));
            EXPECT_EQ(cmp.exitCode, 0) << cmp.output;
        } else if (c.existing) {
            EXPECT_FALSE(seen.succeed);
            EXPECT_EQ(hltest::readFile(path), c.existing);
        } else {
            EXPECT_FALSE(seen.succeed);
            EXPECT_FALSE(exists(path));
        }
    }
}

TEST_F(CurlClient, AnAbortedDownloadLeavesNoFileAndKeepsTheOldOne) {
    ServerAnswer slow = ServerAnswer::of(200, everyByte(400000));
    slow.chunkDelayMs = 50;
    server().respond("/slow.png", slow);
    // The cast is needed because a braced list must have one element type, and nullptr alone would
    // not match const char*.
    for (const char* existing : {static_cast<const char*>(nullptr), "the picture from before"}) {
        std::string path = m_dir.file(existing ? "kept.png" : "fresh.png");
        SCOPED_TRACE(path);
        if (existing) {
            hltest::writeFile(path, existing);
        }
        send("/slow.png", "slow", [&](eng::HttpRequest* request) { request->setSaveToFile(path); });
        // A part file with bytes in it proves that the body has begun; cancelling earlier might
        // leave no file to remove.
        ASSERT_TRUE(pumpUntil([&] { return fileSize(path + ".part") > 0; }));
        m_client->cancelAll(false);
        // cancelAll() may return before the transfer has ended, so the files are checked only
        // after a later request was answered.
        drain();
        EXPECT_FALSE(exists(path + ".part"));
        if (existing) {
            EXPECT_EQ(hltest::readFile(path), existing);
        } else {
            EXPECT_FALSE(exists(path));
        }
    }
    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"drain", "drain"}));
}

TEST_F(CurlClient, AFileThatCannotBeWrittenFailsTheTransferWithItsOwnText) {
    ASSERT_TRUE(exists("/dev/full"));
    // The part file is the full device: every write to it fails.
    std::string path = m_dir.file("font.ttf");
    std::filesystem::create_symlink("/dev/full", path + ".part");
    server().respond("/font.ttf", ServerAnswer::of(200, everyByte(300000)));
    send("/font.ttf", "font", [&](eng::HttpRequest* request) { request->setSaveToFile(path); });
    ASSERT_TRUE(pumpUntilDelivered(1));

    const Delivery& seen = m_recorder->deliveries[0];
    EXPECT_FALSE(seen.succeed);
    EXPECT_EQ(seen.errorCode, CURLE_WRITE_ERROR);
    EXPECT_EQ(seen.errorBuffer, "cannot write " + path + ".part");
    EXPECT_FALSE(exists(path));
    // exists() does not follow links, so this fails if the link itself is left behind, even though
    // the device stays.
    EXPECT_FALSE(exists(path + ".part"));
}

TEST_F(CurlClient, MultipartPartsArriveInOrderByteExact) {
    const std::string picture = everyByte(70000);
    // Line breaks and a line starting with two dashes look like parts of the multipart framing and
    // must come through as plain content.
    const std::string note = "line one\r\nline two\n--not a boundary\r\n";
    hltest::writeFile(m_dir.file("local-name.png"), picture);
    hltest::writeFile(m_dir.file("note"), note);
    // The explicit length of 6 keeps the bytes after the zero; built from the literal alone, the
    // string would be just "a".
    const std::string binaryField = std::string("a\0b\r\n\xff", 6);
    // Text and file parts are mixed to show that the order holds across both kinds. Each file's
    // sent name differs from its name on disk, so sending the local one would be noticed.
    const std::vector<eng::HttpFormPart> parts{
        eng::HttpFormPart::text("key", "img/pic/2024-5/1/k-1.png"),
        eng::HttpFormPart::text("policy", binaryField),
        eng::HttpFormPart::file("file", m_dir.file("local-name.png"), "k-1.png", "image/png"),
        eng::HttpFormPart::file("note", m_dir.file("note"), "note.txt", "text/plain"),
        eng::HttpFormPart::text("empty", ""),
        eng::HttpFormPart::text("after", "last"),
    };
    server().respond("/upload", ServerAnswer::of(200, "stored"));
    send("/upload", "upload", [&](eng::HttpRequest* request) {
        request->setRequestType(eng::HttpRequest::Type::POST);
        request->setMultipartForm(parts);
    });
    ASSERT_TRUE(pumpUntilDelivered(1));
    EXPECT_TRUE(m_recorder->deliveries[0].succeed);

    auto served = server().requests();
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].method, "POST");
    const auto& got = served[0].parts;
    ASSERT_EQ(got.size(), parts.size());
    const std::string contents[] = {parts[0].contents, binaryField, picture, note, "", "last"};
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].name);
        EXPECT_EQ(got[i].name, parts[i].name);
        EXPECT_EQ(got[i].isFile, parts[i].isFile());
        EXPECT_EQ(got[i].fileName, parts[i].fileName);
        EXPECT_EQ(got[i].contentType, parts[i].contentType);
        EXPECT_TRUE(got[i].contents == contents[i]) << got[i].contents.size() << " bytes";
    }
}

TEST_F(CurlClient, AFilePartThatCannotBeReadFailsBeforeSending) {
    std::string missing = m_dir.file("absent.png");
    send("/upload", "upload", [&](eng::HttpRequest* request) {
        request->setRequestType(eng::HttpRequest::Type::POST);
        request->setMultipartForm({eng::HttpFormPart::text("key", "k"),
                                   eng::HttpFormPart::file("file", missing, "k.png", "image/png")});
    });
    ASSERT_TRUE(pumpUntilDelivered(1));
    const Delivery& seen = m_recorder->deliveries[0];
    EXPECT_FALSE(seen.succeed);
    EXPECT_EQ(seen.errorCode, CURLE_READ_ERROR);
    EXPECT_EQ(seen.errorBuffer, "cannot read " + missing);
    // An empty list shows that the failure came before any request reached the server, not in the
    // middle of an upload.
    EXPECT_TRUE(servedPaths().empty());
}

TEST_F(CurlClient, CancelAllStopsATransferInMidBody) {
    ServerAnswer slow = ServerAnswer::of(200, everyByte(400000));
    slow.chunkDelayMs = 50;
    server().respond("/slow", slow);
    for (bool deliver : {false, true}) {
        SCOPED_TRACE(deliver ? "delivered" : "dropped");
        m_recorder->deliveries.clear();
        std::string part = m_dir.file("slow.bin.part");
        send("/slow", "slow",
             [&](eng::HttpRequest* request) { request->setSaveToFile(m_dir.file("slow.bin")); });
        ASSERT_TRUE(pumpUntil([&] { return fileSize(part) > 0; }));
        auto start = Clock::now();
        m_client->cancelAll(deliver);
        drain();
        EXPECT_LT(millisSince(start), 10000) << "the transfer had 20 s to go";
        EXPECT_LT(fileSize(m_dir.file("slow.bin")) + fileSize(part), 400000u);
        std::vector<std::string> expected{"drain"};
        // With true, the cancelled request is delivered as a failure before the later drain,
        // giving "slow", "drain"; with false only "drain" is seen.
        if (deliver) {
            expected.insert(expected.begin(), "slow");
        }
        ASSERT_EQ(deliveredTags(), expected);
        if (deliver) {
            const Delivery& cancelled = m_recorder->deliveries[0];
            EXPECT_FALSE(cancelled.succeed);
            EXPECT_NE(cancelled.errorCode, 0);
            EXPECT_EQ(cancelled.errorBuffer, "cancelled");
        }
    }
}

TEST_F(CurlClient, CancelAllEndsAWaitForASilentServerAtOnce) {
    ServerAnswer held = ServerAnswer::of(200, "never");
    // Never released, so the transfer has no bytes coming in that could prompt it to notice the
    // cancel.
    held.held = true;
    server().respond("/silent", held);
    send("/silent", "silent");
    // Makes sure the request has reached the server; cancelling a request that was still queued
    // would not test the wait.
    ASSERT_TRUE(server().waitForRequests(1));
    auto start = Clock::now();
    m_client->cancelAll(false);
    drain();
    // Well before the read time-out, a minute away, would end the wait.
    ASSERT_EQ(m_client->getTimeoutForRead(), 60);
    EXPECT_LT(millisSince(start), 20000);
    EXPECT_EQ(deliveredTags(), std::vector<std::string>{"drain"});
}

TEST_F(CurlClient, OnlyHttpAndHttpsAreSpokenRedirectsIncluded) {
    const std::string secret = "local secret " + std::to_string(getpid());
    const std::string localFile = m_dir.file("secret.txt");
    hltest::writeFile(localFile, secret);
    const std::string fileUrl = "file://" + localFile;
    auto redirect = [&](const std::string& from, const std::string& to) {
        ServerAnswer hop = ServerAnswer::of(302, "moved");
        hop.headers = {{"Location", to}};
        server().respond(from, hop);
    };
    redirect("/to-file", fileUrl);
    // Points at the loopback server's own port, so an attempted ftp connection would land there
    // and not on a host outside.
    redirect("/to-ftp", "ftp://127.0.0.1:" + std::to_string(server().port()) + "/");
    redirect("/to-http", "/target");
    server().respond("/target", ServerAnswer::of(200, "arrived"));
    // A chain of hops: "/chainN" leads to "/chain(N-1)", "/chain0" to the target.
    for (long i = 0; i <= eng::CurlTransport::kMaxRedirects; ++i) {
        redirect("/chain" + std::to_string(i),
                 i == 0 ? "/target" : "/chain" + std::to_string(i - 1));
    }
    // "/chainK" needs K + 1 redirects to reach the target. If kMaxRedirects were 3, /chain2 would
    // go by /chain1 and /chain0 to /target in exactly 3, while /chain3 would need a fourth and
    // fail.
    std::string longest = "/chain" + std::to_string(eng::CurlTransport::kMaxRedirects - 1);
    std::string tooLong = "/chain" + std::to_string(eng::CurlTransport::kMaxRedirects);

    struct Case {
        std::string tag;
        std::string url;
        int errorCode;
        const char* body;
    };
    // The first two are refused as direct URLs, the next two only after a served redirect, so both
    // steps have to be restricted. A failed case delivers an empty body, not the "moved" text.
    const Case cases[] = {
        {"file", fileUrl, CURLE_UNSUPPORTED_PROTOCOL, ""},
        {"ftp", "ftp://127.0.0.1:" + std::to_string(server().port()) + "/",
         CURLE_UNSUPPORTED_PROTOCOL, ""},
        {"redirect-to-file", url("/to-file"), CURLE_UNSUPPORTED_PROTOCOL, ""},
        {"redirect-to-ftp", url("/to-ftp"), CURLE_UNSUPPORTED_PROTOCOL, ""},
        {"redirect-to-http", url("/to-http"), 0, "arrived"},
        {"longest-chain", url(longest), 0, "arrived"},
        {"too-long-chain", url(tooLong), CURLE_TOO_MANY_REDIRECTS, ""},
    };
    for (const Case& c : cases) {
        sendTo(c.url, c.tag);
    }
    ASSERT_TRUE(pumpUntilDelivered(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Delivery& seen = m_recorder->deliveries[i];
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(seen.errorCode, c.errorCode) << seen.errorBuffer;
        EXPECT_EQ(seen.succeed, c.errorCode == 0);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.body.find(secret), std::string::npos);
    }
    auto paths = servedPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/"), 0) << "ftp never reached the server";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/to-file"), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/to-ftp"), 1);
}

TEST_F(CurlClient, TlsIsVerifiedAgainstTheSystemStoreOrTheConfiguredCaFile) {
    std::string cert = m_dir.file("cert.pem");
    std::string key = m_dir.file("key.pem");
    // Self-signed, so the certificate can serve as its own CA file. The subjectAltName entry
    // matches the IP address in the URL, and -nodes leaves the key without a pass phrase, so
    // loading it cannot stop to ask.
    auto made = hltest::runCommand(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        hltest::shellQuote(key) + " -out " + hltest::shellQuote(cert));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    LoopbackServer::Options options;
    options.certFile = cert;
    options.keyFile = key;
    LoopbackServer secure(m_dir.file("tls.jsonl"), options);
    ASSERT_TRUE(secure.started());
    secure.respond("/secure", ServerAnswer::of(200, "over tls"));

    struct Case {
        const char* tag;
        std::string caFile;
        bool succeed;
    };
    // The same server is tried before, with and after the CA file; the last case shows that the
    // success does not stick through a reused connection or a remembered setting.
    const Case cases[] = {
        {"system-store", "", false},
        {"configured", cert, true},
        {"system-again", "", false},
    };
    for (const Case& c : cases) {
        m_curl->setCaFile(c.caFile);
        // Each transfer is finished before the next setCaFile(), as they share one transport. The
        // wait is for a total number of deliveries, hence before + 1.
        size_t before = m_recorder->deliveries.size();
        sendTo(secure.url("/secure"), c.tag);
        ASSERT_TRUE(pumpUntilDelivered(before + 1));
        const Delivery& seen = m_recorder->deliveries.back();
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(seen.succeed, c.succeed) << seen.errorBuffer;
        if (c.succeed) {
            EXPECT_EQ(seen.body, "over tls");
        } else {
            EXPECT_EQ(seen.errorCode, CURLE_PEER_FAILED_VERIFICATION);
            EXPECT_FALSE(seen.errorBuffer.empty());
        }
    }
    // A failed verification ends in the TLS handshake, before any HTTP request is written, hence 1
    // and not 3.
    EXPECT_EQ(secure.requests().size(), 1u) << "only the verified connection sent its request";
}

TEST_F(CurlClient, ErrorTextsAndLogsLeaveTheAuthorizationOut) {
    hltest::LogCapture logs;
    const std::string token = "sekrit-token-4242";
    RefusingPort refusing;
    m_client->setTimeoutForRead(1);
    ServerAnswer late = ServerAnswer::of(200, "late");
    late.delayMs = 3000;
    server().respond("/late", late);
    // Three ways to fail: a refused connection, a time-out after 1 s while the answer takes 3 s,
    // and a scheme that is not allowed.
    const std::string targets[] = {
        "http://127.0.0.1:" + std::to_string(refusing.port()) + "/",
        url("/late"),
        "file:///etc/hostname",
    };
    for (const auto& target : targets) {
        sendTo(target, target, [&](eng::HttpRequest* request) {
            request->setHeaders({"Referer: http://127.0.0.1/", "Authorization: Bearer " + token});
        });
    }
    ASSERT_TRUE(pumpUntilDelivered(std::size(targets)));
    for (const Delivery& seen : m_recorder->deliveries) {
        SCOPED_TRACE(seen.tag);
        EXPECT_NE(seen.errorCode, 0);
        EXPECT_EQ(seen.errorBuffer.find(token), std::string::npos) << seen.errorBuffer;
    }
    EXPECT_FALSE(logs.containsFragment(token));
    // Also shows that the capture works; with no lines recorded, the check above would pass for
    // nothing.
    EXPECT_TRUE(logs.containsFragment("failed")) << "failures are logged";
}

TEST(CurlRedaction, HidesTheAuthorizationValueAndItsCredentials) {
    struct Case {
        const char* text;
        std::vector<std::string> headers;
        const char* expected;
    };
    // The whole header value goes first, so "Bearer abc123" turns into a single marker; the
    // credentials alone are replaced too, at both places in the second text. A lower-case header
    // name still matches, and blanks around its value are dropped. X-Authorization is a different
    // header, and an empty value replaces nothing.
    const Case cases[] = {
        {"rejected Authorization: Bearer abc123 here",
         {"Authorization: Bearer abc123"},
         "rejected Authorization: <hidden> here"},
        {"token abc123 twice abc123",
         {"Referer: x", "Authorization: Bearer abc123"},
         "token <hidden> twice <hidden>"},
        {"raw tk-9 value", {"authorization:   tk-9  "}, "raw <hidden> value"},
        {"nothing secret tk-9", {"X-Authorization: tk-9", "Referer: tk-9"}, "nothing secret tk-9"},
        {"empty value stays", {"Authorization:"}, "empty value stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eng::redactAuthorization(c.text, c.headers), c.expected);
    }
}

// Straight on the transport, with a sink of the test's own.
class TestSink : public eng::HttpBodySink {
public:
    bool write(const char* data, size_t size) override {
        if (refuse) {
            return false;
        }
        body.append(data, size);
        return true;
    }
    bool isAborted() const override { return aborted.load(); }

    bool refuse = false;
    std::atomic<bool> aborted{false};
    std::string body;
};

TEST(CurlTransportDirect, ARefusedWriteIsAWriteError) {
    hltest::TempDir dir;
    LoopbackServer server(dir.file("requests.jsonl"));
    ASSERT_TRUE(server.started());
    server.respond("/body", ServerAnswer::of(200, everyByte(100000)));
    eng::CurlTransport curl;
    eng::HttpTransportRequest request;
    request.url = server.url("/body");
    request.connectTimeoutSeconds = 5;
    request.readTimeoutSeconds = 10;
    TestSink sink;
    sink.refuse = true;
    eng::HttpTransportResult result = curl.perform(request, sink);
    // The status survives the write error, because the response headers arrive before the first
    // body byte is offered to the sink.
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.errorCode, CURLE_WRITE_ERROR);
    EXPECT_FALSE(result.errorMessage.empty());
}

// The child run leaves a libcurl transfer waiting on a silent server and returns; the worker
// must stop, and libcurl be cleaned up after it, without a hang or a sanitizer report.
TEST(CurlExit, TheWorkerStopsBeforeLibcurlIsCleanedUp) {
    // This test runs twice: the parent starts its own executable again with the variable set, and
    // the child takes this branch. The child's server log goes into the parent's directory, where
    // the parent reads it.
    if (const char* dir = std::getenv("HUELINE_CURL_EXIT_CHILD")) {
        eng::setMainThread();
        // Kept to the end of the process; the server exits when the process does.
        static LoopbackServer* s_server = new LoopbackServer(std::string(dir) + "/child.jsonl");
        ASSERT_TRUE(s_server->started());
        ServerAnswer held = ServerAnswer::of(200, "never");
        held.held = true;
        s_server->respond("/held", held);
        auto* request = new eng::HttpRequest();
        request->setUrl(s_server->url("/held"));
        eng::HttpClient::getInstance()->send(request);
        request->release();
        // Only a request that has reached the server is sure to be in progress when the process
        // begins to exit.
        ASSERT_TRUE(s_server->waitForRequests(1));
        return;
    }
    hltest::TempDir dir;
    char self[PATH_MAX] = {};
    // readlink() does not write a terminating zero; the zeroed buffer and the byte kept back
    // supply it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    auto result =
        hltest::runCommand("HUELINE_CURL_EXIT_CHILD=" + hltest::shellQuote(dir.path()) + " " +
                           hltest::shellQuote(self) +
                           " --gtest_filter=CurlExit.TheWorkerStopsBeforeLibcurlIsCleanedUp");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("Sanitizer"), std::string::npos) << result.output;
    // A filter that matches no test can also exit with 0, so the count proves that the child ran
    // this one.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    // The child's log shows that its request got as far as the silent server, so the exit really
    // met an open transfer.
    EXPECT_NE(hltest::readFile(dir.file("child.jsonl")).find("/held"), std::string::npos);
}

} // namespace

} // namespace nettest
