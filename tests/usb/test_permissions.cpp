// A device that is present but whose node the user may not open. cxOpen reports it only once
// udev has had two seconds to set the node's permissions, and the document then tells the user
// once, in the terminal, where to read about it, instead of retrying in silence at every tick.
//
// The test runs as root, which file modes do not stop: the node is made unreadable (mode 000)
// and the test thread, which is the one that calls cxOpen, drops the capabilities that bypass
// file permissions while it checks (AccessCheckedForThisThread). open() of the node then fails
// with EACCES as it does for a user without the udev rule, and libusb reports
// LIBUSB_ERROR_ACCESS.
#include "link/terminal_messages.h"
#include "usb/document_on_usb.h"
#include "usb/usb_link_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace corvexusb::testing;
using namespace usbtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kGrace = std::chrono::seconds(2);

class UsbPermissions : public EmulatedBusTest {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        device.SetNodeReadable(false);
    }
};

TEST_F(UsbPermissions, AnUnreadableNodeIsDeniedOnlyAfterTheGracePeriod) {
    const AccessCheckedForThisThread accessChecked;
    const auto arrived = Clock::now();
    ASSERT_NE(cxInit(), 0);  // the device is present
    EXPECT_EQ(cxOpen(0), CX_OPEN_FAILED);
    std::this_thread::sleep_until(arrived + kGrace + milliseconds(100));
    EXPECT_EQ(cxOpen(0), CX_OPEN_ACCESS_DENIED);
    EXPECT_EQ(cxOpen(0), CX_OPEN_ACCESS_DENIED);

    // Replugged, the device is new again: another grace period.
    device.Unplug(-ESHUTDOWN);
    EXPECT_EQ(cxInit(), 0);
    device.Plug();
    device.SetNodeReadable(false);
    ASSERT_NE(cxInit(), 0);
    EXPECT_EQ(cxOpen(0), CX_OPEN_FAILED);

    // Once udev has set the permissions, the device opens.
    device.SetNodeReadable(true);
    OpenUsbLink();
}

class UsbPermissionMessage : public DocumentOnUsb {
  protected:
    void ResetLinkLibrary() override {
        DocumentOnUsb::ResetLinkLibrary();
        device.SetNodeReadable(false);
    }
};

TEST_F(UsbPermissionMessage, TheUserIsToldOnceAfterTheGracePeriodNotAtEveryTick) {
    const std::string message = msg::kAccessDenied;
    const AccessCheckedForThisThread accessChecked;
    const auto arrived = Clock::now();
    ASSERT_TRUE(TickUntil([&] { return Occurrences(message) == 1; }));
    EXPECT_GE(Clock::now() - arrived, kGrace);
    EXPECT_FALSE(TickUntil([&] { return Occurrences(message) > 1; }, milliseconds(1500)));
    EXPECT_EQ(terminal.Text(), message);
    EXPECT_FALSE(document->IsLinkOpen());

    device.SetNodeReadable(true);
    ASSERT_TRUE(TickUntil([&] { return Occurrences(std::string(kGreeting)) == 1; }));
    EXPECT_EQ(terminal.Text(), message + msg::kOpened + std::string(kGreeting));
}

}  // namespace
