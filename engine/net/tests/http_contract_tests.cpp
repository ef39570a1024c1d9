/*
 * Holds the fixture helpers and the parameterised cases that a transport must pass when it sits
 * behind the HTTP client. A case scripts the backend where it needs a certain answer, sends
 * requests through the client, and then runs the main-thread queue itself, because handlers run
 * only when that queue is pumped. The recorder copies what a handler saw, while the backend
 * reports what reached the server, so a case can check both ends. Where the timing matters, a held
 * answer keeps one transfer open until the case releases or cancels it.
 */
#include "engine/net/tests/http_contract.h"

#include "engine/core/main_thread.h"
#include "engine/core/weak_ref.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace nettest {

namespace {
// Upper bound for the polling helpers below. They return as soon as their condition holds, so a
// passing test does not wait this long; the limit only turns a hang into a failure.
constexpr auto kPatience = std::chrono::seconds(20);

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// True when `expected` appears in `actual` in the same order, other lines allowed between.
bool inOrder(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // Index of the first expected line not yet found. With expected {A, B} and actual {X, A, Y,
    // B}, it moves to 1 at A and to 2 at B, which equals the size. An empty expected list matches
    // at once.
    size_t next = 0;
    for (const auto& line : actual) {
        // The bound comes first: once all expected lines are found, next equals the size and
        // expected[next] would read past the end.
        if (next < expected.size() && line == expected[next]) {
            ++next;
        }
    }
    return next == expected.size();
}
} // namespace

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// HttpContractParam. Without it a failure would print the parameter as raw bytes.
void PrintTo(const HttpContractParam& param, std::ostream* out) {
    *out << param.name;
}

// The result becomes part of the test's name, so GoogleTest needs every backend name in one
// instantiation to be non-empty, unique and free of spaces and punctuation.
std::string contractName(const ::testing::TestParamInfo<HttpContractParam>& info) {
    return info.param.name;
}

// Must be called inside the handler: the thread check describes the moment of the call, and the
// texts are copied so that they outlive the response. The user data and client are kept as bare
// pointers, to be compared and not followed.
Delivery describe(eng::HttpClient* client, eng::HttpResponse* response) {
    Delivery seen;
    seen.tag = response->getHttpRequest()->getTag();
    seen.succeed = response->isSucceed();
    seen.code = response->getResponseCode();
    seen.errorCode = response->getErrorCode();
    seen.errorBuffer = response->getErrorBuffer();
    seen.body = response->getResponseDataString();
    seen.userData = response->getHttpRequest()->getUserData();
    seen.onMainThread = eng::isMainThread();
    seen.client = client;
    return seen;
}

eng::ScriptedResponse answer(int status, const std::string& body) {
    eng::ScriptedResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// The answer stays open until the test calls release() for its path or the client cancels the
// transfer. This lets a case act at a known point while a transfer is in progress.
eng::ScriptedResponse heldAnswer(int status, const std::string& body) {
    eng::ScriptedResponse response = answer(status, body);
    response.held = true;
    return response;
}

// The calling thread is made the main thread because the pump helpers run handlers on it. The
// former client is destroyed before the queue is cleared, so functions it left behind cannot run
// in this test. The transport is set before any request is sent.
void HttpClientTestBase::startClient(std::unique_ptr<HttpContractBackend> backend) {
    eng::setMainThread();
    eng::HttpClient::destroyInstance();
    eng::MainThreadQueue::getInstance()->clear();
    m_backend = std::move(backend);
    m_client = eng::HttpClient::getInstance();
    m_client->setTransport(m_backend->transport());
    // The fixture owns this first reference and gives it up in TearDown().
    m_recorder = new Recorder();
}

// The client goes first, then the functions still queued, and the recorder last, since both may
// still refer to it. The backend is a member of the fixture and so outlives all three steps.
void HttpClientTestBase::TearDown() {
    eng::HttpClient::destroyInstance();
    eng::MainThreadQueue::getInstance()->clear();
    eng::safeRelease(m_recorder);
}

void HttpClientTestBase::send(const std::string& path, const std::string& tag,
                              const std::function<void(eng::HttpRequest*)>& configure) {
    auto* request = new eng::HttpRequest();
    request->setUrl(url(path));
    request->setTag(tag);
    // Set before configure runs, so that a case can put its own callback in place of the
    // recorder's.
    request->setResponseCallback(m_recorder, httpresponse_selector(Recorder::onResponse));
    if (configure) {
        configure(request);
    }
    m_client->send(request);
    // Gives up only the creator's reference; the client keeps its own until the request has been
    // answered or dropped.
    request->release();
}

// Tests the condition before it touches the queue, so a condition that already holds runs no
// handlers. Handlers run inside runPending() on this same thread, which is why the conditions can
// read the recorder and local variables without a lock.
bool HttpClientTestBase::pumpUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        eng::MainThreadQueue::getInstance()->runPending();
    }
    return true;
}

bool HttpClientTestBase::pumpUntilDelivered(size_t count) {
    // Uses >= because one run of the queue may deliver several answers at once. Cases that need an
    // exact number compare the deliveries afterwards.
    return pumpUntil([&] { return m_recorder->deliveries.size() >= count; });
}

// Leaves the queue untouched on purpose: the responses stay finished but undelivered, the state
// that the cancel cases need.
bool HttpClientTestBase::waitForQueued(size_t count) {
    auto limit = std::chrono::steady_clock::now() + kPatience;
    while (eng::MainThreadQueue::getInstance()->pendingCount() < count) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> HttpClientTestBase::deliveredTags() const {
    std::vector<std::string> tags;
    for (const auto& delivery : m_recorder->deliveries) {
        tags.push_back(delivery.tag);
    }
    return tags;
}

// Lists what reached the server, not what was sent to the client, so a request that was dropped
// before its transfer does not appear.
std::vector<std::string> HttpClientTestBase::requestedUrls() {
    std::vector<std::string> urls;
    for (const auto& request : m_backend->requests()) {
        urls.push_back(request.url);
    }
    return urls;
}

TEST_P(HttpContract, RunsRequestsOneAtATimeInTheOrderSent) {
    backend().respond("/a", heldAnswer(200, "A"));
    backend().respond("/b", answer(200, "B"));
    backend().respond("/c", answer(200, "C"));
    send("/a", "a");
    send("/b", "b");
    send("/c", "c");
    // By now /a is open on the server and cannot finish. A client that ran requests side by side
    // could start /b and /c here, and the concurrency check at the end would then see more than 1.
    ASSERT_TRUE(backend().waitForRequests(1));
    backend().release("/a");
    ASSERT_TRUE(pumpUntilDelivered(3));

    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(requestedUrls(), (std::vector<std::string>{url("/a"), url("/b"), url("/c")}));
    EXPECT_EQ(m_recorder->deliveries[2].body, "C");
    EXPECT_EQ(backend().maxConcurrentTransfers(), 1);
}

TEST_P(HttpContract, TimeoutsAreTakenWhenARequestIsSent) {
    EXPECT_EQ(m_client->getTimeoutForConnect(), 30);
    EXPECT_EQ(m_client->getTimeoutForRead(), 60);
    backend().respond("/first", heldAnswer(200, ""));
    send("/first", "first");
    m_client->setTimeoutForConnect(5);
    m_client->setTimeoutForRead(10);
    // Waits behind the held first one, while the client's values change again.
    send("/second", "second");
    m_client->setTimeoutForConnect(7);
    m_client->setTimeoutForRead(11);
    send("/third", "third");
    ASSERT_TRUE(backend().waitForRequests(1));
    backend().release("/first");
    ASSERT_TRUE(pumpUntilDelivered(3));

    auto requests = backend().requests();
    ASSERT_EQ(requests.size(), 3u);
    // Each row holds the connect and read values in force when that request was sent. A client
    // that read them only when a transfer starts would give the second request 7 and 11 instead of
    // 5 and 10, as both setters ran again while it waited.
    const int expected[3][2] = {{30, 60}, {5, 10}, {7, 11}};
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].connectTimeoutSeconds, expected[i][0]) << requests[i].url;
        EXPECT_EQ(requests[i].readTimeoutSeconds, expected[i][1]) << requests[i].url;
    }
}

TEST_P(HttpContract, SendsMethodHeadersAndBodyAsGiven) {
    const std::vector<std::string> postHeaders{"Referer: http://example.test/",
                                               "Authorization: tk-9", "X-Third: 3"};
    const std::string body = "key=v&next=1";
    send("/post", "post", [&](eng::HttpRequest* request) {
        request->setRequestType(eng::HttpRequest::Type::POST);
        request->setHeaders(postHeaders);
        request->setRequestData(body.data(), body.size());
    });
    // Sets no type and no data, so it checks that GET is the default and that nothing carries over
    // from the POST before it.
    send("/get", "get", [](eng::HttpRequest* request) {
        request->setHeaders({"Referer: http://example.test/get"});
    });
    ASSERT_TRUE(pumpUntilDelivered(2));

    auto requests = backend().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, eng::HttpRequest::Type::POST);
    // Compared with inOrder() because a server may also record headers that the transport added
    // itself.
    EXPECT_TRUE(inOrder(requests[0].headers, postHeaders));
    EXPECT_EQ(std::string(requests[0].body.begin(), requests[0].body.end()), body);
    EXPECT_EQ(requests[1].method, eng::HttpRequest::Type::GET);
    EXPECT_TRUE(inOrder(requests[1].headers, {"Referer: http://example.test/get"}));
    EXPECT_TRUE(requests[1].body.empty());
}

TEST_P(HttpContract, HandlersRunOnTheMainThreadWhenTheQueueRuns) {
    struct Case {
        int status;
        const char* body;
        bool succeed;
        const char* errorText;
    };
    // An error status is still a completed exchange: 404 gives succeed == false and a status text,
    // yet the error code stays 0 and the body is delivered. A 204 with no body counts as success.
    Case cases[] = {
        {200, "fine", true, ""},
        {204, "", true, ""},
        {404, "missing", false, "HTTP status 404"},
        {500, "broken", false, "HTTP status 500"},
    };
    // Iterates by reference because the address of the element travels as user data and is
    // compared with &cases[i] below. A copy would have a different address.
    for (Case& c : cases) {
        std::string path = "/status" + std::to_string(c.status);
        backend().respond(path, answer(c.status, c.body));
        send(path, std::to_string(c.status),
             [&c](eng::HttpRequest* request) { request->setUserData(&c); });
    }
    ASSERT_TRUE(waitForQueued(std::size(cases)));
    // All four responses are queued, but this thread has not run the queue, so a delivery here
    // would have come from another thread.
    EXPECT_TRUE(m_recorder->deliveries.empty()) << "delivered before the queue ran";

    // A single run must deliver all four, in the order sent.
    eng::MainThreadQueue::getInstance()->runPending();
    ASSERT_EQ(m_recorder->deliveries.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Delivery& seen = m_recorder->deliveries[i];
        SCOPED_TRACE(seen.tag);
        EXPECT_EQ(seen.tag, std::to_string(cases[i].status));
        EXPECT_TRUE(seen.onMainThread);
        EXPECT_EQ(seen.client, m_client);
        EXPECT_EQ(seen.userData, &cases[i]);
        EXPECT_EQ(seen.code, cases[i].status);
        EXPECT_EQ(seen.succeed, cases[i].succeed);
        EXPECT_EQ(seen.errorCode, 0);
        EXPECT_EQ(seen.errorBuffer, cases[i].errorText);
        EXPECT_EQ(seen.body, cases[i].body);
    }
}

TEST_P(HttpContract, TheRequestKeepsItsTargetAliveUntilTheCallback) {
    int calls = 0;
    auto* target = new CountingTarget(&calls);
    eng::WeakRef<CountingTarget> weak(target);
    auto* request = new eng::HttpRequest();
    request->setUrl(url("/alive"));
    request->setResponseCallback(target, httpresponse_selector(CountingTarget::onResponse));
    m_client->send(request);
    request->release();
    // After both releases the target lives only through the request, and the request only through
    // the client. The check that follows cannot race with the callback, which needs this thread to
    // run the queue.
    target->release();
    EXPECT_TRUE(weak) << "the request must hold its target";

    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    // pumpUntil() looks at the counter only between runs of the queue, so the references must be
    // gone by the time runPending() returns.
    EXPECT_FALSE(weak) << "the request and its target go once the callback has run";
}

TEST_P(HttpContract, SaveToFileLeavesTheFileOnlyOnSuccess) {
    struct Case {
        const char* name;
        int status;
        bool missingFolder;
        bool kept;
    };
    const Case cases[] = {
        {"ok", 200, false, true},
        {"not-found", 404, false, false},
        {"server-error", 500, false, false},
        {"missing-folder", 200, true, false},
    };
    struct Seen {
        bool succeed = false;
        int errorCode = 0;
        bool fileAtCallback = false;
        bool partAtCallback = false;
        bool called = false;
    };
    Seen seen[std::size(cases)];
    std::string paths[std::size(cases)];
    std::string payloads[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Nothing creates the folder "absent", so this save must fail although the server answers
        // 200.
        paths[i] = c.missingFolder ? m_dir.file("absent/") + c.name : m_dir.file(c.name);
        // Large enough to arrive in several writes.
        payloads[i] = std::string(50000, static_cast<char>('a' + i));
        std::string path = std::string("/save/") + c.name;
        backend().respond(path, answer(c.status, payloads[i]));
        auto* request = new eng::HttpRequest();
        request->setUrl(url(path));
        request->setSaveToFile(paths[i]);
        // Captures i by value, because the loop variable changes before the handler runs. The
        // arrays are captured by reference and outlive the pump below.
        request->setResponseCallback([&, i](eng::HttpClient*, eng::HttpResponse* response) {
            seen[i].called = true;
            seen[i].succeed = response->isSucceed();
            seen[i].errorCode = response->getErrorCode();
            seen[i].fileAtCallback = exists(paths[i]);
            seen[i].partAtCallback = exists(paths[i] + ".part");
        });
        m_client->send(request);
        request->release();
    }
    // Waiting for the last request is enough, since answers come in the order sent; the loop below
    // still checks that each handler was called.
    ASSERT_TRUE(pumpUntil([&] { return seen[std::size(cases) - 1].called; }));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(seen[i].called);
        // The file is checked both inside the handler and after it: the handler must already find
        // the final state, with the temporary ".part" file gone, and nothing may change it later.
        EXPECT_EQ(seen[i].fileAtCallback, c.kept);
        EXPECT_FALSE(seen[i].partAtCallback);
        EXPECT_EQ(exists(paths[i]), c.kept);
        EXPECT_FALSE(exists(paths[i] + ".part"));
        if (c.kept) {
            EXPECT_TRUE(seen[i].succeed);
            EXPECT_EQ(hltest::readFile(paths[i]), payloads[i]);
        }
        if (c.missingFolder) {
            EXPECT_FALSE(seen[i].succeed);
            EXPECT_NE(seen[i].errorCode, 0);
        }
    }
}

TEST_P(HttpContract, MultipartPartsArriveInTheOrderGiven) {
    std::string upload = m_dir.file("upload.png");
    hltest::writeFile(upload, "not really a png");
    // Text fields stand on both sides of the file, so a transport that groups the files after the
    // fields would fail. One field is named like a part header, to check that it arrives as an
    // ordinary field.
    const std::vector<eng::HttpFormPart> parts{
        eng::HttpFormPart::text("key", "img/pic/2024-5/1/k-1.png"),
        eng::HttpFormPart::text("OSSAccessKeyId", "id-1"),
        eng::HttpFormPart::text("Content-Disposition", "inline"),
        eng::HttpFormPart::file("file", upload, "k-1.png", "image/png"),
        eng::HttpFormPart::text("after", "last"),
    };
    send("/upload", "upload", [&](eng::HttpRequest* request) {
        request->setRequestType(eng::HttpRequest::Type::POST);
        request->setMultipartForm(parts);
    });
    ASSERT_TRUE(pumpUntilDelivered(1));

    auto requests = backend().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0].parts;
    ASSERT_EQ(sent.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].name);
        EXPECT_EQ(sent[i].name, parts[i].name);
        EXPECT_EQ(sent[i].isFile(), parts[i].isFile());
        if (parts[i].isFile()) {
            EXPECT_EQ(sent[i].fileName, parts[i].fileName);
            EXPECT_EQ(sent[i].contentType, parts[i].contentType);
        } else {
            EXPECT_EQ(sent[i].contents, parts[i].contents);
        }
    }
}

TEST_P(HttpContract, CancelAllWithoutDeliveryDropsQueuedRunningAndWaitingRequests) {
    int calls = 0;
    std::vector<eng::WeakRef<CountingTarget>> targets;
    std::string savePath = m_dir.file("waiting.bin");
    // Gives each request a target that nothing else owns. The weak reference then tells whether
    // the request, and with it the target, has been let go.
    auto sendCounted = [&](const std::string& path, const std::string& saveTo) {
        auto* target = new CountingTarget(&calls);
        targets.emplace_back(target);
        auto* request = new eng::HttpRequest();
        request->setUrl(url(path));
        request->setSaveToFile(saveTo);
        request->setResponseCallback(target, httpresponse_selector(CountingTarget::onResponse));
        m_client->send(request);
        request->release();
        target->release();
    };
    backend().respond("/waiting", answer(200, "finished before the cancel"));
    backend().respond("/running", heldAnswer(200, "never"));
    sendCounted("/waiting", savePath);
    // Sets up three states in turn: /waiting has finished and sits in the main-thread queue,
    // /running is open on the server, and /queued has not left the client.
    ASSERT_TRUE(waitForQueued(1));
    sendCounted("/running", "");
    // The count is 2 because /waiting has already reached the server.
    ASSERT_TRUE(backend().waitForRequests(2));
    sendCounted("/queued", "");

    m_client->cancelAll(false);
    // Checked without pumping, so cancelAll() itself must let go of the targets in all three
    // states before it returns.
    for (const auto& target : targets) {
        EXPECT_FALSE(target) << "a dropped request releases its target";
    }
    // The download had succeeded, but its response was never delivered, so the finished file must
    // go as well.
    EXPECT_FALSE(exists(savePath));
    EXPECT_FALSE(exists(savePath + ".part"));

    // The worker is free again once the aborted transfer has ended.
    send("/after", "after");
    ASSERT_TRUE(pumpUntilDelivered(1));
    // Pumping for /after would also have run any late callback of the dropped requests.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(deliveredTags(), std::vector<std::string>{"after"});
    EXPECT_EQ(requestedUrls(),
              (std::vector<std::string>{url("/waiting"), url("/running"), url("/after")}));
    EXPECT_FALSE(exists(savePath));
}

TEST_P(HttpContract, CancelAllWithDeliveryAnswersTheTransferInProgressOnce) {
    backend().respond("/running", heldAnswer(200, "never"));
    send("/running", "running");
    ASSERT_TRUE(backend().waitForRequests(1));
    send("/queued", "queued");

    m_client->cancelAll(true);
    EXPECT_TRUE(m_recorder->deliveries.empty()) << "answers go through the main-thread queue";
    backend().respond("/after", answer(200, "ok"));
    send("/after", "after");
    ASSERT_TRUE(pumpUntilDelivered(2));

    // Of the two cancelled requests only the one in transfer is answered; the one still queued in
    // the client is dropped without a callback.
    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"running", "after"}));
    const Delivery& cancelled = m_recorder->deliveries[0];
    EXPECT_FALSE(cancelled.succeed);
    EXPECT_EQ(cancelled.errorBuffer, "cancelled");
    EXPECT_NE(cancelled.errorCode, 0);
    // The code is 0 although the server was scripted with 200, because that answer was still held.
    EXPECT_EQ(cancelled.code, 0);
    EXPECT_TRUE(m_recorder->deliveries[1].succeed);
    EXPECT_EQ(requestedUrls(), (std::vector<std::string>{url("/running"), url("/after")}));
}

TEST_P(HttpContract, CancelAllWithDeliveryAlsoAnswersResponsesWaitingInTheQueue) {
    std::string savePath = m_dir.file("waiting.bin");
    backend().respond("/waiting", answer(200, "finished before the cancel"));
    backend().respond("/running", heldAnswer(200, "never"));
    send("/waiting", "waiting",
         [&](eng::HttpRequest* request) { request->setSaveToFile(savePath); });
    ASSERT_TRUE(waitForQueued(1));
    send("/running", "running");
    ASSERT_TRUE(backend().waitForRequests(2));
    send("/queued", "queued");

    m_client->cancelAll(true);
    EXPECT_FALSE(exists(savePath));
    EXPECT_FALSE(exists(savePath + ".part"));
    send("/after", "after");
    ASSERT_TRUE(pumpUntilDelivered(3));

    // The finished response keeps its place before the running one, but it is delivered as
    // cancelled, without its 200 or its body.
    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"waiting", "running", "after"}));
    for (size_t i = 0; i < 2; ++i) {
        const Delivery& seen = m_recorder->deliveries[i];
        SCOPED_TRACE(seen.tag);
        EXPECT_FALSE(seen.succeed);
        EXPECT_EQ(seen.errorBuffer, "cancelled");
        EXPECT_NE(seen.errorCode, 0);
        EXPECT_TRUE(seen.body.empty());
    }
    EXPECT_FALSE(exists(savePath));
}

TEST_P(HttpContract, CancelAllInsideAHandlerDropsAnswersDueInTheSameFrame) {
    send("/first", "first", [this](eng::HttpRequest* request) {
        // Replaces the recorder callback that send() installed. It records first, so the response
        // is read before the cancel.
        request->setResponseCallback([this](eng::HttpClient* client, eng::HttpResponse* response) {
            m_recorder->deliveries.push_back(describe(client, response));
            client->cancelAll(false);
        });
    });
    send("/second", "second");
    // Both answers must be queued before the run; otherwise the second might simply not have
    // arrived, and its absence would prove nothing.
    ASSERT_TRUE(waitForQueued(2));
    eng::MainThreadQueue::getInstance()->runPending();
    EXPECT_EQ(deliveredTags(), std::vector<std::string>{"first"});

    send("/after", "after");
    // The count includes "first", so this waits for one more delivery. It shows that the client
    // still works after a cancel from inside its own handler.
    ASSERT_TRUE(pumpUntilDelivered(2));
    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"first", "after"}));
}

} // namespace nettest
