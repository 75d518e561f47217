/*
 * Tests the hand-off of tasks from worker threads to the thread that built the UiHandoff. A
 * worker's RunOnUiThread queues a task, calls the wake-up callback and blocks until the task has
 * run (true) or the hand-off closes (false), while Drain runs queued tasks on the UI thread. The
 * tests check ordering, exactly-once running, what Close does to queued and running tasks, and
 * exceptions.
 */
#include "platform/ui_handoff.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The test thread plays the UI thread: it constructs the hand-off and drains it itself.
class UiHandoffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Counts queued tasks: the callback is expected once per task queued, and AwaitQueued
        // waits on this count.
        handoff_.SetWakeUp([this] { ++wakeUps_; });
    }

    // Waits until `count` tasks have been queued in all, judged by the wake-ups.
    void AwaitQueued(int count) {
        // Spins with no timeout, so a task that is never queued hangs the test.
        while (wakeUps_ < count) {
            std::this_thread::yield();
        }
    }

    // Starts a worker that hands `task` over and reports what RunOnUiThread returned.
    std::future<bool> Worker(UiHandoff::Task task) {
        // launch::async forces a real thread, so the worker can block in RunOnUiThread while this
        // thread drains.
        return std::async(std::launch::async,
                          [this, task = std::move(task)] { return handoff_.RunOnUiThread(task); });
    }

    const std::thread::id uiThread_ = std::this_thread::get_id();
    UiHandoff handoff_;
    std::atomic<int> wakeUps_{0};
};

TEST_F(UiHandoffTest, TasksRunOnTheUiThreadInTheOrderQueuedAndWorkersWaitForThem) {
    std::vector<std::string> ran;  // touched by the UI thread only
    std::vector<std::thread::id> ranOn;
    std::vector<std::future<bool>> workers;
    for (const char* name : {"first", "second", "third"}) {
        workers.push_back(Worker([&, name] {
            ran.push_back(name);
            ranOn.push_back(std::this_thread::get_id());
        }));
        AwaitQueued(static_cast<int>(workers.size()));
    }
    // 50 ms with no drain shows the first worker still blocked on its task.
    EXPECT_EQ(workers[0].wait_for(50ms), std::future_status::timeout)
        << "a worker goes on only once its task has run";

    // Drain returns how many tasks it ran, here all 3.
    EXPECT_EQ(handoff_.Drain(), 3u);
    for (auto& worker : workers) {
        EXPECT_TRUE(worker.get());
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, uiThread_));
    EXPECT_EQ(handoff_.Drain(), 0u);
}

TEST_F(UiHandoffTest, ManyTasksFromSeveralWorkersEachRunOnceInEachWorkersOrder) {
    constexpr int kWorkers = 4;
    constexpr int kTasksEach = 2000;
    std::vector<std::vector<int>> seen(kWorkers);  // touched by the UI thread only
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kTasksEach; ++i) {
                // Each call blocks until its task has run, so a worker has at most one task
                // pending, and the UI thread sees its values in order.
                EXPECT_TRUE(handoff_.RunOnUiThread([&, w, i] { seen[w].push_back(i); }));
            }
            ++finished;
        });
    }
    // The workers can only finish if this thread keeps draining; without the loop they would wait
    // forever.
    while (finished < kWorkers) {
        handoff_.Drain();
    }
    for (auto& worker : workers) {
        worker.join();
    }
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(seen[w].size(), static_cast<std::size_t>(kTasksEach));
        for (int i = 0; i < kTasksEach; ++i) {
            ASSERT_EQ(seen[w][i], i) << "worker " << w;
        }
    }
    // 4 workers times 2000 tasks gives 8000 wake-ups.
    EXPECT_EQ(wakeUps_, kWorkers * kTasksEach) << "one wake-up per task queued";
}

TEST_F(UiHandoffTest, CloseReleasesAWaitingWorkerAtOnceAndNothingRunsAfterIt) {
    bool ran = false;
    auto worker = Worker([&] { ran = true; });
    AwaitQueued(1);

    const auto closedAt = std::chrono::steady_clock::now();
    // The queued task is never drained, so the worker's false return within 200 ms can only come
    // from Close.
    handoff_.Close();
    ASSERT_EQ(worker.wait_for(1s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, 200ms);
    EXPECT_FALSE(worker.get());

    // The temporary future's get() waits for the new worker, which must return false without
    // blocking.
    EXPECT_FALSE(Worker([&] { ran = true; }).get()) << "a closed hand-off refuses at once";
    EXPECT_FALSE(handoff_.RunOnUiThread([&] { ran = true; }));
    handoff_.Close();
    EXPECT_EQ(handoff_.Drain(), 0u);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(handoff_.IsClosed());
    EXPECT_EQ(wakeUps_, 1) << "refused tasks wake nobody";
}

TEST_F(UiHandoffTest, ATaskRunningWhenTheHandoffClosesIsFinishedTheRestDropped) {
    std::vector<std::string> ran;
    auto closing = Worker([&] {
        ran.push_back("closing");
        // Closing from inside a running task lets that task finish, as "after close" shows, while
        // the still-queued "dropped" task never runs.
        handoff_.Close();
        ran.push_back("after close");
    });
    AwaitQueued(1);
    auto dropped = Worker([&] { ran.push_back("dropped"); });
    AwaitQueued(2);

    EXPECT_EQ(handoff_.Drain(), 1u);
    EXPECT_TRUE(closing.get()) << "its task ran to its end";
    EXPECT_FALSE(dropped.get());
    EXPECT_EQ(ran, (std::vector<std::string>{"closing", "after close"}));
}

TEST_F(UiHandoffTest, ADrainRunsOnlyWhatWasQueuedWhenItBegan) {
    std::future<bool> second;
    auto first = Worker([&] {
        // The second task is queued from inside the first while Drain is running, so the first
        // Drain must not pick it up.
        second = Worker([] {});
        AwaitQueued(2);  // queued while this drain runs
    });
    AwaitQueued(1);

    EXPECT_EQ(handoff_.Drain(), 1u);
    EXPECT_TRUE(first.get());
    EXPECT_EQ(second.wait_for(20ms), std::future_status::timeout);
    EXPECT_EQ(handoff_.Drain(), 1u);
    EXPECT_TRUE(second.get());
}

TEST_F(UiHandoffTest, ATaskThatThrowsStillReleasesItsWorker) {
    auto worker = Worker([] { throw std::runtime_error("task failed"); });
    AwaitQueued(1);
    // The exception escapes Drain, yet the worker is still told its task ran.
    EXPECT_THROW(handoff_.Drain(), std::runtime_error);
    EXPECT_TRUE(worker.get());
}

TEST_F(UiHandoffTest, OnTheUiThreadATaskRunsAtOnce) {
    int runs = 0;
    EXPECT_TRUE(handoff_.RunOnUiThread([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    // Called on the UI thread, the task runs inline and nothing is queued, so no wake-up.
    EXPECT_EQ(wakeUps_, 0);
    handoff_.Close();
    EXPECT_FALSE(handoff_.RunOnUiThread([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST_F(UiHandoffTest, ReplacingTheWakeUpWaitsForARunningOne) {
    std::atomic<bool> inWakeUp{false};
    std::atomic<bool> wakeUpDone{false};
    handoff_.SetWakeUp([&] {
        inWakeUp = true;
        std::this_thread::sleep_for(100ms);
        wakeUpDone = true;
    });
    auto worker = Worker([] {});
    while (!inWakeUp) {
        std::this_thread::yield();
    }
    // The old callback sleeps 100 ms, so wakeUpDone being true just after SetWakeUp returns shows
    // that SetWakeUp waited for it.
    handoff_.SetWakeUp({});
    EXPECT_TRUE(wakeUpDone) << "the old callback had finished before SetWakeUp returned";
    handoff_.Close();
    EXPECT_FALSE(worker.get());
}

TEST_F(UiHandoffTest, UnderAConcurrentCloseEveryTaskRunsOnceOrNeverAndEveryWorkerReturns) {
    constexpr int kWorkers = 4;
    for (int round = 0; round < 20; ++round) {
        UiHandoff handoff;
        int ranCount = 0;  // touched by the UI thread only
        std::atomic<int> accepted{0};
        std::atomic<int> finished{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    if (handoff.RunOnUiThread([&] { ++ranCount; })) {
                        ++accepted;
                    }
                }
                ++finished;
            });
        }
        std::thread closer([&] {
            // The close moves 150 µs later each round, from at once up to 2850 µs, so it lands at
            // different points among the 800 calls.
            std::this_thread::sleep_for(std::chrono::microseconds(round * 150));
            handoff.Close();
        });
        while (finished < kWorkers) {
            // After the close each Drain runs nothing, and the remaining calls return false, so
            // the loop ends.
            handoff.Drain();
        }
        closer.join();
        for (auto& worker : workers) {
            worker.join();
        }
        // Every task whose call returned true ran exactly once, and no refused one ran.
        EXPECT_EQ(ranCount, accepted) << "round " << round;
    }
}

}  // namespace
