#pragma once
// Whether the window system can show the program's window, asked before Qt starts: Qt ends the
// whole process when it finds no display, and a user deserves one clear line instead.

#include <optional>
#include <string>

// Why no window can be shown, as one line without a line break; none when it can, as far as
// can be told beforehand: QT_QPA_PLATFORM names a platform (offscreen included), WAYLAND_DISPLAY
// names a compositor, or DISPLAY names an X display that accepts a connection.
std::optional<std::string> MissingDisplay();
