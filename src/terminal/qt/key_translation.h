#pragma once
// Qt's key events as the terminal view takes them.

#include <QKeyEvent>

#include "terminal/terminal_view.h"

// The key code an input method's committed text comes in with.
constexpr unsigned VK_PROCESSKEY = 229;

// Whether the key is the window system's rather than the terminal's: pressed with Alt (the
// shell's menus and accelerators take it), Alt itself, or F10 (the menu bar).
bool IsSystemKey(const QKeyEvent& event);

// The key as a key-down or key-up for the view: its virtual-key code (letters, digits, keys of
// the keypad, function and editing keys as the platform numbers them, punctuation as on a US
// keyboard) and the characters it produces as UTF-8 bytes: "\r" for Enter, "\b" for Backspace,
// "\t" for Tab, Ctrl with a letter its control character (Ctrl+A 0x01 to Ctrl+Z 0x1A), else
// the key's text; and whether Shift and Ctrl are held.
KeyEvent TranslateKey(const QKeyEvent& event);
