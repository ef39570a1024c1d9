#pragma once
// The asynchronous half of the texture cache (TextureCache::addImageAsync and cancelAsync).
//
// One loader thread reads and decodes the files (through FileUtils' thread-safe reads and the
// decryption hook); everything else stays on the main thread. Completions go through the
// main-thread queue, so they run at the start of a later frame, and always in request order:
// a request whose decode is done waits for the requests made before it.
// - A failed load completes with null (and a log line).
// - A path already in the cache completes on a later frame too, never within the call.
// - Requests for one path share one decode and one upload; each gets its callback.
// - The target is retained until its request completes or is cancelled; cancel() drops its
//   requests, completions already waiting in the main-thread queue included.
// - Uploads stop for the frame once kUploadBudgetSeconds have passed since the frame's
//   completions began (at least one upload a frame); the rest wait for the next frame.
// - shutdown() (run by GLRenderer::stop) drops every request without callbacks and stops and
//   joins the thread; the next load starts it again.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace eng {

class Image;
class Object;
class Texture2D;

class TextureLoader {
public:
    using Callback = std::function<void(Texture2D*)>;

    static constexpr double kUploadBudgetSeconds = 0.008;

    // The first call registers shutdown() with the GL renderer's stop.
    static TextureLoader* getInstance();

    TextureLoader(const TextureLoader&) = delete;
    TextureLoader& operator=(const TextureLoader&) = delete;

    // Main thread. `target` may be null; a request without one cannot be cancelled.
    void load(const std::string& path, Object* target, Callback callback);
    void cancel(Object* target);
    void shutdown();

    // Requests not yet completed or cancelled.
    size_t pendingRequestCount() const { return m_requests.size(); }
    // Decodes queued or running on the loader thread. Any thread.
    size_t pendingDecodeCount();

private:
    struct Job {
        std::string key;  // the full path
        std::string path; // as asked, for log lines
        // Under m_mutex.
        Image* image = nullptr;
        bool decoded = false;
        bool abandoned = false;
        // Main thread.
        unsigned users = 0;
        bool uploaded = false;
        Texture2D* texture = nullptr;
    };

    struct Request {
        uint64_t id = 0;
        // Null when the texture was in the cache at request time; it is then `texture`.
        Job* job = nullptr;
        Texture2D* texture = nullptr;
        Object* target = nullptr;
        Callback callback;
    };

    TextureLoader() = default;

    void startThread();
    void run();
    // Posts a completion pass; only the pass posted last does any work.
    void postPump();
    void pump(uint64_t token);
    void upload(Job* job);
    bool isDecoded(Job* job);
    // Drops one user of the job; the job goes once nothing needs it.
    void releaseJob(Job* job);
    void deleteJob(Job* job);
    void deleteDecodedOrphans();
    // Releases what the requests hold, without callbacks.
    static void dropRequests(std::vector<Request>& requests);

    // Main thread.
    std::deque<Request> m_requests;
    std::unordered_map<std::string, Job*> m_jobs;
    // Jobs no request needs any more, waiting for the loader to be done with them.
    std::vector<Job*> m_orphans;
    uint64_t m_nextRequestId = 1;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job*> m_decodeQueue;
    size_t m_decoding = 0;
    bool m_stop = false;
    uint64_t m_pumpToken = 0;
    std::thread m_thread;
};

} // namespace eng
