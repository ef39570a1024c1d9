#pragma once
// The process-wide pool of worker threads the raster algorithms run their per-pixel loops on.
// Submissions come from the main thread, one at a time; task j of a submission always runs on
// worker j, and the submitter blocks until every task has returned. Threads are created once
// and reused; a task must not submit to the pool itself.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TZMultiTaskPool {
public:
    // One worker. Records are owned by the pool and never freed.
    struct _ThreadData {
        std::thread thread;
        std::function<void()>* task = nullptr;
        std::mutex startMutex;
        std::condition_variable startCondition;
        std::mutex doneMutex;
        std::condition_variable doneCondition;
        // Held by the worker thread for its whole life: free only before it starts or after it
        // has ended.
        std::mutex lifeMutex;
        bool taskPending = false; // guarded by startMutex
        bool taskDone = false;    // guarded by doneMutex
        bool running = false;     // guarded by startMutex: the thread holds lifeMutex
    };

    static TZMultiTaskPool* sharedInstance();

    void ensureWorkers(int count);
    void addTask(std::function<void()> task);
    void runAndWait();
    // The same, running `meanwhile` on the calling thread while the tasks run.
    void runAndWait(const std::function<void()>& meanwhile);

    // Workers created so far (start-up makes one per CPU core).
    int workerCount() const;

    // The body of each worker thread; submitters never call it.
    void threadRunnable(_ThreadData* data);

private:
    TZMultiTaskPool() = default;

    void createWorker();
    void startThread(_ThreadData* data);

    std::vector<std::function<void()>> tasks;
    std::vector<_ThreadData*> workers;
};
