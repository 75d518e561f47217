// The program's link side with the real library on the emulated device, as a user sees it in the
// terminal: the link opens by itself, a typed line is echoed, an unplug is reported and the link
// comes back by itself after the replug.
#include "corvexusb/link_test_support.h"
#include "link/terminal_messages.h"
#include "usb/document_on_usb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using corvexusb::testing::kGreeting;
using usbtest::DocumentOnUsb;

TEST_F(DocumentOnUsb, OpensEchoesReportsTheUnplugAndComesBackAfterTheReplug) {
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntil([&] { return Occurrences(std::string(kGreeting)) == 1; }))
        << terminal.Text();
    EXPECT_EQ(terminal.Text(), msg::kOpened + std::string(kGreeting));

    EXPECT_EQ(document->SendLine("typed on the terminal"), 0);
    EXPECT_TRUE(DrainUntil([&] { return Occurrences("typed on the terminal\r\n") == 1; }))
        << terminal.Text();

    device.Unplug(-EPROTO);
    ASSERT_TRUE(TickUntil([&] { return Occurrences(msg::kDisconnected) == 1; })) << terminal.Text();
    EXPECT_FALSE(document->IsLinkOpen());

    device.Plug();
    ASSERT_TRUE(TickUntil([&] { return Occurrences(std::string(kGreeting)) == 2; }))
        << terminal.Text();
    const std::string text = terminal.Text();
    const std::string afterUnplug = text.substr(text.find(msg::kDisconnected));
    EXPECT_EQ(afterUnplug, msg::kDisconnected + msg::kOpened + std::string(kGreeting));
    EXPECT_TRUE(document->IsLinkOpen());
}

}  // namespace
