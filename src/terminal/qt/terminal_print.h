#pragma once
// Printing the terminal text.

#include <QFont>
#include <QPrinter>

#include <string>

// Prints `text` on `printer` in `screenFont` at the same physical size as on a screen of
// `screenDpiY` dots per inch: lines wrapped to the page's width as on the screen, as many rows
// on a page as fit its height, page after page (one empty page for an empty text). Returns
// false when the printer could not be started.
bool PrintTerminalText(const std::string& text, const QFont& screenFont, int screenDpiY,
                       QPrinter& printer);
