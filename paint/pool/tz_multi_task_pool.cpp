#include "paint/pool/tz_multi_task_pool.h"

#include "engine/core/log.h"

#include <cxxabi.h>

#include <exception>

namespace {

// Reports the running task done if its thread ends inside it (pthread_exit unwinds through
// the worker loop), so the submitter's wait still ends and the next hand-out finds the worker
// dead. Declared before the worker's locks, it fires after lifeMutex has been released.
class DoneOnThreadEnd {
public:
    explicit DoneOnThreadEnd(TZMultiTaskPool::_ThreadData* data) : m_data(data) {}
    ~DoneOnThreadEnd() {
        if (!m_armed) {
            return;
        }
        std::lock_guard<std::mutex> done(m_data->doneMutex);
        m_data->taskDone = true;
        m_data->doneCondition.notify_one();
    }
    DoneOnThreadEnd(const DoneOnThreadEnd&) = delete;
    DoneOnThreadEnd& operator=(const DoneOnThreadEnd&) = delete;

    void arm(bool armed) { m_armed = armed; }

private:
    TZMultiTaskPool::_ThreadData* m_data;
    bool m_armed = false;
};

// A throwing task would end its detached thread through std::terminate: log what it threw and
// return, so the worker still reports the task done. The end of the thread itself (a forced
// unwind) must pass; it carries no exception object, so its handler binds a null reference,
// which the null check of the undefined-behaviour sanitizer would stop.
__attribute__((no_sanitize("null"))) void runTask(const std::function<void()>& task) {
    try {
        task();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        eng::log("TZMultiTaskPool: task threw: %s", e.what());
    } catch (...) {
        eng::log("TZMultiTaskPool: task threw an unknown exception");
    }
}

} // namespace

TZMultiTaskPool* TZMultiTaskPool::sharedInstance() {
    // Never destroyed: detached workers wait on its records until the process ends.
    static TZMultiTaskPool* const s_pool = new TZMultiTaskPool();
    return s_pool;
}

void TZMultiTaskPool::ensureWorkers(int count) {
    while (static_cast<int>(workers.size()) < count) {
        createWorker();
    }
}

void TZMultiTaskPool::addTask(std::function<void()> task) {
    tasks.push_back(std::move(task));
}

int TZMultiTaskPool::workerCount() const {
    return static_cast<int>(workers.size());
}

void TZMultiTaskPool::createWorker() {
    auto* data = new _ThreadData();
    startThread(data);
    workers.push_back(data);
}

void TZMultiTaskPool::startThread(_ThreadData* data) {
    std::thread thread(&TZMultiTaskPool::threadRunnable, this, data);
    {
        std::unique_lock<std::mutex> start(data->startMutex);
        data->startCondition.wait(start, [data] { return data->running; });
    }
    thread.detach();
    data->thread = std::move(thread);
}

void TZMultiTaskPool::threadRunnable(_ThreadData* data) {
    DoneOnThreadEnd doneOnThreadEnd(data);
    std::unique_lock<std::mutex> life(data->lifeMutex);
    std::unique_lock<std::mutex> start(data->startMutex);
    data->running = true;
    data->startCondition.notify_all();
    for (;;) {
        data->startCondition.wait(start, [data] { return data->taskPending; });
        data->taskPending = false;
        doneOnThreadEnd.arm(true);
        runTask(*data->task);
        doneOnThreadEnd.arm(false);
        std::lock_guard<std::mutex> done(data->doneMutex);
        data->taskDone = true;
        data->doneCondition.notify_one();
    }
}

void TZMultiTaskPool::runAndWait() {
    runAndWait([] {});
}

void TZMultiTaskPool::runAndWait(const std::function<void()>& meanwhile) {
    const int n = static_cast<int>(tasks.size());
    if (n == 0) {
        meanwhile();
        return;
    }
    ensureWorkers(n);

    for (int j = 0; j < n; ++j) {
        _ThreadData* data = workers[j];
        if (data->lifeMutex.try_lock()) {
            data->lifeMutex.unlock();
            eng::log("why thread %d is exited? create new.", j);
            {
                std::lock_guard<std::mutex> start(data->startMutex);
                data->running = false;
            }
            startThread(data);
        }
        // Only the worker nests the two locks (startMutex, then doneMutex): the taskDone flag
        // already makes the hand-over independent of timing, so the submitter takes doneMutex
        // only to wait, and the lock order has a single direction.
        std::lock_guard<std::mutex> start(data->startMutex);
        data->task = &tasks[j];
        data->taskPending = true;
        data->startCondition.notify_one();
    }
    meanwhile();
    for (int j = 0; j < n; ++j) {
        _ThreadData* data = workers[j];
        std::unique_lock<std::mutex> done(data->doneMutex);
        data->doneCondition.wait(done, [data] { return data->taskDone; });
        data->taskDone = false;
    }
    tasks.clear();
}
