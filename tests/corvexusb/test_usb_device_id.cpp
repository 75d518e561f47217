// KRDTL_USB_ID: which texts name a device, and what an unset, empty or mistyped value means.
#include "usb/usb_device_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

using corvexusb::FormatUsbDeviceId;
using corvexusb::kDefaultUsbDeviceId;
using corvexusb::ParseUsbDeviceId;
using corvexusb::UsbDeviceId;
using corvexusb::UsbDeviceIdFromEnvironment;

// A valid text is two hexadecimal numbers of 1 to 4 digits, in either case, joined by one colon.
// No prefix, sign, blank or third part is allowed.
TEST(UsbDeviceId, ParsesTwoHexNumbersOfUpToFourDigits) {
    struct Case {
        std::string_view text;
        std::optional<UsbDeviceId> id;
    };
    const Case cases[] = {
        {"1209:000d", UsbDeviceId{0x1209, 0x000D}},
        {"ABCD:ef01", UsbDeviceId{0xABCD, 0xEF01}},  // either case
        {"1:2", UsbDeviceId{0x0001, 0x0002}},        // leading zeros may be left out
        {"ffff:0000", UsbDeviceId{0xFFFF, 0x0000}},
        {"", std::nullopt},
        {"1209", std::nullopt},           // no product
        {"1209:", std::nullopt},          // empty product
        {":000d", std::nullopt},          // empty vendor
        {"12090:000d", std::nullopt},     // five digits
        {"1209:000d:1", std::nullopt},    // a third part
        {"0x1209:0x000d", std::nullopt},  // prefixes
        {" 1209:000d", std::nullopt},     // blanks
        {"1209:000g", std::nullopt},      // not hexadecimal
        {"-1:2", std::nullopt},           // signs
    };
    for (const Case& c : cases) {
        // The text is printed in quotes so that an empty text or a leading blank can be seen in a
        // failure message.
        EXPECT_EQ(ParseUsbDeviceId(c.text), c.id) << '"' << c.text << '"';
    }
}

// Output is lowercase with four digits each, zero-padded, and parsing it gives back the same id.
TEST(UsbDeviceId, IsWrittenAsLsusbShowsIt) {
    EXPECT_EQ(FormatUsbDeviceId(kDefaultUsbDeviceId), "1209:000d");
    EXPECT_EQ(FormatUsbDeviceId(UsbDeviceId{0xABCD, 0x0001}), "abcd:0001");
    EXPECT_EQ(ParseUsbDeviceId(FormatUsbDeviceId(UsbDeviceId{0xFFFF, 0})),
              (UsbDeviceId{0xFFFF, 0}));
}

// Unset and empty both mean the default. A parsable value is used as written, but an unparsable
// one yields no id rather than the default. The variable is unset at the end so later tests find
// it unset.
TEST(UsbDeviceId, EnvironmentUnsetOrEmptyMeansTheDefaultAndNonsenseMeansNone) {
    unsetenv("KRDTL_USB_ID");
    EXPECT_EQ(UsbDeviceIdFromEnvironment(), kDefaultUsbDeviceId);
    setenv("KRDTL_USB_ID", "", 1);
    EXPECT_EQ(UsbDeviceIdFromEnvironment(), kDefaultUsbDeviceId);
    setenv("KRDTL_USB_ID", "0bad:cafe", 1);
    EXPECT_EQ(UsbDeviceIdFromEnvironment(), (UsbDeviceId{0x0BAD, 0xCAFE}));
    setenv("KRDTL_USB_ID", "default", 1);
    EXPECT_EQ(UsbDeviceIdFromEnvironment(), std::nullopt);
    unsetenv("KRDTL_USB_ID");
}

}  // namespace
