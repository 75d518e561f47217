/*
 * Decides before Qt starts whether a window can be shown, judging from the environment. For X it
 * actually opens a connection, which is held until this object is destroyed.
 */
#include "shell/display_check.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

DisplayCheck::DisplayCheck() {
    // A named Qt platform or Wayland display is accepted without trying to connect to it.
    if (IsSet("QT_QPA_PLATFORM") || IsSet("WAYLAND_DISPLAY")) {
        return;
    }
    if (!IsSet("DISPLAY")) {
        m_missing =
            "no display to show the window on: set DISPLAY or WAYLAND_DISPLAY (or "
            "QT_QPA_PLATFORM=offscreen to run without one)";
        return;
    }
    const char* name = std::getenv("DISPLAY");
    m_display = XOpenDisplay(name);
    if (m_display == nullptr) {
        m_missing = std::string("cannot connect to the X display '") + name + "'";
    }
}

DisplayCheck::~DisplayCheck() {
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}
