// The simulated device through libCorvexUsb.so's five functions, as the program uses them: what
// only the simulated device does (what every backend does is in test_sim_conformance.cpp).
#include "corvexusb/link_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvexusb::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each test starts on an open link to device 0 and closes it afterwards.
class SimLink : public ::testing::Test {
  protected:
    void SetUp() override { OpenSimLink(); }
    void TearDown() override { cxClose(0); }
};

TEST_F(SimLink, GreetingIsOneTextFrame) {
    // 6 is the 4-byte header, the newline and the NUL; the answer is the greeting in one 60-byte
    // text frame.
    ASSERT_EQ(SendLine("\n"), 6);
    const Received received = Receive();
    ASSERT_EQ(received.result, 60);
    EXPECT_EQ(received.frame, TextFrame(kGreeting));
}

// Data frames carry no NUL: 9 = 4 + 5 and 8 = 4 + 4, and the end frame is a bare 4-byte header.
// The 9 bytes "123456789" give the standard CRC-32 check value CBF43926.
TEST_F(SimLink, AnswersAThreeFrameFileWithItsSizeAndCrc) {
    ASSERT_EQ(Send(Frame(kFileData, "12345")), 9);
    ASSERT_EQ(Send(Frame(kFileData, "6789")), 8);
    ASSERT_EQ(Send(Frame(kFileEnd, "")), 4);
    EXPECT_EQ(ReceiveText(), "file received: 9 bytes, CRC-32 CBF43926\r\n");
}

TEST_F(SimLink, DeviceFileArrivesAsDataFramesAndALastFrame) {
    // 12376 = 3 × 4092 + 100. It is expected to arrive as three full data frames of 4092 payload
    // bytes and an end frame carrying the last 100.
    constexpr std::size_t kSize = 3 * 4092 + 100;
    ASSERT_GT(SendLine("send " + std::to_string(kSize)), 0);
    EXPECT_EQ(ReceiveText(), "sending 12376 bytes\r\n");

    std::string data;
    std::vector<std::uint16_t> types;
    while (types.empty() || types.back() != kFileEnd) {
        const Received received = Receive();
        ASSERT_GT(received.result, 0);
        // Each frame's length field must equal what cxRcv returned for it.
        ASSERT_EQ(LengthField(received.frame), received.result);
        types.push_back(TypeField(received.frame));
        data += Payload(received.frame);
    }
    EXPECT_EQ(types, (std::vector<std::uint16_t>{kFileData, kFileData, kFileData, kFileEnd}));
    ASSERT_EQ(data.size(), kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        ASSERT_EQ(static_cast<std::uint8_t>(data[i]), FilePatternByte(i)) << "byte " << i;
    }
}

TEST_F(SimLink, TheUnplugCommandFailsEverythingUntilTheDeviceComesBackByItself) {
    const auto unplugged = Clock::now();
    // 15 = 4 + the 10 letters of "unplug 300" + NUL; the device then stays away for 300 ms.
    ASSERT_EQ(SendLine("unplug 300"), 15);

    EXPECT_LT(Receive().result, 0);
    EXPECT_LT(SendLine("anyone?"), 0);
    EXPECT_EQ(cxInit(), 0);
    EXPECT_NE(cxOpen(0), 0);
    EXPECT_LT(Receive().result, 0);
    cxClose(0);

    // The loop retries every 10 ms, giving up after 10 s. The device must not come back before the
    // 300 ms it was asked for.
    while (cxInit() == 0 || cxOpen(0) != 0) {
        ASSERT_LT(Clock::now() - unplugged, std::chrono::seconds(10)) << "device never came back";
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_GE(Clock::now() - unplugged, milliseconds(300));
    ASSERT_EQ(SendLine("\n"), 6);
    EXPECT_EQ(ReceiveText(), kGreeting);
}

// "send 100000" starts a long device file and "stale" queues an echo. A second cxInit and cxOpen
// without cxClose must drop both, so the greeting is the first frame received.
TEST_F(SimLink, ReopenWithoutCloseStartsAFreshSession) {
    ASSERT_GT(SendLine("send 100000"), 0);
    ASSERT_GT(SendLine("stale"), 0);
    EXPECT_NE(cxInit(), 0);
    ASSERT_EQ(cxOpen(0), 0);
    ASSERT_EQ(SendLine("\n"), 6);
    EXPECT_EQ(ReceiveText(), kGreeting);
    ASSERT_GT(SendLine("fresh"), 0);
    EXPECT_EQ(ReceiveText(), "fresh\r\n");
}

// Only device 0 exists. For any other number, open, send and receive fail and close returns 0, and
// device 0 stays open and working.
TEST_F(SimLink, OtherDeviceNumbersFailAndLeaveDeviceZeroAlone) {
    std::vector<std::uint8_t> buffer(CX_MAX_FRAME);
    const Bytes line = TextFrame("x");
    for (int device : {1, -1, 7}) {
        SCOPED_TRACE(device);
        EXPECT_NE(cxOpen(device), 0);
        EXPECT_LT(cxSend(device, static_cast<int>(line.size()), line.data()), 0);
        EXPECT_LT(cxRcv(device, CX_MAX_FRAME, buffer.data()), 0);
        EXPECT_EQ(cxClose(device), 0);
    }
    ASSERT_GT(SendLine("still open"), 0);
    EXPECT_EQ(ReceiveText(), "still open\r\n");
}

TEST(LinkChoice, OnlySimFindsADevice) {
    struct Case {
        const char* value;  // of KRDTL_LINK; null: unset
        bool found;
    };
    const Case cases[] = {
        {nullptr, false},      // the default, usb: no USB transport is built in, no device
        {"usb", false},        //
        {"", false},           // empty counts as unset
        {"simulator", false},  // an unknown name finds nothing rather than guessing
        {"sim", true},         //
    };
    // cxInit reports a device only for "sim", and cxOpen returns 0 only then. cxClose is called
    // after every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        UseLink(c.value);
        EXPECT_EQ(cxInit() != 0, c.found);
        EXPECT_EQ(cxOpen(0) == 0, c.found);
        cxClose(0);
    }
}

}  // namespace
