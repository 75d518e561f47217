#pragma once
// Accelerator table 128. It is consulted before a key reaches the menu bar or the terminal: a
// combination in the table becomes its command and goes no further. No entry uses Ctrl, so
// Ctrl combinations always reach the terminal.

#include <optional>
#include <string>

#include "resources/resource_ids.h"

// The keys the table uses. Letters carry their upper-case character code.
enum class AccelKey : int {
    Backspace = 1,
    Delete,
    Insert,
    F6,
    C = 'C',
    N = 'N',
    O = 'O',
    P = 'P',
    S = 'S',
    V = 'V',
    X = 'X',
    Z = 'Z',
};

// Modifier bits; an entry's modifiers must match a key press exactly.
enum AccelModifier : unsigned {
    kNoModifier = 0,
    kShift = 1,
    kControl = 2,
    kAlt = 4,
};

struct Accelerator {
    AccelKey key;
    unsigned modifiers;  // AccelModifier bits
    unsigned command;

    friend constexpr bool operator==(const Accelerator&, const Accelerator&) = default;
};

inline constexpr Accelerator kAcceleratorTable[] = {
    {AccelKey::C, kAlt, ID_EDIT_COPY},         {AccelKey::N, kAlt, ID_FILE_NEW},
    {AccelKey::O, kAlt, ID_FILE_OPEN},         {AccelKey::P, kAlt, ID_FILE_PRINT},
    {AccelKey::S, kAlt, ID_FILE_SAVE},         {AccelKey::V, kAlt, ID_EDIT_PASTE},
    {AccelKey::Backspace, kAlt, ID_EDIT_UNDO}, {AccelKey::Delete, kShift, ID_EDIT_CUT},
    {AccelKey::F6, kNoModifier, ID_NEXT_PANE}, {AccelKey::F6, kShift, ID_PREV_PANE},
    {AccelKey::Insert, kAlt, ID_EDIT_COPY},    {AccelKey::Insert, kShift, ID_EDIT_PASTE},
    {AccelKey::X, kAlt, ID_EDIT_CUT},          {AccelKey::Z, kAlt, ID_EDIT_UNDO},
};

// The command of the first entry whose key and modifiers are exactly `key` and `modifiers`;
// nothing when the table has no such entry.
std::optional<unsigned> FindAccelerator(AccelKey key, unsigned modifiers);

// The combination as a menu shows it: modifiers in the order Ctrl, Shift, Alt, each followed
// by "+", then the key ("Alt+O", "Shift+F6", "Alt+Backspace").
std::string AcceleratorText(const Accelerator& accelerator);
