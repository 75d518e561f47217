// Faults of the simulated device, armed through the sim backend's test-only controls.
#include "corvexusb/sim_link_fixture.h"
#include "sim/sim_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvexusb::testing;
namespace sim = corvexusb::sim;
using std::chrono::milliseconds;

using SimFaults = OpenSimLinkTest;

// Each case arms FailNextSends(count, result), so that the next count sends return that result and
// reach no device. A following real line must still be delivered and echoed, which shows that the
// armed failures are used up.
TEST_F(SimFaults, FailedSendsReturnTheArmedResultAndDeliverNothing) {
    struct Case {
        const char* what;
        int count;
        int result;
    };
    const Case cases[] = {
        {"short count", 2, 3},
        {"nothing sent", 1, 0},
        {"link failed", 1, -1},
        {"another negative value", 3, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::FailNextSends(c.count, c.result);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(SendLine("lost " + std::to_string(i)), c.result);
        }
        // 14 is the 4-byte header, the 9 letters of "delivered" and the closing NUL.
        ASSERT_EQ(SendLine("delivered"), 14);
        EXPECT_EQ(ReceiveText(), "delivered\r\n");
    }
    // Failed sends add nothing to hostFrames, however many were armed; the 7 lost lines across all
    // cases leave the count at the delivered frames alone.
    EXPECT_EQ(sim::ReadCounters().hostFrames, 1 + 4);  // the wake frame and one line per case
}

// The armed value is returned by exactly one cxRcv, even -32768. The device's echo of "kept" was
// queued before that failure and is still the next frame received.
TEST_F(SimFaults, FailedReceiveReturnsTheArmedValueOnceAndKeepsTheQueue) {
    for (int result : {-1, -7, -32768}) {
        SCOPED_TRACE(result);
        ASSERT_GT(SendLine("kept"), 0);
        sim::FailNextReceive(result);
        std::vector<std::uint8_t> buffer(CX_MAX_FRAME);
        EXPECT_EQ(cxRcv(0, CX_MAX_FRAME, buffer.data()), result);
        EXPECT_EQ(ReceiveText(), "kept\r\n");
    }
}

TEST_F(SimFaults, OversizeFrameReturnsItsLengthAndStoresOnlyTheCapacity) {
    // i * 7 truncated to a byte gives every position a changing value, so a shifted or misplaced
    // byte shows in the comparison.
    Bytes oversize(5000);
    for (std::size_t i = 0; i < oversize.size(); ++i) {
        oversize[i] = static_cast<std::uint8_t>(i * 7);
    }
    sim::InjectFrame(oversize);
    // 64 guard bytes of 0xEE past the capacity must come back untouched, while cxRcv still reports
    // all 5000 bytes of the frame.
    Bytes buffer(CX_MAX_FRAME + 64, 0xEE);
    EXPECT_EQ(cxRcv(0, CX_MAX_FRAME, buffer.data()), 5000);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + CX_MAX_FRAME),
              Bytes(oversize.begin(), oversize.begin() + CX_MAX_FRAME));
    EXPECT_EQ(Bytes(buffer.begin() + CX_MAX_FRAME, buffer.end()), Bytes(64, 0xEE));
}

TEST_F(SimFaults, MalformedFramesArriveByteForByte) {
    const std::vector<Bytes> frames = {
        {0x00},                                    // one byte
        {0x00, 0x02, 0x00, 0x00},                  // length field below a header
        {0x00, 0x40, 0x00, 0x00, 'h', 'i', 0x00},  // length field above the bytes
        {0x00, 0x06, 0x00, 0x00, 'h', 'i'},        // text without its NUL
        {0x00, 0x04, 0x80, 0x00},                  // an empty last frame of type 0x8000
    };
    // All frames are queued before any is received, so the loop below also checks that they leave
    // in the order they were injected.
    for (const Bytes& frame : frames) {
        sim::InjectFrame(frame);
    }
    for (const Bytes& frame : frames) {
        const Received received = Receive();
        // The result is the frame's real size, not its length field, and no header is checked.
        ASSERT_EQ(received.result, static_cast<int>(frame.size()));
        EXPECT_EQ(received.frame, frame);
    }
}

// After "one" and "two" (8 = 4 + 3 + NUL each) are delivered, the unplug takes effect. From then
// on sends and receives fail, cxInit finds no device and cxOpen fails.
TEST_F(SimFaults, UnplugAtAHostFrameLosesTheDeviceUntilReplug) {
    sim::UnplugAtHostFrame(3);
    EXPECT_EQ(SendLine("one"), 8);
    EXPECT_EQ(SendLine("two"), 8);
    EXPECT_LT(SendLine("three"), 0);
    EXPECT_LT(Receive().result, 0);
    EXPECT_LT(SendLine("four"), 0);
    EXPECT_EQ(cxInit(), 0);
    EXPECT_NE(cxOpen(0), 0);

    // Replug brings the device back; the link is opened again before it is used.
    sim::Replug();
    OpenSimLink();
    ASSERT_GT(SendLine("back"), 0);
    EXPECT_EQ(ReceiveText(), "back\r\n");
}

// cxInit is polled every 5 ms until it finds the device again, with a 10 s limit. The link is then
// opened so that TearDown finds it open.
TEST_F(SimFaults, UnplugForADurationComesBackByItself) {
    sim::UnplugFor(milliseconds(100));
    EXPECT_LT(Receive().result, 0);
    EXPECT_EQ(cxInit(), 0);
    EXPECT_NE(cxOpen(0), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cxInit() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device never came back";
        std::this_thread::sleep_for(milliseconds(5));
    }
    OpenSimLink();
}

// Reset is called while both faults are still armed. It must close the link, so the next send
// fails, and neither fault may fire after reopening: "clean" goes through with 10 = 4 + 5 + NUL.
TEST_F(SimFaults, ResetClosesTheLinkAndClearsFaults) {
    sim::FailNextSends(5, -1);
    sim::UnplugAtHostFrame(1);
    sim::Reset();
    EXPECT_LT(SendLine("closed"), 0);
    OpenSimLink();
    ASSERT_EQ(SendLine("clean"), 10);
    EXPECT_EQ(ReceiveText(), "clean\r\n");
}

}  // namespace
