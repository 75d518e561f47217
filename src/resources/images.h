#pragma once
// The program's pictures: icon 128 and the toolbar buttons' images. Every picture is drawn
// from the 16 colours of ImagePalette(); pixels outside the drawing are transparent.

#include <QIcon>
#include <QImage>
#include <QRgb>

#include <array>
#include <cstddef>

inline constexpr std::size_t kPaletteSize = 16;

// The 16-colour palette of every image: black, maroon, green, olive, navy, purple, teal, silver,
// gray, red, lime, yellow, blue, fuchsia, aqua, white.
const std::array<QRgb, kPaletteSize>& ImagePalette();

// The image of toolbar button `button` (0 for the first button of resources/toolbar.h),
// kToolbarButtonWidth by kToolbarButtonHeight pixels; a null image when there is no such
// button.
QImage ToolbarImage(std::size_t button);

// The image of the toolbar button that issues `command`, as an icon; a null icon when no
// button issues it. Needs a QGuiApplication.
QIcon ToolbarIcon(unsigned command);

// All toolbar images side by side in button order.
QImage ToolbarStrip();

// The program's icon at `size` by `size` pixels; `size` is 32 or 16, anything else gives a
// null image.
QImage AppIconImage(int size);

// The program's icon in both sizes. Needs a QGuiApplication.
QIcon AppIcon();
