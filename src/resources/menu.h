#pragma once
// Menu 128, the main frame's menu bar. An item's text is its label, with "&" before the
// underlined letter, then optionally "\t" and the key shown at its right.

#include <span>
#include <string_view>

#include "resources/resource_ids.h"

enum class MenuItemKind { Command, Separator };

struct MenuItem {
    MenuItemKind kind;
    std::string_view text;  // empty for a separator
    unsigned command;       // ID_SEPARATOR for a separator
    bool grayed;            // shown disabled until an update handler says otherwise
};

struct PopupMenu {
    std::string_view title;
    std::span<const MenuItem> items;
};

namespace menu_detail {

constexpr MenuItem Item(std::string_view text, unsigned command) {
    return {MenuItemKind::Command, text, command, false};
}
constexpr MenuItem GrayedItem(std::string_view text, unsigned command) {
    return {MenuItemKind::Command, text, command, true};
}
inline constexpr MenuItem kSeparator = {MenuItemKind::Separator, {}, ID_SEPARATOR, false};

// While the recent-file list is empty the File menu holds this one grayed item; otherwise the
// list's entries take its place, with ids from ID_FILE_MRU_FILE1 upward.
inline constexpr MenuItem kFileMenu[] = {
    Item("&New\tAlt+N", ID_FILE_NEW),
    Item("&Open...\tAlt+O", ID_FILE_OPEN),
    Item("&Save\tAlt+S", ID_FILE_SAVE),
    Item("Save &As...", ID_FILE_SAVE_AS),
    kSeparator,
    Item("&Print...\tAlt+P", ID_FILE_PRINT),
    Item("Print Pre&view", ID_FILE_PRINT_PREVIEW),
    Item("P&rint Setup...", ID_FILE_PRINT_SETUP),
    kSeparator,
    GrayedItem("Recent File", ID_FILE_MRU_FILE1),
    kSeparator,
    Item("E&xit", ID_APP_EXIT),
};

inline constexpr MenuItem kEditMenu[] = {
    Item("&Undo\tAlt+Z", ID_EDIT_UNDO),   kSeparator,
    Item("Cu&t\tAlt+X", ID_EDIT_CUT),     Item("&Copy\tAlt+C", ID_EDIT_COPY),
    Item("&Paste\tAlt+V", ID_EDIT_PASTE),
};

inline constexpr MenuItem kViewMenu[] = {
    Item("&Toolbar", ID_VIEW_TOOLBAR),
    Item("&Status Bar", ID_VIEW_STATUS_BAR),
};

// "Receive File..." is the only way for a user to choose where files from the device go.
// "Cancel Transfer" is enabled only while a file goes or waits to; "Log to File..." is checked
// while the session is being logged, and choosing it then stops the log.
inline constexpr MenuItem kTransferMenu[] = {
    Item("Open USB", ID_USB_OPEN),
    kSeparator,
    Item("File Transfer", ID_FILE_TRANSFER),
    GrayedItem("Cancel Transfer", ID_CANCEL_TRANSFER),
    Item("Receive File...", ID_RECEIVE_FILE),
    kSeparator,
    Item("Log to File...", ID_LOG_TO_FILE),
};

inline constexpr MenuItem kToolMenu[] = {
    Item("&Font", ID_TOOL_FONT),
};

inline constexpr MenuItem kHelpMenu[] = {
    Item("&About KrdtlUsb...", ID_APP_ABOUT),
};

}  // namespace menu_detail

// The menu bar, left to right.
inline constexpr PopupMenu kMainMenu[] = {
    {"&File", menu_detail::kFileMenu}, {"&Edit", menu_detail::kEditMenu},
    {"V&iew", menu_detail::kViewMenu}, {"&Transfer", menu_detail::kTransferMenu},
    {"T&ool", menu_detail::kToolMenu}, {"&Help", menu_detail::kHelpMenu},
};

// The label of a menu text: everything before "\t", "&" marks included.
constexpr std::string_view MenuLabel(std::string_view text) {
    return text.substr(0, text.find('\t'));
}

// The key shown at the right of a menu text: everything after "\t"; empty when there is none.
constexpr std::string_view MenuKeyText(std::string_view text) {
    const auto tab = text.find('\t');
    return tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
}

// The underlined letter of a menu text, as written after its "&"; '\0' when it has none.
constexpr char MenuMnemonic(std::string_view text) {
    const auto amp = text.find('&');
    return amp == std::string_view::npos || amp + 1 >= text.size() ? '\0' : text[amp + 1];
}
