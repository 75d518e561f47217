// The UI thread and the receiver on one simulated link at the same time: sends and closes while
// the receiver waits inside cxRcv. Run under ThreadSanitizer as well.
#include "sim_control.h"
#include "sim_link_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvexusb::testing;
namespace sim = corvexusb::sim;
using std::chrono::milliseconds;

using SimThreads = OpenSimLinkTest;

// Polls `condition` until it holds or ten seconds have passed; returns whether it held.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// A receiver as the program runs one: cxRcv in a loop until the link fails.
class Receiver {
  public:
    Receiver() : thread_([this] { Run(); }) {}
    // Shuts down as the program does when a test ends early: close the link, then join.
    ~Receiver() {
        if (thread_.joinable()) {
            cxClose(0);
            thread_.join();
        }
    }

    // Waits for the receiver to end (after a negative cxRcv) and returns what it collected.
    std::vector<std::string> Join() {
        thread_.join();
        return texts_;
    }
    int lastResult() const { return lastResult_; }
    long idleReturns() const { return idleReturns_; }

  private:
    void Run() {
        std::vector<std::uint8_t> buffer(CX_MAX_FRAME);
        int result = 0;
        while ((result = cxRcv(0, CX_MAX_FRAME, buffer.data())) >= 0) {
            if (result == 0) {
                ++idleReturns_;
                continue;
            }
            const Bytes frame(buffer.begin(), buffer.begin() + result);
            texts_.push_back(Text(frame));
        }
        lastResult_ = result;
    }

    std::vector<std::string> texts_;
    std::atomic<long> idleReturns_{0};
    int lastResult_ = 0;
    std::thread thread_;
};

TEST_F(SimThreads, SendLoopWhileAnotherThreadReceives) {
    constexpr int kLines = 2000;
    std::vector<std::string> expected;
    const long framesBefore = sim::ReadCounters().deviceFrames;  // the greeting, taken already
    Receiver receiver;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "line " + std::to_string(i);
        ASSERT_EQ(SendLine(line), static_cast<int>(line.size() + 5));
        expected.push_back(line + "\r\n");
    }
    EXPECT_TRUE(
        WaitUntil([&] { return sim::ReadCounters().deviceFrames >= framesBefore + kLines; }));
    cxClose(0);
    EXPECT_EQ(receiver.Join(), expected);
    EXPECT_LT(receiver.lastResult(), 0);
    EXPECT_EQ(sim::ReadCounters().maxReceiversInside, 1);
}

TEST_F(SimThreads, CloseEndsAWaitingReceiver) {
    Receiver receiver;
    ASSERT_TRUE(WaitUntil([&] { return receiver.idleReturns() >= 2; }));
    cxClose(0);
    EXPECT_TRUE(receiver.Join().empty());
    EXPECT_LT(receiver.lastResult(), 0);
}

TEST_F(SimThreads, ReopenEndsTheReceiverOfTheEarlierOpen) {
    Receiver receiver;
    ASSERT_TRUE(WaitUntil([&] { return receiver.idleReturns() >= 1; }));
    ASSERT_EQ(cxOpen(0), 0);
    receiver.Join();
    EXPECT_LT(receiver.lastResult(), 0);
}

TEST_F(SimThreads, UnplugCommandEndsAWaitingReceiver) {
    Receiver receiver;
    ASSERT_EQ(SendLine("unplug 50"), 14);
    receiver.Join();
    EXPECT_LT(receiver.lastResult(), 0);
}

}  // namespace
