#pragma once
// Toolbar 128: its slots from left to right, ID_SEPARATOR for a gap. The buttons' images
// are the toolbar strip's images, one per button in the same order (resources/images.h).

#include <array>
#include <cstddef>

#include "resources/resource_ids.h"

inline constexpr int kToolbarButtonWidth = 16;
inline constexpr int kToolbarButtonHeight = 15;

inline constexpr unsigned kToolbarSlots[] = {
    ID_FILE_NEW,   ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR,  ID_FILE_TRANSFER,
    ID_SEPARATOR,  ID_EDIT_CUT,  ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR,
    ID_FILE_PRINT, ID_SEPARATOR, ID_APP_ABOUT,
};

constexpr std::size_t ToolbarButtonCount() {
    std::size_t count = 0;
    for (unsigned slot : kToolbarSlots) {
        count += slot != ID_SEPARATOR ? 1 : 0;
    }
    return count;
}

// The buttons' commands in order; the i-th button shows the i-th image of the strip.
constexpr std::array<unsigned, ToolbarButtonCount()> ToolbarButtons() {
    std::array<unsigned, ToolbarButtonCount()> buttons{};
    std::size_t next = 0;
    for (unsigned slot : kToolbarSlots) {
        if (slot != ID_SEPARATOR) {
            buttons[next++] = slot;
        }
    }
    return buttons;
}
