// The usb backend through libCorvexUsb.so's five functions, against the emulated device: what only
// this backend has (what every backend does is in test_conformance.cpp): files each way byte for
// byte, the zero-length packets, bus errors, the ways an unplug shows, and the choice of the
// device by its ids.
#include "usb/usb_link_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace corvexusb::testing;
using namespace usbtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each test runs on both device layouts: high speed, and full speed with the vendor interface
// second.
class UsbLink : public EmulatedBusTest, public ::testing::WithParamInterface<DeviceLayout> {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        OpenUsbLink();
    }
    const DeviceLayout& Layout() const override { return GetParam(); }
};

// The CRC-32 of IEEE 802.3, bit by bit, independent of the device model's table.
std::uint32_t Crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

std::string Acknowledgement(const Bytes& file) {
    char text[80];
    std::snprintf(text, sizeof text, "file received: %zu bytes, CRC-32 %08X\r\n", file.size(),
                  Crc32(file));
    return text;
}

// Sends `file` as the program does: data frames of up to 4092 bytes, then an empty end frame.
void SendFile(const Bytes& file) {
    for (std::size_t offset = 0; offset < file.size(); offset += 4092) {
        const std::size_t count = std::min<std::size_t>(4092, file.size() - offset);
        const Bytes chunk(file.begin() + offset, file.begin() + offset + count);
        ASSERT_EQ(Send(Frame(kFileData, AsString(chunk))), static_cast<int>(count + 4));
    }
    ASSERT_EQ(Send(Frame(kFileEnd, "")), 4);
}

// Receives the frames of a file the device sends, up to its last frame; returns the payloads.
Bytes ReceiveDeviceFile() {
    Bytes data;
    for (;;) {
        const Received received = Receive();
        EXPECT_GT(received.result, 0);
        if (received.result <= 0) {
            return data;
        }
        EXPECT_EQ(LengthField(received.frame), received.frame.size());
        data.insert(data.end(), received.frame.begin() + 4, received.frame.end());
        if (TypeField(received.frame) == kFileEnd) {
            return data;
        }
    }
}

TEST_P(UsbLink, AFileOf100KiBGoesEachWayByteForByte) {
    const Bytes file = TestFile(100 * 1024);
    SendFile(file);
    EXPECT_EQ(ReceiveText(), Acknowledgement(file));

    ASSERT_GT(SendLine("send 102400"), 0);
    ASSERT_EQ(ReceiveText(), "sending 102400 bytes\r\n");
    const Bytes received = ReceiveDeviceFile();
    ASSERT_EQ(received.size(), 102400u);
    for (std::size_t i = 0; i < received.size(); ++i) {
        ASSERT_EQ(received[i], FilePatternByte(i)) << "byte " << i;
    }
}

TEST_P(UsbLink, FramesOfExactly4096BytesEachWayEndWithAZeroLengthPacket) {
    const Bytes payload = TestFile(4092);
    const Counters before = device.ReadCounters();
    ASSERT_EQ(Send(Frame(kFileData, AsString(payload))), 4096);
    const Counters sent = device.ReadCounters();
    EXPECT_EQ(sent.lastHostTransferSize, 4096);
    EXPECT_EQ(sent.flaggedZeroPackets - before.flaggedZeroPackets, 1);
    ASSERT_EQ(Send(Frame(kFileEnd, "")), 4);
    EXPECT_EQ(ReceiveText(), Acknowledgement(payload));

    ASSERT_GT(SendLine("send 4092"), 0);
    ASSERT_EQ(ReceiveText(), "sending 4092 bytes\r\n");
    const long zeroPacketsBefore = device.ReadCounters().deviceZeroPackets;
    const Received frame = Receive();
    ASSERT_EQ(frame.result, 4096);
    EXPECT_EQ(TypeField(frame.frame), kFileEnd);
    for (std::size_t i = 4; i < frame.frame.size(); ++i) {
        ASSERT_EQ(frame.frame[i], FilePatternByte(i - 4)) << "byte " << i;
    }
    EXPECT_EQ(device.ReadCounters().deviceZeroPackets - zeroPacketsBefore, 1);
    // The frame after it arrives whole.
    ASSERT_GT(SendLine("ver"), 0);
    EXPECT_EQ(ReceiveText(), "KRD-TL simulated device, firmware 1.0\r\n");
}

// With the device still in the device list, a failed IN transfer is tried again; three in a row
// give the link up.
TEST_P(UsbLink, BusErrorsWithTheDevicePresentAreRetriedAFewTimes) {
    for (const int failures : {1, 2}) {
        device.FailNextInUrbs(failures, -EPROTO);
        ASSERT_GT(SendLine("still there"), 0);
        EXPECT_EQ(ReceiveText(), "still there\r\n") << failures << " failures";
    }
    device.FailNextInUrbs(3, -EPROTO);
    EXPECT_LT(Receive().result, 0);
    EXPECT_LT(SendLine("gone?"), 0);
}

// The pending IN transfer fails as the kernel reports an unplug: with a protocol error (which
// looks like a bus error until the device has left the list) or with the device shut down.
TEST_P(UsbLink, UnplugInTheMiddleOfAFileFailsTheLinkUntilTheDeviceIsBack) {
    for (const int status : {-EPROTO, -ESHUTDOWN}) {
        SCOPED_TRACE("pending URBs end with " + std::to_string(status));
        ASSERT_GT(SendLine("send 102400"), 0);
        ASSERT_EQ(ReceiveText(), "sending 102400 bytes\r\n");
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_EQ(Receive().result, 4096);
        }
        device.Unplug(status);
        EXPECT_LT(Receive().result, 0);
        EXPECT_LT(SendLine("anyone?"), 0);
        EXPECT_EQ(cxClose(0), 0);
        EXPECT_EQ(cxInit(), 0);
        EXPECT_EQ(cxOpen(0), CX_OPEN_FAILED);

        device.Plug(GetParam());
        OpenUsbLink();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, UsbLink, ::testing::Values(kHighSpeedDevice, kFullSpeedDevice),
                         [](const auto& layout) { return std::string(layout.param.name); });

// A device with ids of its own is found only when KRDTL_USB_ID names them.
constexpr DeviceLayout kDeviceWithOtherIds{"OtherIds", 0x0BAD, 0xCAFE, 480, 512,
                                           false,      0,      0x81,   0x02};

class UsbDeviceIds : public EmulatedBusTest {
  protected:
    const DeviceLayout& Layout() const override { return kDeviceWithOtherIds; }
};

TEST_F(UsbDeviceIds, KrdtlUsbIdChoosesTheDevice) {
    struct Case {
        const char* id;  // KRDTL_USB_ID; null: unset
        bool found;
    };
    const Case cases[] = {
        {nullptr, false},      // the default ids are not the device's
        {"0bad:cafe", true},   // its ids
        {"0BAD:CAFE", true},   // in upper case
        {"1209:000d", false},  // the default, named
        {"0bad", false},       // not an id: no device at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id != nullptr ? c.id : "unset");
        if (c.id != nullptr) {
            setenv("KRDTL_USB_ID", c.id, 1);
        } else {
            unsetenv("KRDTL_USB_ID");
        }
        EXPECT_EQ(cxInit() != 0, c.found);
        EXPECT_EQ(cxOpen(0), c.found ? 0 : CX_OPEN_FAILED);
        if (c.found) {
            ASSERT_EQ(Send(kWakeFrame), 6);
            EXPECT_EQ(ReceiveText(), kGreeting);
        }
        cxClose(0);
    }
}

}  // namespace
