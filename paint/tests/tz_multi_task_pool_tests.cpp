/*
 * Tasks are queued with addTask and run by runAndWait, which returns once they have finished; the
 * tests check which thread ran each task, how often it ran, and what happens when one throws or
 * ends its thread. They all use the one shared pool, whose workers outlive a test. Expectations
 * about the worker count are therefore set against a count read beforehand or raised with
 * ensureWorkers, not against an empty pool.
 */
#include "paint/pool/tz_multi_task_pool.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TZMultiTaskPool* pool() {
    return TZMultiTaskPool::sharedInstance();
}

// Runs `count` tasks and answers the thread each ran on.
std::vector<std::thread::id> runRecordingThreads(int count) {
    // Each task writes only its own slot, so no lock is needed, and the slots are read only after
    // runAndWait has returned. A slot that still holds the default id means its task did not run.
    std::vector<std::thread::id> ids(count);
    for (int j = 0; j < count; ++j) {
        pool()->addTask([&ids, j] { ids[j] = std::this_thread::get_id(); });
    }
    pool()->runAndWait();
    return ids;
}

TEST(TZMultiTaskPool, SharedInstanceIsOnePool) {
    EXPECT_EQ(pool(), TZMultiTaskPool::sharedInstance());
}

TEST(TZMultiTaskPool, EmptySubmissionReturnsAtOnceAndStartsNothing) {
    const int before = pool()->workerCount();
    pool()->runAndWait();
    EXPECT_EQ(pool()->workerCount(), before);
}

TEST(TZMultiTaskPool, EnsureWorkersOnlyGrows) {
    pool()->ensureWorkers(3);
    const int count = pool()->workerCount();
    // Earlier tests may have left more workers behind, so only a lower bound holds here.
    EXPECT_GE(count, 3);
    pool()->ensureWorkers(1);
    EXPECT_EQ(pool()->workerCount(), count);
}

TEST(TZMultiTaskPool, MoreTasksThanWorkersGrowsThePoolAndRunsEveryTask) {
    pool()->ensureWorkers(1);
    // One task more than there are workers forces exactly one new worker: with 3 present, 4 tasks
    // must leave 4.
    const int tasks = pool()->workerCount() + 1;
    const std::vector<std::thread::id> ids = runRecordingThreads(tasks);
    EXPECT_EQ(pool()->workerCount(), tasks);
    for (int j = 0; j < tasks; ++j) {
        EXPECT_NE(ids[j], std::thread::id()) << "task " << j << " did not run";
        EXPECT_NE(ids[j], std::this_thread::get_id()) << "task " << j << " ran on the submitter";
        for (int k = 0; k < j; ++k) {
            EXPECT_NE(ids[j], ids[k]) << "tasks " << k << " and " << j << " shared a worker";
        }
    }
}

TEST(TZMultiTaskPool, TaskJAlwaysRunsOnWorkerJAndThreadsAreReused) {
    const std::vector<std::thread::id> first = runRecordingThreads(4);
    const int workers = pool()->workerCount();
    // Running fewer tasks than before leaves a worker idle, which must neither shift the remaining
    // tasks to other threads nor change the count.
    const std::vector<std::thread::id> second = runRecordingThreads(3);
    EXPECT_EQ(pool()->workerCount(), workers);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(second[j], first[j]);
    }
}

TEST(TZMultiTaskPool, MeanwhileRunsOnTheSubmitterWhileTheTasksRun) {
    // The task waits for the submitter's word and the submitter for the task's: both must be
    // running at once.
    std::atomic<bool> taskStarted{false};
    // If the pool ran the two sides one after the other, the first would wait for ever, so a
    // failure here shows as a hang.
    std::atomic<bool> submitterAnswered{false};
    std::thread::id meanwhileThread;
    pool()->addTask([&] {
        taskStarted = true;
        while (!submitterAnswered) {
            std::this_thread::yield();
        }
    });
    pool()->runAndWait([&] {
        meanwhileThread = std::this_thread::get_id();
        while (!taskStarted) {
            std::this_thread::yield();
        }
        submitterAnswered = true;
    });
    EXPECT_EQ(meanwhileThread, std::this_thread::get_id());
    EXPECT_TRUE(submitterAnswered);
}

TEST(TZMultiTaskPool, MeanwhileRunsAloneWhenThereAreNoTasks) {
    int runs = 0;
    pool()->runAndWait([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(TZMultiTaskPool, EveryTaskRunsExactlyOnceAndTheListEmpties) {
    // The size is fixed at construction because atomics can be neither copied nor moved, which
    // rules out growing the vector later.
    std::vector<std::atomic<int>> runs(5);
    for (int j = 0; j < 5; ++j) {
        pool()->addTask([&runs, j] { runs[j].fetch_add(1); });
    }
    pool()->runAndWait();
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(runs[j].load(), 1) << "task " << j;
    }
    // The finished tasks are gone: a second empty submission runs none of them again.
    pool()->runAndWait();
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(runs[j].load(), 1) << "task " << j;
    }
}

TEST(TZMultiTaskPool, ManyRoundsOfUnevenTasks) {
    pool()->ensureWorkers(2);
    const int workers = pool()->workerCount();
    // Three slots more than there are workers, so the first cycle of rounds also makes the pool
    // grow while it is in use.
    std::vector<int> runs(workers + 3);
    for (int round = 0; round < 300; ++round) {
        // Cycles through 1 to workers + 3 tasks. With 4 workers, round 0 has one task, round 6 has
        // seven and round 7 starts again at one.
        const int count = 1 + round % (workers + 3);
        std::fill(runs.begin(), runs.end(), 0);
        for (int j = 0; j < count; ++j) {
            // Uneven lengths: some tasks return at once, others spin a while.
            const int spins = ((round * 7 + j * 13) % 5) * 2000;
            pool()->addTask([&runs, j, spins] {
                // Volatile keeps the compiler from dropping a loop whose result is not used.
                volatile int sink = 0;
                for (int i = 0; i < spins; ++i) {
                    sink = sink + i;
                }
                ++runs[j];
            });
        }
        pool()->runAndWait();
        for (int j = 0; j < static_cast<int>(runs.size()); ++j) {
            // Slots beyond this round's tasks must stay 0, which catches a worker that repeats its
            // task from a longer round.
            ASSERT_EQ(runs[j], j < count ? 1 : 0) << "round " << round << " task " << j;
        }
    }
}

TEST(TZMultiTaskPool, ThrowingTaskIsLoggedAndTheWorkerStaysUsable) {
    hltest::LogCapture log;
    std::atomic<int> others{0};
    pool()->addTask([] { throw std::runtime_error("out of pixels"); });
    // Placed between two throwing tasks to show that neither failure stops the others. The second
    // one throws an int, which has no message to log.
    pool()->addTask([&others] { others.fetch_add(1); });
    pool()->addTask([] { throw 42; });
    pool()->runAndWait();
    EXPECT_EQ(others.load(), 1);
    EXPECT_TRUE(log.contains("TZMultiTaskPool: task threw: out of pixels"));
    EXPECT_TRUE(log.contains("TZMultiTaskPool: task threw an unknown exception"));

    const int workers = pool()->workerCount();
    const std::vector<std::thread::id> ids = runRecordingThreads(3);
    EXPECT_EQ(pool()->workerCount(), workers);
    for (const std::thread::id& id : ids) {
        EXPECT_NE(id, std::thread::id());
    }
    EXPECT_FALSE(log.containsFragment("is exited"));
}

TEST(TZMultiTaskPool, WorkerWhoseThreadEndedIsReplacedOnTheSameRecord) {
    const std::vector<std::thread::id> before = runRecordingThreads(2);
    const int workers = pool()->workerCount();
    hltest::LogCapture log;
    pool()->addTask([] {});
    // Ends the thread of worker 1 from inside its task. The submission must still return, and the
    // loss is noticed only at the next one, so nothing is logged yet.
    pool()->addTask([] { pthread_exit(nullptr); });
    pool()->runAndWait();
    EXPECT_FALSE(log.containsFragment("is exited"));

    const std::vector<std::thread::id> after = runRecordingThreads(2);
    EXPECT_TRUE(log.contains("why thread 1 is exited? create new."));
    EXPECT_FALSE(log.contains("why thread 0 is exited? create new."));
    EXPECT_EQ(pool()->workerCount(), workers);
    EXPECT_EQ(after[0], before[0]);
    // The new id is not compared with the old one, because the system may give an ended thread's
    // id to its successor.
    EXPECT_NE(after[1], std::thread::id());

    // The replacement keeps working like any other worker.
    log.clear();
    const std::vector<std::thread::id> again = runRecordingThreads(2);
    EXPECT_EQ(again[1], after[1]);
    EXPECT_FALSE(log.containsFragment("is exited"));
}

} // namespace
