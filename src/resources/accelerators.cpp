/*
 * Looks up a key with its modifiers in the accelerator table and spells a table entry the way a
 * menu label shows it.
 */
#include "resources/accelerators.h"

namespace {

std::string KeyName(AccelKey key) {
    switch (key) {
        case AccelKey::Backspace:
            return "Backspace";
        case AccelKey::Delete:
            return "Delete";
        case AccelKey::Insert:
            return "Insert";
        case AccelKey::F6:
            return "F6";
        default:
            // Every other enumerator is a letter whose value is its upper-case character code, so
            // AccelKey::O gives "O".
            return std::string(1, static_cast<char>(key));
    }
}

}  // namespace

// Scans the table in order, so of two entries with the same combination the earlier one wins.
std::optional<unsigned> FindAccelerator(AccelKey key, unsigned modifiers) {
    for (const Accelerator& entry : kAcceleratorTable) {
        if (entry.key == key && entry.modifiers == modifiers) {
            return entry.command;
        }
    }
    return std::nullopt;
}

std::string AcceleratorText(const Accelerator& accelerator) {
    std::string text;
    if (accelerator.modifiers & kControl) {
        text += "Ctrl+";
    }
    if (accelerator.modifiers & kShift) {
        text += "Shift+";
    }
    if (accelerator.modifiers & kAlt) {
        text += "Alt+";
    }
    return text + KeyName(accelerator.key);
}
