/*
 * Reads the four lock indicators by name from the X server, or reports all off when Qt has no X11
 * display.
 */
#include "shell/lock_keys.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

bool IndicatorOn(Display* display, const char* name) {
    // With only_if_exists True, a name the server has never interned gives None, which reads as
    // off without creating the atom.
    const Atom atom = XInternAtom(display, name, True);
    Bool on = False;
    return atom != None &&
           XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) == True &&
           on == True;
}

}  // namespace

LockKeyState QueryLockKeys() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return {};
    }
    return {IndicatorOn(display, "Kana"), IndicatorOn(display, "Caps Lock"),
            IndicatorOn(display, "Num Lock"), IndicatorOn(display, "Scroll Lock")};
}
