/*
 * Turns the link's state into the pane's text; an open link wins over a denial, and a denial over
 * waiting.
 */
#include "shell/link_pane.h"

std::string LinkPaneText(const LinkPaneState& state) {
    if (state.open) {
        return state.openDevice.empty() ? "USB Open" : "USB Open: " + state.openDevice;
    }
    if (state.accessDenied) {
        return "USB Access Denied";
    }
    if (!state.awaitedUsbDevice.empty()) {
        return "Waiting for USB " + state.awaitedUsbDevice;
    }
    return "USB Closed";
}
