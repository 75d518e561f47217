#pragma once
// Which device the link library will look for, read from the environment as the library reads it
// when cxInit runs: KRDTL_LINK ("usb", the default when unset or empty, or "sim") and, for the
// usb link, KRDTL_USB_ID ("vvvv:pppp"; 1209:000d when unset or empty).
//
// The library itself quietly finds no device for a value it does not know; a program reads the
// same values first, so that a mistyped one is said at once instead of waiting forever.

#include <string>

struct LinkEnvironment {
    // One line naming the variable, its value and what is accepted; empty when both are good.
    std::string error;
    // The simulated device (KRDTL_LINK=sim) rather than a real one over USB.
    bool simulated = false;
    // The ids the usb link looks for, "1209:000d"; empty for the simulated device.
    std::string usbDeviceId;
};

// Reads KRDTL_LINK and KRDTL_USB_ID now. KRDTL_USB_ID is checked only for the usb link.
LinkEnvironment ReadLinkEnvironment();
