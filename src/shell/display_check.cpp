#include "shell/display_check.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool CanConnectToX(const char* name) {
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

}  // namespace

std::optional<std::string> MissingDisplay() {
    if (IsSet("QT_QPA_PLATFORM") || IsSet("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    if (!IsSet("DISPLAY")) {
        return "no display to show the window on: set DISPLAY or WAYLAND_DISPLAY (or "
               "QT_QPA_PLATFORM=offscreen to run without one)";
    }
    const char* display = std::getenv("DISPLAY");
    if (!CanConnectToX(display)) {
        return std::string("cannot connect to the X display '") + display + "'";
    }
    return std::nullopt;
}
