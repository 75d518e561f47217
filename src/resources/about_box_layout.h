#pragma once
// Dialog 100, the About box. Positions and sizes are in dialog units: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an eighth of its
// height.

#include <span>
#include <string_view>

#include "resources/resource_ids.h"

struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

enum class DialogControlKind {
    Icon,               // shows the icon named by `resource`
    Label,              // left-aligned static text; "&" is shown as is, not as a mnemonic
    DefaultPushButton,  // pressed by Enter; IDOK closes the dialog
};

struct DialogControl {
    DialogControlKind kind;
    int id;
    std::string_view text;
    unsigned resource;  // the icon of an Icon control; 0 otherwise
    DialogRect rect;
};

struct DialogTemplate {
    unsigned id;
    std::string_view caption;
    std::string_view fontName;
    int fontPointSize;
    int width;
    int height;
    std::span<const DialogControl> controls;
};

namespace about_detail {

inline constexpr DialogControl kControls[] = {
    {DialogControlKind::Icon, IDC_STATIC, {}, IDR_MAINFRAME, {11, 17, 20, 20}},
    {DialogControlKind::Label, IDC_STATIC, "KrdtlUsb Version 1.01", 0, {40, 10, 119, 8}},
    {DialogControlKind::DefaultPushButton, IDOK, "OK", 0, {178, 7, 50, 14}},
};

}  // namespace about_detail

// A modal frame with a caption and a system menu.
inline constexpr DialogTemplate kAboutDialog = {
    IDD_ABOUTBOX, "About KrdtlUsb", "MS Sans Serif", 8, 235, 55, about_detail::kControls,
};

// `rect` in pixels, for a font whose average character is `charWidth` by `charHeight` pixels.
constexpr DialogRect DialogUnitsToPixels(DialogRect rect, int charWidth, int charHeight) {
    return {rect.x * charWidth / 4, rect.y * charHeight / 8, rect.width * charWidth / 4,
            rect.height * charHeight / 8};
}
