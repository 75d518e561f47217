#pragma once
// Drawing rows of a TextLayout with Qt, on the screen and on the printer alike.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <limits>

#include "platform/edit_control.h"
#include "terminal/text_layout.h"

// `font` as the terminal draws it: without kerning and without shaping where the script does
// not need it, so that a row is as wide as its characters' widths added up.
QFont DrawingFont(QFont font);

// Measures characters as `metrics` draws them, falling back to other fonts for characters
// the font lacks.
TextLayout::Advance AdvanceOf(const QFontMetricsF& metrics);

// Tab stops every eight average characters.
double TabWidthOf(const QFontMetricsF& metrics);

struct RowStyle {
    QColor text;
    QColor highlight;
    QColor highlightedText;
    double lineHeight = 0;
    double ascent = 0;
};

// A horizontal stretch of the painting surface, in its coordinates.
struct Span {
    double left = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity();
};

// Draws row `row` of `layout` with its top left corner at `topLeft`, in the painter's font;
// the characters inside `selected` (byte positions) on the highlight. Only the characters in or
// near `span` are drawn (a small repaint, such as the caret's, shapes no more text than it
// shows); by default, all of them.
void DrawRow(QPainter& painter, const TextLayout& layout, int row, QPointF topLeft,
             Selection selected, const RowStyle& style, Span span = {});
