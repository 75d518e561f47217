/*
 * Sets up the font, character widths and tab width that a TextLayout is laid out with, and draws
 * one row of it with Qt. DrawRow walks the row's placed characters and keeps those near the span.
 * It feeds them to a RunPainter, which collects neighbouring characters of the same highlight into
 * one string and draws it with a single drawText call. Each selected character's box is filled as
 * it arrives. A tab or a change of highlight ends a run, so every run starts at the x of its own
 * first character.
 */
#include "terminal/qt/text_painting.h"

#include <QString>

QFont DrawingFont(QFont font) {
    font.setKerning(false);
    font.setStyleStrategy(
        static_cast<QFont::StyleStrategy>(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

// The lambda holds its own copy of the metrics, so the Advance stays usable after the caller's
// metrics are gone.
TextLayout::Advance AdvanceOf(const QFontMetricsF& metrics) {
    return [metrics](char32_t shown) {
        return metrics.horizontalAdvance(QString::fromUcs4(&shown, 1));
    };
}

// With an average character width of 7.5, tab stops fall every 60 units.
double TabWidthOf(const QFontMetricsF& metrics) {
    constexpr int kCharactersPerTab = 8;
    return kCharactersPerTab * metrics.averageCharWidth();
}

namespace {

// A run of characters drawn together: same highlight, no tab inside.
class RunPainter {
  public:
    RunPainter(QPainter& painter, QPointF topLeft, const RowStyle& style)
        : m_painter(painter), m_topLeft(topLeft), m_style(style) {}

    // A tab never becomes a glyph. It ends the run, and when selected only its box is filled, so
    // the next run starts after it at its own x.
    void Add(const TextLayout::PlacedChar& ch, bool selected) {
        if (ch.shown == '\t' || selected != m_selected) {
            Flush();
            m_selected = selected;
        }
        // The box is filled now but the run's text is drawn later by Flush, so the text lands on
        // top of the highlight.
        if (selected) {
            m_painter.fillRect(
                QRectF(m_topLeft.x() + ch.x, m_topLeft.y(), ch.width, m_style.lineHeight),
                m_style.highlight);
        }
        if (ch.shown != '\t') {
            if (m_run.isEmpty()) {
                m_x = ch.x;
            }
            m_run.append(QString::fromUcs4(&ch.shown, 1));
        }
    }

    // Draws on the baseline (top plus ascent), starting at the first character's x, in the
    // highlighted colour when the run is selected.
    void Flush() {
        if (!m_run.isEmpty()) {
            m_painter.setPen(m_selected ? m_style.highlightedText : m_style.text);
            m_painter.drawText(QPointF(m_topLeft.x() + m_x, m_topLeft.y() + m_style.ascent), m_run);
            m_run.clear();
        }
    }

  private:
    QPainter& m_painter;
    QPointF m_topLeft;
    const RowStyle& m_style;
    QString m_run;
    double m_x = 0;
    bool m_selected = false;
};

}  // namespace

void DrawRow(QPainter& painter, const TextLayout& layout, int row, QPointF topLeft,
             Selection selected, const RowStyle& style, Span span) {
    // A glyph may reach past its advance (italics, accents): a character near the span is
    // drawn too, and the painter's clip keeps what falls outside.
    const double left = span.left - topLeft.x() - style.lineHeight;
    // Example: lineHeight 16, span 100..200, topLeft.x 10 gives left 74 and right 206 in row
    // coordinates; the default infinite span keeps every character.
    const double right = span.right - topLeft.x() + style.lineHeight;
    RunPainter runs(painter, topLeft, style);
    layout.ForEachChar(row, [&](const TextLayout::PlacedChar& ch) {
        if (ch.x + ch.width >= left && ch.x <= right) {
            // The selection's end is exclusive: 3..5 highlights positions 3 and 4, and an empty
            // selection highlights none.
            runs.Add(ch, ch.position >= selected.start && ch.position < selected.end);
        }
    });
    runs.Flush();
}
