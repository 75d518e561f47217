/*
 * Turns a Qt key event into the terminal's KeyEvent. The virtual key code is found by trying the
 * keypad table, then the letter and digit ranges, then the function key range, then a fixed map.
 * The result also carries the characters the key types and the Shift, Control and Alt states.
 */
#include "terminal/qt/key_translation.h"

#include <unordered_map>

namespace {

constexpr unsigned VK_NONE = 0xFF;  // a key the platform has no code for
constexpr unsigned VK_NUMPAD0 = 0x60;
constexpr unsigned VK_F1 = 0x70;

// Keys whose code does not follow from their place in a range.
const std::unordered_map<int, unsigned>& KeyCodes() {
    // Built once, on the first call, and shared by every later lookup.
    static const std::unordered_map<int, unsigned> codes = {
        {Qt::Key_Backspace, VK_BACK},
        {Qt::Key_Tab, VK_TAB},
        {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN},
        {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},
        {Qt::Key_Pause, 0x13},
        {Qt::Key_CapsLock, 0x14},
        {Qt::Key_Escape, 0x1B},
        {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},
        {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Print, 0x2C},
        {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_Meta, 0x5B},
        {Qt::Key_Menu, 0x5D},
        {Qt::Key_NumLock, 0x90},
        {Qt::Key_ScrollLock, 0x91},
        // Punctuation, shifted or not, by its key on a US keyboard.
        {Qt::Key_Semicolon, 0xBA},
        {Qt::Key_Colon, 0xBA},
        {Qt::Key_Equal, 0xBB},
        {Qt::Key_Plus, 0xBB},
        {Qt::Key_Comma, 0xBC},
        {Qt::Key_Less, 0xBC},
        {Qt::Key_Minus, 0xBD},
        {Qt::Key_Underscore, 0xBD},
        {Qt::Key_Period, 0xBE},
        {Qt::Key_Greater, 0xBE},
        {Qt::Key_Slash, 0xBF},
        {Qt::Key_Question, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0},
        {Qt::Key_AsciiTilde, 0xC0},
        {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB},
        {Qt::Key_Backslash, 0xDC},
        {Qt::Key_Bar, 0xDC},
        {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_BraceRight, 0xDD},
        {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_QuoteDbl, 0xDE},
        // Shifted digits.
        {Qt::Key_ParenRight, '0'},
        {Qt::Key_Exclam, '1'},
        {Qt::Key_At, '2'},
        {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'},
        {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'},
        {Qt::Key_Asterisk, '8'},
        {Qt::Key_ParenLeft, '9'},
    };
    return codes;
}

// The keypad's own codes for its digits and operators.
unsigned KeypadCode(int key) {
    // Keypad 5 gives 0x60 + 5 = 0x65.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return VK_NUMPAD0 + static_cast<unsigned>(key - Qt::Key_0);
    }
    switch (key) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
            return 0x6E;
        case Qt::Key_Slash:
            return 0x6F;
        default:
            return VK_NONE;
    }
}

unsigned VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    // Checked first, so keypad digits and operators get the keypad's codes rather than the ASCII
    // or punctuation codes below. A keypad key with no entry here, such as Enter, falls through to
    // the other lookups.
    if ((event.modifiers() & Qt::KeypadModifier) && KeypadCode(key) != VK_NONE) {
        return KeypadCode(key);
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return static_cast<unsigned>(key);  // their ASCII codes
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // F3 gives 0x70 + 2 = 0x72; the range runs to F24.
        return VK_F1 + static_cast<unsigned>(key - Qt::Key_F1);
    }
    const auto known = KeyCodes().find(key);
    // A key found in none of the ranges and not in the map reports VK_NONE.
    return known != KeyCodes().end() ? known->second : VK_NONE;
}

}  // namespace

bool IsSystemKey(const QKeyEvent& event) {
    return (event.modifiers() & Qt::AltModifier) || event.key() == Qt::Key_Alt ||
           event.key() == Qt::Key_F10;
}

KeyEvent TranslateKey(const QKeyEvent& event) {
    KeyEvent key;
    key.nChar = VirtualKey(event);
    // Each event is one keystroke, so the repeat count is 1.
    key.nRepCnt = 1;
    switch (key.nChar) {
        // Return, Backspace and Tab type fixed control characters whatever text the event carries;
        // Shift+Tab, reported as Backtab, also types a tab.
        case VK_RETURN:
            key.chars = "\r";
            break;
        case VK_BACK:
            key.chars = "\b";
            break;
        case VK_TAB:
            key.chars = "\t";
            break;
        default:
            // Any other key types the event's own text, as UTF-8.
            key.chars = event.text().toUtf8().toStdString();
    }
    key.shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    key.control = (event.modifiers() & Qt::ControlModifier) != 0;
    // A Control letter types its control character, replacing the event's text: Ctrl+C gives 'C' -
    // 'A' + 1 = 3.
    if (key.control && key.nChar >= 'A' && key.nChar <= 'Z') {
        key.chars = std::string(1, static_cast<char>(key.nChar - 'A' + 1));
    }
    // Alt is set for F10 and for the Alt key itself, as well as for any key held with Alt.
    key.alt = IsSystemKey(event);
    return key;
}
