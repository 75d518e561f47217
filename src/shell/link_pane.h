#pragma once
// What the status bar's link pane says: whether the link is open and, while it is not, what
// the program waits for.

#include <string>

struct LinkPaneState {
    bool open = false;
    // The device is there but refused the latest open: the user may not open it.
    bool accessDenied = false;
    // The ids the usb link looks for ("1209:000d"); empty for the simulated device.
    std::string awaitedUsbDevice;
    // The id of the device that is open ("1-1.4", "sim"); empty when the library cannot say.
    std::string openDevice;
};

// "USB Open", or "USB Open: " and the open device's id; while closed, "USB Access Denied" as long
// as the denial lasts, else what the usb link waits for ("Waiting for USB 1209:000d"), else "USB
// Closed".
std::string LinkPaneText(const LinkPaneState& state);
