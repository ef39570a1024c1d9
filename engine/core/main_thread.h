#pragma once
// The main (GL) thread and the one way to hand work to it.
//
// Everything in the engine runs on the main thread. Worker threads (the HTTP worker, the texture
// loader) post their results with runOnMainThread; the director runs what was posted at the start
// of the next frame, in posting order. Something posted while the queue runs waits one more frame.

#include <cassert>
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

// The thread that calls this becomes the main thread. The first engine call made does it
// implicitly; tests and hosts call it explicitly at start.
void setMainThread();
bool isMainThread();

#ifndef NDEBUG
#define ENG_ASSERT_MAIN_THREAD() assert(::eng::isMainThread() && "must run on the main thread")
#else
#define ENG_ASSERT_MAIN_THREAD() ((void)0)
#endif

class MainThreadQueue {
public:
    static MainThreadQueue* getInstance();

    // Any thread.
    void post(std::function<void()> function);
    // Main thread: runs what was posted before this call began.
    void runPending();
    // Drops everything still queued (tests reset the engine between cases).
    void clear();
    size_t pendingCount();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
};

inline void runOnMainThread(std::function<void()> function) {
    MainThreadQueue::getInstance()->post(std::move(function));
}

} // namespace eng
