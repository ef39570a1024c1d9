/*
 * Loads textures in the background by splitting each load into a Request, one per caller, and a
 * Job, one per file. load() queues both, run() decodes on the loader thread, and pump() uploads
 * and calls back on the main thread. m_mutex guards the decode queue, the stop flag, the pump
 * token and the fields of a job that both threads touch; requests, the job map and the user counts
 * belong to the main thread alone. A job must not be deleted before the loader has marked it
 * decoded or the thread has been joined.
 */
#include "engine/gl/texture_loader.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"

#include <algorithm>
#include <utility>

namespace eng {

TextureLoader* TextureLoader::getInstance() {
    static TextureLoader* instance = [] {
        auto* loader = new TextureLoader();
        // The uploads need the context: nothing may wait for it once it goes.
        GLRenderer::getInstance()->addStopHandler([loader] { loader->shutdown(); });
        return loader;
    }();
    return instance;
}

void TextureLoader::load(const std::string& path, Object* target, Callback callback) {
    ENG_ASSERT_MAIN_THREAD();
    Request request;
    request.id = m_nextRequestId++;
    request.callback = std::move(callback);
    assignRetained(request.target, target);
    const std::string key =
        path.empty() ? path : FileUtils::getInstance()->fullPathForFilename(path);
    if (Texture2D* cached =
            path.empty() ? nullptr : TextureCache::getInstance()->textureForKey(key)) {
        // The request holds the texture itself, so a purge of the cache before the completion
        // cannot take it away.
        assignRetained(request.texture, cached);
    } else {
        auto found = m_jobs.find(key);
        Job* job = found == m_jobs.end() ? nullptr : found->second;
        if (!job) {
            job = new Job();
            job->key = key;
            job->path = path;
            m_jobs.emplace(key, job);
            // Starting here also covers the first load after a shutdown, when the joined thread is
            // no longer joinable.
            startThread();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_decodeQueue.push_back(job);
            m_wake.notify_one();
        }
        ++job->users;
        request.job = job;
    }
    m_requests.push_back(std::move(request));
    postPump();
}

void TextureLoader::cancel(Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    if (!target) {
        return;
    }
    std::vector<Request> dropped;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (it->target == target) {
            dropped.push_back(std::move(*it));
            it = m_requests.erase(it);
        } else {
            ++it;
        }
    }
    for (Request& request : dropped) {
        if (request.job) {
            releaseJob(request.job);
            request.job = nullptr;
        }
    }
    // Last: releasing a target may run its destructor, which may cancel again.
    dropRequests(dropped);
}

void TextureLoader::shutdown() {
    ENG_ASSERT_MAIN_THREAD();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_decodeQueue.clear();
        // Completion passes still queued find nothing to do.
        ++m_pumpToken;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The requests leave the member before anything is released, so a target's destructor that
    // calls cancel() finds an empty queue.
    std::vector<Request> dropped(std::make_move_iterator(m_requests.begin()),
                                 std::make_move_iterator(m_requests.end()));
    m_requests.clear();
    // With the thread joined, jobs can be deleted whether decoded or not. The join waits for a
    // decode in progress to finish.
    for (auto& entry : m_jobs) {
        deleteJob(entry.second);
    }
    m_jobs.clear();
    for (Job* job : m_orphans) {
        deleteJob(job);
    }
    m_orphans.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared only after the join; otherwise the old thread could miss the stop and the next
        // one would exit at once.
        m_stop = false;
    }
    dropRequests(dropped);
}

size_t TextureLoader::pendingDecodeCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Abandoned jobs count too until the loader takes them off the queue.
    return m_decodeQueue.size() + m_decoding;
}

void TextureLoader::startThread() {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
    }
}

void TextureLoader::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_decodeQueue.empty(); });
        if (m_stop) {
            return;
        }
        Job* job = m_decodeQueue.front();
        m_decodeQueue.pop_front();
        Image* image = nullptr;
        if (!job->abandoned) {
            ++m_decoding;
            // The lock is dropped for the slow decode so that the main thread can go on queueing
            // and cancelling. The job outlives it because releaseJob() only parks undecoded jobs.
            const std::string key = job->key;
            lock.unlock();
            image = new Image();
            if (!image->initWithImageFile(key)) {
                image->release();
                image = nullptr;
            }
            lock.lock();
            --m_decoding;
        }
        job->image = image;
        // Set for failed and skipped jobs as well, with a null image. The pass posted below then
        // completes a failed load with null, or deletes an abandoned job and moves on the requests
        // that waited behind it.
        job->decoded = true;
        if (!m_stop) {
            ++m_pumpToken;
            const uint64_t token = m_pumpToken;
            runOnMainThread([this, token] { pump(token); });
        }
    }
}

void TextureLoader::postPump() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t token = ++m_pumpToken;
    runOnMainThread([this, token] { pump(token); });
}

void TextureLoader::pump(uint64_t token) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // If passes 5, 6 and 7 are queued, only 7 works. Nothing is lost, because a pass looks at
        // the whole request queue and not at one job.
        if (token != m_pumpToken) {
            return;
        }
    }
    // Requests made by the callbacks below complete on a later frame.
    const uint64_t lastId = m_nextRequestId - 1;
    const double start = Clock::monoSeconds();
    bool uploadedOne = false;
    while (!m_requests.empty() && m_requests.front().id <= lastId) {
        Job* job = m_requests.front().job;
        if (job) {
            if (!isDecoded(job)) {
                // Stopping is enough: the loader posts another pass when this decode ends.
                break;
            }
            if (!job->uploaded) {
                // The budget is checked only before an upload, and never before the first. If that
                // one takes 10 ms, the next job to upload waits for a new pass, while requests
                // whose texture is ready still complete.
                if (uploadedOne && Clock::monoSeconds() - start >= kUploadBudgetSeconds) {
                    postPump();
                    break;
                }
                upload(job);
                uploadedOne = true;
            }
        }
        // The request leaves the queue before its callback runs, so a callback may call load(),
        // cancel() or shutdown() without disturbing it.
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        Texture2D* texture = job ? job->texture : request.texture;
        // The callback may empty the cache: the texture lives until it returns.
        if (texture) {
            texture->retain();
        }
        if (job) {
            releaseJob(job);
        }
        safeRelease(request.texture);
        if (request.callback) {
            request.callback(texture);
        }
        if (texture) {
            texture->release();
        }
        safeRelease(request.target);
    }
    deleteDecodedOrphans();
}

void TextureLoader::upload(Job* job) {
    Image* image = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap takes over the decoded image, so deleteJob() cannot release it a second time.
        std::swap(image, job->image);
    }
    TextureCache* cache = TextureCache::getInstance();
    // A synchronous addImage of the same file may have come first.
    Texture2D* texture = cache->textureForKey(job->key);
    if (!texture && image) {
        texture = cache->addImage(image, job->key);
    }
    if (!texture) {
        log("TextureCache: cannot load %s asynchronously", job->path.c_str());
    }
    safeRelease(image);
    // The job's own reference serves the other requests that share it, even if a callback empties
    // the cache in between. A failure is also marked uploaded, so it is logged once and not tried
    // again.
    assignRetained(job->texture, texture);
    job->uploaded = true;
}

bool TextureLoader::isDecoded(Job* job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return job->decoded;
}

void TextureLoader::releaseJob(Job* job) {
    if (--job->users > 0) {
        return;
    }
    // Out of the map first: a later load of the same path then gets a fresh job and not one that
    // the loader may skip.
    m_jobs.erase(job->key);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!job->decoded) {
            // The loader skips it, or is decoding it now: it goes once the loader is done.
            job->abandoned = true;
            m_orphans.push_back(job);
            return;
        }
    }
    deleteJob(job);
}

void TextureLoader::deleteJob(Job* job) {
    safeRelease(job->image);
    safeRelease(job->texture);
    delete job;
}

void TextureLoader::deleteDecodedOrphans() {
    std::vector<Job*> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Undecoded jobs move to the front and stay; the rest are taken out under the lock and
        // deleted after it is released.
        auto firstDone = std::stable_partition(m_orphans.begin(), m_orphans.end(),
                                               [](const Job* job) { return !job->decoded; });
        done.assign(firstDone, m_orphans.end());
        m_orphans.erase(firstDone, m_orphans.end());
    }
    for (Job* job : done) {
        deleteJob(job);
    }
}

void TextureLoader::dropRequests(std::vector<Request>& requests) {
    for (Request& request : requests) {
        safeRelease(request.texture);
        request.callback = nullptr;
        safeRelease(request.target);
    }
    requests.clear();
}

} // namespace eng
