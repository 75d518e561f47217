#pragma once
// The terminal's window: a scroll area that draws the view's edit control and turns Qt's
// events into the view's. It is the view's host (ViewHost): timer, drop target, font, dialogs
// and clipboard come from here. Every call is made on the UI thread.
//
// Drawing. Lines wrap at the window's width (no horizontal scroll bar); the vertical scroll
// bar scrolls by rows. The caret blinks while the window has the focus (and rests, shown, after
// ten seconds in which nothing changed); a selection stays
// visible without it. Whenever the text or the selection changes, the caret is scrolled into
// view, so new output shows; a caret in view stays in view when the font or the size changes.
// Changes are drawn at most once per display frame, however many come: a flood of output costs one
// redraw per frame, and the rows are kept across changes.
//
// Assistive technology reads the text as drawn (terminal_accessible.h); while it listens, each
// display frame announces what it changed, so that a flood is one announcement per frame.
//
// Keys. A key press is the view's key-down (with the key's characters as UTF-8, and Shift and
// Ctrl), its release the key-up; the edit control moves by the rows as drawn here; an auto-repeated
// key gives key-downs only. Keys with Alt, and F10, are left to the main window's menus and
// accelerators. Tab stays in the terminal. An input method's committed text comes in as one key of
// code VK_PROCESSKEY.
//
// Mouse. A click puts the caret, a drag or a click with Shift selects, a double click selects
// a word; positions always fall between characters.
//
// Drops. Once the view has registered its drop target, every drag is accepted with the effect
// the view chooses from the keys held; the drop of anything but local files is refused. A
// taken drop reports a copy to the source (or no action when it offers none), never a move.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPrinter>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

#include "platform/qt/qt_font.h"
#include "terminal/qt/terminal_accessible.h"
#include "terminal/terminal_view.h"
#include "terminal/text_layout.h"
#include "terminal/view_host.h"

class TerminalWindow : public QAbstractScrollArea, public ViewHost, public EditRows {
    Q_OBJECT

  public:
    // Makes the view's window and creates it (the view's OnCreate). The view must outlive the
    // window; the window is a widget of its own, ready to be a main window's central widget.
    explicit TerminalWindow(COmbrixtp2View& view, QWidget* parent = nullptr);
    // The view loses its host, and with it its font.
    ~TerminalWindow() override;

    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    COmbrixtp2View& View() const { return m_view; }

    // Replaces the file and font dialogs (by default Qt's own).
    void SetDialogs(std::unique_ptr<TerminalDialogs> dialogs);

    // The font the terminal text is drawn in.
    const QFont& TerminalFont() const { return m_font; }

    // The text as the window drew it at its last display frame (it catches up with the view's
    // text at the next one).
    const std::string& ShownText() const { return m_layout.Text(); }

    // ---- Printing: the terminal text wrapped to the page width in the terminal font ----

    // Prints the whole text on `printer`, page after page. Returns false when the printer
    // could not be started.
    bool Print(QPrinter& printer);
    // The printer the print commands use, kept from one command to the next (Print Setup may
    // change it).
    QPrinter& Printer() { return m_printer; }
    // Print: Qt's print dialog, then the text on the printer chosen there.
    void OnFilePrint();
    // Print directly: the text on Printer(), without a dialog.
    void OnFilePrintDirect();
    // Print preview: Qt's preview dialog of the pages, from which they may be printed.
    void OnFilePrintPreview();

    // ---- What assistive technology reads (terminal_accessible.h): the text as last drawn ----

    const TextLayout& ShownLayout() const { return m_layout; }
    int ShownCaret() const { return CaretPosition(); }
    // Whether the caret blinks now, and whether it is drawn (it blinks only with the focus, and
    // rests shown after ten seconds in which nothing changed).
    bool IsCaretBlinking() const { return m_blinkTimer.isActive(); }
    bool IsCaretOn() const { return m_caretOn; }
    // The selection as drawn, within the text as drawn.
    Selection ShownSelection() const;
    // The box the character at `position` is drawn in, in the viewport's coordinates.
    QRect CharacterBox(int position) const;
    // The position nearest to `point`, in the viewport's coordinates.
    int PositionAtPoint(QPoint point) const { return PositionAt(point); }
    // Selects from `anchor` to `active` (a caret when equal), as a mouse drag would.
    void SelectText(int anchor, int active) { Select(anchor, active); }
    // Scrolls the row of `position` into view.
    void ShowPosition(int position);
    // Presses and releases a key that gives `chars` ("\r" for Enter, "\b" for Backspace).
    void PressKey(unsigned virtualKey, const std::string& chars);
    // Types `text` as an input method commits it: one key, whose characters go in whole.
    void CommitText(const QString& text);

    // ---- ViewHost ----

    void Invalidate() override;
    void SetTimer(unsigned id, unsigned elapseMs) override;
    bool RegisterDropTarget() override;
    FontFactory& Fonts() override { return m_fonts; }
    void SetFont(const Font* font) override;
    TerminalDialogs& Dialogs() override { return *m_dialogs; }
    bool IsClipboardTextAvailable() const override;
    std::string GetClipboardText() const override;
    void SetClipboardText(const std::string& text) override;

    // ---- EditRows: the rows as last drawn, brought up to the text before each key ----

    int RowCount() const override { return m_layout.RowCount(); }
    int RowOfPosition(int position) const override { return m_layout.RowOfPosition(position); }
    double XOfPosition(int position) const override { return m_layout.XOfPosition(position); }
    int PositionAt(int row, double x) const override { return m_layout.PositionAt(row, x); }
    int PageRows() const override { return VisibleRows(); }
    void ScrollRows(int rows) override;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    struct ScrollAnchor {
        int topStart = 0;         // the first character of the top row
        bool caretShown = false;  // whether the caret's row was in view
    };

    void ApplyFont(const QFont& font);
    ScrollAnchor CurrentScroll() const;
    void Relayout(ScrollAnchor anchor);
    void DrawFrame();
    void SyncWithView();
    void UpdateScrollBar();
    void ScrollToRow(int row);
    int VisibleRows() const;
    double WrapWidth() const;
    int CaretPosition() const;
    QRectF CaretRect() const;
    int PositionAt(QPointF point) const;
    void Select(int anchor, int active);
    void RestartBlink();
    void HandleDrag(QDragMoveEvent* event);
    void TickViewTimer(unsigned id);
    void PaceViewTimers();

    COmbrixtp2View& m_view;
    QtFontFactory m_fonts;
    std::unique_ptr<TerminalDialogs> m_dialogs;
    QPrinter m_printer;

    QFont m_font;         // the terminal font
    QFont m_drawingFont;  // the same, as it is drawn
    double m_lineHeight = 1;
    double m_ascent = 0;
    TextLayout m_layout;  // the rows of the text as last drawn
    Selection m_shownSel;
    int m_shownCaret = 0;
    long long m_seenTrimmed = 0;  // the view's trimmed total at the last sync

    QTimer m_frameTimer;  // one pending redraw at a time
    QElapsedTimer m_sinceFrame;
    int m_frameInterval = 16;  // milliseconds per display frame
    QTimer m_blinkTimer;
    bool m_caretOn = true;
    QElapsedTimer m_sinceBlinkStart;  // since the text, the selection or the focus last changed
    QString m_preedit;                // an input method's text not yet committed

    Selection m_mouseSel;  // the selection the mouse made, to tell whether it still stands
    int m_anchor = 0;      // its fixed end
    bool m_dragging = false;

    bool m_dropTargetRegistered = false;
    // A timer of the view. While the view lets it rest it has no Qt timer, and the window does
    // not wake for it; it comes back on its beat.
    struct ViewTimer {
        int qtId = 0;  // 0 while resting
        int periodMs = 0;
        QElapsedTimer sinceStart;
        bool backOnBeat = false;  // the Qt timer runs to the next beat, not for a period
    };
    std::map<unsigned, ViewTimer> m_timers;  // by the view's timer ids
    ReaderPresence m_reader;                 // each frame's changes are announced while one listens
};
