#pragma once
// Whether the window system can show the program's window, asked before Qt starts: Qt ends the
// whole process when it finds no display, and a user deserves one clear line instead.

#include <optional>
#include <string>

struct _XDisplay;

class DisplayCheck {
  public:
    // Checks, as far as can be told beforehand: QT_QPA_PLATFORM names a platform (offscreen
    // included), WAYLAND_DISPLAY names a compositor, or DISPLAY names an X display that accepts
    // a connection. That connection stays open until this object goes: keep it until Qt has
    // connected, since a display server that resets when its last client leaves (as Xvfb
    // does) would otherwise refuse Qt while it resets.
    DisplayCheck();
    ~DisplayCheck();

    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why no window can be shown, as one line without a line break; none when it can.
    const std::optional<std::string>& Missing() const { return m_missing; }

  private:
    _XDisplay* m_display = nullptr;
    std::optional<std::string> m_missing;
};
