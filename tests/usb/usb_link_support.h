// Opening the emulated KRD-TL device through the five functions, and a fixture that plugs it in
// for each test and leaves the bus empty behind it.
#pragma once

#include "corvexusb/link_test_support.h"
#include "usb/emulated_usb_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace usbtest {

// Opens the device as the program does (init, open, the wake frame) and takes the greeting.
inline void OpenUsbLink() {
    ASSERT_NE(cxInit(), 0);
    ASSERT_EQ(cxOpen(0), 0);
    ASSERT_EQ(corvexusb::testing::Send(test_frames::kWakeFrame), 6);
    ASSERT_EQ(corvexusb::testing::ReceiveText(), corvexusb::testing::kGreeting);
}

// The usb backend with its default ids, and the device plugged in with `Layout()`.
class EmulatedBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.InMockEnvironment()) << "run this test under umockdev-wrapper";
        unsetenv("KRDTL_LINK");
        unsetenv("KRDTL_USB_ID");
        device.Plug(Layout());
    }
    void TearDown() override {
        cxClose(0);
        device.Unplug(-ESHUTDOWN);
        cxInit();  // lets the library see the empty bus, so a later test's device is new to it
    }
    virtual const DeviceLayout& Layout() const { return kHighSpeedDevice; }

    EmulatedUsbDevice& device = EmulatedUsbDevice::Instance();
};

}  // namespace usbtest
