/*
 * Prints text by laying it out again with the printer's font metrics and page width and drawing it
 * row by row with the shared row painter. A new page starts each time a page's row count is
 * reached.
 */
#include "terminal/qt/terminal_print.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "terminal/qt/text_painting.h"
#include "terminal/text_layout.h"

namespace {

// The screen font at the printer's resolution: a pixel size becomes the points it spans.
QFont PrinterFont(QFont font, int screenDpiY) {
    // A pixel size becomes points at the screen's dpi: 16 px at 96 dpi gives 12 pt. The max keeps
    // a zero dpi from dividing by zero.
    if (font.pixelSize() > 0) {
        font.setPointSizeF(font.pixelSize() * 72.0 / std::max(screenDpiY, 1));
    }
    return DrawingFont(font);
}

}  // namespace

bool PrintTerminalText(const std::string& text, const QFont& screenFont, int screenDpiY,
                       QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QFont font = PrinterFont(screenFont, screenDpiY);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    TextLayout layout;
    layout.SetMetrics(AdvanceOf(metrics), TabWidthOf(metrics));
    layout.SetWidth(printer.width());
    layout.Update(text);

    const RowStyle style{Qt::black, Qt::white, Qt::black, std::ceil(metrics.lineSpacing()),
                         metrics.ascent()};
    // At least one row fits on each page even when the line is taller than the page, so the modulo
    // below never divides by zero.
    const int rowsPerPage = std::max(1, static_cast<int>(printer.height() / style.lineHeight));
    for (int row = 0; row < layout.RowCount(); ++row) {
        if (row > 0 && row % rowsPerPage == 0) {
            printer.newPage();
        }
        const double top = (row % rowsPerPage) * style.lineHeight;
        DrawRow(painter, layout, row, QPointF(0, top), Selection{}, style);
    }
    return painter.end();
}
