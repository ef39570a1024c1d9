/*
 * One stored thread id answers whether the caller is the main thread, and a mutex-guarded queue
 * carries functions to it from other threads. Posting only appends; nothing runs until
 * runPending() takes the whole batch.
 */
#include "engine/core/main_thread.h"

#include <atomic>
#include <thread>

namespace eng {

namespace {
std::atomic<bool> s_mainThreadSet{false};
std::thread::id s_mainThread;
std::mutex s_mainThreadMutex;
} // namespace

void setMainThread() {
    std::lock_guard<std::mutex> lock(s_mainThreadMutex);
    s_mainThread = std::this_thread::get_id();
    // Set after the id, so a thread that sees the flag knows an id has been stored.
    s_mainThreadSet.store(true, std::memory_order_release);
}

bool isMainThread() {
    if (!s_mainThreadSet.load(std::memory_order_acquire)) {
        setMainThread();
        return true;
    }
    std::lock_guard<std::mutex> lock(s_mainThreadMutex);
    return s_mainThread == std::this_thread::get_id();
}

MainThreadQueue* MainThreadQueue::getInstance() {
    static MainThreadQueue* instance = new MainThreadQueue();
    return instance;
}

void MainThreadQueue::post(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(std::move(function));
}

void MainThreadQueue::runPending() {
    ENG_ASSERT_MAIN_THREAD();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken under the lock but run without it, so a function may post again without deadlock.
        // clear() no longer reaches functions in this batch.
        batch.swap(m_pending);
    }
    for (auto& function : batch) {
        function();
    }
}

void MainThreadQueue::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
}

size_t MainThreadQueue::pendingCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

} // namespace eng
