#pragma once
// The toggle states of the lock keys, for the status bar's indicator panes.

struct LockKeyState {
    bool kana = false;
    bool caps = false;
    bool num = false;
    bool scroll = false;

    friend bool operator==(const LockKeyState&, const LockKeyState&) = default;
};

// The lock keys' states as the window system reports them. An X11 display reports all four
// through its keyboard's named indicators ("Kana", "Caps Lock", "Num Lock", "Scroll Lock"; a
// keyboard without an indicator reads off). Other window systems (Wayland, offscreen) tell
// nothing: every lock reads off. Asks the X server, so call it when a lock may have changed
// (a lock key released, the window activated), not on every event. Needs a QGuiApplication.
LockKeyState QueryLockKeys();
