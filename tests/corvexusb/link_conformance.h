#pragma once
// What every backend of the link library promises through the five functions, as one suite that
// each backend's test runs on its own device: echo, the idle wait, lengths outside a frame,
// unplug and reopen, close, and the receiver's thread beside the UI thread's.
//
// A backend's test supplies a Backend type and instantiates the suite with it:
//   struct Backend {
//     static constexpr int kLinesUnderLoad;  // lines sent while a receiver runs
//     void SetUp();     // device present, link open, the greeting taken
//     void TearDown();  // link closed, the device as the next test expects it
//     void Unplug();    // the device goes away until Replug()
//     void Replug();
//     void InjectFromDevice(Bytes transfer);  // the device sends `transfer` as one transfer
//     std::vector<std::size_t> OversizeTransfers();  // sizes above 4096 worth trying
//     bool WaitsInReceive(const ReceiverThread&);  // the receiver sleeps inside cxRcv
//     void ExpectIdleOpenLink();  // what an open link with nothing under way holds
//     void ExpectClosedLink();    // what a closed link holds
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, LinkConformance, Backend);

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "corvexusb/link_test_support.h"
#include "support/receiver_thread.h"

namespace corvexusb::testing {

template <typename Backend>
class LinkConformance : public ::testing::Test {
  protected:
    using Clock = std::chrono::steady_clock;

    void SetUp() override { backend.SetUp(); }
    void TearDown() override { backend.TearDown(); }

    // Opens the link again as the program does and takes the greeting.
    static void Reopen() {
        ASSERT_NE(cxInit(), 0);
        ASSERT_EQ(cxOpen(0), 0);
        ASSERT_EQ(Send(kWakeFrame), 6);
        ASSERT_EQ(ReceiveText(), kGreeting);
    }

    Backend backend;
};

TYPED_TEST_SUITE_P(LinkConformance);

TYPED_TEST_P(LinkConformance, EchoesALine) {
    ASSERT_EQ(SendLine("hello, device"), 18);
    EXPECT_EQ(ReceiveText(), "hello, device\r\n");
}

// Nothing but a frame or a change of the link ends the wait before its 2 s bound: an idle
// receiver wakes once in 2 s.
TYPED_TEST_P(LinkConformance, IdleReceiveWaitsItsWholeBoundThenReturnsZero) {
    std::vector<std::uint8_t> buffer(CX_MAX_FRAME);
    const auto start = TestFixture::Clock::now();
    EXPECT_EQ(cxRcv(0, CX_MAX_FRAME, buffer.data()), 0);
    const auto waited = TestFixture::Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2000));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    this->backend.ExpectIdleOpenLink();
}

TYPED_TEST_P(LinkConformance, SendRefusesLengthsOutsideAFrameAndSendsNothing) {
    const Bytes line = TextFrame("x");
    struct Case {
        const char* what;
        int length;
        const void* frame;
    };
    const Case cases[] = {
        {"below a header", 3, line.data()},
        {"above 4096", 4097, line.data()},
        {"no frame", 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cxSend(0, c.length, c.frame), 0);
    }
    ASSERT_GT(SendLine("next"), 0);
    EXPECT_EQ(ReceiveText(), "next\r\n");
}

// A transfer above the limit is reported once, above 4096, with only 4096 bytes stored, and the
// frame after it arrives whole.
TYPED_TEST_P(LinkConformance, ATransferAboveTheLimitIsReportedAboveItAndTheNextFrameIsWhole) {
    for (const std::size_t size : this->backend.OversizeTransfers()) {
        SCOPED_TRACE("transfer of " + std::to_string(size) + " bytes");
        const Bytes oversize = TestFile(size);
        this->backend.InjectFromDevice(oversize);
        this->backend.InjectFromDevice(TextFrame("next"));

        Bytes buffer(CX_MAX_FRAME + 32, 0xEE);
        int result = 0;
        const auto deadline = TestFixture::Clock::now() + std::chrono::seconds(5);
        while (result == 0 && TestFixture::Clock::now() < deadline) {
            result = cxRcv(0, CX_MAX_FRAME, buffer.data());
        }
        EXPECT_GT(result, CX_MAX_FRAME);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + CX_MAX_FRAME, oversize.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + CX_MAX_FRAME, buffer.end(),
                                [](std::uint8_t byte) { return byte == 0xEE; }));
        EXPECT_EQ(ReceiveText(), "next");
    }
}

TYPED_TEST_P(LinkConformance, UnplugFailsEverythingUntilTheDeviceIsBack) {
    this->backend.Unplug();
    EXPECT_LT(Receive().result, 0);
    EXPECT_LT(SendLine("anyone?"), 0);
    EXPECT_EQ(cxClose(0), 0);
    EXPECT_EQ(cxInit(), 0);
    EXPECT_EQ(cxOpen(0), CX_OPEN_FAILED);
    EXPECT_LT(Receive().result, 0);

    this->backend.Replug();
    this->Reopen();
    ASSERT_GT(SendLine("back"), 0);
    EXPECT_EQ(ReceiveText(), "back\r\n");
}

TYPED_TEST_P(LinkConformance, UnplugWhileSendingAFileFailsTheNextFrame) {
    const Bytes chunk = Frame(kFileData, AsString(TestFile(4092)));
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_EQ(Send(chunk), 4096);
    }
    this->backend.Unplug();
    EXPECT_LT(Send(chunk), 0);
    EXPECT_LT(Receive().result, 0);
    this->backend.Replug();
}

TYPED_TEST_P(LinkConformance, RepeatedInitAndOpenReopenCleanly) {
    EXPECT_NE(cxInit(), 0);
    EXPECT_NE(cxInit(), 0);
    ASSERT_GT(SendLine("after two inits"), 0);
    EXPECT_EQ(ReceiveText(), "after two inits\r\n");

    this->Reopen();
    this->Reopen();
    this->backend.ExpectIdleOpenLink();
    ASSERT_GT(SendLine("after two opens"), 0);
    EXPECT_EQ(ReceiveText(), "after two opens\r\n");
}

TYPED_TEST_P(LinkConformance, CloseIsHarmlessTwiceAndEndsTheLink) {
    EXPECT_EQ(cxClose(0), 0);
    this->backend.ExpectClosedLink();
    EXPECT_EQ(cxClose(0), 0);
    EXPECT_LT(SendLine("after close"), 0);
    EXPECT_LT(Receive().result, 0);

    this->Reopen();
    ASSERT_GT(SendLine("open again"), 0);
    EXPECT_EQ(ReceiveText(), "open again\r\n");
}

TYPED_TEST_P(LinkConformance, LinesSentWhileTheReceiverWaitsAreEchoedInOrderAndACloseEndsIt) {
    ReceiverThread receiver(ReceiverThread::OnLoss::Close);
    std::vector<std::string> expected;
    for (int i = 0; i < TypeParam::kLinesUnderLoad; ++i) {
        const std::string line = "line " + std::to_string(i);
        ASSERT_EQ(SendLine(line), static_cast<int>(line.size() + 5));
        expected.push_back(line + "\r\n");
    }
    ASSERT_TRUE(WaitUntil([&] { return receiver.Texts().size() == expected.size(); }));

    const auto closed = TestFixture::Clock::now();
    EXPECT_EQ(cxClose(0), 0);
    EXPECT_EQ(receiver.Join(), expected);
    EXPECT_LT(receiver.lastResult(), 0);
    EXPECT_LT(receiver.endedAt() - closed, std::chrono::milliseconds(500));
    this->backend.ExpectClosedLink();
}

TYPED_TEST_P(LinkConformance, CloseEndsAWaitingReceiverAtOnce) {
    ReceiverThread receiver(ReceiverThread::OnLoss::LeaveOpen);
    ASSERT_TRUE(WaitUntil([&] { return this->backend.WaitsInReceive(receiver); }));
    const auto closed = TestFixture::Clock::now();
    EXPECT_EQ(cxClose(0), 0);
    EXPECT_TRUE(receiver.Join().empty());
    EXPECT_LT(receiver.lastResult(), 0);
    EXPECT_LT(receiver.endedAt() - closed, std::chrono::milliseconds(500));
}

TYPED_TEST_P(LinkConformance, AReopenEndsTheWaitingReceiverAndTheNewOpeningWorks) {
    ReceiverThread receiver(ReceiverThread::OnLoss::LeaveOpen);
    ASSERT_TRUE(WaitUntil([&] { return this->backend.WaitsInReceive(receiver); }));
    ASSERT_EQ(cxOpen(0), 0);
    receiver.Join();
    EXPECT_LT(receiver.lastResult(), 0);

    ASSERT_EQ(Send(kWakeFrame), 6);
    EXPECT_EQ(ReceiveText(), kGreeting);
    this->backend.ExpectIdleOpenLink();
}

// The UI thread keeps sending a file while the device goes away; the receiver closes the link
// after its failed cxRcv while the UI thread may be inside cxSend, and the UI thread closes too.
TYPED_TEST_P(LinkConformance, AnUnplugWhileBothThreadsUseTheLinkFailsBothAndTheDeviceComesBack) {
    ReceiverThread receiver(ReceiverThread::OnLoss::Close);
    std::atomic<int> sendResult{0};
    std::atomic<int> framesSent{0};
    std::thread sender([&] {
        const Bytes frame = Frame(kFileData, std::string(4092, 'x'));
        int result = 0;
        while ((result = Send(frame)) > 0) {
            ++framesSent;
        }
        sendResult = result;
    });
    ASSERT_TRUE(WaitUntil([&] { return framesSent.load() >= 20; }));
    this->backend.Unplug();
    sender.join();
    receiver.Join();
    EXPECT_LT(sendResult.load(), 0);
    EXPECT_LT(receiver.lastResult(), 0);
    EXPECT_EQ(cxClose(0), 0);

    this->backend.Replug();
    this->Reopen();
}

REGISTER_TYPED_TEST_SUITE_P(LinkConformance, EchoesALine,
                            IdleReceiveWaitsItsWholeBoundThenReturnsZero,
                            SendRefusesLengthsOutsideAFrameAndSendsNothing,
                            ATransferAboveTheLimitIsReportedAboveItAndTheNextFrameIsWhole,
                            UnplugFailsEverythingUntilTheDeviceIsBack,
                            UnplugWhileSendingAFileFailsTheNextFrame,
                            RepeatedInitAndOpenReopenCleanly, CloseIsHarmlessTwiceAndEndsTheLink,
                            LinesSentWhileTheReceiverWaitsAreEchoedInOrderAndACloseEndsIt,
                            CloseEndsAWaitingReceiverAtOnce,
                            AReopenEndsTheWaitingReceiverAndTheNewOpeningWorks,
                            AnUnplugWhileBothThreadsUseTheLinkFailsBothAndTheDeviceComesBack);

}  // namespace corvexusb::testing
