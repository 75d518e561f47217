// The double that stands in for the link library: what it returns, what it logs, and its waits.
#include "support/link_double.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace link_double;

// Reset runs before each test so that queued results and frames, default results and the call log
// left by an earlier test cannot leak into this one.
class LinkDouble : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
};

// A queued result is used up by one call of its function, in queue order. Once that queue is
// empty, the function falls back to its default: init gives 1, open and close give 0, and send
// gives the length it was passed, here 6.
TEST_F(LinkDouble, ScriptedResultsComeFirstThenDefaults) {
    QueueResult(Fn::Init, 0);
    QueueResult(Fn::Send, 3);
    QueueResult(Fn::Send, -2);
    const std::uint8_t frame[] = {0x00, 0x06, 0x00, 0x00, 0x0A, 0x00};

    EXPECT_EQ(cxInit(), 0);
    EXPECT_EQ(cxInit(), 1);
    EXPECT_EQ(cxOpen(0), 0);
    EXPECT_EQ(cxSend(0, 6, frame), 3);
    EXPECT_EQ(cxSend(0, 6, frame), -2);
    EXPECT_EQ(cxSend(0, 6, frame), 6);
    EXPECT_EQ(cxClose(0), 0);

    const Bytes sent(std::begin(frame), std::end(frame));
    // A scripted send that reports 3 or -2 still logs its call and its bytes, so all three sends
    // show up as frames.
    const std::vector<Call> expected = {
        {Fn::Init, 0, 0, {}},   {Fn::Init, 0, 0, {}},   {Fn::Open, 0, 0, {}},
        {Fn::Send, 0, 6, sent}, {Fn::Send, 0, 6, sent}, {Fn::Send, 0, 6, sent},
        {Fn::Close, 0, 0, {}},
    };
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>(3, sent));
}

// Frames and scripted results share one receive queue and come out in the order they were queued.
// A frame is copied only up to the buffer's capacity. The call returns the frame's full length
// (5), or the result queued with the frame (5000). Once the queue is empty, receive gives 0 until
// SetDefaultResult changes that.
TEST_F(LinkDouble, ReceiveDeliversFramesAndResultsInOrder) {
    QueueFrame({0x00, 0x05, 0x00, 0x00, 0x00});
    QueueResult(Fn::Rcv, -1);
    QueueFrame({0x00, 0x06, 0x00, 0x01, 0x41, 0x42}, 5000);
    std::uint8_t buffer[4] = {};

    EXPECT_EQ(cxRcv(0, 4, buffer), 5);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x00, 0x05, 0x00, 0x00}));  // cut at capacity
    EXPECT_EQ(cxRcv(0, 4, buffer), -1);
    EXPECT_EQ(cxRcv(0, 4, buffer), 5000);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x00, 0x06, 0x00, 0x01}));
    EXPECT_EQ(cxRcv(0, 4, buffer), 0);
    SetDefaultResult(Fn::Rcv, -3);
    EXPECT_EQ(cxRcv(0, 4, buffer), -3);
    EXPECT_EQ(CallCount(Fn::Rcv), 5u);
    // The receive log entry holds the capacity passed, 4, and no bytes.
    EXPECT_EQ(Log().front(), (Call{Fn::Rcv, 0, 4, {}}));
}

// The receiver loops while results are non-negative, so the queued -1 is what ends its loop and
// makes it close.
TEST_F(LinkDouble, WaitsFollowAReceiverThread) {
    std::uint8_t buffer[CX_MAX_FRAME];
    int lastResult = 0;
    std::thread receiver([&] {
        while ((lastResult = cxRcv(0, CX_MAX_FRAME, buffer)) >= 0) {
        }
        cxClose(0);
    });
    // Two logged receives show the receiver is already polling the empty queue before a frame
    // arrives.
    EXPECT_TRUE(WaitForCalls(Fn::Rcv, 2));
    QueueFrame({0x00, 0x04, 0x80, 0x01});
    EXPECT_TRUE(WaitForRcvDrained());
    QueueResult(Fn::Rcv, -1);
    EXPECT_TRUE(WaitForCalls(Fn::Close, 1));
    receiver.join();
    EXPECT_EQ(lastResult, -1);
    // A wait that is never met returns false once its timeout, here 20 ms, runs out.
    EXPECT_FALSE(WaitForCalls(Fn::Close, 2, std::chrono::milliseconds(20)));
}

}  // namespace
