/*
 * Tests that tasks a worker thread hands to `UiHandoff` run on the thread running the Qt event
 * loop once a `QtUiHandoffDriver` exists. Each test spins the loop through `RunEventLoopUntil` and
 * checks results only after joining its workers. The cases are a single task, four workers sending
 * 3000 tasks each, and a task queued before the driver is built.
 */
#include "platform/qt/qt_ui_handoff_driver.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A running Qt event loop on the test thread, which is the UI thread here.
class QtUiHandoffDriverTest : public ::testing::Test {
  protected:
    // Runs the event loop until `done` holds or five seconds have passed; returns `done()`.
    template <typename Done>
    bool RunEventLoopUntil(Done done) {
        QTimer poll;
        // Checked once per millisecond on the UI thread; quitting here ends `exec()` early.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) {
                app_.quit();
            }
        });
        poll.start(1);
        // Fallback quit, so a hung hand-off fails the test instead of blocking it; `done()` is
        // then re-read, giving false.
        QTimer::singleShot(5000, &app_, [&] { app_.quit(); });
        app_.exec();
        return done();
    }

    // `QCoreApplication` keeps `argc` by reference, so these members are declared before `app_` to
    // be built first and destroyed after it.
    int argc_ = 1;
    char name_[16] = "test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    UiHandoff handoff_;
};

TEST_F(QtUiHandoffDriverTest, AWorkersTaskRunsOnTheUiThreadInsideTheEventLoop) {
    QtUiHandoffDriver driver(handoff_);
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    bool result = false;
    std::thread worker([&] {
        result = handoff_.RunOnUiThread([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    const bool finished = RunEventLoopUntil([&] { return returned.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(QtUiHandoffDriverTest, AFloodFromSeveralWorkersLosesNoWakeUp) {
    constexpr int kWorkers = 4;
    constexpr int kTasksEach = 3000;
    std::vector<int> perWorker(kWorkers, 0);  // touched by the UI thread only
    std::atomic<int> finished{0};
    std::atomic<bool> allRan{true};
    QtUiHandoffDriver driver(handoff_);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kTasksEach; ++i) {
                // One counter per worker: any lost or repeated task leaves a count other than
                // 3000.
                if (!handoff_.RunOnUiThread([&, w] { ++perWorker[w]; })) {
                    allRan = false;
                }
            }
            ++finished;
        });
    }
    const bool done = RunEventLoopUntil([&] { return finished == kWorkers; });
    handoff_.Close();  // releases any worker still waiting if the loop gave up
    for (auto& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(allRan);
    EXPECT_EQ(perWorker, std::vector<int>(kWorkers, kTasksEach));
}

TEST_F(QtUiHandoffDriverTest, TasksQueuedBeforeTheDriverExistsAreDrained) {
    std::atomic<bool> returned{false};
    std::atomic<bool> queued{false};
    // This wake-up only sets a flag, so the worker's task waits in the hand-off before the driver
    // exists.
    handoff_.SetWakeUp([&] { queued = true; });
    std::thread worker([&] {
        handoff_.RunOnUiThread([] {});
        returned = true;
    });
    while (!queued) {
        std::this_thread::yield();
    }
    // The test ends only if this driver runs the task queued earlier.
    QtUiHandoffDriver driver(handoff_);
    const bool finished = RunEventLoopUntil([&] { return returned.load(); });
    handoff_.Close();
    worker.join();
    EXPECT_TRUE(finished);
}

}  // namespace
