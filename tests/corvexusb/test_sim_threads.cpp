// The receiver inside cxRcv on the simulated link while the UI thread acts: what only the simulated
// device has (what every backend does is in test_sim_conformance.cpp). Run under ThreadSanitizer
// as well.
#include "corvexusb/sim_link_fixture.h"
#include "sim/sim_control.h"
#include "support/receiver_thread.h"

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

TEST_F(SimThreads, UnplugCommandEndsAWaitingReceiver) {
    ReceiverThread receiver(ReceiverThread::OnLoss::LeaveOpen);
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
