// The UI thread and the receiver on one simulated link at the same time: sends and closes while
// the receiver waits inside cxRcv. Run under ThreadSanitizer as well.
#include "sim/sim_control.h"
#include "sim_link_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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

  private:
    void Run() {
        std::vector<std::uint8_t> buffer(CX_MAX_FRAME);
        int result = 0;
        while ((result = cxRcv(0, CX_MAX_FRAME, buffer.data())) >= 0) {
            if (result == 0) {
                continue;
            }
            const Bytes frame(buffer.begin(), buffer.begin() + result);
            texts_.push_back(Text(frame));
        }
        lastResult_ = result;
    }

    std::vector<std::string> texts_;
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
    ASSERT_TRUE(WaitUntil([] { return sim::ReadCounters().receiversInside == 1; }));
    cxClose(0);
    EXPECT_TRUE(receiver.Join().empty());
    EXPECT_LT(receiver.lastResult(), 0);
}

TEST_F(SimThreads, ReopenEndsTheReceiverOfTheEarlierOpen) {
    Receiver receiver;
    ASSERT_TRUE(WaitUntil([] { return sim::ReadCounters().receiversInside == 1; }));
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

// An idle receive sleeps until something concerns it: a frame from the device, a change of the
// link, a send that failed with a negative result (its sender may give the link up without a
// close), or else the end of its 2 s bound. Nothing else wakes it.
TEST_F(SimThreads, AnIdleReceiveEndsOnlyOnAnEventOrAtItsBound) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* what;
        std::function<void()> event;  // done while the receiver waits
        std::function<bool(int)> resultIsRight;
        milliseconds shortest;  // from the start of the receive
        milliseconds longest;   // from the event
    };
    const auto frame = [](int result) { return result > 0; };
    const auto nothing = [](int result) { return result == 0; };
    const auto lost = [](int result) { return result < 0; };
    const Case cases[] = {
        {"nothing happens", [] {}, nothing, milliseconds(2000), milliseconds(2500)},
        {"the device sends a frame", [] { SendLine("hello"); }, frame, {}, milliseconds(500)},
        {"a send fails with a negative result",
         [] {
             sim::FailNextSends(1, -1);
             SendLine("lost");
         },
         nothing,
         {},
         milliseconds(500)},
        {"a short send",
         [] {
             sim::FailNextSends(1, 2);
             SendLine("short");
         },
         nothing, milliseconds(2000), milliseconds(2500)},
        {"the link is closed", [] { cxClose(0); }, lost, {}, milliseconds(500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> result{0};
        Clock::time_point started;
        Clock::time_point ended;
        std::thread receiver([&] {
            std::vector<std::uint8_t> buffer(CX_MAX_FRAME);
            started = Clock::now();
            result = cxRcv(0, CX_MAX_FRAME, buffer.data());
            ended = Clock::now();
        });
        ASSERT_TRUE(WaitUntil([] { return sim::ReadCounters().receiversInside == 1; }));
        const auto eventAt = Clock::now();
        c.event();
        receiver.join();
        EXPECT_TRUE(c.resultIsRight(result.load())) << result.load();
        EXPECT_GE(ended - started, c.shortest);
        EXPECT_LT(ended - eventAt, c.longest);
        sim::Reset();
        OpenSimLink();
    }
}

}  // namespace
