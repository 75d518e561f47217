// KRDTL_LINK and KRDTL_USB_ID as the program reads them before the first open: which device is
// looked for, and the one line that a value the link library would not accept gets.
#include "link/link_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

TEST(LinkEnvironment, NamesTheDeviceLookedForOrTheBadValue) {
    struct Case {
        std::optional<std::string> link;
        std::optional<std::string> usbId;
        bool simulated;
        std::string usbDeviceId;
        std::string error;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, "1209:000d", ""},  // the defaults
        {"", "", false, "1209:000d", ""},                      // empty is unset
        {"usb", "0BAD:CAFE", false, "0bad:cafe", ""},          // written as lsusb shows it
        {"usb", "1:2", false, "0001:0002", ""},
        {"sim", "nonsense", true, "", ""},  // the simulated device needs no ids
        {"serial", std::nullopt, false, "", "unknown KRDTL_LINK 'serial': use sim or usb"},
        {"SIM", std::nullopt, false, "", "unknown KRDTL_LINK 'SIM': use sim or usb"},
        {" usb", std::nullopt, false, "", "unknown KRDTL_LINK ' usb': use sim or usb"},
        {"usb", "1209-000d", false, "",
         "malformed KRDTL_USB_ID '1209-000d': use vvvv:pppp, the vendor and product id in "
         "hexadecimal (such as 1209:000d)"},
        {std::nullopt, "0x1209:0x000d", false, "",
         "malformed KRDTL_USB_ID '0x1209:0x000d': use vvvv:pppp, the vendor and product id in "
         "hexadecimal (such as 1209:000d)"},
        {std::nullopt, "12090:000d", false, "",
         "malformed KRDTL_USB_ID '12090:000d': use vvvv:pppp, the vendor and product id in "
         "hexadecimal (such as 1209:000d)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("KRDTL_LINK=" + c.link.value_or("(unset)") +
                     " KRDTL_USB_ID=" + c.usbId.value_or("(unset)"));
        SetOrUnset("KRDTL_LINK", c.link);
        SetOrUnset("KRDTL_USB_ID", c.usbId);
        const LinkEnvironment environment = ReadLinkEnvironment();
        EXPECT_EQ(environment.error, c.error);
        EXPECT_EQ(environment.simulated, c.simulated);
        EXPECT_EQ(environment.usbDeviceId, c.usbDeviceId);
    }
    unsetenv("KRDTL_LINK");
    unsetenv("KRDTL_USB_ID");
}

}  // namespace
